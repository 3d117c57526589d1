// The framed boxes and sprite blits of the game screens (see screenKit.h).
#include "world/screenKit.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstring>
#include <utility>

#include "data/detect.h"
#include "data/engineData.h"
#include "render/draw2d.h"

ScreenRect clipRect{0, 0, 319, 119};
ScreenRect boxInnerRect;
int32_t textLineHeight = 16;

namespace {

struct Sprite {
    int32_t width = 0, height = 0;
    const uint8_t* pixels = nullptr;
};

// Reads a little-endian u16.
uint16_t u16At(const uint8_t* p) { return uint16_t(p[0] | p[1] << 8); }

// Keeps a ring of 32 (set pointer, sprite) pairs. Only the filled part is searched until 32 have
// been logged. A pair logs again once 32 newer distinct failures have overwritten it. Sets are
// matched by pointer, not by content.
void logBadSprite(const char* set, int32_t n, size_t size)
{
    // The last few sets and sprites logged, so a screen drawing a bad sprite
    // every frame logs it once; fixed room: no allocation, no growth.
    static std::array<std::pair<const char*, int32_t>, 32> s_logged;
    static size_t s_next = 0;
    const std::pair<const char*, int32_t> key{set, n};
    if (std::find(s_logged.begin(), s_logged.begin() + std::min(s_next, s_logged.size()), key) !=
        s_logged.begin() + std::min(s_next, s_logged.size()))
        return;
    s_logged[s_next % s_logged.size()] = key;
    ++s_next;
    if (!set)
        printf("[MENU] Sprite %d: no sprite set loaded, not drawn\n", n);
    else
        printf("[MENU] Sprite %d is not in its set of %zu bytes, not drawn\n", n, size);
}

// Safety: the sprite number is checked against the set's table and the
// sprite's header and pixels against the set's byte count
// (ScreenKit.BadSpritesDrawNothing).
bool findSprite(const char* set, int32_t n, Sprite& out)
{
    // A null set gives size 0, so the checks below fail without reading it.
    const size_t size = set ? getEntrySize(set) : 0;
    const uint8_t* data = reinterpret_cast<const uint8_t*>(set);
    bool ok = set && size >= 2 && n >= 0;
    if (ok) {
        // The first offset / 2 is the sprite count. Sprite n's table entry at bytes 2n..2n+1 must
        // also lie inside the set: a first offset of 10 gives 5 sprites, and n = 4 needs 10 bytes.
        const size_t count = u16At(data) / 2;
        ok = size_t(n) < count && 2 * size_t(n) + 2 <= size;
    }
    size_t offset = 0;
    if (ok) {
        offset = u16At(data + 2 * n);
        // The 8-byte header must fit after the offset. Testing size - offset only after checking
        // offset <= size avoids unsigned wrap.
        ok = offset <= size && size - offset >= 8;
    }
    if (ok) {
        out.width = u16At(data + offset + 4);
        out.height = u16At(data + offset + 6);
        out.pixels = data + offset + 8;
        // width * height is computed in size_t, so 65535 x 65535 cannot overflow. All of the
        // pixels must lie within the set.
        ok = size_t(out.width) * size_t(out.height) <= size - offset - 8;
    }
    if (!ok)
        logBadSprite(set, n, size);
    return ok;
}

// Opaque or colour-0-clear blit, (x, y) on screen, cut at the edges.
void blit(int32_t x, int32_t y, int32_t n, const char* set, bool transparent)
{
    if (x < 0 || y < 0 || x >= 320 || y >= 200 || !screenBuffer)
        return;
    Sprite s;
    if (!findSprite(set, n, s))
        return;
    // Only the columns and rows that fit on screen are copied, but each source row still steps by
    // the full sprite width.
    const int32_t columns = std::min(s.width, 320 - x);
    const int32_t rows = std::min(s.height, 200 - y);
    for (int32_t r = 0; r < rows; ++r) {
        const uint8_t* in = s.pixels + size_t(r) * size_t(s.width);
        uint8_t* out = screenBuffer + (y + r) * 320 + x;
        for (int32_t c = 0; c < columns; ++c)
            if (!transparent || in[c] != 0)
                out[c] = in[c];
    }
}

void clearUiRect(int32_t left, int32_t top, int32_t right, int32_t bottom)
{
    // The rectangle is clamped to the screen; if clamping leaves left > right, the loop clears
    // nothing.
    left = std::max(left, int32_t(0));
    top = std::max(top, int32_t(0));
    right = std::min(right, int32_t(319));
    bottom = std::min(bottom, int32_t(199));
    for (int32_t y = top; y <= bottom && left <= right; ++y)
        memset(uiLayer + y * 320 + left, 0, size_t(right - left + 1));
}

// Returns 0 for a sprite that fails the checks, since getSpriteSize zeroes its outputs.
int32_t spriteWidth(int32_t n)
{
    int32_t w = 0, h = 0;
    getSpriteSize(n, frameSprites, w, h);
    return w;
}

int32_t spriteHeight(int32_t n)
{
    int32_t w = 0, h = 0;
    getSpriteSize(n, frameSprites, w, h);
    return h;
}

// The first game's and Vethra's frame of 20-pixel tiles.
void drawTileFrame(int32_t centreX, int32_t left, int32_t top, int32_t right, int32_t bottom)
{
    // Tiles are 20 pixels: corners 0..3, top 4, bottom 5, left 6, right 7, and sprite 8 under the
    // centre. For a box from x 20 to 300, top tiles fall at 40..260 and corner 1 at 280.
    drawSprite(left, top, 0, frameSprites);
    int32_t x = left + 20;
    for (; x < right - 20; x += 20)
        drawSprite(x, top, 4, frameSprites);
    drawSprite(x, top, 1, frameSprites);
    int32_t y = top + 20;
    for (; y < bottom - 20; y += 20) {
        drawSprite(left, y, 6, frameSprites);
        drawSprite(right - 8, y, 7, frameSprites);
    }
    drawSprite(left, y, 2, frameSprites);
    x = left + 20;
    for (; x < right - 20; x += 20)
        drawSprite(x, y + 12, 5, frameSprites);
    drawSprite(x, y, 3, frameSprites);
    drawSprite(centreX - 20, y + 12, 8, frameSprites);
    // The inside is 8 pixels in from the left and top and 9 from the right and bottom, and it is
    // cleared to colour 0.
    boxInnerRect = {left + 8, top + 8, right - 9, bottom - 9};
    fillRect(boxInnerRect.x1, boxInnerRect.y1, boxInnerRect.x2, boxInnerRect.y2, 0);
}

} // namespace

void setClipRect(int32_t x1, int32_t y1, int32_t x2, int32_t y2)
{
    clipRect = {x1, y1, x2, y2};
}

bool getSpriteSize(int32_t n, const char* set, int32_t& width, int32_t& height)
{
    Sprite s;
    const bool ok = findSprite(set, n, s);
    width = ok ? s.width : 0;
    height = ok ? s.height : 0;
    return ok;
}

void drawSprite(int32_t x, int32_t y, int32_t n, const char* set)
{
    if (gameId < 0 || gameId > 2)
        return;
    blit(x, y, n, set, false);
}

void drawSpriteTransparent(int32_t x, int32_t y, int32_t n, const char* set)
{
    // The third game's "2n below the first offset" is the sprite-count check.
    if (gameId == 4)
        return;
    blit(x, y, n, set, true);
}

// Unlike blit, this clips each pixel, so a sprite may start left of or above the screen and still
// draw its visible part.
void drawSpriteClipped(int32_t x, int32_t y, int32_t n, int32_t xLimit, int32_t yLimit)
{
    Sprite s;
    if (!screenBuffer || !findSprite(frameSprites, n, s))
        return;
    const int32_t maxX = std::min(xLimit, int32_t(320)), maxY = std::min(yLimit, int32_t(200));
    for (int32_t r = 0; r < s.height; ++r) {
        const int32_t row = y + r;
        if (row < 0 || row >= maxY)
            continue;
        const uint8_t* in = s.pixels + size_t(r) * size_t(s.width);
        for (int32_t c = 0; c < s.width; ++c) {
            const int32_t column = x + c;
            if (column >= 0 && column < maxX && in[c] != 0 && in[c] != 11)
                screenBuffer[row * 320 + column] = in[c];
        }
    }
}

void drawFrameSprites(int32_t left, int32_t top, int32_t right, int32_t bottom)
{
    // The inside sits within the widths of the left and right edge sprites and the heights of the
    // top and bottom ones; any sprite that fails the checks counts as 0.
    boxInnerRect = {left + spriteWidth(6), top + spriteHeight(4), right - spriteWidth(7) - 1,
                    bottom - spriteHeight(5) - 1};
    fillRect(boxInnerRect.x1, boxInnerRect.y1, boxInnerRect.x2, boxInnerRect.y2, 0);
    // Safety: a zero step would never end the runs; an edge sprite without
    // width or height leaves its edges empty
    // (ScreenKit.AnEdgeSpriteWithoutWidthLeavesItsEdgeEmpty).
    const int32_t stepX = spriteWidth(4), stepY = spriteHeight(6);
    const int32_t edgeEndX = right - spriteWidth(1), edgeEndY = bottom - spriteHeight(2);
    if (stepX > 0)
        for (int32_t x = left + spriteWidth(0); x < edgeEndX; x += stepX) {
            // Edge runs are cut at edgeEndX and edgeEndY, so the last tile stops where the corner
            // sprite begins.
            drawSpriteClipped(x, top, 4, edgeEndX, 200);
            drawSpriteClipped(x, bottom - spriteHeight(5), 5, edgeEndX, 200);
        }
    if (stepY > 0)
        for (int32_t y = top + spriteHeight(0); y < edgeEndY; y += stepY) {
            drawSpriteClipped(left, y, 6, 320, edgeEndY);
            drawSpriteClipped(right - spriteWidth(7), y, 7, 320, edgeEndY);
        }
    // The corners are drawn last so they cover the ends of the edge runs.
    drawSpriteClipped(left, top, 0, 320, 200);
    drawSpriteClipped(right - spriteWidth(1), top, 1, 320, 200);
    drawSpriteClipped(left, bottom - spriteHeight(2), 2, 320, 200);
    drawSpriteClipped(right - spriteWidth(3), bottom - spriteHeight(3), 3, 320, 200);
    setClipRect(boxInnerRect.x1, boxInnerRect.y1, boxInnerRect.x2, boxInnerRect.y2);
}

void drawFramedBox(int32_t centreX, int32_t centreY, int32_t width, int32_t height)
{
    // Integer halving: an odd width or height loses one pixel. Centre (160, 100) with 280 x 180
    // gives 20..300 and 10..190.
    const int32_t left = centreX - width / 2, right = centreX + width / 2;
    const int32_t top = centreY - height / 2, bottom = centreY + height / 2;
    setClipRect(0, 0, 319, 199);
    clearUiRect(left, top, right, bottom);
    // Game 3 draws three nested rectangles in colours 8, 4 and 0, with the inside 3 pixels in from
    // the clamped edges.
    if (gameId == 3) {
        const int32_t l = std::max(left, int32_t(0)), t = std::max(top, int32_t(0));
        const int32_t r = std::min(right, int32_t(319)), b = std::min(bottom, int32_t(199));
        fillRect(l, t, r, b, 8);
        fillRect(l + 1, t + 1, r - 1, b - 1, 4);
        fillRect(l + 2, t + 2, r - 2, b - 2, 0);
        boxInnerRect = {l + 3, t + 3, r - 3, b - 3};
    } else if (gameId == 2 || gameId == 4) {
        drawFrameSprites(left, top, right, bottom);
        // This returns early because drawFrameSprites sets boxInnerRect and the clip rectangle
        // itself.
        return;
    } else {
        drawTileFrame(centreX, left, top, right, bottom);
    }
    setClipRect(boxInnerRect.x1, boxInnerRect.y1, boxInnerRect.x2, boxInnerRect.y2);
}
