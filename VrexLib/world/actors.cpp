// Actor slots: filling a slot from a world object, writing it back, the
// per-frame upkeep of the room's actors and the boxes built from bodies.
//   --- Room frames ---
//   --- Boxes ---              getNormalZv .. getDefaultZv, setRotationAngles
//   --- Slots ---              copyObjectToActor, removeActor, clearStillFlag
//   --- Taking objects out --- removeObject, removeFromInventory, findInInventory
//   --- Room actors ---        updateRoomActors, updateRoomActorsLaterGames
#include "world/actors.h"

#include <algorithm>
#include <cstdio>

#include "data/anim.h"
#include "data/body.h"
#include "data/detect.h"
#include "data/engineData.h"
#include "data/hqr.h"
#include "life/lifeRoutines.h"
#include "render/services.h"
#include "world/animation.h"
#include "world/camera.h"
#include "world/gameTime.h"
#include "world/inventory.h"
#include "world/mainLoop.h"
#include "world/room.h"
#include "world/sineTable.h"
#include "world/world.h"

// A worldObjIndex of -1 marks a free slot, -2 an effect, and any other value the world object the
// slot plays.
Actor actorTable[kActorSlotCount];
// Points at the slot being processed. copyObjectToActor moves it to the slot it fills, so a caller
// in the middle of another actor's step sees it change.
Actor* currentActor = &actorTable[0];
int32_t currentActorIndex = 0;
// Set to 1 whenever removeActor frees an object's slot or adoptObject binds one. It is never
// cleared here.
int32_t actorListChanged = 0;

namespace {

bool validRoom(int32_t room)
{
    return room >= 0 && room < static_cast<int32_t>(rooms.size());
}

} // namespace

// --- Room frames ---

void roomToCurrentFrame(int32_t room, int32_t& x, int32_t& y, int32_t& z)
{
    // A position already in the current room needs no shift.
    if (room == currentRoom)
        return;
    if (!validRoom(room) || !validRoom(currentRoom)) {
        printf("[OBJ] Room %d or current room %d outside the floor's %zu rooms, position kept\n", room, currentRoom,
               rooms.size());
        return;
    }
    const Room& from = rooms[room];
    const Room& to = rooms[currentRoom];
    // Origins in 16 bits, as the room records hold them.
    x += static_cast<int16_t>(10 * (from.x - to.x));
    y += static_cast<int16_t>(10 * (to.y - from.y));
    z += static_cast<int16_t>(10 * (to.z - from.z));
}

// --- Boxes ---

void getNormalZv(const Body* body, Zv& zv)
{
    // The body's own box, in the order x1, x2, y1, y2, z1, z2, relative to the body origin.
    zv = {body->zv[0], body->zv[1], body->zv[2], body->zv[3], body->zv[4], body->zv[5]};
}

void getSquareZv(const Body* body, Zv& zv)
{
    // The half-width is the mean of the x and z maximums. For example, x2 100 and z2 60 give x and
    // z from -80 to 80, with the vertical range kept.
    const int32_t h = (body->zv[1] + body->zv[5]) / 2;
    zv = {-h, h, body->zv[2], body->zv[3], -h, h};
}

void getMaxZv(const Body* body, Zv& zv)
{
    // The half-width is half the larger of the x and z extents. For example, x from -50 to 150 and
    // z from -30 to 30 give h = 100.
    const int32_t h = std::max(body->zv[1] - body->zv[0], body->zv[5] - body->zv[4]) / 2;
    zv = {-h, h, body->zv[2], body->zv[3], -h, h};
}

void getRotatedZv(const Body* body, Zv& zv, int32_t alpha, int32_t beta, int32_t gamma)
{
    // With all angles zero the corners are used as stored, and rotationAngles is left untouched.
    const bool rotated = alpha != 0 || beta != 0 || gamma != 0;
    if (rotated)
        setRotationAngles(alpha, beta, gamma);
    // The extremes start inverted, so the first corner sets every bound.
    Zv out{32000, -32000, 32000, -32000, 32000, -32000};
    for (int corner = 0; corner < 8; ++corner) {
        // Bits 1, 2 and 4 of corner choose the high or low bound on x, y and z, which covers all
        // eight corners of the box.
        int32_t x = body->zv[corner & 1 ? 1 : 0];
        int32_t y = body->zv[corner & 2 ? 3 : 2];
        int32_t z = body->zv[corner & 4 ? 5 : 4];
        if (rotated)
            rotatePoint(x, y, z, x, y, z);
        out.x1 = std::min(out.x1, x);
        out.x2 = std::max(out.x2, x);
        out.y1 = std::min(out.y1, y);
        out.y2 = std::max(out.y2, y);
        out.z1 = std::min(out.z1, z);
        out.z2 = std::max(out.z2, z);
    }
    zv = out;
}

void getDefaultZv(Zv& zv)
{
    // The third game gets an all-zero box. The others get a box 200 wide and 2000 tall, from y
    // -2000 up to 0.
    if (gameId == 3)
        zv = {};
    else
        zv = {-100, 100, -2000, 0, -100, 100};
}

void setRotationAngles(int32_t alpha, int32_t beta, int32_t gamma)
{
    // There are 1024 angle steps per turn, and the cosine is read as the sine a quarter turn (256)
    // ahead. The & 1023 also wraps negative angles, so -1 reads entry 1023.
    rotationAngles.sinAlpha = sineTable[alpha & 1023];
    rotationAngles.cosAlpha = sineTable[(alpha + 256) & 1023];
    rotationAngles.sinBeta = sineTable[beta & 1023];
    rotationAngles.cosBeta = sineTable[(beta + 256) & 1023];
    rotationAngles.sinGamma = sineTable[gamma & 1023];
    rotationAngles.cosGamma = sineTable[(gamma + 256) & 1023];
    rotationAngles.set = true;
}

// --- Slots ---

int32_t copyObjectToActor(int32_t body, int32_t zvType, int32_t zvParam, int32_t flags, int32_t x, int32_t y,
                          int32_t z, int32_t stage, int32_t room, int32_t alpha, int32_t beta, int32_t gamma,
                          int32_t anim, int32_t frame, int32_t animType, int32_t animInfo)
{
    // The first slot with worldObjIndex -1 is taken. When every slot is in use, -1 is returned and
    // nothing changes.
    int32_t slot = 0;
    while (slot < kActorSlotCount && actorTable[slot].worldObjIndex != -1)
        ++slot;
    if (slot == kActorSlotCount)
        return -1;

    Actor& a = actorTable[slot];
    currentActor = &a;
    currentActorIndex = slot;
    updateAnimLatch(slot, true);

    a.flags = static_cast<uint16_t>(flags);
    a.BODY = static_cast<int16_t>(body);
    a.STAGE = static_cast<int16_t>(stage);
    a.ROOM = static_cast<int16_t>(room);
    a.ALPHA = static_cast<int16_t>(alpha);
    a.BETA = static_cast<int16_t>(beta);
    a.GAMMA = static_cast<int16_t>(gamma);
    a.ANIM = static_cast<int16_t>(anim);
    a.FRAME = static_cast<int16_t>(frame);
    a.animType = static_cast<int16_t>(animType);
    a.animInfo = static_cast<int16_t>(animInfo);
    // roomX, ROOM_Y and roomZ keep the room-local position. worldX, worldY and worldZ hold it
    // moved into the current room's frame.
    int32_t wx = x, wy = y, wz = z;
    roomToCurrentFrame(room, wx, wy, wz);
    a.roomX = static_cast<int16_t>(x);
    a.ROOM_Y = static_cast<int16_t>(y);
    a.roomZ = static_cast<int16_t>(z);
    a.worldX = static_cast<int16_t>(wx);
    a.worldY = static_cast<int16_t>(wy);
    a.worldZ = static_cast<int16_t>(wz);

    a.testCol = 1;
    a.END_FRAME = 1;
    a.END_ANIM = 1;
    a.newAnim = -1;
    a.newAnimType = 0;
    a.newAnimInfo = -1;
    a.stepX = a.stepY = a.stepZ = 0;
    a.COL[0] = a.COL[1] = a.COL[2] = -1;
    a.COL_BY = a.HARD_DEC = a.HARD_COL = a.HIT = a.HIT_BY = -1;
    a.animActionType = 0;
    a.trackMode = 0;
    a.NUM_TRACK = -1;
    a.rotateDir = 0;
    a.speed = 0;
    a.rotate.from = a.rotate.to = a.rotate.duration = 0;
    a.yMove.from = a.yMove.to = a.yMove.duration = 0;
    // Safety: the slot's last actor may have left a collision shift or a
    // speed ramp half done; the new actor would move by them on its first
    // keyframe (ActorsTest.ReusedSlotStartsWithoutShiftOrSpeedRamp).
    a.colShiftX = a.colShiftY = a.colShiftZ = 0;
    a.speedChange = InterpolatedValue{};
    a.FALLING = 0;
    a.fireAlpha = 0;
    a.realZv = 0;
    // The first game leaves hardMat and emitModel as the slot last held them.
    if (gameId != 0) {
        a.hardMat = -1;
        a.emitModel = -1;
    }

    // b is null when there is no body (-1) or no body cache, and the box code below depends on
    // this.
    Body* b = body != -1 && bodyHqrCache ? bodyHqrCache->getBody(body) : nullptr;
    if (body != -1) {
        // Without an animation, the animated flag is dropped unless the animation is marked as
        // stopped.
        if (anim == -1) {
            if (!(a.flags & kActorAnimStopped))
                a.flags &= ~kActorAnimated;
        } else {
            Anim* an = animHqrCache ? animHqrCache->getAnim(anim) : nullptr;
            if (an && b) {
                setAnimKeyframe(frame, *an, *b);
                a.numFrames = static_cast<int16_t>(an->numFrames);
            } else {
                // The animation (or body) is missing from its cache: nothing to pose.
                printf("[OBJ] copyObjectToActor: body %d anim %d not available\n", body, anim);
                a.numFrames = 0;
            }
            a.flags |= kActorAnimated;
            a.END_ANIM = 0;
            // bodyScreenBox is clamped to the 320x200 screen before it becomes the actor's
            // screenBox.
            bodyScreenBox.xMin = std::max(bodyScreenBox.xMin, 0);
            bodyScreenBox.yMin = std::max(bodyScreenBox.yMin, 0);
            bodyScreenBox.xMax = std::min(bodyScreenBox.xMax, 319);
            bodyScreenBox.yMax = std::min(bodyScreenBox.yMax, 199);
            a.screenBox = {static_cast<int16_t>(bodyScreenBox.xMin), static_cast<int16_t>(bodyScreenBox.yMin),
                           static_cast<int16_t>(bodyScreenBox.xMax), static_cast<int16_t>(bodyScreenBox.yMax)};
        }
    }

    storeGameTimer(a.ROOM_CHRONO);
    storeGameTimer(a.CHRONO);

    bool placedOnBox = false;
    // Box types 0 to 3 are built from the body, so without one they fall back to the default box.
    if (zvType >= 0 && zvType <= 3 && !b) {
        getDefaultZv(a.ZV);
    } else {
        switch (zvType) {
        case 0: getMaxZv(b, a.ZV); break;
        case 1: getNormalZv(b, a.ZV); break;
        case 2: getSquareZv(b, a.ZV); break;
        case 3: getRotatedZv(b, a.ZV, alpha, beta, gamma); break;
        // Type 4 takes the box of a type 9 hard-collision box in the room whose param equals
        // zvParam. The actor is centred on that box; with no match it gets the default box.
        case 4: {
            const RoomBox* anchor = nullptr;
            if (validRoom(room))
                for (const RoomBox& box : rooms[room].hardCols)
                    if (box.type == 9 && box.param == static_cast<uint32_t>(zvParam)) {
                        anchor = &box;
                        break;
                    }
            if (!anchor) {
                getDefaultZv(a.ZV);
                break;
            }
            a.ZV = anchor->zv;
            // Halving each bound before adding keeps the sum inside int32. Odd bounds round toward
            // zero, so x1 = 1 and x2 = 2 give 0 + 1 = 1.
            int32_t cx = a.ZV.x2 / 2 + a.ZV.x1 / 2;
            int32_t cy = a.ZV.y2 / 2 + a.ZV.y1 / 2;
            int32_t cz = a.ZV.z2 / 2 + a.ZV.z1 / 2;
            a.roomX = static_cast<int16_t>(cx);
            a.ROOM_Y = static_cast<int16_t>(cy);
            a.roomZ = static_cast<int16_t>(cz);
            roomToCurrentFrame(room, cx, cy, cz);
            a.worldX = static_cast<int16_t>(cx);
            a.worldY = static_cast<int16_t>(cy);
            a.worldZ = static_cast<int16_t>(cz);
            placedOnBox = true;
            break;
        }
        default:
            printf("[OBJ] Unsupported ZV type in copyObjectToActor\n");
            printf("[OBJ] var1: %d\n", zvType);
            break;
        }
    }
    // Every box except a type 4 anchor is body-relative and is shifted by the room-local x, y and
    // z, not the shifted world ones.
    if (!placedOnBox) {
        a.ZV.x1 += x;
        a.ZV.x2 += x;
        a.ZV.y1 += y;
        a.ZV.y2 += y;
        a.ZV.z1 += z;
        a.ZV.z2 += z;
    }
    return slot;
}

void removeActor(int32_t slot)
{
    if (slot < 0 || slot >= kActorSlotCount)
        return;
    // Safety: a body the rocking-horse rule hid goes back before the slot is
    // written into its world object, or the object would keep no body.
    if (slot == hiddenHorseSlot)
        restoreHiddenHorse();
    Actor& a = actorTable[slot];
    // An effect slot has no world object to write back into. It is freed and its memory block is
    // released.
    if (a.worldObjIndex == -2) {
        a.worldObjIndex = -1;
        // Removing an effect of type 4 resets define 14 to 0.
        if (a.ANIM == 4 && hasCVar(14)) {
            CVars[cvarIndexOf(14)] = 0;
            printf("[LIFE] Cigar smoke gone\n");
        }
        freeEffectMemory(a);
        return;
    }
    // Free slots are left alone.
    if (a.worldObjIndex < 0)
        return;
    if (a.worldObjIndex >= static_cast<int32_t>(worldObj.size())) {
        printf("[OBJ] removeActor: slot %d plays object %d of %zu, slot freed\n", slot, a.worldObjIndex,
               worldObj.size());
        a.worldObjIndex = -1;
        actorListChanged = 1;
        return;
    }
    WorldObj& o = worldObj[a.worldObjIndex];
    o.actorIndex = -1;
    a.worldObjIndex = -1;
    o.BODY = a.BODY;
    o.ANIM = a.ANIM;
    o.FRAME = a.FRAME;
    o.animType = a.animType;
    o.animInfo = a.animInfo;
    o.LIFE = a.LIFE;
    o.lifeMode = a.lifeMode;
    o.trackMode = a.trackMode;
    // The still flag is dropped, and testCol is stored as bit 0x20, where adoptObject reads it
    // back.
    o.flags = static_cast<uint16_t>((a.flags & ~kActorStill) | (a.testCol << 5));
    // Track data is written back only while the actor follows a track.
    if (a.trackMode != 0) {
        o.NUM_TRACK = a.NUM_TRACK;
        o.positionInTrack = a.positionInTrack;
        if (gameId != 0)
            o.MARK = a.MARK;
    }
    // The object keeps the present position, step included, in its room's local frame.
    o.x = static_cast<int16_t>(a.roomX + a.stepX);
    o.y = static_cast<int16_t>(a.ROOM_Y + a.stepY);
    o.z = static_cast<int16_t>(a.roomZ + a.stepZ);
    o.ALPHA = a.ALPHA;
    o.BETA = a.BETA;
    o.GAMMA = a.GAMMA;
    o.STAGE = a.STAGE;
    o.ROOM = a.ROOM;
    actorListChanged = 1;
}

void clearStillFlag(int32_t slot)
{
    if (slot < 0 || slot >= kActorSlotCount)
        return;
    Actor& a = actorTable[slot];
    a.flags &= ~kActorStill;
    // xMin is always copied. The other three bounds are copied only when xMin is not negative.
    bodyScreenBox.xMin = a.screenBox.xMin;
    if (a.screenBox.xMin >= 0) {
        bodyScreenBox.yMin = a.screenBox.yMin;
        bodyScreenBox.xMax = a.screenBox.xMax;
        bodyScreenBox.yMax = a.screenBox.yMax;
    }
}

void freeEffectMemory(const Actor& effect)
{
    // Safety: the flashes keep FRAME 0, which may be the key of another
    // effect's live block (ActorsTest.EffectWithoutABlockFreesNoOtherBlock).
    const int32_t type = effect.ANIM;
    // Only effect types with a non-zero block size own a memory entry, which is keyed by FRAME.
    if (!memoryHqrCache || type < 0 || type >= kSpecialObjectTypes || kSpecialObjectBlockSize[type] == 0)
        return;
    memoryHqrCache->freeMemoryEntry(effect.FRAME);
}

// --- Taking objects out ---

void removeFromInventory(int32_t object)
{
    // currentInventory 1 selects list 1, and any other value selects list 0.
    const int32_t c = currentInventory == 1 ? 1 : 0;
    const int32_t capacity = std::clamp(getInventoryCapacity(), 0, kInventorySize);
    const int32_t count = std::clamp<int32_t>(inventoryCount[c], 0, capacity);
    int16_t* list = inventory[c];
    // Safety: only the entries below the count are carried; a stale copy past
    // it must not cost the last real object its place
    // (ActorsTest.RemovingAnObjectNotCarriedKeepsTheList).
    for (int32_t i = 0; i < count; ++i) {
        if (list[i] != object)
            continue;
        // Quirk: the last entry of the list stays where it was.
        std::copy(list + i + 1, list + capacity, list + i);
        // For example, with capacity 4, the list 5 7 9 2 and a count of 4, removing 7 leaves 5 9 2
        // 2 with a count of 3.
        if (inventoryCount[c] > 0)
            --inventoryCount[c];
        // Only the first match is removed.
        break;
    }
    // Only the second game clears the held object when it leaves the inventory.
    if (gameId == 2 && inHand[c] == object)
        inHand[c] = -1;
    // Bit 0x8000 of foundFlags is cleared even when the object was not in the list.
    if (object >= 0 && object < static_cast<int32_t>(worldObj.size()))
        worldObj[object].foundFlags &= static_cast<uint16_t>(~0x8000);
}

void removeObject(int32_t object)
{
    if (object < 0 || object >= static_cast<int32_t>(worldObj.size())) {
        printf("[OBJ] removeObject: object %d outside the %zu world objects\n", object, worldObj.size());
        return;
    }
    WorldObj& o = worldObj[object];
    if (o.actorIndex >= 0 && o.actorIndex < kActorSlotCount) {
        Actor& a = actorTable[o.actorIndex];
        a.STAGE = -1;
        a.ROOM = -1;
        if (a.flags & kActorStill)
            clearStillFlag(o.actorIndex);
    }
    // A stage of -1 fails the floor test of the room upkeep, so an actor playing the object is
    // removed on the next pass unless currentFloor is also -1.
    o.STAGE = -1;
    o.ROOM = -1;
    removeFromInventory(object);
}

int32_t findInInventory(int32_t object)
{
    const int32_t c = currentInventory == 1 ? 1 : 0;
    // The count is clamped to kInventorySize and not to the capacity. The result is the list
    // position, or -1.
    const int32_t count = std::clamp<int32_t>(inventoryCount[c], 0, kInventorySize);
    for (int32_t i = 0; i < count; ++i)
        if (inventory[c][i] == object)
            return i;
    return -1;
}

// --- Room actors ---

namespace {

// Sets up the actor just made for world object i; lifeMode as given.
void adoptObject(int32_t slot, int32_t i, const WorldObj& o)
{
    Actor& a = actorTable[slot];
    // testCol comes from bit 0x20 of the world flags, the bit that removeActor writes.
    a.testCol = static_cast<int16_t>((o.flags >> 5) & 1);
    a.LIFE = o.LIFE;
    a.lifeMode = o.lifeMode;
    a.worldObjIndex = static_cast<int16_t>(i);
    a.trackMode = o.trackMode;
    // Track modes 2 and 3 copy the track number, set MARK to -1 and zero the speed ramp's
    // duration.
    if (o.trackMode == 2 || o.trackMode == 3) {
        a.NUM_TRACK = o.NUM_TRACK;
        a.MARK = -1;
        a.speedChange.duration = 0;
        if (o.trackMode == 3)
            a.positionInTrack = 0;
    }
    a.positionInTrack = o.positionInTrack;
    // In games above the second, MARK is then taken from the world object.
    if (gameId > 1)
        a.MARK = o.MARK;
    actorListChanged = 1;
}

// Creates the actor of world object i; the slot or -1.
int32_t createActor(int32_t i)
{
    WorldObj& o = worldObj[i];
    // FOUND_NAME goes in as zvParam, which is the param that a type 4 box matches. Bit 0x20 is
    // left out of the flags, since adoptObject turns it into testCol.
    const int32_t slot = copyObjectToActor(o.BODY, o.zvType, o.FOUND_NAME, o.flags & ~0x20, o.x, o.y, o.z, o.STAGE,
                                           o.ROOM, o.ALPHA, o.BETA, o.GAMMA, o.ANIM, o.FRAME, o.animType, o.animInfo);
    // actorIndex is written even when no slot was free. The -1 then makes the object a candidate
    // again on the next upkeep.
    o.actorIndex = static_cast<int16_t>(slot);
    if (slot == -1)
        return -1;
    if (i == cameraTarget)
        cameraTargetActor = static_cast<int16_t>(slot);
    adoptObject(slot, i, o);
    return slot;
}

// An actor slot of object i when its actorIndex names one that plays it.
bool hasActor(const WorldObj& o)
{
    return o.actorIndex != -1;
}

} // namespace

void updateRoomActors()
{
    if (gameId > 1) {
        updateRoomActorsLaterGames();
        return;
    }
    // The first pass removes the actors whose rule no longer holds. The second makes actors for
    // the objects that now qualify.
    for (int32_t s = 0; s < kActorSlotCount; ++s) {
        const Actor& a = actorTable[s];
        if (a.worldObjIndex == -1)
            continue;
        bool keep;
        // Off the current floor means removal. LIFE -1 keeps the actor in linked rooms, lifeMode
        // -1 removes it, 1 keeps it only in the current room, 2 keeps it in linked rooms, and
        // other values keep it.
        if (a.STAGE != currentFloor)
            keep = false;
        else if (a.LIFE == -1)
            keep = isLinkedRoom(a.ROOM);
        else if (a.lifeMode == -1)
            keep = false;
        else if (a.lifeMode == 1)
            keep = a.ROOM == currentRoom;
        else if (a.lifeMode == 2)
            keep = isLinkedRoom(a.ROOM);
        else
            keep = true;   // 0 floor-wide; 3 and above as the creation rule has them
        if (!keep)
            removeActor(s);
    }
    // Objects are scanned up to the smaller of worldObjCount and the vector's size.
    const int32_t count = std::min<int32_t>(worldObjCount, static_cast<int32_t>(worldObj.size()));
    for (int32_t i = 0; i < count; ++i) {
        const WorldObj& o = worldObj[i];
        // An object that already has an actor only refreshes cameraTargetActor.
        if (hasActor(o)) {
            if (i == cameraTarget)
                cameraTargetActor = o.actorIndex;
            continue;
        }
        if (o.STAGE != currentFloor)
            continue;
        bool qualifies;
        if (o.LIFE == -1)
            qualifies = isLinkedRoom(o.ROOM);
        else if (o.lifeMode == -1)
            qualifies = false;
        else if (o.lifeMode == 1)
            qualifies = o.ROOM == currentRoom;
        else if (o.lifeMode == 2)
            qualifies = isLinkedRoom(o.ROOM);
        else
            qualifies = true;
        if (qualifies)
            createActor(i);
    }
}

void updateRoomActorsLaterGames()
{
    for (int32_t s = 0; s < kActorSlotCount; ++s) {
        Actor& a = actorTable[s];
        if (a.worldObjIndex == -1)
            continue;
        // Bit 4 of lifeMode marks an actor kept only because its room has a camera view. It is
        // cleared on every pass and set again while that still holds.
        a.lifeMode = static_cast<int16_t>(a.lifeMode & ~4);
        if (a.STAGE != currentFloor) {
            removeActor(s);
            continue;
        }
        const int32_t m = a.lifeMode;
        // Mode 1 keeps the actor anywhere on the floor, 2 only in the current room, and 3 in
        // linked rooms.
        if (m == 1 || (m == 2 && a.ROOM == currentRoom) || (m == 3 && isLinkedRoom(a.ROOM)))
            continue;
        // Any other actor stays, marked with bit 4, only if it has a body and its room has a
        // camera view.
        if (a.BODY != -1 && findCameraViewOfRoom(a.ROOM))
            a.lifeMode = static_cast<int16_t>(a.lifeMode | 4);
        else
            removeActor(s);
    }
    const int32_t count = std::min<int32_t>(worldObjCount, static_cast<int32_t>(worldObj.size()));
    for (int32_t i = 0; i < count; ++i) {
        WorldObj& o = worldObj[i];
        if (hasActor(o)) {
            if (i == cameraTarget)
                cameraTargetActor = o.actorIndex;
            continue;
        }
        if (o.STAGE != currentFloor)
            continue;
        // Only the low two bits of an object's lifeMode choose the rule. Bit 4 is written to the
        // object itself when a camera view alone qualifies it.
        const int32_t m = o.lifeMode & 3;
        bool create = m == 1 || (m == 2 && o.ROOM == currentRoom) || (m == 3 && isLinkedRoom(o.ROOM));
        if (!create && o.BODY != -1 && findCameraViewOfRoom(o.ROOM)) {
            o.lifeMode = static_cast<int16_t>(o.lifeMode | 4);
            create = true;
        }
        if (create)
            createActor(i);
    }
}
