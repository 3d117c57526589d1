// Replacement pictures: the game thread's wait at a camera change with and
// without the requests ahead, the decoder against ImageMagick's convert on
// the same 1920x1080 PNG and JPEG, the decoder's peak memory, and a small
// PNG whose data inflates far past its 1x1 header refused.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <unistd.h>

#include "benchCheck.h"
#include "data/pngWriter.h"
#include "fixtures/pictures.h"
#include "fixtures/support.h"
#include "platform/jobSystem.h"
#include "render/decodeAhead.h"

namespace fs = std::filesystem;

namespace {

double s_seconds[4] = {};   // decode PNG, decode JPEG, convert PNG, convert JPEG

const fs::path& folder()
{
    static const fs::path dir = [] {
        const fs::path d = fs::temp_directory_path() / ("vrexPicturesBench" + std::to_string(getpid()));
        fs::create_directories(d);
        static const fs::path s_dir = d;
        std::atexit([] {
            std::error_code ec;
            fs::remove_all(s_dir, ec);
        });
        // Noise on the pattern, so neither codec has it too easy.
        std::vector<uint8_t> rgba = fx::patternRgba(1920, 1080);
        uint32_t seed = 1;
        for (size_t i = 0; i < rgba.size(); ++i)
            if (i % 4 != 3) {
                seed = seed * 1664525u + 1013904223u;
                rgba[i] = uint8_t(rgba[i] + (seed >> 29));
            }
        fx::writePatternPng(d / "plain.png", 4, 4);
        const std::string png = (d / "camera.png").string();
        FILE* f = fopen(png.c_str(), "wb");
        if (f) {
            const std::string bytes = encodePng(rgba.data(), 1920, 1080, 4, 0);
            fwrite(bytes.data(), 1, bytes.size(), f);
            fclose(f);
        }
        fx::runProgram({"/usr/bin/env", "convert", png, "-quality", "90", (d / "camera.jpg").string()});
        for (int i = 0; i < 4; ++i) fs::copy_file(png, d / ("cam" + std::to_string(i) + ".png"));
        return d;
    }();
    return dir;
}

void decodeFile(benchmark::State& state, const char* name)
{
    const fs::path path = folder() / name;
    bool decoded = true;
    size_t peak = 0;
    for (auto _ : state) {
        DecodedImage image = decodeImageFile(path, 4);
        decoded = decoded && image.width == 1920 && image.height == 1080;
        peak = std::max(peak, image.peakBytes);
        freeDecodedImage(image);
    }
    requireWork(state, decoded, std::string(name) + " did not decode to 1920x1080");
    state.counters["decoder_peak_MB"] = double(peak) / double(1 << 20);
}

void BM_DecodePng1080(benchmark::State& state)
{
    const auto start = std::chrono::steady_clock::now();
    decodeFile(state, "camera.png");
    s_seconds[0] = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() /
                   double(state.iterations());
}
BENCHMARK(BM_DecodePng1080)->Unit(benchmark::kMillisecond);

void BM_DecodeJpeg1080(benchmark::State& state)
{
    const auto start = std::chrono::steady_clock::now();
    decodeFile(state, "camera.jpg");
    s_seconds[1] = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() /
                   double(state.iterations());
}
BENCHMARK(BM_DecodeJpeg1080)->Unit(benchmark::kMillisecond);

// A 256 KB PNG whose 1x1 header hides data inflating to 256 MB: refused
// once the decoder holds what a 1x1 picture may need, the rest never
// inflated.
void BM_RefuseInflatingPng(benchmark::State& state)
{
    static const fx::Bytes bomb = fx::pngOfInflatedZeros(1, 1, size_t(256) << 20);
    bool refused = true;
    size_t peak = 0;
    for (auto _ : state) {
        DecodedImage image = decodePictureBytes(bomb.data(), bomb.size(), 4, [](int32_t, int32_t) { return std::string(); });
        refused = refused && !image.pixels && image.error == "the data needs more memory than a 1x1 picture";
        peak = std::max(peak, image.peakBytes);
        freeDecodedImage(image);
    }
    requireWork(state, refused, "the inflating PNG was not refused for its memory");
    state.counters["file_KB"] = double(bomb.size()) / 1024.0;
    state.counters["decoder_peak_KB"] = double(peak) / 1024.0;
}
BENCHMARK(BM_RefuseInflatingPng)->Unit(benchmark::kMicrosecond);

// The same decode by ImageMagick, a process each time (its start-up is in
// the figure; the plain 4x4 file measures it and is taken off).
void convertFile(benchmark::State& state, const char* name, int slot)
{
    const std::string path = (folder() / name).string();
    const std::string plain = (folder() / "plain.png").string();
    auto timeOne = [](const std::string& file) {
        const auto start = std::chrono::steady_clock::now();
        const int status = fx::runProgram({"/usr/bin/env", "convert", file, "rgba:/dev/null"});
        return std::make_pair(status, std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    };
    double total = 0, startUp = 0;
    bool ran = true;
    for (auto _ : state) {
        const auto [status, seconds] = timeOne(path);
        ran = ran && status == 0;
        total += seconds;
        state.PauseTiming();
        startUp += timeOne(plain).second;
        state.ResumeTiming();
    }
    requireWork(state, ran, "convert did not run");
    s_seconds[slot] = (total - startUp) / double(state.iterations());
}

void BM_ConvertPng1080(benchmark::State& state)
{
    convertFile(state, "camera.png", 2);
}
BENCHMARK(BM_ConvertPng1080)->Unit(benchmark::kMillisecond);

void BM_ConvertJpeg1080(benchmark::State& state)
{
    convertFile(state, "camera.jpg", 3);
}
BENCHMARK(BM_ConvertJpeg1080)->Unit(benchmark::kMillisecond);

// The game thread's wait for a camera's picture: cold (requested at the
// change) or requested ahead when the room was entered, 100 ms of play
// earlier.
void cameraChange(benchmark::State& state, bool ahead)
{
    JobSystem::instance().start(0, 0);
    bool ready = true;
    int k = 0;
    for (auto _ : state) {
        state.PauseTiming();
        clearDecodeCache();
        const fs::path path = folder() / ("cam" + std::to_string(k++ % 4) + ".png");
        const auto time = fs::last_write_time(path);
        if (ahead) {
            requestDecode(path, time);
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
        state.ResumeTiming();
        std::shared_ptr<DecodedPicture> picture = requestDecode(path, time);
        picture->wait();
        ready = ready && picture->pixels != nullptr;
    }
    requireWork(state, ready, "a picture was not decoded");
}

void BM_CameraChangeWaitCold(benchmark::State& state)
{
    cameraChange(state, false);
}
BENCHMARK(BM_CameraChangeWaitCold)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_CameraChangeWaitDecodedAhead(benchmark::State& state)
{
    cameraChange(state, true);
}
BENCHMARK(BM_CameraChangeWaitDecodedAhead)->Unit(benchmark::kMicrosecond)->UseRealTime();

void printSummary()
{
    if (s_seconds[0] > 0 && s_seconds[2] > 0)
        printf("PNG 1920x1080: ours %.1f ms, convert %.1f ms (without its start-up): ratio %.2f\n",
               s_seconds[0] * 1e3, s_seconds[2] * 1e3, s_seconds[0] / s_seconds[2]);
    if (s_seconds[1] > 0 && s_seconds[3] > 0)
        printf("JPEG 1920x1080: ours %.1f ms, convert %.1f ms (without its start-up): ratio %.2f\n",
               s_seconds[1] * 1e3, s_seconds[3] * 1e3, s_seconds[1] / s_seconds[3]);
}
[[maybe_unused]] const bool s_summary = (benchSummary = printSummary, true);

} // namespace
