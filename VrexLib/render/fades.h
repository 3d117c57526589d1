#pragma once
// Fades in and out (their own frame loop until full brightness or black)
// and the screen shake. Game thread only.
//
// Speed is added to the level, out of 256, per elapsed 60 Hz tick. A fade
// goes through the screen effects' fade level when the effects exist, else it
// scales the palette. Game time is frozen while a fade runs.
#include <cstdint>

void fadeIn(int32_t speed);
void fadeOut(int32_t speed);
// The fade through the screen effects; over the 3D scene (main loop, no
// document, capture on) it draws the frozen snapshot instead of the view.
void fadeWithShader(bool in, int32_t speed);

// --- Screen shake ---
// shakeAmplitude (world/mainLoop.h) is the saved value the life scripts set;
// this is the renderer's copy that drives shakeOffset (render/frame.h).
extern int32_t screenShakeAmplitude;

void beginScreenShake(int32_t amplitude);   // amplitude <= 0: ignored
void endScreenShake();                      // amplitudes and offset to 0
void updateScreenShake();                   // once per game frame: new offsets
void resetScreenShakeOffset();              // offset (0, 0), the shake goes on
