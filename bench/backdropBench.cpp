// The third game's inventory backdrop made from the read-back scene: a
// 1280 x 800 snapshot whose sampled pixels hold all 32,768 colour keys, so
// every key is matched against the 240 palette colours once, set against
// the 16.7 ms of a 60 Hz frame.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstring>

#include "data/detect.h"
#include "data/engineData.h"
#include "render/services.h"
#include "world/thirdGame.h"

namespace {

constexpr double kFrameMs = 1000.0 / 60.0;
constexpr int32_t kWidth = 1280, kHeight = 800;

void makeSnapshot()
{
    snapshotPixels.assign(size_t(kWidth) * kHeight * 4, 0);
    snapshotWidth = kWidth;
    snapshotHeight = kHeight;
    // The backdrop samples row 4y, column 4x: sampled pixel i gets key i mod 32768.
    for (int32_t y = 0; y < 200; ++y)
        for (int32_t x = 0; x < 320; ++x) {
            const int32_t key = (y * 320 + x) % 32768;
            uint8_t* p = snapshotPixels.data() + (size_t(y * 4) * kWidth + size_t(x * 4)) * 4;
            p[0] = uint8_t((key >> 10) * 8 + 3);
            p[1] = uint8_t(((key >> 5) & 31) * 8 + 3);
            p[2] = uint8_t((key & 31) * 8 + 3);
            p[3] = 255;
        }
    for (int32_t i = 0; i < 256; ++i) {
        currentPalette[i * 3] = uint8_t(i * 37);
        currentPalette[i * 3 + 1] = uint8_t(i * 91);
        currentPalette[i * 3 + 2] = uint8_t(i * 13);
    }
}

void BM_BackdropFromSnapshot(benchmark::State& state)
{
    gameId = 3;
    makeSnapshot();
    double ms = 0;
    for (auto _ : state) {
        state.PauseTiming();
        inventoryBackdrop.assign(kScreenBytes, 0);
        snapshotCountdown = 1;
        snapshotPixelsPrepared = true;
        state.ResumeTiming();
        const auto t0 = std::chrono::steady_clock::now();
        const bool made = makeBackdropFromSnapshot();
        ms += std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
        // The work must have happened: every byte one of the dark colours.
        state.PauseTiming();
        bool dark = made;
        for (uint8_t p : inventoryBackdrop) dark = dark && p >= 0x78 && p <= 0x7F;
        if (!dark) {
            state.SkipWithError("no backdrop was made from the snapshot");
            break;
        }
        state.ResumeTiming();
    }
    const double n = double(state.iterations());
    state.counters["backdrop_ms"] = ms / n;
    state.counters["frame_share"] = ms / n / kFrameMs;
}
BENCHMARK(BM_BackdropFromSnapshot)->Unit(benchmark::kMillisecond);

} // namespace
