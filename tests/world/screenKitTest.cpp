// The framed boxes of each game, the sprite blits and the message lines.
#include "world/screenKit.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "data/detect.h"
#include "data/engineData.h"
#include "data/texts.h"
#include "render/draw2d.h"
#include "render/services.h"
#include "screens.h"
#include "support.h"
#include "world/gameTime.h"
#include "world/messages.h"

namespace {

class ScreenKit : public ::testing::Test {
protected:
    void SetUp() override
    {
        allocateScreenBuffer();
        clear();
        gameId = 0;
    }
    void TearDown() override
    {
        frameSprites = nullptr;
        gameId = -1;
    }
    void clear()
    {
        memset(screenBuffer, 0, kScreenBytes);
        memset(uiLayer, 0, sizeof uiLayer);
    }
    uint8_t at(int32_t x, int32_t y) const { return screenBuffer[y * 320 + x]; }
    int32_t count(uint8_t colour) const
    {
        int32_t n = 0;
        for (int32_t i = 0; i < kScreenBytes; ++i) n += screenBuffer[i] == colour;
        return n;
    }
};

TEST_F(ScreenKit, TileFrameOfTheFirstGame)
{
    fx::Bytes tiles = fx::makeTileFrameSprites();
    fx::installFrameSprites(tiles);
    for (int game : {0, 1}) {
        SCOPED_TRACE(game);
        gameId = game;
        clear();
        memset(uiLayer, 5, sizeof uiLayer);
        drawFramedBox(80, 100, 160, 200);
        // left 0, right 160, top 0, bottom 200: the top run of sprite 4 stops
        // at x 140 where the right corner (sprite 1) goes.
        EXPECT_EQ(at(0, 0), 0x40);
        EXPECT_EQ(at(20, 0), 0x44);
        EXPECT_EQ(at(139, 0), 0x44);
        EXPECT_EQ(at(140, 0), 0x41);
        EXPECT_EQ(at(159, 19), 0x41);
        EXPECT_EQ(at(160, 0), 0);
        // Sides down to 160, the bottom corners at yb = 180 and the title plate.
        EXPECT_EQ(at(0, 20), 0x46);
        EXPECT_EQ(at(152, 160), 0x47);
        EXPECT_EQ(at(0, 199), 0x42);
        EXPECT_EQ(at(140, 199), 0x43);
        EXPECT_EQ(at(20, 192), 0x45);   // bottom strip from x 20, the plate over it at (60, 192)
        EXPECT_EQ(at(60, 192), 0x48);
        EXPECT_EQ(at(99, 199), 0x48);
        EXPECT_EQ(at(100, 192), 0x45);
        // The inside is cleared in both buffers and becomes the clip rectangle.
        EXPECT_EQ((std::vector<int32_t>{boxInnerRect.x1, boxInnerRect.y1, boxInnerRect.x2, boxInnerRect.y2}),
                  (std::vector<int32_t>{8, 8, 151, 191}));
        EXPECT_EQ((std::vector<int32_t>{clipRect.x1, clipRect.y1, clipRect.x2, clipRect.y2}),
                  (std::vector<int32_t>{8, 8, 151, 191}));
        EXPECT_EQ(at(8, 8), 0);
        EXPECT_EQ(at(151, 20), 0);
        EXPECT_EQ(uiLayer[100 * 320 + 160], 0);   // the box's area of the UI layer is cleared
        EXPECT_EQ(uiLayer[100 * 320 + 161], 5);
    }
}

TEST_F(ScreenKit, RectangleFrameOfTheThirdGame)
{
    gameId = 3;
    drawFramedBox(160, 100, 100, 50);
    // left 110, right 210, top 75, bottom 125.
    EXPECT_EQ(at(110, 75), 8);
    EXPECT_EQ(at(111, 76), 4);
    EXPECT_EQ(at(112, 77), 0);
    EXPECT_EQ(at(210, 125), 8);
    EXPECT_EQ(at(209, 100), 4);
    EXPECT_EQ(uiLayer[75 * 320 + 110], 8);   // fillRect paints the UI layer too
    EXPECT_EQ(uiLayer[100 * 320 + 160], 0);
    EXPECT_EQ((std::vector<int32_t>{boxInnerRect.x1, boxInnerRect.y1, boxInnerRect.x2, boxInnerRect.y2}),
              (std::vector<int32_t>{113, 78, 207, 122}));
    // A box past the screen is clamped before its rings are drawn.
    clear();
    drawFramedBox(0, 0, 100, 100);
    EXPECT_EQ(at(0, 0), 8);
    EXPECT_EQ(at(50, 50), 8);
    EXPECT_EQ(at(49, 49), 4);
    EXPECT_EQ((std::vector<int32_t>{boxInnerRect.x1, boxInnerRect.y1, boxInnerRect.x2, boxInnerRect.y2}),
              (std::vector<int32_t>{3, 3, 47, 47}));
}

TEST_F(ScreenKit, SpriteFrameOfTheSecondGameAndQuenmar)
{
    fx::Bytes sprites = fx::makeFrameSprites();
    fx::installFrameSprites(sprites);
    for (int game : {2, 4}) {
        SCOPED_TRACE(game);
        gameId = game;
        clear();
        drawFramedBox(160, 100, 60, 40);
        // left 130, right 190, top 80, bottom 120.
        EXPECT_EQ(at(130, 80), 0);      // colour 11 is clear
        EXPECT_EQ(at(131, 80), 0x50);
        EXPECT_EQ(at(189, 89), 0x51);   // top right corner at x 180
        EXPECT_EQ(at(130, 119), 0x52);  // bottom left at y 110
        EXPECT_EQ(at(189, 119), 0x53);
        EXPECT_EQ(at(141, 80), 0x54);   // top edge from x 140, cut before x 180
        EXPECT_EQ(at(141, 116), 0x55);  // bottom edge at y 116
        EXPECT_EQ(at(130, 91), 0x56);   // left edge from y 90
        EXPECT_EQ(at(188, 91), 0x57);   // right edge at x 187
        EXPECT_EQ((std::vector<int32_t>{boxInnerRect.x1, boxInnerRect.y1, boxInnerRect.x2, boxInnerRect.y2}),
                  (std::vector<int32_t>{133, 84, 186, 115}));
        EXPECT_EQ((std::vector<int32_t>{clipRect.x1, clipRect.y1, clipRect.x2, clipRect.y2}),
                  (std::vector<int32_t>{133, 84, 186, 115}));
        EXPECT_EQ(at(150, 100), 0);
    }
}

TEST_F(ScreenKit, AnEdgeSpriteWithoutWidthLeavesItsEdgeEmpty)
{
    // Sprite 4 (top edge) 0 pixels wide and sprite 6 (left edge) 0 high: the
    // runs stepping by them would never end.
    fx::Bytes sprites = fx::makeSpriteSet({{10, 10, {}, 0x50}, {10, 10, {}, 0x51}, {10, 10, {}, 0x52},
                                           {10, 10, {}, 0x53}, {0, 4, {}, 0x54}, {6, 4, {}, 0x55},
                                           {3, 0, {}, 0x56}, {3, 7, {}, 0x57}});
    fx::installFrameSprites(sprites);
    gameId = 2;
    drawFramedBox(160, 100, 60, 40);
    EXPECT_EQ(at(130, 80), 0x50);
    EXPECT_EQ(at(141, 80), 0);      // no top edge
    EXPECT_EQ(at(141, 116), 0);     // nor bottom, which steps with it
    EXPECT_EQ(at(188, 91), 0);      // nor the right side, which steps with the left
    EXPECT_EQ(at(189, 119), 0x53);
}

TEST_F(ScreenKit, SpriteBlitsByGame)
{
    // Sprite 0: 3 x 2 of colours 0 (left) and 9; sprite 1: 2 x 2 of 7.
    fx::Bytes set = fx::makeSpriteSet({{3, 2, {0, 9, 9, 0, 9, 9}, 0}, {2, 2, {}, 7}});
    noteEntrySize(set.data(), set.size());
    const char* s = reinterpret_cast<const char*>(set.data());
    struct Case {
        int game;
        bool opaque;        // drawSprite draws
        bool transparent;   // drawSpriteTransparent draws
    };
    const Case cases[] = {{0, true, true}, {1, true, true}, {2, true, true}, {3, false, true}, {4, false, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.game);
        gameId = c.game;
        clear();
        memset(screenBuffer, 1, kScreenBytes);
        drawSprite(10, 10, 0, s);
        EXPECT_EQ(at(10, 10), c.opaque ? 0 : 1);
        EXPECT_EQ(at(11, 11), c.opaque ? 9 : 1);
        memset(screenBuffer, 1, kScreenBytes);
        drawSpriteTransparent(10, 10, 0, s);
        EXPECT_EQ(at(10, 10), 1);   // colour 0 keeps what is there
        EXPECT_EQ(at(12, 11), c.transparent ? 9 : 1);
    }
    // Off screen: nothing; at the edges: cut.
    gameId = 0;
    clear();
    drawSprite(-1, 5, 1, s);
    drawSprite(5, 200, 1, s);
    EXPECT_EQ(count(7), 0);
    drawSprite(319, 199, 1, s);
    EXPECT_EQ(count(7), 1);
    int32_t w = 0, h = 0;
    EXPECT_TRUE(getSpriteSize(0, s, w, h));
    EXPECT_EQ(w * 10 + h, 32);
    forgetEntrySize(set.data());
}

TEST_F(ScreenKit, BadSpritesDrawNothing)
{
    gameId = 0;
    fx::Bytes good = fx::makeSpriteSet({{2, 2, {}, 7}, {2, 2, {}, 8}});
    struct Case {
        const char* name;
        fx::Bytes set;
        size_t noted;   // byte count noted, or 0 for a set never noted
        int32_t n;
    };
    fx::Bytes wideHeader = good;
    wideHeader[good[2] + 4] = 0xFF;   // sprite 1 claims 255 columns
    fx::Bytes farOffset = good;
    farOffset[2] = 0xF0;              // sprite 1 starts past the set
    const Case cases[] = {
        {"negative number", good, good.size(), -1},
        {"past the table", good, good.size(), 2},
        {"pixels past the set", wideHeader, wideHeader.size(), 1},
        {"offset past the set", farOffset, farOffset.size(), 1},
        {"cut short", good, good.size() - 1, 1},
        {"never noted", good, 0, 0},
    };
    // All sets live at once: the log-once key is the set's address.
    std::vector<fx::Bytes> sets;
    for (const Case& c : cases) sets.push_back(c.set);
    for (size_t i = 0; i < std::size(cases); ++i) {
        const Case& c = cases[i];
        SCOPED_TRACE(c.name);
        fx::Bytes& set = sets[i];
        if (c.noted) noteEntrySize(set.data(), c.noted);
        clear();
        std::string log;
        {
            fx::LogCapture out;
            drawSprite(10, 10, c.n, reinterpret_cast<const char*>(set.data()));
            drawSpriteTransparent(10, 10, c.n, reinterpret_cast<const char*>(set.data()));
            log = out.text();
        }
        EXPECT_EQ(count(0), kScreenBytes);
        // Logged once for the set and sprite, not once a call.
        const size_t first = log.find("[MENU] Sprite");
        EXPECT_NE(first, std::string::npos) << log;
        EXPECT_EQ(log.find("[MENU] Sprite", first + 1), std::string::npos) << log;
        forgetEntrySize(set.data());
    }
    fx::LogCapture out;
    drawSpriteTransparent(0, 0, 0, nullptr);
    EXPECT_TRUE(out.contains("[MENU] Sprite 0: no sprite set loaded, not drawn")) << out.text();
}

TEST_F(ScreenKit, ClippedSpritesKeepToTheirLimits)
{
    fx::Bytes sprites = fx::makeFrameSprites();
    fx::installFrameSprites(sprites);
    // Sprite 4 (6 x 4, colour 11 at its corner) from x -2, limited to x < 3 and y < 2.
    drawSpriteClipped(-2, 0, 4, 3, 2);
    EXPECT_EQ(count(0x54), 6);   // columns 0..2 of rows 0..1
    EXPECT_EQ(at(2, 1), 0x54);
    EXPECT_EQ(at(3, 0), 0);
    EXPECT_EQ(at(0, 2), 0);
}

// --- Messages ---

class Messages : public ScreenKit {
protected:
    void SetUp() override
    {
        ScreenKit::SetUp();
        font = fx::makeTestFont();
        fx::installFont(font);
        fx::installTexts(fx::screenTexts());
        for (MessageSlot& slot : messageSlots) slot = MessageSlot{};
        frameTicks = 1;
    }
    // Colour of the message's first pixel on line y (its glyph's top-left).
    uint8_t lineColour(int32_t textId, int32_t y)
    {
        const TextEntry* e = findText(textId);
        return uiLayer[y * 320 + 160 - e->width / 2];
    }
    fx::Bytes font;
};

TEST_F(Messages, LifetimesAndColourRamp)
{
    struct Case {
        int game;
        int32_t ticks;    // shown so far (after this frame's drawMessages)
        int32_t colour;   // 0: gone
    };
    const Case cases[] = {
        {0, 1, 16},    {0, 85, 16},   {0, 86, 16},  {0, 88, 17},  {0, 115, 30},
        {0, 116, 31},  {0, 117, 0},   {3, 115, 16}, {3, 116, 16}, {3, 146, 31},
        {3, 147, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.game) + " at " + std::to_string(c.ticks));
        gameId = c.game;
        for (MessageSlot& slot : messageSlots) slot = MessageSlot{};
        postMessage(200);
        messageSlots[0].timer = int16_t(c.ticks - 1);
        memset(uiLayer, 0, sizeof uiLayer);
        EXPECT_EQ(drawMessages(), 1);
        EXPECT_EQ(lineColour(200, 184), c.colour);
        EXPECT_EQ(messageSlots[0].entry != nullptr, c.colour != 0);
    }
}

TEST_F(Messages, SlotsLinesAndTheirArea)
{
    // Five different texts fill the slots; a sixth is dropped; the same text
    // again restarts its slot.
    for (int32_t id = 200; id <= 205; ++id) postMessage(id);
    EXPECT_EQ(messageSlots[4].entry, findText(204));
    for (const MessageSlot& slot : messageSlots) EXPECT_NE(slot.entry, findText(205));
    messageSlots[1].timer = 50;
    postMessage(201);
    EXPECT_EQ(messageSlots[1].timer, 0);
    postMessage(999);   // no such text: nothing
    EXPECT_EQ(drawMessages(), 1);
    // Lines upward from y 184, one per slot in use.
    EXPECT_EQ(lineColour(200, 184), 16);
    EXPECT_EQ(lineColour(201, 168), 16);
    EXPECT_EQ(lineColour(204, 120), 16);
    EXPECT_EQ(bodyScreenBox.yMin, 183 - 16 * 5);
    EXPECT_EQ(bodyScreenBox.yMax, 199);

    // Slot 0 free, slot 1 in use: slot 1's line is the bottom one.
    for (MessageSlot& slot : messageSlots) slot = MessageSlot{};
    messageSlots[1] = {findText(201), 0};
    memset(uiLayer, 0, sizeof uiLayer);
    drawMessages();
    EXPECT_EQ(lineColour(201, 184), 16);
    const int32_t width = findText(201)->width;
    EXPECT_EQ(bodyScreenBox.xMin, 160 - width / 2);
    EXPECT_EQ(bodyScreenBox.xMax, 160 - width / 2 + width);
    EXPECT_EQ(bodyScreenBox.yMin, 167);

    // No message: 0, and the area is empty (x min past x max).
    for (MessageSlot& slot : messageSlots) slot = MessageSlot{};
    EXPECT_EQ(drawMessages(), 0);
    EXPECT_EQ((std::vector<int32_t>{bodyScreenBox.xMin, bodyScreenBox.yMin, bodyScreenBox.xMax, bodyScreenBox.yMax}),
              (std::vector<int32_t>{319, 183, 0, 199}));
}

} // namespace
