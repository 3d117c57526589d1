#pragma once
// Keyboard, mouse and gamepads turned into the games' input bytes.
#include <cstdint>

// Written by the main thread between frames, read by the game thread.
extern uint8_t JoyD;    // direction bits: 1 up, 2 down, 4 left, 8 right, 0x40 run
extern uint8_t Click;   // action held
extern uint8_t key;     // 0, 15 map, 27 cancel, 28 confirm

// Main thread: pumps the SDL events into the input bytes and ImGui.
void processEvents();
void closeGamepad();
