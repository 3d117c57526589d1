// One game frame's 3D view (game thread): background, the draw list far to
// near, each drawn actor's screen box and masks, the darkness of dark rooms,
// the messages and the fade-in of a new camera.
//
// Index:
//   --- State ---
//   --- Mask zones ---        getViewMaskZones, isBoxInsideMaskZones, isInsideMaskZone
//   --- Masks over objects --- drawMasksOverObject, drawMasksOverStillObject
//   --- Hidden actors ---     isHiddenBehindWall
//   --- drawScene ---
#include "render/scene.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "data/body.h"
#include "data/detect.h"
#include "data/engineData.h"
#include "data/hqr.h"
#include "life/life.h"
#include "life/lifeServices.h"
#include "platform/config.h"
#include "platform/hooks.h"
#include "render/batches.h"
#include "render/bodyRenderer.h"
#include "render/fades.h"
#include "render/frame.h"
#include "render/glass.h"
#include "render/masks.h"
#include "render/services.h"
#include "render/snapshot.h"
#include "render/spriteSet.h"
#include "world/actors.h"
#include "world/camera.h"
#include "world/floor.h"
#include "world/gameTime.h"
#include "world/mainLoop.h"
#include "world/room.h"

// --- State ---

int32_t actorDrawPosition[50];
// Set once per frame by drawScene. Every helper below reads it before printing.
bool drawLogActive = false;
uint32_t lastDrawLogTick = 0;
// drawScene resets these to the off-screen default each frame. finishActor moves them only when
// the lit object ends with a visible screen box.
int32_t litCircleCentreX = 4000, litCircleCentreY = -2000;
// drawLight compares against this only to print a line when the lit object changes.
int32_t litCircleObject = -1;

namespace {

// Caps the entries drawn per frame and matches the size of actorDrawPosition.
constexpr int32_t kMaxDrawn = 50;
// Measured in gameTimer ticks: the draw order is logged at most once every 60 ticks.
constexpr uint32_t kDrawLogInterval = 60;
// Actors get references 16..255: position % 240 + 16. Position 0 gives 16, 239 gives 255, and 240
// wraps back to 16. Reference 0 is set again after each actor.
constexpr int32_t kFirstStencilReference = 16;
constexpr int32_t kStencilReferences = 240;
// Symbolic define ids: the object that carries the light in a dark room,
// and the first game's flag reset from 2 to 1 at every scene.
constexpr int32_t kCVarLitObject = 13;
constexpr int32_t kCVarSceneFlag = 14;
// Actor flag bit that routes the entry to drawSpecialObject instead of a sprite or body.
constexpr uint16_t kActorSpecialObject = 0x20;

// The value of a define, or -1 when the game has none.
int32_t cvarValue(int32_t id)
{
    if (!hasCVar(id)) return -1;
    const int32_t slot = cvarIndexOf(id);
    // The define must exist and its slot must lie inside CVars. Otherwise the result is -1, the
    // same as "none".
    if (slot < 0 || size_t(slot) >= CVars.size()) return -1;
    return CVars[size_t(slot)];
}

const Camera* currentCameraRecord()
{
    // A camera index outside roomCameras gives null, and every caller then draws or hides nothing.
    if (currentCamera < 0 || size_t(currentCamera) >= roomCameras.size()) return nullptr;
    return roomCameras[size_t(currentCamera)];
}

// Index of the camera's view of room, or -1.
int32_t findView(const Camera& camera, int32_t room)
{
    // The first view for the room wins.
    for (size_t v = 0; v < camera.views.size(); ++v)
        if (camera.views[v].room == room) return int32_t(v);
    return -1;
}

int32_t slotOf(const Actor& actor)
{
    // Pointer distance into actorTable. An actor outside the table gives a value the callers
    // range-check.
    return int32_t(&actor - actorTable);
}

bool centreInZone(const Actor& actor, const ZoneRect& zone)
{
    // Room position plus step, in the zones' tens. roomX 125 with stepX 4 gives 12, truncated
    // toward zero.
    const int32_t x = (int32_t(actor.roomX) + actor.stepX) / 10;
    const int32_t z = (int32_t(actor.roomZ) + actor.stepZ) / 10;
    return x >= zone.x1 && x <= zone.x2 && z >= zone.z1 && z <= zone.z2;
}

bool boxInsideZone(const Actor& actor, const ZoneRect& zone)
{
    // The whole box, divided by 10, must fit inside the zone. The bounds count as inside.
    return actor.ZV.x1 / 10 >= zone.x1 && actor.ZV.z1 / 10 >= zone.z1 && actor.ZV.x2 / 10 <= zone.x2 &&
           actor.ZV.z2 / 10 <= zone.z2;
}

int16_t readS16(const uint8_t* p)
{
    // Little-endian int16: bytes 0xFE 0xFF give -2.
    return int16_t(uint16_t(p[0] | (p[1] << 8)));
}

} // namespace

// --- Mask zones ---

std::vector<std::vector<ZoneRect>> getViewMaskZones(int32_t viewIndex)
{
    std::vector<std::vector<ZoneRect>> masks;
    const Camera* camera = currentCameraRecord();
    if (!camera || viewIndex < 0 || size_t(viewIndex) >= camera->views.size()) return masks;
    const CameraView& view = camera->views[size_t(viewIndex)];
    // Later games return a copy of the zones parsed with the view.
    if (gameId != 0) return view.maskZones;

    // First game: int16 mask count; per mask int16 zone count, one int16,
    // then 4 int16 x1, z1, x2, z2 a zone. Read inside the camera's record.
    if (currentCamera >= kRoomCameraDataSlots || !roomCameraData[currentCamera] || !floorCamerasData) return masks;
    const char* record = roomCameraData[currentCamera];
    // The record must point inside the floor's camera data. size counts the bytes from it to the
    // end of that data.
    if (record < floorCamerasData || record >= floorCamerasData + floorCamerasSize) return masks;
    const uint8_t* base = reinterpret_cast<const uint8_t*>(record);
    const size_t size = size_t(floorCamerasData + floorCamerasSize - record);
    // Safety: the list offset comes from the data; one pointing before the
    // record or past its end reads nothing
    // (FirstGameMaskZonesTest.FirstGameMaskZonesStayInsideTheCameraRecord).
    if (view.maskListOffset < 0) return masks;
    size_t pos = size_t(view.maskListOffset);
    // Written as 2 > size - pos so pos + 2 can never overflow.
    if (pos > size || 2 > size - pos) return masks;
    const int16_t count = readS16(base + pos);
    pos += 2;
    // A negative count or one above kMaxMasksPerCamera rejects the whole list.
    if (count < 0 || count > int16_t(kMaxMasksPerCamera)) return masks;
    for (int16_t m = 0; m < count; ++m) {
        // Four bytes per mask header: the zone count plus one int16 that is skipped.
        if (4 > size - pos) break;
        const int16_t zoneCount = readS16(base + pos);
        pos += 4;
        // Each zone is 8 bytes. With zoneCount 3, 24 bytes must remain. If only 20 remain, parsing
        // stops and the masks already read are kept.
        if (zoneCount < 0 || size_t(zoneCount) * 8 > size - pos) break;
        std::vector<ZoneRect> zones(static_cast<size_t>(zoneCount));
        for (ZoneRect& z : zones) {
            z = {readS16(base + pos), readS16(base + pos + 2), readS16(base + pos + 4), readS16(base + pos + 6)};
            pos += 8;
        }
        masks.push_back(std::move(zones));
    }
    return masks;
}

bool isBoxInsideMaskZones(const Actor& actor, const std::vector<ZoneRect>& zones)
{
    for (const ZoneRect& zone : zones)
        if (boxInsideZone(actor, zone)) return true;
    return false;
}

bool isInsideMaskZone(const Actor& actor, const ZoneRect& zone)
{
    // Only the second and third games use the centre test, and only for actors outside the current
    // room.
    if (gameId != 2 && gameId != 3) return false;
    if (actor.ROOM == currentRoom) return false;
    return centreInZone(actor, zone);
}

// --- Masks over objects ---

void drawMasksOverObject(Actor& actor)
{
    const int16_t x1 = int16_t(bodyScreenBox.xMin), y1 = int16_t(bodyScreenBox.yMin);
    const int16_t x2 = int16_t(bodyScreenBox.xMax), y2 = int16_t(bodyScreenBox.yMax);
    actor.screenBox = {x1, y1, x2, y2};
    // Limits drawing to the body's box until the full screen is restored at the end.
    setClipRect(x1, y1, x2, y2);

    const Camera* camera = currentCameraRecord();
    if (!camera) return;
    // Uses the camera's view of the actor's room, which may differ from the current room.
    const int32_t viewIndex = findView(*camera, actor.ROOM);
    if (viewIndex < 0) return;

    const bool otherRoom = actor.ROOM != currentRoom;
    const bool laterGame = gameId == 2 || gameId == 3;
    // The mask lists are rebuilt on every call; for the first game this means reparsing the raw
    // data.
    const std::vector<std::vector<ZoneRect>> masks = getViewMaskZones(viewIndex);
    for (size_t j = 0; j < masks.size(); ++j) {
        for (const ZoneRect& zone : masks[j]) {
            bool covers = boxInsideZone(actor, zone);
            // The first game uses the box test alone. The later games add centre tests for the
            // cases below.
            if (gameId != 0) {
                if (drawLogActive && otherRoom)
                    printf("[DRAW]     room %d object %d,%d-%d,%d vs mask %d zone %d,%d-%d,%d\n", actor.ROOM,
                           actor.ZV.x1 / 10, actor.ZV.z1 / 10, actor.ZV.x2 / 10, actor.ZV.z2 / 10, int32_t(j),
                           zone.x1, zone.z1, zone.x2, zone.z2);
                if (!covers && laterGame && otherRoom) covers = centreInZone(actor, zone);
                // Third game, same room: the centre test applies only to actors with realZv or the
                // still flag.
                if (!covers && gameId == 3 && !otherRoom && (actor.realZv || (actor.flags & kActorStill)))
                    covers = centreInZone(actor, zone);
            }
            if (!covers) continue;
            if (drawLogActive)
                printf("[DRAW]     mask %d (room %d) clipped to %d,%d-%d,%d\n", int32_t(j), actor.ROOM, x1, y1, x2,
                       y2);
            // The mask quad is scissored to the body's box. The break draws each mask at most
            // once, however many of its zones cover the actor.
            setScissor320(x1, y1, x2, y2);
            drawMaskQuad(viewIndex, int32_t(j));
            resetScissor();
            break;
        }
    }

    // Runs only when the flags masked by 0x229 equal exactly kActorStill.
    if (laterGame && (actor.flags & 0x229) == kActorStill) drawMasksOverStillObject(actor, *camera);
    setClipRect(0, 0, 319, 199);
}

void drawMasksOverStillObject(Actor& actor, const Camera& camera)
{
    const int32_t self = slotOf(actor);
    if (self < 0 || self >= kActorSlotCount) return;
    for (int32_t s = self + 1; s < kActorSlotCount; ++s) {
        // Visits only slots placed at or after this actor in this frame's list.
        if (actorDrawPosition[s] == -1 || actorDrawPosition[s] < actorDrawPosition[self]) continue;
        const Actor& other = actorTable[s];
        // A screen box with xMax below 0 is the "not on screen" mark set by setScreenBoxNone.
        if ((other.flags & 0x229) != kActorStill || other.screenBox.xMax < 0) continue;
        const int32_t viewIndex = findView(camera, other.ROOM);
        if (viewIndex < 0) continue;
        const std::vector<std::vector<ZoneRect>> masks = getViewMaskZones(viewIndex);
        for (size_t j = 0; j < masks.size(); ++j) {
            if (!isBoxInsideMaskZones(other, masks[j])) continue;
            if (drawLogActive)
                printf("[DRAW]     mask %d (room %d) of still object %d clipped to %d,%d-%d,%d\n", int32_t(j),
                       other.ROOM, s, bodyScreenBox.xMin, bodyScreenBox.yMin, bodyScreenBox.xMax,
                       bodyScreenBox.yMax);
            // The scissor is this actor's box, not the other object's. The other object's masks
            // are drawn over this body.
            setScissor320(float(bodyScreenBox.xMin), float(bodyScreenBox.yMin), float(bodyScreenBox.xMax),
                          float(bodyScreenBox.yMax));
            drawMaskQuad(viewIndex, int32_t(j));
            resetScissor();
        }
    }
}

// --- Hidden actors ---

bool isHiddenBehindWall(Actor& actor, int32_t x, int32_t y, int32_t z, int32_t alpha, int32_t beta, int32_t gamma,
                        const Body* body)
{
    if (gameId != 2 || !body) return false;
    // Actors in the current room and the camera's target are never hidden.
    if (actor.ROOM == currentRoom || slotOf(actor) == cameraTargetActor) return false;
    const Camera* camera = currentCameraRecord();
    if (!camera) return false;
    const int32_t viewIndex = findView(*camera, actor.ROOM);
    if (viewIndex < 0) return false;

    transformModelOnly(x, y, z, alpha, beta, gamma, body);
    // bodyScreenBox is read after transformModelOnly. An inverted box means nothing projected, so
    // the actor is not hidden.
    if (bodyScreenBox.xMin > bodyScreenBox.xMax || bodyScreenBox.yMin > bodyScreenBox.yMax) return false;
    // Box centre: xMin 100 and xMax 151 give 125.
    const int32_t cx = (bodyScreenBox.xMin + bodyScreenBox.xMax) / 2;
    const int32_t cy = (bodyScreenBox.yMin + bodyScreenBox.yMax) / 2;

    const std::vector<std::vector<ZoneRect>> masks = getViewMaskZones(viewIndex);
    for (size_t j = 0; j < masks.size(); ++j) {
        bool covers = isBoxInsideMaskZones(actor, masks[j]);
        // When no zone holds the whole box, each zone's centre test is tried.
        for (size_t k = 0; !covers && k < masks[j].size(); ++k) covers = isInsideMaskZone(actor, masks[j][k]);
        // The actor is hidden only when a covering mask also has its pixel set at the projected
        // centre.
        if (covers && isMaskPixelSet(viewIndex, int32_t(j), cx, cy)) return true;
    }
    return false;
}

// --- drawScene ---

namespace {

void setScreenBoxNone(Actor& actor)
{
    // All -1 marks an actor with no screen box this frame.
    actor.screenBox = {-1, -1, -1, -1};
}

void drawFloorAnim(int32_t position, int32_t k)
{
    if (drawLogActive) printf("[DRAW]   #%d 2D animation %d\n", position, k);
    setClipRect(0, 0, 319, 199);
    const FloorAnimSlot& slot = floorAnims[k];
    // Nothing is drawn while the slot has no current step or the camera has no sprite set.
    if (floorSpriteSet && slot.step) drawSpriteSetFrame(slot.step->frame, 0, 0, *floorSpriteSet);
}

void drawSpriteActor(const Actor& actor)
{
    const SpriteSet* set = spriteSetHqrCache ? spriteSetHqrCache->getSpriteSet(actor.ANIM) : nullptr;
    if (set && actor.BODY >= 0 && size_t(actor.BODY) < set->sequences.size()) {
        const SpriteSequence& sequence = set->sequences[size_t(actor.BODY)];
        if (actor.FRAME >= 0 && size_t(actor.FRAME) < sequence.steps.size())
            drawSpriteSetFrame(sequence.steps[size_t(actor.FRAME)].frame, 0, 0, *set);
    }
    // An inverted box means finishActor clears a sprite actor's screen box and draws no masks over
    // it.
    bodyScreenBox.xMin = 320;
    bodyScreenBox.yMin = 200;
    bodyScreenBox.xMax = -1;
    bodyScreenBox.yMax = -1;
}

// A 3D body; false when nothing was drawn and the entry ends here.
bool drawBodyActor(int32_t position, int32_t slot, Actor& actor)
{
    const Body* body = bodyHqrCache ? bodyHqrCache->getBody(actor.BODY) : nullptr;
    if (!body) return false;
    int32_t x = int32_t(actor.worldX) + actor.stepX;
    int32_t y = int32_t(actor.worldY) + actor.stepY;
    int32_t z = int32_t(actor.worldZ) + actor.stepZ;
    int32_t alpha = actor.ALPHA, beta = getFixedActorBeta(&actor), gamma = actor.GAMMA;
    ObjectScale fix;
    // The object fixes may move, turn and scale the body; false skips it.
    if (hookObjectOverride && !hookObjectOverride(slot, &x, &y, &z, &alpha, &beta, &gamma, &fix)) return false;
    const ModelScale scale{fix.factorX, fix.factorY, fix.factorZ, fix.growX, fix.growY, fix.growZ};

    if (isActorHiddenByFix(actor) || isHiddenBehindWall(actor, x, y, z, alpha, beta, gamma, body)) {
        if (drawLogActive)
            printf("[DRAW]   #%d actor %d world %d room %d hidden behind a wall of its room\n", position, slot,
                   actor.worldObjIndex, actor.ROOM);
        setScreenBoxNone(actor);
        return false;
    }
    // The stencil reference follows the list position, so each body marks the pixels it covers.
    setStencilRef(position % kStencilReferences + kFirstStencilReference);
    if (gameId == 2 || gameId == 3)
        setClipPlane((actor.flags & 0x400) == 0, int32_t(actor.worldY) - actor.ROOM_Y + groundLevel);
    setModelRenderMode(actor.BODY);
    setModelScale(scale);
    renderModel(x, y, z, alpha, beta, gamma, body);
    // Resets the scale so later models draw unscaled.
    setModelScale(ModelScale{});

    // Read after renderModel, so the hot point follows the pose just drawn.
    if (actor.animActionType != 0 && actor.hotPointId != -1) {
        int16_t hx = 0, hy = 0, hz = 0;
        getPosedBonePivot(body, actor.hotPointId, hx, hy, hz);
        actor.hotPoint[0] = hx;
        actor.hotPoint[1] = hy;
        actor.hotPoint[2] = hz;
    }
    return true;
}

void clampScreenBox()
{
    // Clamps to the 320×200 game screen before finishActor tests the box.
    bodyScreenBox.xMin = std::max(bodyScreenBox.xMin, int32_t(0));
    bodyScreenBox.xMax = std::min(bodyScreenBox.xMax, int32_t(319));
    bodyScreenBox.yMin = std::max(bodyScreenBox.yMin, int32_t(0));
    bodyScreenBox.yMax = std::min(bodyScreenBox.yMax, int32_t(199));
}

void finishActor(int32_t position, int32_t slot, Actor& actor)
{
    if (drawLogActive)
        printf("[DRAW]   #%d actor %d world %d body %d room %d type %#x anim %d box %d,%d-%d,%d\n", position, slot,
               actor.worldObjIndex, actor.BODY, actor.ROOM, unsigned(actor.flags), actor.ANIM, bodyScreenBox.xMin,
               bodyScreenBox.yMin, bodyScreenBox.xMax, bodyScreenBox.yMax);
    // A box wholly off screen gets no masks and no lit-circle centre.
    if (bodyScreenBox.xMin > 319 || bodyScreenBox.yMin > 199 || bodyScreenBox.xMax < 0 || bodyScreenBox.yMax < 0) {
        setScreenBoxNone(actor);
        return;
    }
    // First game: the lit object's box centre becomes the centre of the darkness circle.
    if (gameId == 0 && actor.worldObjIndex >= 0 && actor.worldObjIndex == cvarValue(kCVarLitObject)) {
        litCircleCentreX = (bodyScreenBox.xMin + bodyScreenBox.xMax) / 2;
        litCircleCentreY = (bodyScreenBox.yMin + bodyScreenBox.yMax) / 2;
    }
    drawMasksOverObject(actor);
    setStencilRef(0);
}

void drawEntry(int32_t position, int32_t entry)
{
    // Floor animation entries carry the flag bit. The rest of the entry is the slot index.
    if (entry & kDrawListFloorAnim) {
        const int32_t k = entry & ~kDrawListFloorAnim;
        // The index must be below both the started count and the table size.
        if (k >= 0 && k < std::min(floorAnimCount, int32_t(kMaxFloorAnims))) {
            drawFloorAnim(position, k);
            return;
        }
    } else if (entry >= 0 && entry < kActorSlotCount) {
        Actor& actor = actorTable[entry];
        // Each drawn actor has its animation-stopped flag cleared.
        actor.flags &= uint16_t(~kActorAnimStopped);
        if (actor.flags & kActorSpecialObject) {
            drawSpecialObject(entry);
            clampScreenBox();
        } else if (actor.flags & kActorSprite) {
            drawSpriteActor(actor);
        } else {
            // A body that is missing, skipped by the hook or hidden returns here without masks.
            if (!drawBodyActor(position, entry, actor)) return;
            clampScreenBox();
        }
        finishActor(position, entry, actor);
        return;
    }
    // Safety: an entry that names no actor slot and no started floor
    // animation would index past the tables; it is skipped
    // (SceneTest.EntriesThatAreNeitherActorsNorStartedAnimationsAreSkipped).
    if (drawLogActive) printf("[DRAW]   #%d entry %#x names nothing to draw, skipped\n", position, unsigned(entry));
}

void drawLight()
{
    // A room is dark when roomLight is nonzero or the floor data marks it dark.
    const bool dark = roomLight != 0 || isRoomDark(currentFloor, currentRoom);
    const int32_t lit = (gameId == 0 && dark) ? cvarValue(kCVarLitObject) : -1;
    // Prints only when the lit object changes, not every frame.
    if (lit != litCircleObject) {
        if (lit != -1)
            printf("[LIGHT] Lit circle around object %d (floor %d room %d)\n", lit, currentFloor, currentRoom);
        else
            printf("[LIGHT] Lit circle ended (floor %d room %d)\n", currentFloor, currentRoom);
        litCircleObject = lit;
    }
    // Without a lit object the darkness is drawn with no circle.
    if (dark) drawDarkness(lit != -1, litCircleCentreX, litCircleCentreY);
}

} // namespace

void drawScene(int32_t mode)
{
    // uiLayer is cleared at the start of every frame.
    memset(uiLayer, 0, sizeof uiLayer);
    // When the flag reads 2 it is set back to 1. Any other value is left alone.
    if (gameId == 0 && hasCVar(kCVarSceneFlag) && cvarValue(kCVarSceneFlag) == 2)
        CVars[size_t(cvarIndexOf(kCVarSceneFlag))] = 1;
    // The background is redrawn only after it changed.
    if (backgroundChanged) {
        osystem_copyToBackground(Aux, 0, 0, 320, 200);
        drawBackground();
        backgroundChanged = 0;
    }
    if (mode != 0) copyScreenBuffer(Aux2, screenBuffer);
    setClipRect(0, 0, 319, 199);
    // The list is rebuilt only when it is empty and roomLight is 0.
    if (drawListCount == 0 && roomLight == 0) {
        updateRoomActors();
        buildVisibleActorList();
    }

    // Floor animations share the list with actors. The total is capped at 50.
    const int32_t n = std::min(kMaxDrawn, drawListCount + floorAnimCount);
    litCircleCentreX = 4000;
    litCircleCentreY = -2000;

    // The unsigned subtraction still gives the elapsed ticks when gameTimer wraps.
    drawLogActive = gameConfig.logDrawOrder && gameTimer - lastDrawLogTick >= kDrawLogInterval;
    if (drawLogActive) {
        lastDrawLogTick = gameTimer;
        printf("[DRAW] frame: floor %d, camera %d, room %d, %d objects (far to near)\n", currentFloor, currentCamera,
               currentRoom, n);
    }

    // With the water effect, everything more than 1000 units below the target's room height is
    // clipped.
    if (waterEffect != 0 && cameraTargetActor >= 0 && cameraTargetActor < kActorSlotCount) {
        const Actor& target = actorTable[cameraTargetActor];
        setClipPlane(true, int32_t(target.worldY) - target.ROOM_Y - 1000);
    } else {
        setClipPlane(false, 0);
    }

    std::fill(std::begin(actorDrawPosition), std::end(actorDrawPosition), -1);
    // Filled before drawing so drawMasksOverStillObject can compare the positions of slots not
    // drawn yet.
    for (int32_t p = 0; p < n; ++p)
        if (drawList[p] >= 0 && drawList[p] < kActorSlotCount) actorDrawPosition[drawList[p]] = p;

    for (int32_t i = 0; i < drawListCount + floorAnimCount && i < kMaxDrawn; ++i) {
        // Depth slices run backwards. With n = 3, entries 0, 1 and 2 get slices 2, 1 and 0.
        setDepthSlice(n - 1 - i);
        drawEntry(i, drawList[i]);
    }

    // Resets slice, stencil and clip plane before the darkness and the messages.
    setDepthSlice(-1);
    setStencilRef(0);
    setClipPlane(false, 0);
    drawLight();
    drawMessages();
    noteSceneDrawn();

    // Mode 2 always fades in; mode 1 fades in only when roomLightChanged is set. The primitives
    // are submitted before the fade.
    if (mode != 0 && (mode == 2 || roomLightChanged)) {
        osystem_submitPrimitives();
        fadeIn(16);
        roomLightChanged = 0;
    }
    drawSceneMode = 0;
}
