#pragma once
// On-screen touch controls. Every call takes the touch state's own mutex, so
// they are safe from the main thread while the game thread draws the overlay.
#include <SDL3/SDL.h>
#include <cstdint>

void updateTouchControls(bool uiWantsInput);
bool isPointOnTouchControl(float x, float y);
void onTouchEvent(const SDL_Event& event);
void clearTouchActive();
float getTouchAxis(int32_t axis);       // 0 when no touch drives the axis
bool getTouchButton(int32_t button);
