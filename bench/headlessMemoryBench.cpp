// kesto_headless on a long idle script: its peak memory must not grow with
// the number of frames. The same idle world (a room whose hero does nothing)
// runs once short and once long, each in its own process, and the peak
// resident size of each is read when it ends. Timed: the long run.
#include <benchmark/benchmark.h>

#include <sys/wait.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <vector>

#include "benchCheck.h"
#include "fixtures/games.h"
#include "fixtures/startWorld.h"
#include "fixtures/support.h"

namespace {

constexpr int kShortFrames = 2000;
constexpr int kLongFrames = 20000;
// What a frame may add to the peak on average: allocator noise, no frame kept.
constexpr double kGrowthBudgetBytesPerFrame = 64.0;

struct HeadlessRunResult {
    bool ended = false;   // exit code 0 and every frame dumped
    long peakKb = 0;      // the child's peak resident size
    double seconds = 0;
};

HeadlessRunResult runIdle(const fx::DataFolder& data, int frames)
{
    const std::string script = (data.path() / "idle.txt").string();
    data.write("idle.txt", "1 0 0 0 # nothing pressed\nrepeat " + std::to_string(frames - 1) + "\n");
    const std::string dump = (data.path() / "dump.jsonl").string();
    const std::string log = (data.path() / "out.txt").string();
    std::vector<std::string> args = {fx::builtProgram("../tools/headless/kesto_headless"),
                                     "--data", data.str(), "--input", script, "--dump", dump,
                                     "--frames", std::to_string(frames)};
    HeadlessRunResult result;
    const auto start = std::chrono::steady_clock::now();
    const int status = fx::runProgram(args, data.str(), log, &result.peakKb);
    result.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    const std::string lines = fx::readText(dump);
    result.ended = WIFEXITED(status) && WEXITSTATUS(status) == 0 &&
                   std::count(lines.begin(), lines.end(), '\n') == frames;
    return result;
}

void BM_HeadlessIdleRun(benchmark::State& state)
{
    fx::DataFolder data;
    fx::makeGameFolder(data.path(), {.game = fx::kQuenmar});
    fx::writeStartWorld(data, fx::kQuenmar, "CAMERA_TARGET 0; END");   // idles until stopped
    HeadlessRunResult shortRun, longRun;
    for (auto _ : state) {
        shortRun = runIdle(data, kShortFrames);
        longRun = runIdle(data, kLongFrames);
        state.SetIterationTime(longRun.seconds);
    }
    if (!requireWork(state, shortRun.ended && longRun.ended, "a run did not play all its frames") ||
        !requireWork(state, shortRun.peakKb > 0 && longRun.peakKb > 0, "a run's peak size was not read"))
        return;
    const double growth = static_cast<double>(longRun.peakKb - shortRun.peakKb) * 1024.0 /
                          (kLongFrames - kShortFrames);
    state.counters["peak_MB_2k"] = static_cast<double>(shortRun.peakKb) / 1024.0;
    state.counters["peak_MB_20k"] = static_cast<double>(longRun.peakKb) / 1024.0;
    state.counters["growth_B_per_frame"] = growth;
    state.counters["frames_per_s"] = kLongFrames / longRun.seconds;
    requireWork(state, growth <= kGrowthBudgetBytesPerFrame,
                "the peak memory grows with the frames (" + std::to_string(growth) + " bytes a frame)");
}
BENCHMARK(BM_HeadlessIdleRun)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);

} // namespace
