// 2D animations and sequences per frame: one sprite-set frame (a 120x100
// picture of short runs and an outline) drawn into the overlay and handed to
// the renderer (Noop layer, so the CPU side is what is timed), the picture
// copy alone, and one sequence delta decoded over a 320x200 picture. Each
// checks that it drew.
#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "fixtures/image.h"
#include "fixtures/sprites.h"
#include "gfx/noop/recorder.h"
#include "render/frame.h"
#include "render/screenEffects.h"
#include "render/sequence.h"
#include "render/spriteSet.h"

namespace {

// 100 rows of 10 runs of 12 pixels with 2-pixel gaps, and a 5-point outline.
const SpriteSet& benchSet()
{
    static const SpriteSet set = [] {
        fx::SpriteSetSpec s;
        fx::SpriteImageSpec image;
        for (int r = 0; r < 100; ++r) {
            fx::SpriteRowSpec row;
            for (int k = 0; k < 10; ++k) row.push_back({2, fx::Bytes(12, uint8_t(16 + (r + k) % 200))});
            image.push_back(row);
        }
        s.images = {image};
        s.frames = {{{1, 0, 0, {{100, 150}}}, {6, 0, 15, {{10, 10}, {60, 10}, {60, 60}, {10, 60}, {10, 10}}}}};
        const fx::Bytes bytes = fx::makeSpriteSet(s);
        SpriteSet out;
        parseSpriteSet(out, bytes.data(), uint32_t(bytes.size()));
        return out;
    }();
    return set;
}

constexpr int kPicturePixels = 100 * 10 * 12;

int coveredPixels(const uint16_t* overlay)
{
    int n = 0;
    for (int i = 0; i < kSpriteOverlayPixels; ++i) n += overlay[i] != 0;
    return n;
}

void BM_SpriteImageBlit(benchmark::State& state)
{
    const SpriteSet& set = benchSet();
    std::vector<uint16_t> overlay(kSpriteOverlayPixels);
    for (auto _ : state) {
        memset(overlay.data(), 0, overlay.size() * 2);
        blitSpriteImage(0, 100, 151, overlay.data(), set.images);
        benchmark::DoNotOptimize(overlay.data());
    }
    if (coveredPixels(overlay.data()) != kPicturePixels) state.SkipWithError("the picture was not drawn whole");
}
BENCHMARK(BM_SpriteImageBlit);

void BM_SpriteFrameDraw(benchmark::State& state)
{
    fx::HeadlessRenderer renderer{bgfx::RendererType::Noop};
    ScreenEffects effects;
    if (!renderer.ok()) {
        state.SkipWithError("no renderer");
        return;
    }
    fx::useSceneTargets(effects, 640, 400, false);
    const SpriteSet& set = benchSet();
    size_t draws = 0;
    for (auto _ : state) {
        drawSpriteSetFrame(0, 0, 0, set);
        state.PauseTiming();
        bgfx::frame();
        for (const auto& e : bgfx::noop::takeEvents()) draws += e.kind == bgfx::noop::Event::Draw;
        spriteOverlayPoolPosition = 0;
        state.ResumeTiming();
    }
    if (coveredPixels(spriteOverlay) != kPicturePixels || draws != 2 * size_t(state.iterations()))
        state.SkipWithError("the frame was not drawn: overlay and lines expected");
}
BENCHMARK(BM_SpriteFrameDraw);

// A delta as the cut-scenes make them: alternating kept stretches and runs
// of short, medium and long length, over the whole picture.
void BM_SequenceDeltaDecode(benchmark::State& state)
{
    std::vector<fx::DeltaRecord> records;
    int covered = 0, written = 0;
    for (int i = 0; covered < 64000 - 400; ++i) {
        const uint16_t n = uint16_t(i % 3 == 0 ? 3 + i % 7 : i % 3 == 1 ? 40 : 200);
        records.push_back({uint8_t(n < 256 ? 3 : 4), n, 0});
        records.push_back({1, 0, uint8_t(1 + i % 250)});
        records.push_back({uint8_t(n < 256 ? 3 : 4), n, uint8_t(1 + i % 250)});
        covered += 2 * n + 1;
        written += n + 1;
    }
    const fx::Bytes delta = fx::makeDelta(records);
    std::vector<uint8_t> picture(64000);
    for (auto _ : state) {
        memset(picture.data(), 0, picture.size());
        decodeSequenceDelta(delta.data(), delta.size(), picture.data());
        benchmark::DoNotOptimize(picture.data());
    }
    int changed = 0;
    for (uint8_t p : picture) changed += p != 0;
    if (changed != written) state.SkipWithError("the delta did not write its runs");
    state.counters["delta_bytes"] = double(delta.size());
}
BENCHMARK(BM_SequenceDeltaDecode);

} // namespace
