// The bitmap font and the text calls (see font.h for the entry's layout).
#include "render/font.h"

#include <cstring>

#include "data/engineData.h"
#include "data/texts.h"
#include "render/draw2d.h"

namespace {

// A parsed view of one font entry's header; ok is set only when the entry has at least 8 bytes and
// a non-negative table offset, and glyphOf finds no glyph while it is false.
struct FontView {
    const uint8_t* data = nullptr;
    size_t size = 0;
    int32_t firstCode = 0;
    int32_t height = 0;
    size_t rowBytes = 0;
    size_t tableOffset = 0;
    bool ok = false;
};

// The current font and text colour, replaced as a whole by setFont; glyphOf, bitAt and drawText
// all read them.
FontView s_font;
uint8_t s_colour = 0;
int16_t s_spaceWidth = 2;
int16_t s_charSpacing = 1;

FontView viewOf(const char* font)
{
    FontView v;
    v.data = reinterpret_cast<const uint8_t*>(font);
    // The size is the byte count noted for the entry, so every later bounds check is made against
    // that count.
    v.size = font ? getEntrySize(font) : 0;
    if (!v.data || v.size < 8)
        return v;
    v.firstCode = v.data[0];
    v.height = static_cast<int8_t>(v.data[2]);
    // A zero byte 3 hands the row width to the u16le at 4: bytes 28 01 there give 0x0128, 296
    // bytes a row.
    v.rowBytes = v.data[3] != 0 ? v.data[3] : size_t(v.data[4] | v.data[5] << 8);
    const int16_t table = static_cast<int16_t>(v.data[6] << 8 | v.data[7]);
    if (table < 0)
        return v;
    v.tableOffset = size_t(table);
    v.ok = true;
    return v;
}

struct Glyph {
    int32_t width = 0;      // 0: no glyph
    uint32_t bitPosition = 0;
};

// Safety: a character before the first code, or whose table word lies past
// the entry, has no glyph (Font.CharactersOutsideTheTableHaveNoGlyph).
Glyph glyphOf(unsigned char c)
{
    Glyph g;
    if (!s_font.ok || c < s_font.firstCode)
        return g;
    // Each character code from the first has a 2-byte word: with first code 32, 'A' (65) reads the
    // word at tableOffset + 66.
    const size_t at = s_font.tableOffset + 2 * size_t(c - s_font.firstCode);
    if (at > s_font.size || s_font.size - at < 2)
        return g;
    const uint16_t word = uint16_t(s_font.data[at] << 8 | s_font.data[at + 1]);
    // A word 0x5123 gives width 5 and bit position 0x123, which is 291.
    g.width = word >> 12;
    g.bitPosition = word & 0x0FFF;
    return g;
}

// Safety: bitmap bits are read only inside the entry
// (Font.GlyphBitsPastTheEntryReadAsClear).
bool bitAt(int32_t row, uint32_t bit)
{
    // The bitmap starts at byte 8, each row lies rowBytes after the last, and the bit sits in byte
    // bit / 8 under the mask 0x80 >> (bit & 7).
    const size_t at = 8 + size_t(row) * s_font.rowBytes + bit / 8;
    if (at >= s_font.size)
        return false;
    return (s_font.data[at] & (0x80 >> (bit & 7))) != 0;
}

// Sets the game font on every call, so the current font and colour stay changed afterwards;
// centring uses the width stored with the text entry, not getTextWidth.
void drawCentred(int32_t x, int32_t y, int32_t textId, int32_t colour)
{
    const TextEntry* entry = findText(textId);
    if (!entry || !entry->text)
        return;
    setFont(fontData, colour);
    drawText(x - entry->width / 2, y, uiLayer, entry->text);
}

} // namespace

void setFont(const char* font, int32_t colour)
{
    s_font = viewOf(font);
    s_colour = static_cast<uint8_t>(colour);
}

void setFontSpacing(int16_t spaceWidth, int16_t characterSpacing)
{
    s_spaceWidth = spaceWidth;
    s_charSpacing = characterSpacing;
}

int32_t getTextWidth(const char* text)
{
    if (!text)
        return 0;
    int32_t width = 0;
    for (const unsigned char* p = reinterpret_cast<const unsigned char*>(text); *p; ++p) {
        const Glyph g = glyphOf(*p);
        // Every character adds the spacing after it, the last one too: widths 4 and 5 with spacing
        // 1 give 11.
        width += (g.width != 0 ? g.width : s_spaceWidth) + s_charSpacing;
    }
    return width;
}

void drawText(int32_t x, int32_t y, uint8_t*, const char* text)
{
    if (!text)
        return;
    for (const unsigned char* p = reinterpret_cast<const unsigned char*>(text); *p; ++p) {
        const Glyph g = glyphOf(*p);
        if (g.width == 0) {
            x += s_spaceWidth;
        } else {
            // The glyph is cut at column 319: a 4-column glyph at x 318 draws only 2 columns.
            const int32_t columns = g.width < 320 - x ? g.width : 320 - x;
            for (int32_t r = 0; r < s_font.height; ++r) {
                const int32_t row = y + r;
                // Quirk: the whole text stops at the layer's end or at a
                // glyph starting outside columns 0..319.
                if (row >= 200 || x < 0 || x > 319)
                    return;
                // Safety: rows above the layer are skipped
                // (Font.TextAtTheEdges).
                if (row < 0)
                    continue;
                uint8_t* out = uiLayer + row * 320 + x;
                for (int32_t c = 0; c < columns; ++c)
                    if (bitAt(r, g.bitPosition + uint32_t(c)))
                        out[c] = s_colour;
            }
            x += g.width;
        }
        // Spacing follows characters with and without glyphs, the same as in getTextWidth.
        x += s_charSpacing;
    }
}

void drawTextCentred(int32_t x, int32_t y, int32_t textId, int32_t colour)
{
    drawCentred(x, y + 1, textId, colour);
}

void drawTextCentredShadowed(int32_t x, int32_t y, int32_t textId, int32_t colour, int32_t shadowColour)
{
    // The shadow goes first so the text drawn at y covers it where they overlap.
    drawCentred(x, y + 1, textId, shadowColour);
    drawCentred(x, y, textId, colour);
}
