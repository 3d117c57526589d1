// The screen-effect chain on the GL executor (Mesa llvmpipe, no GPU): one
// frame of a scene with bodies (background, two body quads, the chain into
// the window) at the render sizes 320x200 and 1920x1440, every effect off
// against every effect on. llvmpipe runs the shaders on the CPU, so the
// ratio of the two says more than either figure. Each benchmark reads the
// window back at its end and fails when the chain drew nothing.
#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "image.h"
#include "platform/config.h"
#include "platform/window.h"
#include "render/batches.h"
#include "render/frame.h"
#include "render/masks.h"
#include "render/screenEffects.h"
#include "world/camera.h"

namespace {

void setEffects(bool on)
{
    gameConfig.bloom = gameConfig.filmGrain = gameConfig.scanlines = gameConfig.ssao = on;
    gameConfig.scanlineLevel = 2;
    gameConfig.antialiasing = on ? 1 : 0;
}

void drawFrame(ScreenEffects& effects)
{
    beginRenderFrame();
    // A floor running away from the camera and a wall standing on it.
    const float floorQuad[] = {40, 80, 6000, 280, 80, 6000, 280, 190, 1500, 40, 190, 1500};
    const float wall[] = {120, 40, 3950, 200, 40, 3950, 200, 130, 3950, 120, 130, 3950};
    osystem_addPolygon(floorQuad, 4, 0x43, kMaterialFlat, nullptr);
    osystem_addPolygon(wall, 4, 0x87, kMaterialFlat, nullptr);
    flushBatches();
    applyScreenEffects(&effects, true, false);
    bgfx::frame();
}

// One renderer for the process: the layer's programs and uniforms are made
// once, as in the engine; each size resets the back buffer within the
// largest window.
struct Bench {
    fx::HeadlessRenderer renderer{bgfx::RendererType::OpenGL, 1920, 1440};
    ScreenEffects effects;
    Bench()
    {
        if (!renderer.ok()) return;
        fx::useSceneTargets(effects, 320, 200, true);
        setDepthSlice(-1);
        projection.scaleX = projection.scaleY = 300;
        uint8_t palette[768];
        for (int i = 0; i < 256; ++i) {
            palette[i * 3] = static_cast<uint8_t>(i);
            palette[i * 3 + 1] = static_cast<uint8_t>(255 - i);
            palette[i * 3 + 2] = static_cast<uint8_t>((i * 5) & 255);
        }
        uploadPaletteTexture(palette);
        static uint8_t picture[320 * 200];
        for (int i = 0; i < 320 * 200; ++i) picture[i] = static_cast<uint8_t>((i / 320 + i % 320) & 255);
        osystem_copyToBackground(picture, 0, 0, 320, 200);
    }
};

void effectsChain(benchmark::State& state)
{
    const int32_t width = static_cast<int32_t>(state.range(0)), height = static_cast<int32_t>(state.range(1));
    const bool on = state.range(2) != 0;
    static Bench s_bench;
    if (!s_bench.renderer.ok()) {
        state.SkipWithError("no GL 3.3 through SDL's offscreen driver");
        return;
    }
    ScreenEffects& effects = s_bench.effects;
    bgfx::reset(static_cast<uint32_t>(width), static_cast<uint32_t>(height));
    resizeScreenEffects(&effects, width, height);
    bindSceneFrameBuffer(&effects);
    bgfx::setViewRect(kViewGame, 0, 0, static_cast<uint16_t>(width), static_cast<uint16_t>(height));
    effects.viewportWidth = effects.backBufferWidth = width;
    effects.viewportHeight = effects.backBufferHeight = height;
    setEffects(on);
    drawFrame(effects);   // first frame at this size

    for (auto _ : state) drawFrame(effects);

    // The window's top-left pixel shows picture index 0 (unchanged with
    // every effect off, lit in any case).
    std::vector<uint8_t> window(size_t(width) * size_t(height) * 4);
    const uint32_t ready = bgfx::readBackBuffer(window.data());
    drawFrame(effects);
    while (bgfx::frame() < ready) {}
    const uint8_t* topLeft = &window[(size_t(height) - 1) * size_t(width) * 4];   // GL rows run bottom up
    const bool lit = topLeft[0] + topLeft[1] + topLeft[2] > 0;
    const bool exact = topLeft[0] == 0 && topLeft[1] == 255 && topLeft[2] == 0;
    if (!lit || (!on && !exact)) state.SkipWithError("the chain drew nothing into the window");
    setEffects(false);
}

BENCHMARK(effectsChain)
    ->ArgNames({"w", "h", "on"})
    ->Args({320, 200, 0})
    ->Args({320, 200, 1})
    ->Args({1920, 1440, 0})
    ->Args({1920, 1440, 1})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

} // namespace
