#pragma once
// The in-game system menu (continue, save, load, music, sound, quit; the
// third game's options), the menus' UI sounds and the scaled picture of the
// paused game. Game thread only.
#include <cstdint>

extern int32_t musicEnabled;   // music switch of the menu, 1 at start
// soundEnabled (audio/samples.h) is the other switch.

// Items: 0 continue, 1 save, 2 load, 3 music, 4 sound, 5 a fixed entry,
// 9 quit, 10 options (third game).
void runSystemMenu();
void drawSystemMenu(int32_t selectedItem);
void drawSystemMenuThirdGame(int32_t selectedItem);
int32_t getSystemMenuText(int32_t item);
int32_t getSystemMenuItem(int32_t row);     // -1 outside the rows
int32_t getSystemMenuRow(int32_t item);     // -1 when the game has no such row
int32_t getSystemMenuRowCount();
int32_t getSystemMenuItemY(int32_t item);
int32_t getSystemMenuItemAtMouse();         // -1 none

// "Expand.wav", "Back.wav", "Navigation.wav", "Select.wav" from the working
// folder, while soundEnabled.
void playUiSound(const char* fileName);
extern const char* lastUiSound;   // the last one played and how many, for tests
extern int32_t uiSoundCount;

// Draws the 320x200 picture src scaled into x1..x2, y1..y2 of the screen
// buffer (inclusive); nothing when the box is empty.
void blitScaledBand(int32_t x1, int32_t y1, int32_t x2, int32_t y2, const uint8_t* src);

// --- Services of the saves (stand-ins until they land) ---
int32_t saveGameMenu();
