#pragma once
// The first game's title screen, the main menu of the first three games and
// the third game's difficulty menu. Game thread only, except
// serveWindowRaiseRequest.
#include <cstdint>

// difficultySettings (world/thirdGame.h) are what the difficulty menu sets.
// Screen milliseconds of the main menu's last selection change (bar bounce).
extern uint64_t menuMoveTime;

// 1 when the player pressed something, 0 when the title ran to its end.
int32_t runTitleScreen();
// 0 new game, 1 load, 2 quit (the third game's row 3 too); -1 when the wait ran out.
int32_t runMainMenu();
void drawMainMenu(int32_t selectedRow);
void runDifficultyMenu();
// The difficulty row under the mouse, or -1.
int32_t getMenuRowAtMouse();

// The title asks for its window to come to the front; SDL's window calls
// belong to the main thread, which serves the request in the frame hand-off.
extern bool windowRaiseRequested;
void serveWindowRaiseRequest();
