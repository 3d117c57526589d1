#pragma once
// Game recognition and the data every game loads at start.
#include <cstdint>

// 0 first game, 1 Vethra, 2 second game, 3 third game, 4 Quenmar; -1 none.
extern int32_t gameId;
extern uint8_t currentPalette[768];   // 256 RGB triples

struct GameInfo {
    const char* title;           // window title and recognition log line
    int32_t cvarSlots;           // CVars size
    const int32_t* cvarTable;    // knownCVarTable
};
// Row of gameId (0..4); null otherwise.
const GameInfo* gameInfoOf(int32_t id);

// Which game the marker files name, or -1. Looks through the game file layer
// (data folder, then the player's CD image).
int32_t recogniseGame();

// Main thread, before the game thread: sets gameId, sizes CVars, picks
// knownCVarTable, logs and titles the window; ends the program when no game
// is found.
void detectGame();
// Game thread: screen memory, font, box sprites, priorities, defines, texts
// and caches; ends the program when a needed file is missing.
void loadEngineData();
// Fills currentPalette with the game's palette (uploading is the caller's).
void loadGamePalette();
// Fills CVars from "DEFINES.KVD" (big-endian int16 per slot; a short file
// leaves the rest 0).
void loadDefines();
