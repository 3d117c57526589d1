#pragma once
// The screen-effect chain that turns the scene frame buffer into the picture
// in the window (game thread). The platform creates one object at start.
#include <cstdint>

#include "gfx/bgfx.h"

struct ScreenEffects {
    int32_t width = 0, height = 0;   // render size of the scene targets
    int32_t viewportX = 0, viewportY = 0, viewportWidth = 0, viewportHeight = 0;
    int32_t backBufferWidth = 0, backBufferHeight = 0;
    float fadeLevel = 1.0f;
    float smokeX = 0, smokeY = 0, smokeRadiusX = 0, smokeRadiusY = 0;
    int32_t suspendCount = 0;
    bgfx::TextureHandle sidePicture = BGFX_INVALID_HANDLE;
    float sideUStart = 0.0f, sideUEnd = 1.0f;
    bgfx::TextureHandle sceneColour = BGFX_INVALID_HANDLE;
    bgfx::TextureHandle sceneDepth = BGFX_INVALID_HANDLE;
    bgfx::FrameBufferHandle sceneFrameBuffer = BGFX_INVALID_HANDLE;
    bgfx::TextureHandle glassCopy = BGFX_INVALID_HANDLE;
    bgfx::ProgramHandle sidesProgram = BGFX_INVALID_HANDLE;   // also the plain copy into the window
};

extern ScreenEffects* screenEffects;   // null until initRenderer made it

void initScreenEffects(ScreenEffects* fx);
void createScreenEffects(ScreenEffects* fx, int32_t width, int32_t height);
// The scene colour (RGBA8), depth-stencil (D24S8), their frame buffer and
// the glass copy, at width x height.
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
