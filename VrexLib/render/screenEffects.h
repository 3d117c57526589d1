#pragma once
// The screen-effect chain that turns the scene frame buffer into the picture
// in the window (game thread). The platform creates one object at start.
//
// The chain, in view order: antialiasing (199), occlusion and its blur (200,
// 201), bloom down (202..205) and up (207..209), then the composite (210):
// side picture, scene x occlusion + bloom, smoke, grain, scanlines, fade.
#include <cstdint>

#include "gfx/bgfx.h"

// Bloom levels are numbered as the chain names them: down 1..4, up 1..3;
// level 0 is the render size and has no target of its own.
constexpr int32_t kBloomDownLevels = 4;
constexpr int32_t kBloomUpLevels = 3;

#define VREX_INVALID_HANDLES_5 {BGFX_INVALID_HANDLE, BGFX_INVALID_HANDLE, BGFX_INVALID_HANDLE, \
                                BGFX_INVALID_HANDLE, BGFX_INVALID_HANDLE}

struct ScreenEffects {
    int32_t width = 0, height = 0;   // render size of the scene targets
    int32_t viewportX = 0, viewportY = 0, viewportWidth = 0, viewportHeight = 0;
    int32_t backBufferWidth = 0, backBufferHeight = 0;
    float fadeLevel = 1.0f;
    // Smoke ellipse in picture units (x / 320, y / 200); the radii go back
    // to 0 after every composite.
    float smokeX = 0, smokeY = 0, smokeRadiusX = 0, smokeRadiusY = 0;
    int32_t suspendCount = 0;
    bgfx::TextureHandle sidePicture = BGFX_INVALID_HANDLE;
    float sideUStart = 0.0f, sideUEnd = 1.0f;
    bgfx::ProgramHandle sidesProgram = BGFX_INVALID_HANDLE;
    bool occlusionValid = false;   // the blurred occlusion may be reused

    bgfx::TextureHandle sceneColour = BGFX_INVALID_HANDLE;
    bgfx::TextureHandle sceneDepth = BGFX_INVALID_HANDLE;
    bgfx::FrameBufferHandle sceneFrameBuffer = BGFX_INVALID_HANDLE;
    bgfx::TextureHandle glassCopy = BGFX_INVALID_HANDLE;
    bgfx::TextureHandle antialiasTexture = BGFX_INVALID_HANDLE;
    bgfx::FrameBufferHandle antialiasFrameBuffer = BGFX_INVALID_HANDLE;
    bgfx::TextureHandle currentScene = BGFX_INVALID_HANDLE;   // what the later passes read this frame
    bgfx::TextureHandle occlusionTexture = BGFX_INVALID_HANDLE;
    bgfx::FrameBufferHandle occlusionFrameBuffer = BGFX_INVALID_HANDLE;
    bgfx::TextureHandle occlusionBlurTexture = BGFX_INVALID_HANDLE;
    bgfx::FrameBufferHandle occlusionBlurFrameBuffer = BGFX_INVALID_HANDLE;
    bgfx::TextureHandle bloomDown[kBloomDownLevels + 1] = VREX_INVALID_HANDLES_5;
    bgfx::FrameBufferHandle bloomDownFrameBuffer[kBloomDownLevels + 1] = VREX_INVALID_HANDLES_5;
    bgfx::TextureHandle bloomUp[kBloomUpLevels + 1] = {BGFX_INVALID_HANDLE, BGFX_INVALID_HANDLE,
                                                       BGFX_INVALID_HANDLE, BGFX_INVALID_HANDLE};
    bgfx::FrameBufferHandle bloomUpFrameBuffer[kBloomUpLevels + 1] = {BGFX_INVALID_HANDLE, BGFX_INVALID_HANDLE,
                                                                      BGFX_INVALID_HANDLE, BGFX_INVALID_HANDLE};
    // Level k is half of level k - 1 (integer division, at least 1).
    int32_t levelWidth[kBloomDownLevels + 1] = {};
    int32_t levelHeight[kBloomDownLevels + 1] = {};
    bgfx::TextureHandle whiteTexture = BGFX_INVALID_HANDLE;   // 1x1: no occlusion
    bgfx::TextureHandle blackTexture = BGFX_INVALID_HANDLE;   // 1x1: no bloom

    bgfx::ProgramHandle compositeProgram = BGFX_INVALID_HANDLE;
    bgfx::ProgramHandle bloomDownProgram = BGFX_INVALID_HANDLE;
    bgfx::ProgramHandle bloomUpProgram = BGFX_INVALID_HANDLE;
    bgfx::ProgramHandle ssaoProgram = BGFX_INVALID_HANDLE;
    bgfx::ProgramHandle ssaoBlurProgram = BGFX_INVALID_HANDLE;
    bgfx::ProgramHandle antialiasProgram = BGFX_INVALID_HANDLE;

    // s_fxScene, s_fxBloom, s_fxAO, s_fxDepth.
    bgfx::UniformHandle sceneSampler = BGFX_INVALID_HANDLE;
    bgfx::UniformHandle bloomSampler = BGFX_INVALID_HANDLE;
    bgfx::UniformHandle aoSampler = BGFX_INVALID_HANDLE;
    bgfx::UniformHandle depthSampler = BGFX_INVALID_HANDLE;
    // u_fxComposite, u_fxGrain, u_fxSmoke, u_fxSmokeTime, u_fxBloom, u_fxSsao,
    // u_fxCamera, u_fxTexel, u_fxDepth.
    bgfx::UniformHandle compositeUniform = BGFX_INVALID_HANDLE;
    bgfx::UniformHandle grainUniform = BGFX_INVALID_HANDLE;
    bgfx::UniformHandle smokeUniform = BGFX_INVALID_HANDLE;
    bgfx::UniformHandle smokeTimeUniform = BGFX_INVALID_HANDLE;
    bgfx::UniformHandle bloomUniform = BGFX_INVALID_HANDLE;
    bgfx::UniformHandle ssaoUniform = BGFX_INVALID_HANDLE;
    bgfx::UniformHandle cameraUniform = BGFX_INVALID_HANDLE;
    bgfx::UniformHandle texelUniform = BGFX_INVALID_HANDLE;
    bgfx::UniformHandle depthUniform = BGFX_INVALID_HANDLE;
};

#undef VREX_INVALID_HANDLES_5

extern ScreenEffects* screenEffects;   // null until initRenderer made it

void initScreenEffects(ScreenEffects* fx);
// Samplers, uniforms, the seven programs, the white and black textures and
// the targets at width x height (each at least 1).
void createScreenEffects(ScreenEffects* fx, int32_t width, int32_t height);
// Every render target at width x height: the scene colour (RGBA8) and
// depth-stencil (D24S8) with their frame buffer, the glass copy, the
// antialiased scene, the occlusion and its blur (R8), the bloom levels.
void createEffectsTargets(ScreenEffects* fx);
void destroyEffectsTargets(ScreenEffects* fx);
void resizeScreenEffects(ScreenEffects* fx, int32_t width, int32_t height);
void bindSceneFrameBuffer(ScreenEffects* fx);
void applyScreenEffects(ScreenEffects* fx, bool primitivesDrawn, bool snapshotDrawn);
// One full-screen pass: the rectangle (x, y, w, h) of a targetWidth x
// targetHeight target (frame buffer invalid: the back buffer), cleared with
// clearFlags first. Nothing without the program or transient room.
void drawEffectsPass(bgfx::ViewId view, bgfx::FrameBufferHandle frameBuffer, int32_t x, int32_t y, int32_t w,
                     int32_t h, int32_t targetWidth, int32_t targetHeight, bgfx::ProgramHandle program,
                     const char* name, uint16_t clearFlags);
// The stages of the chain. drawSsao is false when no occlusion was drawn.
bool drawSsao(ScreenEffects* fx);
void drawBloom(ScreenEffects* fx);
void drawComposite(ScreenEffects* fx, bool bloom, bool grain, bool scanlines, bool occlusion);
