#pragma once
// Third-game rules: fixed colours, difficulty, map and object fixes.
#include <cstdint>

struct Actor;

// Writes the 16 fixed interface colours into entries 0 to 15 of a 768-byte palette.
void setFixedColors(uint8_t* palette);
// Third game: the hero's life points (variable named by CVars slot 2) scaled by difficulty.
void applyDifficultyToHeroLife();
// Damage of a hit on victim after the difficulty (third game; the force
// unchanged in the others).
int32_t scaleDamageByDifficulty(const Actor* victim, int32_t force);
