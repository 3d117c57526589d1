#pragma once
// The game's 1-bit bitmap font (a "KVD_RESS" entry), text measuring and the
// text drawing into uiLayer. Game thread only.
//
// Font entry (offsets in bytes):
//   0  u8   first character code of the glyph table
//   2  s8   glyph height in rows
//   3  u8   bytes per bitmap row; 0: the u16le at 4 gives it
//   6  s16be offset of the glyph table from the start of the entry
//   8       bitmap: height rows, 1 bit a pixel, most significant bit leftmost
// Glyph table: a u16be per character code from the first: bits 12-15 the
// width (0: no glyph, the character advances by the space width), bits 0-11
// the bit position of the glyph's left column in every bitmap row.
#include <cstdint>

// Makes font the current font and colour the text colour. The font's byte
// count is the one noted for it (noteEntrySize, render/draw2d.h); nothing of
// a font is read past it.
void setFont(const char* font, int32_t colour);
// Width of a character without a glyph (a space), and pixels added after each.
void setFontSpacing(int16_t spaceWidth, int16_t characterSpacing);
// Pixel width drawText gives the text with the current font; 0 for "".
int32_t getTextWidth(const char* text);
// Draws the text with the current font and colour into uiLayer, (x, y) the
// top-left corner of the first glyph. A row past the layer's end or a
// character starting past column 319 ends the text; glyphs are cut at the
// right edge; rows above the layer are skipped. The buffer is not read.
void drawText(int32_t x, int32_t y, uint8_t* buffer, const char* text);
// Text textId in the game font and colour, centred on x, one row down from y.
void drawTextCentred(int32_t x, int32_t y, int32_t textId, int32_t colour);
// The same text in the shadow colour one row down, then in colour at y.
void drawTextCentredShadowed(int32_t x, int32_t y, int32_t textId, int32_t colour, int32_t shadowColour);
