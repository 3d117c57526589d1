// Recording bodies of the renderer services (see services.h).
#include "render/services.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>


namespace {
constexpr int kWidth = 320;
constexpr int kHeight = 200;

void plot(int32_t x, int32_t y, uint8_t colour)
{
    if (maskDrawTarget && x >= 0 && x < kWidth && y >= 0 && y < kHeight)
        maskDrawTarget[y * kWidth + x] = colour;
}

void line(int32_t x1, int32_t y1, int32_t x2, int32_t y2, uint8_t colour)
{
    const int32_t dx = std::abs(x2 - x1), dy = -std::abs(y2 - y1);
    const int32_t sx = x1 < x2 ? 1 : -1, sy = y1 < y2 ? 1 : -1;
    int32_t err = dx + dy;
    for (;;) {
        plot(x1, y1, colour);
        if (x1 == x2 && y1 == y2)
            break;
        const int32_t e2 = 2 * err;
        if (e2 >= dy) { err += dy; x1 += sx; }
        if (e2 <= dx) { err += dx; y1 += sy; }
    }
}
} // namespace

uint8_t* maskDrawTarget = nullptr;

std::vector<RecordedMask> recordedMasks;
std::vector<int32_t> recordedFloorAnimStarts;
std::vector<int32_t> recordedFloorSpriteSets;
int32_t recordedFloorAnimClears = 0;
int32_t recordedScreenShakeEnds = 0;

void clearRenderRecords()
{
    recordedMasks.clear();
    recordedFloorAnimStarts.clear();
    recordedFloorSpriteSets.clear();
    recordedFloorAnimClears = 0;
    recordedScreenShakeEnds = 0;
}

// --- Masks ---

// buildMaskTexture lives in render/masks.cpp.

void fillMaskPolygon(const int16_t* points, int32_t count, uint8_t colour)
{
    if (!points || count <= 0)
        return;
    if (count == 1) {
        plot(points[0], points[1], colour);
        return;
    }
    if (count == 2) {
        line(points[0], points[1], points[2], points[3], colour);
        return;
    }
    int32_t minY = points[1], maxY = points[1];
    for (int32_t i = 1; i < count; ++i) {
        minY = std::min<int32_t>(minY, points[i * 2 + 1]);
        maxY = std::max<int32_t>(maxY, points[i * 2 + 1]);
    }
    minY = std::max(minY, 0);
    maxY = std::min(maxY, kHeight - 1);
    // Each row is filled from the leftmost to the rightmost crossing of the
    // polygon's edges, both ends included (the games' masks are convex).
    for (int32_t y = minY; y <= maxY; ++y) {
        int32_t left = INT32_MAX, right = INT32_MIN;
        for (int32_t i = 0; i < count; ++i) {
            const int32_t ax = points[i * 2], ay = points[i * 2 + 1];
            const int32_t j = (i + 1) % count;
            const int32_t bx = points[j * 2], by = points[j * 2 + 1];
            if (y < std::min(ay, by) || y > std::max(ay, by))
                continue;
            if (ay == by) {
                left = std::min({left, ax, bx});
                right = std::max({right, ax, bx});
                continue;
            }
            const int32_t x = ax + (bx - ax) * (y - ay) / (by - ay);
            left = std::min(left, x);
            right = std::max(right, x);
        }
        for (int32_t x = std::max(left, 0); x <= std::min(right, kWidth - 1); ++x)
            plot(x, y, colour);
    }
}

// Floor animations live in render/floorAnims.cpp.
