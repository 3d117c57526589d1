// Floor animations: each camera's own sprite set ("ANIM%02d", entry = the
// camera) whose sequence k loops behind or in front of the actors standing in
// the view's zone list k. Game thread only.
#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "data/pak.h"
#include "render/scene.h"
#include "render/services.h"
#include "render/spriteSet.h"
#include "world/actors.h"
#include "world/floor.h"
#include "world/gameTime.h"
#include "world/room.h"

FloorAnimSlot floorAnims[kMaxFloorAnims];
int32_t floorAnimCount = 0;
SpriteSet* floorSpriteSet = nullptr;

namespace {
constexpr int32_t kMaxDrawnEntries = 50;

const CameraView* currentView()
{
    if (currentCamera < 0 || size_t(currentCamera) >= roomCameraViews.size()) return nullptr;
    return roomCameraViews[size_t(currentCamera)];
}

// The actor's box in tens lies wholly inside one of the zones.
bool standsIn(const Actor& a, const std::vector<ZoneRect>& zones)
{
    for (const ZoneRect& z : zones)
        if (a.ZV.x1 / 10 >= z.x1 && a.ZV.z1 / 10 >= z.z1 && a.ZV.x2 / 10 <= z.x2 && a.ZV.z2 / 10 <= z.z2)
            return true;
    return false;
}

void advance(FloorAnimSlot& slot)
{
    if (!slot.step || !slot.sequence || slot.sequence->steps.empty()) return;
    if (gameTimer - slot.stepStartTick < slot.step->duration) return;
    ++slot.stepIndex;
    if (slot.stepIndex >= slot.sequence->steps.size()) slot.stepIndex = 0;
    slot.step = &slot.sequence->steps[slot.stepIndex];
    slot.stepStartTick = gameTimer;
}
} // namespace

void clearFloorAnims()
{
    ++recordedFloorAnimClears;
    floorAnimCount = 0;
}

void loadFloorSpriteSet(int32_t entry)
{
    if (recordFloorAnimsForTests) recordedFloorSpriteSets.push_back(entry);
    if (floorSpriteSet) {
        freeSpriteSet(*floorSpriteSet);
        delete floorSpriteSet;
        floorSpriteSet = nullptr;
    }
    // The slots point into the set just freed.
    floorAnimCount = 0;
    char name[16];
    snprintf(name, sizeof name, "ANIM%02d", int(currentFloor));
    const int32_t size = getPakSize(name, entry);
    if (size <= 0) return;
    size_t loaded = 0;
    char* bytes = loadPak(name, entry, &loaded);
    if (!bytes) return;
    floorSpriteSet = new SpriteSet;
    parseSpriteSet(*floorSpriteSet, reinterpret_cast<const uint8_t*>(bytes),
                   uint32_t(std::min<size_t>(loaded, size_t(size))));
    free(bytes);
}

void startFloorAnim(int32_t k)
{
    if (recordFloorAnimsForTests) recordedFloorAnimStarts.push_back(k);
    if (!floorSpriteSet || floorAnimCount >= kMaxFloorAnims) return;
    // Safety: slot k answers zone list k, so once one animation is not
    // started the later ones are not either
    // (SpriteAnimTest.AnimationsWithoutSequenceAreNeitherAdvancedNorInserted).
    if (k != floorAnimCount || size_t(k) >= floorSpriteSet->sequences.size()) {
        printf("[SPRITE] Floor animation %d: no sequence %d in the floor set (%zu), not started\n", k, k,
               floorSpriteSet->sequences.size());
        return;
    }
    FloorAnimSlot& slot = floorAnims[floorAnimCount];
    slot.sequence = &floorSpriteSet->sequences[size_t(k)];
    slot.step = slot.sequence->steps.empty() ? nullptr : &slot.sequence->steps[0];
    slot.stepIndex = 0;
    slot.stepStartTick = gameTimer;
    ++floorAnimCount;
}

void updateFloorAnims()
{
    const CameraView* view = currentView();
    int32_t list[kDrawListSize];
    int32_t n = std::min<int32_t>(std::max(drawListCount, 0), kMaxDrawnEntries);
    for (int32_t i = 0; i < n; ++i) list[i] = drawList[i];

    for (int32_t k = 0; k < floorAnimCount; ++k) {
        advance(floorAnims[k]);
        // Safety: the list drawn holds 50 entries; an animation past them is
        // not inserted (SpriteAnimTest.ListNeverPassesFiftyEntries).
        if (n >= kMaxDrawnEntries) continue;
        static const std::vector<ZoneRect> kNoZones;
        const std::vector<ZoneRect>& zones =
            view && size_t(k) < view->floorAnimZones.size() ? view->floorAnimZones[size_t(k)] : kNoZones;
        int32_t at = 0;
        for (int32_t i = n - 1; i >= 0; --i) {
            const int32_t e = list[i];
            if ((e & kDrawListFloorAnim) || e < 0 || e >= kActorSlotCount) continue;
            const Actor& a = actorTable[e];
            if (a.ROOM == currentRoom && standsIn(a, zones)) {
                at = i + 1;
                break;
            }
        }
        for (int32_t i = n; i > at; --i) list[i] = list[i - 1];
        list[at] = kDrawListFloorAnim | k;
        ++n;
    }
    for (int32_t i = 0; i < n; ++i) drawList[i] = list[i];
}
