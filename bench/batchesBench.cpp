// The primitive batches on the game thread: filling them to capacity with
// body-sized polygons, and one flush of full batches to the recording
// executor (copy into transient memory, shake, draw state), set against the
// 16.7 ms frame.
#include "render/batches.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdlib>
#include <vector>

#include "benchCheck.h"

#include "gfx/noop/recorder.h"
#include "image.h"
#include "render/masks.h"

namespace {

// Quads of 4 to 8 vertices scattered over the picture, as a body's faces.
std::vector<std::vector<float>> makePolygons(int32_t count)
{
    // Polygon p gets 4 + p % 5 vertices, so 4 to 8 in turn, centred within x 10..309 and y 10..189
    // with radius 8, each vertex as three floats with depth 1000 + p; for p = 7 that is 6 vertices
    // round (269, 21) at depth 1007.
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

// The material runs 0 to 6 and wraps, so consecutive polygons land in different batches; 300
// sphere quads and 300 full-height lines follow.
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

// The sum of every batch kind's count and the line batch's size, which is 0 only when a flush has
// emptied all of them.
int64_t batchedVertices()
{
    return int64_t(flatBatchCount) + noiseBatchCount + transparentBatchCount + rampBatchCount + sphereBatchCount +
           int64_t(lineBatch.size());
}

void BM_FillBatches(benchmark::State& state)
{
    std::vector<std::vector<float>> polygons = makePolygons(4000);
    int64_t emptyFills = 0;
    for (auto _ : state) {
        fill(polygons);
        // Only the flat, ramp, sphere and line batches are required to be non-empty after a fill.
        emptyFills += flatBatchCount == 0 || rampBatchCount == 0 || sphereBatchCount == 0 || lineBatch.empty();
        // The counts are reset by hand rather than by a flush, so each fill starts empty and only
        // filling is timed.
        flatBatchCount = noiseBatchCount = transparentBatchCount = rampBatchCount = sphereBatchCount = 0;
        lineBatch.clear();
    }
    requireWork(state, emptyFills == 0, "a fill left a batch kind empty");
}
BENCHMARK(BM_FillBatches)->Unit(benchmark::kMicrosecond);

void BM_FlushFullBatches(benchmark::State& state)
{
    // The recording executor needs no display, SDL's window a video driver.
    setenv("SDL_VIDEO_DRIVER", "offscreen", 0);
    fx::HeadlessRenderer renderer{bgfx::RendererType::Noop};
    if (!requireWork(state, renderer.ok(), "no Noop renderer"))
        return;
    int64_t framesWithoutDraws = 0, draws = 0;
    std::vector<std::vector<float>> polygons = makePolygons(4000);
    // A non-zero shake and stencil reference make the flush apply both; both are put back to zero
    // after the loop.
    shakeOffset = {1.0f, -1.0f};
    setStencilRef(20);
    for (auto _ : state) {
        state.PauseTiming();
        fill(polygons);
        state.ResumeTiming();
        flushBatches();
        state.PauseTiming();
        // Read after the flush, so any batch the flush did not empty counts against the run.
        const int64_t left = batchedVertices();
        bgfx::frame();
        int64_t frameDraws = 0;
        // bgfx::frame hands the recorded commands over, and takeEvents yields this frame's events,
        // of which only draws are counted.
        for (const auto& e : bgfx::noop::takeEvents())
            frameDraws += e.kind == bgfx::noop::Event::Draw;
        draws += frameDraws;
        framesWithoutDraws += frameDraws == 0 || left != 0;
        // Emptied so its entries do not pile up from one iteration to the next.
        glassQueue.clear();
        state.ResumeTiming();
    }
    state.counters["draws"] = benchmark::Counter(double(draws), benchmark::Counter::kAvgIterations);
    requireWork(state, framesWithoutDraws == 0, "a flush left its batches or submitted no draw");
    setStencilRef(0);
    shakeOffset = {};
}
BENCHMARK(BM_FlushFullBatches)->Unit(benchmark::kMicrosecond);

} // namespace
