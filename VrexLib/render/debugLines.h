#pragma once
// Pixels and lines drawn into the 320x200 byte buffer that maskDrawTarget
// names (render/services.h): the mask builder, the map's arrow and the mask
// export point it at their own buffers. Every write outside 320x200 is
// dropped pixel by pixel; nothing happens while the target is null.
#include <cstdint>

void plotDebugPixel(int32_t x, int32_t y, uint8_t colour);
// Pixels x1..x2 of row y, both ends included; nothing when x2 < x1.
void drawDebugHLine(int32_t x1, int32_t x2, int32_t y, uint8_t colour);
// A line including both ends.
void drawDebugLine(int32_t x1, int32_t y1, int32_t x2, int32_t y2, int32_t colour);
void swapInts(int32_t* a, int32_t* b);

// The same into the given 320x200 buffer (the one drawing code of all
// targets; the three above pass maskDrawTarget). Any thread for a buffer of
// the caller's own.
void plotPixelInto(uint8_t* target, int32_t x, int32_t y, uint8_t colour);
void drawHLineInto(uint8_t* target, int32_t x1, int32_t x2, int32_t y, uint8_t colour);
void drawLineInto(uint8_t* target, int32_t x1, int32_t y1, int32_t x2, int32_t y2, int32_t colour);
