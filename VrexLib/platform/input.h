#pragma once
// Keyboard, mouse and gamepads turned into the games' input bytes.
#include <SDL3/SDL.h>
#include <atomic>
#include <cstdint>

#include "platform/osystem.h"   // osystem_isCursorHidden and the other input entry points

// Written by the main thread between frames, read by the game thread.
extern uint8_t JoyD;    // direction bits: 1 up, 2 down, 4 left, 8 right, 0x40 run
extern uint8_t Click;   // action held
extern uint8_t key;     // 0, 15 map, 27 cancel, 28 confirm

struct AnalogSettings {
    float deadZone = 0.15f;
    float sensitivity = 1.0f;
    bool invertY = false;
    bool modernStick = true;   // "controller.modernStick"
    bool vibration = true;     // "controller.vibration"
};

// The left stick, rebuilt each pass of processEvents.
struct AnalogStickState {
    bool active = false;
    float x = 0.0f, y = 0.0f;   // -1 to 1 after the dead zone; y positive downwards
    int32_t actionBits = 0;     // bit i: direction action i held by a binding off the left stick
};

AnalogSettings& getAnalogSettings();
AnalogStickState& getAnalogStickState();

// Event state, owned by processEvents (main thread).
extern uint8_t windowResized;
extern bool uiTookInput;
extern std::atomic<bool> cursorHidden;
extern bool touchPressOnControl;
extern bool optionsWasDown;
extern bool inputSuppressed;
extern SDL_Gamepad* openGamepad;
extern bool gamepadOpen;

// Axis value of the pad (or of the touch controls) after the dead zone and
// sensitivity, -1 to 1.
float readAxis(SDL_Gamepad* pad, int32_t axis);
bool isActionDown(int32_t action, const bool* keyboardState, int32_t keyCount, SDL_Gamepad* pad);
bool actionDown(int32_t action, const bool* keyboardState, int32_t keyCount, SDL_Gamepad* pad);
void updateAnalogStick(const bool* keyboardState, int32_t keyCount, SDL_Gamepad* pad);
// ORs the held actions into the input bytes (processEvents cleared them).
void updateGameInput(const bool* keyboardState, int32_t keyCount, SDL_Gamepad* pad);

// Main thread: pumps the SDL events into the input bytes and ImGui. The game
// thread waits in the frame hand-off meanwhile.
void processEvents();

// Starts the gamepad subsystem and opens the first gamepad. SDL wants this on
// the main thread: called from another thread it is left to the next
// processEvents, which runs while that thread waits in the frame hand-off.
void openFirstGamepad();
void closeGamepad();

// The keyboard state as processEvents last saw it, for the game thread, which
// must not read SDL's live array while the main thread pumps events.
const bool* getKeyboardSnapshot(int32_t* keyCount);

