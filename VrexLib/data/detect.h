#pragma once
// Game recognition and the data every game loads at start.
#include <cstdint>

// 0 first game, 1 Vethra, 2 second game, 3 third game, 4 Quenmar; -1 none.
extern int32_t gameId;
extern uint8_t currentPalette[768];   // 256 RGB triples

void detectGame();
void loadEngineData();
void loadGamePalette();
