// The bitmap font, the text calls, fillRect and the scan-line polygon filler.
#include "render/font.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "data/engineData.h"
#include "data/texts.h"
#include "render/draw2d.h"
#include "render/services.h"
#include "screens.h"

namespace {

// Rows y0..y0+rows-1, columns x0..x0+width-1 of a buffer: '.' for 0, '#' for
// `ink`, '?' for anything else.
std::string picture(const uint8_t* buffer, int32_t x0, int32_t y0, int32_t width, int32_t rows, uint8_t ink)
{
    std::string s;
    for (int32_t y = y0; y < y0 + rows; ++y) {
        for (int32_t x = x0; x < x0 + width; ++x) {
            const uint8_t p = buffer[y * 320 + x];
            s += p == 0 ? '.' : p == ink ? '#' : '?';
        }
        s += '\n';
    }
    return s;
}

int32_t countSet(const uint8_t* buffer)
{
    int32_t n = 0;
    for (int32_t i = 0; i < kScreenBytes; ++i) n += buffer[i] != 0;
    return n;
}

// 'A' 3 wide, 'B' 2 wide, 'C' without glyph; 3 rows.
fx::FontOptions smallFont()
{
    fx::FontOptions o;
    o.firstCode = 'A';
    o.lastCode = 'C';
    o.height = 3;
    o.glyphs['A'] = {"#.#", ".#.", "#.#"};
    o.glyphs['B'] = {"##", "#.", "##"};
    return o;
}

class Font : public ::testing::Test {
protected:
    void SetUp() override
    {
        allocateScreenBuffer();
        memset(uiLayer, 0, sizeof uiLayer);
        memset(screenBuffer, 0, kScreenBytes);
        font = fx::makeFont(smallFont());
        fx::installFont(font, 1);
        setFont(fontData, 9);
    }
    fx::Bytes font;
};

TEST_F(Font, TextWidths)
{
    struct Case {
        const char* text;
        int16_t spacing;
        int32_t width;
    };
    const Case cases[] = {
        {"", 1, 0},   {" ", 1, 3},   {" ", 0, 2},     {"A", 1, 4},    {"AB", 1, 7},
        {"C", 1, 3},  {"a", 1, 3},   {"AB A", 0, 10}, {"\xff", 1, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        setFontSpacing(2, c.spacing);
        EXPECT_EQ(getTextWidth(c.text), c.width);
    }
}

TEST_F(Font, DrawTextPlacesGlyphsWithSpacingAndSpaces)
{
    // A: 3 + 1, B: 2 + 1, the space 2 + 1.
    drawText(10, 20, screenBuffer, "AB A");
    EXPECT_EQ(picture(uiLayer, 10, 19, 14, 5, 9),
              "..............\n"
              "#.#.##....#.#.\n"
              ".#..#......#..\n"
              "#.#.##....#.#.\n"
              "..............\n");
    EXPECT_EQ(countSet(screenBuffer), 0);   // text goes to the UI layer only
}

TEST_F(Font, TextAtTheEdges)
{
    struct Case {
        const char* name;
        int32_t x, y;
        const char* text;
        int32_t x0, y0, width, rows;
        const char* expected;
    };
    const Case cases[] = {
        // Cut at the right edge: only the first column of 'A' at 319.
        {"right edge", 319, 10, "A", 316, 10, 4, 3, "...#\n....\n...#\n"},
        // A glyph starting past column 319 ends the text.
        {"past the right edge", 317, 10, "AA", 314, 10, 6, 3, "...#.#\n....#.\n...#.#\n"},
        // The bottom row lies past the layer: the text stops there.
        {"bottom", 0, 198, "A", 0, 198, 3, 2, "#.#\n.#.\n"},
        // Rows above the layer are skipped, the rest drawn.
        {"above", 5, -2, "AB", 5, 0, 6, 2, "#.#.##\n......\n"},
        // Starting left of the layer ends the text at once.
        {"left", -1, 10, "A", 0, 10, 3, 3, "...\n...\n...\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        memset(uiLayer, 0, sizeof uiLayer);
        drawText(c.x, c.y, nullptr, c.text);
        EXPECT_EQ(picture(uiLayer, c.x0, c.y0, c.width, c.rows, 9), c.expected);
    }
}

TEST_F(Font, CharactersOutsideTheTableHaveNoGlyph)
{
    // Codes below the first and past the table advance by the space width.
    setFontSpacing(2, 0);
    drawText(0, 0, nullptr, "@A\x7f" "A");
    EXPECT_EQ(picture(uiLayer, 0, 0, 10, 3, 9),
              "..#.#..#.#\n"
              "...#....#.\n"
              "..#.#..#.#\n");
}

TEST_F(Font, GlyphBitsPastTheEntryReadAsClear)
{
    // A table word pointing far right of the bitmap, and a font whose
    // noted size ends inside the bitmap's second row.
    fx::FontOptions o = smallFont();
    fx::Bytes bytes = fx::makeFont(o);
    const size_t table = size_t(bytes[6] << 8 | bytes[7]);
    bytes[table + 2] = 0x3F;   // 'B': width 3, bit position 0xFF0 (byte 510 of a row)
    bytes[table + 3] = 0xF0;
    fx::installFont(bytes, 0);
    setFont(fontData, 9);
    drawText(0, 0, nullptr, "B");
    EXPECT_EQ(countSet(uiLayer), 0);

    fx::Bytes cut = fx::makeFont(o);
    noteEntrySize(cut.data(), 9);   // header and the first bitmap byte
    setFont(reinterpret_cast<char*>(cut.data()), 9);
    EXPECT_EQ(getTextWidth("A"), 2);   // its table lies past the entry: no glyph
    setFontSpacing(2, 0);
    forgetEntrySize(cut.data());
    setFont(reinterpret_cast<char*>(cut.data()), 9);
    drawText(0, 0, nullptr, "AB");
    EXPECT_EQ(countSet(uiLayer), 0);   // a font never noted draws nothing
}

TEST_F(Font, WideRowFieldAndRowsBytes)
{
    fx::FontOptions o = smallFont();
    o.wideRowField = true;
    fx::Bytes wide = fx::makeFont(o);
    EXPECT_EQ(wide[3], 0);
    fx::installFont(wide, 1);
    setFont(fontData, 9);
    drawText(0, 0, nullptr, "BA");
    EXPECT_EQ(picture(uiLayer, 0, 0, 7, 3, 9),
              "##.#.#.\n"
              "#...#..\n"
              "##.#.#.\n");
}

TEST_F(Font, CentredLinesByTextId)
{
    fx::installTexts({{5, "AB"}, {6, "A"}});
    ASSERT_NE(findText(5), nullptr);
    EXPECT_EQ(findText(5)->width, 7);
    drawTextCentred(100, 50, 5, 12);
    // x = 100 - 7 / 2 = 97, one row down.
    EXPECT_EQ(picture(uiLayer, 96, 50, 8, 4, 12),
              "........\n"
              ".#.#.##.\n"
              "..#..#..\n"
              ".#.#.##.\n");
    memset(uiLayer, 0, sizeof uiLayer);
    drawTextCentredShadowed(100, 50, 6, 12, 3);
    // x = 100 - 4 / 2; the shadow (colour 3, '?') one row down, the text over it at y.
    EXPECT_EQ(picture(uiLayer, 98, 50, 3, 4, 12),
              "#.#\n"
              "?#?\n"
              "#?#\n"
              "?.?\n");
    // The game font stays current in the text's colour.
    memset(uiLayer, 0, sizeof uiLayer);
    drawText(0, 0, nullptr, "B");
    EXPECT_EQ(uiLayer[0], 12);
    // An id without text draws nothing.
    memset(uiLayer, 0, sizeof uiLayer);
    drawTextCentred(100, 50, 7, 12);
    drawTextCentredShadowed(100, 50, 7, 12, 3);
    EXPECT_EQ(countSet(uiLayer), 0);
}

TEST(FillRect, ClampsToTheScreenInBothBuffers)
{
    allocateScreenBuffer();
    struct Case {
        int32_t x1, y1, x2, y2;
        int32_t filled;
    };
    const Case cases[] = {
        {-10, -10, 400, 300, 64000}, {10, 10, 5, 20, 0}, {0, 0, 0, 0, 1},
        {310, 195, 330, 205, 50},    {5, 8, 5, 7, 0},    {-5, 100, -1, 120, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.filled);
        memset(uiLayer, 0, sizeof uiLayer);
        memset(screenBuffer, 0, kScreenBytes);
        fillRect(c.x1, c.y1, c.x2, c.y2, 7);
        EXPECT_EQ(countSet(uiLayer), c.filled);
        EXPECT_EQ(countSet(screenBuffer), c.filled);
    }
}

// --- Polygon filler ---

class PolygonFill : public ::testing::Test {
protected:
    void SetUp() override
    {
        buffer.assign(kScreenBytes, 0);
        maskDrawTarget = buffer.data();
    }
    void TearDown() override { maskDrawTarget = nullptr; }
    std::vector<uint8_t> buffer;
};

TEST_F(PolygonFill, Shapes)
{
    struct Case {
        const char* name;
        std::vector<int16_t> points;
        int32_t x0, y0, width, rows;
        const char* expected;
    };
    const Case cases[] = {
        // The flat top from the flat-edge rule, the bottom vertex from the closing rule.
        {"flat-top triangle", {2, 1, 6, 1, 4, 4}, 1, 0, 7, 6,
         ".......\n"
         ".#####.\n"
         "..###..\n"
         "..###..\n"
         "...#...\n"
         ".......\n"},
        {"diamond", {4, 0, 7, 3, 4, 6, 1, 3}, 0, 0, 9, 7,
         "....#....\n"
         "...###...\n"
         "..#####..\n"
         ".#######.\n"
         "..#####..\n"
         "...###...\n"
         "....#....\n"},
        {"one point", {3, 2}, 2, 1, 3, 3, "...\n.#.\n...\n"},
        {"two points", {1, 1, 4, 1}, 0, 0, 6, 3, "......\n.####.\n......\n"},
        {"no point", {}, 0, 0, 3, 2, "...\n...\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::fill(buffer.begin(), buffer.end(), 0);
        fillMaskPolygon(c.points.data(), int32_t(c.points.size() / 2), 255);
        EXPECT_EQ(picture(buffer.data(), c.x0, c.y0, c.width, c.rows, 255), c.expected);
    }
}

TEST_F(PolygonFill, ARowKeepsItsFirstTwentyCrossings)
{
    // A comb of 12 teeth: row 5 is crossed 24 times; the first 20 found
    // (left to right here) pair into 10 spans, the last two teeth stay empty.
    std::vector<int16_t> points;
    for (int16_t t = 0; t < 12; ++t) {
        points.insert(points.end(), {int16_t(t * 10), 10, int16_t(t * 10 + 2), 0, int16_t(t * 10 + 4), 10});
    }
    points.insert(points.end(), {116, 20, 0, 20});
    fillMaskPolygon(points.data(), int32_t(points.size() / 2), 255);
    int32_t spans = 0;
    for (int32_t x = 0; x < 320; ++x)
        if (buffer[5 * 320 + x] && (x == 0 || !buffer[5 * 320 + x - 1])) ++spans;
    EXPECT_EQ(spans, 10);
    EXPECT_EQ(buffer[5 * 320 + 112], 0);
    EXPECT_NE(buffer[5 * 320 + 92], 0);
}

TEST_F(PolygonFill, EdgesOffTheScreenAreClipped)
{
    const int16_t points[] = {-50, -50, 400, -50, 400, 300, -50, 300};
    fillMaskPolygon(points, 4, 1);
    EXPECT_EQ(countSet(buffer.data()), 64000);
}

} // namespace
