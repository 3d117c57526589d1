#pragma once
// Game palettes: 768 bytes, 256 red, green, blue triples.
#include <cstdint>

// Widens the 6-bit components of the later games' palettes in place.
void convertGamePalette(uint8_t* palette);
