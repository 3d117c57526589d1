// Frame pacing at a 60 fps limit: the interval between frame ends, as mean
// and 99th percentile, for frames that take 5 ms to build, and for the real
// platform frame (background and UI layer on GL, llvmpipe) with the render
// thread executing it.
#include "platform/renderer.h"

#include <benchmark/benchmark.h>

#include <SDL3/SDL.h>
#include <algorithm>
#include <atomic>
#include <imgui.h>
#include <thread>
#include <vector>

#include "benchCheck.h"
#include "platform/config.h"
#include "platform/imguiBgfx.h"
#include "platform/imguiSdl.h"
#include "platform/platformMain.h"
#include "platform/window.h"
#include "render/frame.h"

namespace {

void reportIntervals(benchmark::State& state, std::vector<double>& intervals)
{
    if (intervals.empty()) return;
    double sum = 0;
    for (double v : intervals) sum += v;
    std::sort(intervals.begin(), intervals.end());
    size_t p99 = std::min(intervals.size() - 1, static_cast<size_t>(double(intervals.size()) * 0.99));
    state.counters["mean_ms"] = sum / double(intervals.size());
    state.counters["p99_ms"] = intervals[p99];
    state.counters["max_ms"] = intervals.back();
    state.counters["frames"] = double(intervals.size());
}

double nowMs()
{
    return double(SDL_GetTicksNS()) / 1e6;
}

// The limiter alone: 5 ms of work a frame, limit 60.
void BM_LimiterWithFiveMsFrames(benchmark::State& state)
{
    gameConfig.frameLimit = 60;
    std::vector<double> intervals;
    limitFrameRate();
    double last = nowMs();
    for (auto _ : state) {
        SDL_DelayPrecise(5000000);
        limitFrameRate();
        double t = nowMs();
        intervals.push_back(t - last);
        last = t;
    }
    double sum = 0;
    for (double v : intervals) sum += v;
    // Unlimited, the frames would end every 5 ms.
    requireWork(state, !intervals.empty() && sum / double(intervals.size()) > 10.0, "the limiter did not hold the frames");
    reportIntervals(state, intervals);
}
BENCHMARK(BM_LimiterWithFiveMsFrames)->Unit(benchmark::kMillisecond)->UseRealTime();

// The whole platform frame with the main thread rendering, as in the game.
void BM_PlatformFrameOnGl(benchmark::State& state)
{
    if (!requireWork(state, SDL_Init(SDL_INIT_VIDEO), "no video"))
        return;
    mainWindow = SDL_CreateWindow("bench", 1280, 800, static_cast<SDL_WindowFlags>(mainWindowFlags()));
    snapshotWindowSize();   // the main thread's share: the game thread reads this size
    gameConfig = GameConfig{};
    gameConfig.frameLimit = 60;
    gameConfig.vsync = false;

    std::atomic<bool> stop{false};
    bool started = false;
    static bool renderThreadChosen = false;
    if (!renderThreadChosen) bgfx::renderFrame(-1);   // this thread renders
    renderThreadChosen = true;
    std::vector<double> intervals;
    std::thread game([&] {
        char arg0[] = "Kesto";
        char* argv[] = {arg0};
        if (!initRenderer(1, argv)) {
            stop = true;
            return;
        }
        started = true;
        uint8_t palette[768], picture[320 * 200];
        for (int i = 0; i < 768; ++i) palette[i] = uint8_t(i);
        for (int i = 0; i < 320 * 200; ++i) picture[i] = uint8_t(i * 7);
        uploadPaletteTexture(palette);
        osystem_copyToBackground(picture, 0, 0, 320, 200);
        double last = nowMs();
        for (auto _ : state) {
            beginPlatformFrame();
            beginRenderFrame();
            composeUiLayer();
            finishFrame();
            double t = nowMs();
            intervals.push_back(t - last);
            last = t;
        }
        ImGui::DestroyContext();
        bgfx::shutdown();
        stop = true;
    });
    while (!stop) bgfx::renderFrame(20);
    game.join();
    stopImGuiSdlBackend();
    SDL_DestroyWindow(mainWindow);
    mainWindow = nullptr;
    if (!requireWork(state, started, "the renderer did not start"))
        return;
    requireWork(state, int64_t(intervals.size()) == int64_t(state.iterations()), "a frame did not end");
    reportIntervals(state, intervals);
}
BENCHMARK(BM_PlatformFrameOnGl)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
