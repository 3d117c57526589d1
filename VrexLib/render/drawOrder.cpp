// Far-to-near order of the frame's actors (game thread): pairwise verdicts
// from the boxes of actors whose screen rectangles touch, then a
// topological order that takes the farthest free actor first.
#include "render/drawOrder.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "render/bodyRenderer.h"
#include "world/actors.h"
#include "world/camera.h"
#include "world/collision.h"
#include "world/gameTime.h"
#include "world/room.h"

// gameTimer minus this is taken unsigned, so a timer wrap still lets the next report through after
// 60 ticks.
uint32_t lastOrderLogTick = 0;

namespace {

// Only the first 50 entries of drawList are ordered; later ones keep their positions.
constexpr int kMaxSorted = 50;
constexpr uint32_t kOrderLogInterval = 60;

struct Rect {
    float minX, minY, maxX, maxY;
};

// Half of a box's extent along one axis, toward zero.
int64_t centre(int32_t lo, int32_t hi)
{
    // Summed in 64 bits so two int32 bounds cannot overflow. The division truncates toward zero,
    // so (-3, 0) gives -1.
    return (int64_t(lo) + int64_t(hi)) / 2;
}

uint64_t square(int64_t d)
{
    // d is a centre minus an int32 camera coordinate, so |d| < 2^32 and its square fits in 64
    // unsigned bits.
    const uint64_t a = uint64_t(d < 0 ? -d : d);
    return a * a;
}

// Safety: boxes and camera span the int32 range; the squares of their
// differences fit 64 unsigned bits and the sum saturates
// (drawOrderFuzz).
uint64_t squaredDistance(const Zv& b)
{
    const uint64_t dx = square(centre(b.x1, b.x2) - cameraPosition.x);
    const uint64_t dy = square(centre(b.y1, b.y2) - cameraPosition.y);
    const uint64_t dz = square(centre(b.z1, b.z2) - cameraPosition.z);
    const uint64_t xy = dx > UINT64_MAX - dy ? UINT64_MAX : dx + dy;
    return xy > UINT64_MAX - dz ? UINT64_MAX : xy + dz;
}

// A corner that does not project (at or behind the near limit) makes the
// rectangle overlap everything.
Rect screenRect(const Zv& b)
{
    // Starts inverted so the first projected corner sets every bound.
    Rect r{32000.0f, 32000.0f, -32000.0f, -32000.0f};
    for (int i = 0; i < 8; ++i) {
        // Bits 0, 1 and 2 of i pick the low or high bound on x, y and z, covering all 8 corners.
        const float x = float((i & 1) ? b.x2 : b.x1);
        const float y = float((i & 2) ? b.y2 : b.y1);
        const float z = float((i & 4) ? b.z2 : b.z1);
        float sx = 0.0f, sy = 0.0f;
        if (!projectPoint(x, y, z, sx, sy)) return {-32000.0f, -32000.0f, 32000.0f, 32000.0f};
        r.minX = std::min(r.minX, sx);
        r.minY = std::min(r.minY, sy);
        r.maxX = std::max(r.maxX, sx);
        r.maxY = std::max(r.maxY, sy);
    }
    return r;
}

bool rectsTouch(const Rect& a, const Rect& b)
{
    // A 4-pixel margin on each side: a.minX = 10 and b.maxX = 6 still touch, since 6 + 4 >= 10.
    return b.maxX + 4.0f >= a.minX && a.maxX + 4.0f >= b.minX && b.maxY + 4.0f >= a.minY && a.maxY + 4.0f >= b.minY;
}

// One axis of compareDrawOrder: sets the flags when the boxes are apart.
void separate(int32_t aLo, int32_t aHi, int32_t bLo, int32_t bHi, int32_t camera, bool& aFront, bool& bFront)
{
    // The doubled camera coordinate is compared with the sum of the gap's two edges, which tests
    // the gap's midpoint without a division. Example: a 0..10, b 20..30, camera 5 gives 10 < 30,
    // so a is in front.
    const int64_t c2 = 2 * int64_t(camera);
    if (aHi < bLo) {
        // a holds the lower coordinates.
        if (c2 < int64_t(aHi) + bLo) aFront = true;
        else bFront = true;
    } else if (bHi < aLo) {
        if (c2 < int64_t(aLo) + bHi) bFront = true;
        else aFront = true;
    }
}

int64_t offCentre(int32_t lo, int32_t hi, int32_t camera)
{
    // Twice the distance from the box centre to the camera on this axis, kept doubled to avoid
    // rounding.
    return std::llabs(int64_t(lo) + hi - 2 * int64_t(camera));
}

} // namespace

int32_t compareDrawOrder(const Zv& a, const Zv& b)
{
    bool aFront = false, bFront = false;
    separate(a.x1, a.x2, b.x1, b.x2, cameraPosition.x, aFront, bFront);
    separate(a.y1, a.y2, b.y1, b.y2, cameraPosition.y, aFront, bFront);
    separate(a.z1, a.z2, b.z1, b.z2, cameraPosition.z, aFront, bFront);
    // When only one flag is set, that axis decides. When both are set, the separated axes
    // disagree.
    if (aFront != bFront) return aFront ? 1 : -1;
    if (aFront) return 0;

    // No axis separates the boxes, so the axis of least overlap is used: z when its overlap is
    // strictly less than both others, else y when less than x, else x. The box whose centre lies
    // nearer the camera on that axis is in front.
    const int64_t ox = int64_t(std::min(a.x2, b.x2)) - std::max(a.x1, b.x1);
    const int64_t oy = int64_t(std::min(a.y2, b.y2)) - std::max(a.y1, b.y1);
    const int64_t oz = int64_t(std::min(a.z2, b.z2)) - std::max(a.z1, b.z1);
    int64_t da, db;
    if (oz < std::min(ox, oy)) {
        da = offCentre(a.z1, a.z2, cameraPosition.z);
        db = offCentre(b.z1, b.z2, cameraPosition.z);
    } else if (oy < ox) {
        da = offCentre(a.y1, a.y2, cameraPosition.y);
        db = offCentre(b.y1, b.y2, cameraPosition.y);
    } else {
        da = offCentre(a.x1, a.x2, cameraPosition.x);
        db = offCentre(b.x1, b.x2, cameraPosition.x);
    }
    if (da != db) return da < db ? 1 : -1;
    // Ties fall to the full squared distance. Equal distances give 1, so on a full tie the verdict
    // depends on argument order.
    return squaredDistance(a) <= squaredDistance(b) ? 1 : -1;
}

void sortDrawList()
{
    const int32_t n = std::min(drawListCount, int32_t(kMaxSorted));
    if (n < 2) return;
    for (int32_t i = 0; i < n; ++i) {
        if (drawList[i] < 0 || drawList[i] >= kActorSlotCount) {
            // Safety: only actor slots are listed before the floor
            // animations go in; anything else leaves the order as it is.
            printf("[ORDER] entry %d at position %d is not an actor slot, order left as it is\n", drawList[i], i);
            return;
        }
    }

    Zv box[kMaxSorted];
    uint64_t distance[kMaxSorted];
    Rect rect[kMaxSorted];
    for (int32_t i = 0; i < n; ++i) {
        const Actor& a = actorTable[drawList[i]];
        box[i] = a.ZV;
        // Boxes of actors in another room are moved into the current room's frame on a copy;
        // actorTable is not changed.
        if (a.ROOM != currentRoom) moveBoxBetweenRooms(box[i], a.ROOM, currentRoom);
        distance[i] = squaredDistance(box[i]);
        rect[i] = screenRect(box[i]);
    }

    // waiting[i] counts the actors i must be drawn after. A pair whose rectangles do not touch, or
    // whose verdict is 0, gets no constraint.
    uint8_t before[kMaxSorted][kMaxSorted] = {};   // before[i][j]: i is drawn after j
    int32_t waiting[kMaxSorted] = {};
    for (int32_t i = 0; i < n; ++i)
        for (int32_t j = i + 1; j < n; ++j) {
            if (!rectsTouch(rect[i], rect[j])) continue;
            const int32_t r = compareDrawOrder(box[i], box[j]);
            if (r > 0) {
                before[i][j] = 1;
                ++waiting[i];
            } else if (r < 0) {
                before[j][i] = 1;
                ++waiting[j];
            }
        }

    bool placed[kMaxSorted] = {};
    int32_t order[kMaxSorted];
    for (int32_t count = 0; count < n; ++count) {
        int32_t taken = -1;
        for (int32_t i = 0; i < n; ++i)
            if (!placed[i] && waiting[i] == 0 && (taken < 0 || distance[i] > distance[taken])) taken = i;
        // A cycle of verdicts leaves no actor free, so the farthest unplaced one is taken anyway;
        // the cycle is logged at most once per 60 ticks.
        if (taken < 0) {
            for (int32_t i = 0; i < n; ++i)
                if (!placed[i] && (taken < 0 || distance[i] > distance[taken])) taken = i;
            if (gameTimer - lastOrderLogTick >= kOrderLogInterval) {
                lastOrderLogTick = gameTimer;
                printf("[ORDER] contradiction: floor %d room %d camera %d at %d,%d,%d\n", currentFloor, currentRoom,
                       currentCamera, cameraPosition.x, cameraPosition.y, cameraPosition.z);
                for (int32_t i = 0; i < n; ++i) {
                    if (placed[i]) continue;
                    const Actor& a = actorTable[drawList[i]];
                    printf("[ORDER]   actor %d world %d room %d box X %d..%d Y %d..%d Z %d..%d\n", drawList[i],
                           a.worldObjIndex, a.ROOM, box[i].x1, box[i].x2, box[i].y1, box[i].y2, box[i].z1,
                           box[i].z2);
                }
            }
        }
        placed[taken] = true;
        order[count] = drawList[taken];
        // Placing taken frees each actor that waited on it.
        for (int32_t k = 0; k < n; ++k)
            if (!placed[k] && before[k][taken]) --waiting[k];
    }
    // drawList is rewritten only after all n entries are placed.
    for (int32_t p = 0; p < n; ++p) drawList[p] = order[p];
}

void sortDrawOrder()
{
    sortDrawList();
}
