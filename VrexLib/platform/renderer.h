#pragma once
// Renderer start and the platform side of a frame (game thread): the layer's
// start with the chosen renderer, ImGui, the screen-effects object, the
// frame start (window size, viewport, view 0) and the frame end (overlays,
// ImGui, glass, effects, hand-over, frame limiter).
#include "platform/optionsStyle.h"   // updateImGuiGamepadNav
#include <SDL3/SDL.h>
#include <cstdint>

#include "gfx/bgfx.h"

extern bgfx::Init bgfxInit;
extern bool lastVsync;
extern uint64_t lastFrameCounter;   // performance counter at the previous frame end
// Set by the world while the 3D main loop runs (read by finishFrame).
extern bool inMainLoop;

// Starts the layer on this thread; false when it cannot start.
bool initRenderer(int argc, char** argv);
void beginPlatformFrame();
void finishFrame();

// The renderer asked for by the command line switches, else by the options
// file's renderer name; logs what was asked.
bgfx::RendererType::Enum chooseRenderer(int argc, char** argv);

// Sleeps until 1 / frameLimit seconds have passed since the previous call
// (nothing with a limit of 0), then takes the counter.
void limitFrameRate();


bool hasScreenEffects();
float getScreenEffectsFade();
void setScreenEffectsFade(float level);
void setScreenEffectsViewRect(float x, float y, float width, float height);
void suspendScreenEffects(bool push);
