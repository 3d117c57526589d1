// The primitive batches on the game thread: filling them to capacity with
// body-sized polygons, and one flush of full batches to the recording
// executor (copy into transient memory, shake, draw state), set against the
// 16.7 ms frame.
#include "render/batches.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

#include "image.h"
#include "render/masks.h"

namespace {

// Quads of 4 to 8 vertices scattered over the picture, as a body's faces.
std::vector<std::vector<float>> makePolygons(int32_t count)
{
    std::vector<std::vector<float>> out;
    for (int32_t p = 0; p < count; ++p) {
        int32_t n = 4 + p % 5;
        float cx = float(p * 37 % 300 + 10), cy = float(p * 53 % 180 + 10);
        std::vector<float> v;
        for (int32_t i = 0; i < n; ++i) {
            float a = 6.2831853f * float(i) / float(n);
            v.insert(v.end(), {cx + 8 * std::cos(a), cy + 8 * std::sin(a), float(1000 + p)});
        }
        out.push_back(std::move(v));
    }
    return out;
}

void fill(const std::vector<std::vector<float>>& polygons)
{
    uint8_t material = 0;
    for (const auto& v : polygons) {
        osystem_addPolygon(v.data(), int32_t(v.size() / 3), 0x43, material, nullptr);
        material = uint8_t((material + 1) % 7);
    }
    for (int32_t i = 0; i < 300; ++i) addSphereQuad(float(i), float(i % 200), 500, 0x21, 3, 4);
    for (int32_t i = 0; i < 300; ++i) addLine(float(i), 0, 10, float(i), 199, 10, 0x0F);
}

void BM_FillBatches(benchmark::State& state)
{
    std::vector<std::vector<float>> polygons = makePolygons(4000);
    for (auto _ : state) {
        fill(polygons);
        benchmark::DoNotOptimize(flatBatchCount);
        flatBatchCount = noiseBatchCount = transparentBatchCount = rampBatchCount = sphereBatchCount = 0;
        lineBatch.clear();
    }
}
BENCHMARK(BM_FillBatches)->Unit(benchmark::kMicrosecond);

void BM_FlushFullBatches(benchmark::State& state)
{
    fx::HeadlessRenderer renderer{bgfx::RendererType::Noop};
    if (!renderer.ok()) {
        state.SkipWithError("no Noop renderer");
        return;
    }
    std::vector<std::vector<float>> polygons = makePolygons(4000);
    shakeOffset = {1.0f, -1.0f};
    setStencilRef(20);
    for (auto _ : state) {
        state.PauseTiming();
        fill(polygons);
        state.ResumeTiming();
        flushBatches();
        state.PauseTiming();
        bgfx::frame();
        glassQueue.clear();
        state.ResumeTiming();
    }
    setStencilRef(0);
    shakeOffset = {};
}
BENCHMARK(BM_FlushFullBatches)->Unit(benchmark::kMicrosecond);

} // namespace
