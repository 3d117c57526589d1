#pragma once
// On-screen touch controls: a virtual gamepad the input code reads next to
// the real one. Every entry point takes the touch state's own mutex; the
// main thread feeds events and layout, the game thread draws.
#include <SDL3/SDL.h>
#include <cstdint>
#include <mutex>

#include "platform/window.h"

void updateTouchControls(bool uiWantsInput);
bool isPointOnTouchControl(float x, float y);
void onTouchEvent(const SDL_Event& event);
void clearTouchActive();
float getTouchAxis(int32_t axis);       // 0 when no touch drives the axis
bool getTouchButton(int32_t button);
// Game thread, from finishFrame before the options windows.
void drawTouchControls();

// --- State, for the layout and the tests ---

struct TouchPoint {
    float x = 0.0f, y = 0.0f;
};

struct TouchFinger {
    int64_t fingerId = 0;
    bool used = false;
    int32_t button = -1;
    bool isStick = false;
    bool isDpad = false;
    int32_t dpadBits = 0;
};

constexpr int32_t kTouchButtonCount = 7;   // A, B, X, Y, Back, Start, RT
constexpr int32_t kTouchFingerCount = 10;

struct TouchControls {
    float width = 0.0f, height = 0.0f;   // window pixels; 0 until the first layout
    float scale = 1.0f;
    TouchPoint buttonPos[kTouchButtonCount];
    bool buttonVisible[kTouchButtonCount] = {};
    float buttonRadius = 0.0f, pillWidth = 0.0f, pillHeight = 0.0f;
    TouchPoint stickHome, stickBase, stickKnob;
    bool stickActive = false;
    float stickRadius = 0.0f;
    TouchPoint dpadCentre;
    float dpadArm = 0.0f;
    int32_t dpadBits = 0;                // 1 up, 2 down, 4 left, 8 right
    bool buttonPressed[kTouchButtonCount] = {};
    bool touchMode = false;
    bool uiHasInput = false;
    bool backKeyDown = false;
    TouchFinger fingers[kTouchFingerCount];
};

extern TouchControls touchControls;   // guarded by touchMutex
extern std::mutex touchMutex;

// The helpers called under the lock.
void layoutTouchControls(TouchControls& t, float width, float height, float scale, const GameViewport& viewport);
int32_t touchControlHitTest(const TouchControls& t, TouchPoint p);
bool isNearTouchControl(const TouchControls& t, TouchPoint p);
void clampStickKnob(TouchControls& t, TouchPoint p);
int32_t touchDpadBits(const TouchControls& t, TouchPoint p);

// What the main thread last learnt of the window, for the game thread's
// options windows (SDL's window calls stay on the main thread): display
// scale (1 without a window) and the desktop size in pixels (0 x 0 unknown).
struct UiWindowMetrics {
    float displayScale = 1.0f;
    int32_t desktopWidth = 0, desktopHeight = 0;
};
extern UiWindowMetrics uiWindowMetrics;
