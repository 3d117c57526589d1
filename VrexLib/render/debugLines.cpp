// Line and pixel drawing into the caller's 320x200 byte buffer (game thread).
#include "render/debugLines.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "render/services.h"

namespace {
constexpr int32_t kWidth = 320;
constexpr int32_t kHeight = 200;
} // namespace

void plotDebugPixel(int32_t x, int32_t y, uint8_t colour)
{
    plotPixelInto(maskDrawTarget, x, y, colour);
}

void drawDebugHLine(int32_t x1, int32_t x2, int32_t y, uint8_t colour)
{
    drawHLineInto(maskDrawTarget, x1, x2, y, colour);
}

void drawDebugLine(int32_t x1, int32_t y1, int32_t x2, int32_t y2, int32_t colour)
{
    drawLineInto(maskDrawTarget, x1, y1, x2, y2, colour);
}

void plotPixelInto(uint8_t* target, int32_t x, int32_t y, uint8_t colour)
{
    if (target && x >= 0 && x < kWidth && y >= 0 && y < kHeight) target[y * kWidth + x] = colour;
}

// Clamped to the row first: the ends may come from data and lie far outside.
void drawHLineInto(uint8_t* target, int32_t x1, int32_t x2, int32_t y, uint8_t colour)
{
    if (!target || y < 0 || y >= kHeight)
        return;
    x1 = std::max(x1, int32_t(0));
    x2 = std::min(x2, kWidth - 1);
    if (x2 < x1)
        return;
    memset(target + y * kWidth + x1, colour, size_t(x2 - x1 + 1));
}

void swapInts(int32_t* a, int32_t* b)
{
    const int32_t t = *a;
    *a = *b;
    *b = t;
}

// Bresenham in four octant pairs, stepping along the longer axis from the
// end with the smaller coordinate on it. The error starts at (long - 2 short)
// and is tested before each step's two changes, so (0,0)-(4,2) keeps y on
// its first step: (0,0) (1,0) (2,1) (3,1) (4,2).
void drawLineInto(uint8_t* target, int32_t x1, int32_t y1, int32_t x2, int32_t y2, int32_t colourIn)
{
    const uint8_t colour = static_cast<uint8_t>(colourIn);
    if (x1 == x2) {
        if (y1 > y2) swapInts(&y1, &y2);
        for (int32_t y = y1; y <= y2; ++y) plotPixelInto(target, x1, y, colour);
        return;
    }
    if (y1 == y2) {
        if (x1 > x2) swapInts(&x1, &x2);
        drawHLineInto(target, x1, x2, y1, colour);
        return;
    }
    // 64-bit differences: the ends come from data and may be far apart.
    const int64_t dx = std::llabs(int64_t(x2) - x1), dy = std::llabs(int64_t(y2) - y1);
    const bool rising = (x2 > x1) == (y2 > y1);   // slope above 0, with y down
    if (dy <= dx) {
        if (x1 > x2) {
            swapInts(&x1, &x2);
            swapInts(&y1, &y2);
        }
        int64_t err = dx - 2 * dy;
        for (int32_t x = x1, y = y1; x <= x2; ++x) {
            plotPixelInto(target, x, y, colour);
            if (err < 0) {
                y += rising ? 1 : -1;
                err += 2 * dx;
            }
            err -= 2 * dy;
        }
    } else {
        if (y1 > y2) {
            swapInts(&x1, &x2);
            swapInts(&y1, &y2);
        }
        int64_t err = dy - 2 * dx;
        for (int32_t y = y1, x = x1; y <= y2; ++y) {
            plotPixelInto(target, x, y, colour);
            if (err < 0) {
                x += rising ? 1 : -1;
                err += 2 * dy;
            }
            err -= 2 * dx;
        }
    }
}
