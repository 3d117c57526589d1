#pragma once
// The game's bitmap font (a "KVD_RESS" entry) and text measuring.
#include <cstdint>

// Makes font the current font and colour the text colour.
void setFont(const char* font, int32_t colour);
// Width of a character without a glyph (a space), and pixels added after each.
void setFontSpacing(int16_t spaceWidth, int16_t characterSpacing);
// Pixel width drawText gives the text with the current font; 0 for "".
int32_t getTextWidth(const char* text);
