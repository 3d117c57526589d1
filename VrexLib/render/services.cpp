// Recording bodies of the renderer services (see services.h).
#include "render/services.h"

#include "render/draw2d.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

uint8_t* maskDrawTarget = nullptr;

std::vector<RecordedMask> recordedMasks;
bool recordFloorAnimsForTests = false;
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

// Floor animations live in render/floorAnims.cpp.
