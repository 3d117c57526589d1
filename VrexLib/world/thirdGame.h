#pragma once
// Third-game rules: fixed colours, difficulty, map and object fixes.
#include <cstdint>

// Writes the 16 fixed interface colours into entries 0 to 15 of a 768-byte palette.
void setFixedColors(uint8_t* palette);
// Third game: the hero's life points (variable named by CVars slot 2) scaled by difficulty.
void applyDifficultyToHeroLife();
