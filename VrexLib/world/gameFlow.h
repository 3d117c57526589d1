#pragma once
// The games' start sequences and the main loop.
#include <cstdint>

void runFirstGameFlow();
void runVethraFlow();
void runSecondGameFlow();
void runThirdGameFlow();
void startGame(int32_t floor, int32_t room, int32_t mode);
