// Recording bodies of the renderer services (see services.h).
#include "render/services.h"

#include "render/draw2d.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace {
void line(int32_t x1, int32_t y1, int32_t x2, int32_t y2, uint8_t colour)
{
    const int32_t dx = std::abs(x2 - x1), dy = -std::abs(y2 - y1);
    const int32_t sx = x1 < x2 ? 1 : -1, sy = y1 < y2 ? 1 : -1;
    int32_t err = dx + dy;
    for (;;) {
        plotDebugPixel(x1, y1, colour);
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

// buildMaskTexture lives in render/masks.cpp, fillMaskPolygon in render/draw2d.cpp.

void drawDebugLine(int32_t x1, int32_t y1, int32_t x2, int32_t y2, int32_t colour)
{
    line(x1, y1, x2, y2, static_cast<uint8_t>(colour));
}

// --- Floor animations ---

void clearFloorAnims() { ++recordedFloorAnimClears; }
void loadFloorSpriteSet(int32_t camera) { recordedFloorSpriteSets.push_back(camera); }
void startFloorAnim(int32_t index) { recordedFloorAnimStarts.push_back(index); }
void updateFloorAnims() {}
