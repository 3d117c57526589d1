// Box geometry of the world.
//   --- Room frames and overlap tests ---
//   --- Searches ---
//   --- Collision response ---
//   --- Scene zones ---
//   --- Camera zones ---
//   --- Moving an actor ---
#include "world/collision.h"

#include <algorithm>
#include <cstdio>
#include <vector>

#include "data/detect.h"
#include "world/actors.h"
#include "world/camera.h"
#include "world/floor.h"
#include "world/gameTime.h"
#include "world/room.h"
#include "world/world.h"

// Box geometry of the rooms and the actors moving through them. Boxes are converted between room
// frames before testing, so searches work across rooms. The searches fill shared lists:
// hardCollisionList, and the COL slots of the current actor. resolveCollision and testSlide only
// read and zero collisionStepX and collisionStepZ, so the caller must set that pending step before
// calling them and apply what is left afterwards. processActorZones acts on the zones holding the
// current actor's next position, and the per-slot stageZoneMemory carries stage-zone state from
// one call to the next.
int16_t collisionStepX = 0;
int16_t collisionStepZ = 0;
// Filled from index 0 by findHardCollisions; only the first `count` entries it returns are
// current, and they point into the room's hardCols vector.
const RoomBox* hardCollisionList[kHardCollisionListSize] = {};
// One entry per actor slot below 50, holding the object and zone parameter of the last stage zone
// that gave that slot its life.
StageZoneMemory stageZoneMemory[50];

// --- Room frames and overlap tests ---

static bool validRoom(int32_t room)
{
    return room >= 0 && room < static_cast<int32_t>(rooms.size());
}

void moveBoxBetweenRooms(Zv& box, int32_t fromRoom, int32_t toRoom)
{
    // A same-room move, or a move from or to a room outside the floor, leaves the box as it is.
    if (fromRoom == toRoom || !validRoom(fromRoom) || !validRoom(toRoom))
        return;
    const Room& a = rooms[fromRoom];
    const Room& b = rooms[toRoom];
    // The X axis runs the other way.
    const int32_t dx = 10 * (b.x - a.x);
    // Room coordinates are scaled by 10 into world units; for example, a target room 3 further
    // along X moves the box 30 back in X.
    const int32_t dy = 10 * (b.y - a.y);
    const int32_t dz = 10 * (b.z - a.z);
    box.x1 -= dx;
    box.x2 -= dx;
    box.y1 += dy;
    box.y2 += dy;
    box.z1 += dz;
    box.z2 += dz;
}

int32_t boxesOverlap(const Zv& a, const Zv& b)
{
    // The comparisons are strict, so boxes that only share a face do not overlap.
    return a.x1 < b.x2 && b.x1 < a.x2 && a.y1 < b.y2 && b.y1 < a.y2 && a.z1 < b.z2 && b.z1 < a.z2;
}

static bool boxesTouch(const Zv& a, const Zv& b)
{
    // Same as boxesOverlap but inclusive, so a shared face or edge counts.
    return a.x1 <= b.x2 && b.x1 <= a.x2 && a.y1 <= b.y2 && b.y1 <= a.y2 && a.z1 <= b.z2 && b.z1 <= a.z2;
}

static bool inUse(const Actor& a)
{
    // A worldObjIndex of -1 marks a free actor slot.
    return a.worldObjIndex != -1;
}

// --- Searches ---

int32_t findHardCollisions(const Zv* box, const Room* room)
{
    if (box == nullptr || room == nullptr)
        return 0;
    int32_t count = 0;
    for (const RoomBox& hard : room->hardCols) {
        if (!boxesOverlap(*box, hard.zv))
            continue;
        // Stops once the list is full, so any further hard boxes overlapping the box are not
        // reported.
        hardCollisionList[count++] = &hard;
        if (count == kHardCollisionListSize)
            break;
    }
    return count;
}

int32_t findActorCollisions(int32_t actorIndex, const Zv& box)
{
    Actor* current = currentActor != nullptr ? currentActor : &actorTable[0];
    // COL is cleared on the current actor, or on slot 0 when none is set, even when actorIndex is
    // rejected just below.
    std::fill(std::begin(current->COL), std::end(current->COL), int16_t(-1));
    if (actorIndex < 0 || actorIndex >= kActorSlotCount)
        return 0;
    const int32_t room = actorTable[actorIndex].ROOM;
    int32_t count = 0;
    for (int32_t slot = 0; slot < kActorSlotCount; ++slot) {
        const Actor& other = actorTable[slot];
        if (slot == actorIndex || !inUse(other))
            continue;
        // The box is given in the frame of actorIndex's room and is copied into each other actor's
        // room frame before the test.
        Zv test = box;
        if (other.ROOM != room)
            moveBoxBetweenRooms(test, room, other.ROOM);
        if (!boxesOverlap(test, other.ZV))
            continue;
        current->COL[count++] = static_cast<int16_t>(slot);
        // At most three overlapping slots are recorded, in table order.
        if (count == 3)
            break;
    }
    return count;
}

int32_t findOverlappingActor(int32_t actorIndex)
{
    if (actorIndex < 0 || actorIndex >= kActorSlotCount)
        return -1;
    const Actor& n = actorTable[actorIndex];
    for (int32_t slot = 0; slot < kActorSlotCount; ++slot) {
        const Actor& other = actorTable[slot];
        if (slot == actorIndex || !inUse(other))
            continue;
        Zv test = n.ZV;
        if (other.ROOM != n.ROOM)
            moveBoxBetweenRooms(test, n.ROOM, other.ROOM);
        // Returns the first touching slot in table order, so a face contact is enough.
        if (boxesTouch(test, other.ZV))
            return slot;
    }
    return -1;
}

int64_t getOverlapArea(const Zv& a, const Zv& b)
{
    const int64_t ox = int64_t(std::min(a.x2, b.x2)) - std::max(a.x1, b.x1);
    const int64_t oz = int64_t(std::min(a.z2, b.z2)) - std::max(a.z1, b.z1);
    // Only the XZ footprint counts, in 64 bits. For example, x 0..10 against 5..20 gives 5, and z
    // 0..4 against 2..8 gives 2, so the area is 10; a zero or negative side gives 0.
    return ox > 0 && oz > 0 ? ox * oz : 0;
}

// --- Collision response ---

// Position code bits: 1 below in Z, 2 above in Z, 4 below in X, 8 above in X.
static int32_t boxCode(const Zv& box, const Zv& obstacle)
{
    // Y is ignored. Code 0 means the box is separated from the obstacle on neither axis, so their
    // footprints overlap.
    int32_t code = 0;
    if (box.x2 <= obstacle.x1)
        code |= 4;
    else if (obstacle.x2 <= box.x1)
        code |= 8;
    if (box.z2 <= obstacle.z1)
        code |= 1;
    else if (obstacle.z2 <= box.z1)
        code |= 2;
    return code;
}

static int32_t centreCode(const Zv& box, const Zv& obstacle)
{
    // Unlike boxCode this tests only the box centre, and a centre lying exactly on an obstacle
    // edge counts as inside on that axis.
    const int32_t cx = (box.x1 + box.x2) / 2;
    const int32_t cz = (box.z1 + box.z2) / 2;
    int32_t code = 0;
    if (cx < obstacle.x1)
        code |= 4;
    else if (cx > obstacle.x2)
        code |= 8;
    if (cz < obstacle.z1)
        code |= 1;
    else if (cz > obstacle.z2)
        code |= 2;
    return code;
}

static bool isCorner(int32_t code)
{
    // A corner code holds one Z bit and one X bit, for example 5 (below in both) or 10 (above in
    // both).
    return (code & 3) != 0 && (code & 12) != 0;
}

void clearCollisionAxis(int32_t code)
{
    // Only single-bit codes act; 0 or a corner code leaves both steps unchanged.
    if (code == 1 || code == 2)
        collisionStepZ = 0;
    else if (code == 4 || code == 8)
        collisionStepX = 0;
}

void testSlide(const Zv& oldBox, const Zv& obstacle)
{
    auto overlapsXZ = [&](const Zv& b) {
        return std::min(b.x2, obstacle.x2) - std::max(b.x1, obstacle.x1) > 0 &&
               std::min(b.z2, obstacle.z2) - std::max(b.z1, obstacle.z1) > 0;
    };
    bool freeX = false, freeZ = false;
    // Each step component is tried alone from the old box, so a zero component counts as not free.
    if (collisionStepX != 0) {
        Zv b = oldBox;
        b.x1 += collisionStepX;
        b.x2 += collisionStepX;
        freeX = !overlapsXZ(b);
    }
    if (collisionStepZ != 0) {
        Zv b = oldBox;
        b.z1 += collisionStepZ;
        b.z2 += collisionStepZ;
        freeZ = !overlapsXZ(b);
    }
    // If X is blocked, the Z step is kept only when it is free on its own.
    if (!freeX) {
        collisionStepX = 0;
        if (!freeZ)
            collisionStepZ = 0;
    } else if (freeZ) {
        // When both are free, the larger component is kept; on a tie X is kept and Z is zeroed.
        if (std::abs(collisionStepX) < std::abs(collisionStepZ))
            collisionStepX = 0;
        else
            collisionStepZ = 0;
    } else {
        collisionStepZ = 0;
    }
}

void resolveCollision(const Zv& oldBox, const Zv& newBox, const Zv& obstacle)
{
    const int32_t a = boxCode(oldBox, obstacle);
    // The old box already overlapped, so movement is stopped only if it would deepen the overlap;
    // a move out of the obstacle is allowed.
    if (a == 0) {
        if (getOverlapArea(newBox, obstacle) > getOverlapArea(oldBox, obstacle))
            collisionStepX = collisionStepZ = 0;
        return;
    }
    const int32_t b = centreCode(newBox, obstacle);
    // The old box lay to one side only, so the step along that axis is removed.
    if (!isCorner(a)) {
        clearCollisionAxis(a);
        return;
    }
    const bool bCorner = isCorner(b);
    // The old box was at a corner and the new centre lies on one side that shares a bit with it;
    // for example, a=5 and b=1 gives a&b=1, so Z is stopped.
    if (!bCorner && b != 0 && (a & b) != 0) {
        clearCollisionAxis(b);
        return;
    }
    // The centre is still in the same corner region, or has crossed to the opposite one (5 with
    // 10, or 6 with 9). The axis with the smaller movement is stopped, X on a tie.
    if (b == a || a + b == 15) {
        const int32_t dx = std::abs(newBox.x1 - oldBox.x1);
        const int32_t dz = std::abs(newBox.z1 - oldBox.z1);
        if (dx <= dz)
            collisionStepX = 0;
        else
            collisionStepZ = 0;
        return;
    }
    if (bCorner)
        clearCollisionAxis(a & b);
    else
        testSlide(oldBox, obstacle);
}

// --- Scene zones ---

static bool pointInBox(const Zv& box, int32_t x, int32_t y, int32_t z)
{
    // Inclusive on every face, so a point on a zone's border is inside it.
    return box.x1 <= x && x <= box.x2 && box.y1 <= y && y <= box.y2 && box.z1 <= z && z <= box.z2;
}

const RoomBox* findZoneAtPoint(int32_t x, int32_t y, int32_t z, int32_t room)
{
    if (!validRoom(room))
        return nullptr;
    // Returns the first zone in list order that holds the point.
    for (const RoomBox& zone : rooms[room].sceneZones)
        if (pointInBox(zone.zv, x, y, z))
            return &zone;
    return nullptr;
}

// Moves the actor's room position and box from its room into room `to`.
static void moveActorToRoom(Actor& a, int32_t to)
{
    const int32_t from = a.ROOM;
    // The room number changes even when the old room is invalid; in that case the position and box
    // are not converted.
    a.ROOM = static_cast<int16_t>(to);
    if (!validRoom(from))
        return;
    const Room& r0 = rooms[from];
    const Room& r1 = rooms[to];
    // Same frame rule as moveBoxBetweenRooms: X moves against the room offset, Y and Z with it.
    a.roomX = static_cast<int16_t>(a.roomX - 10 * (r1.x - r0.x));
    a.ROOM_Y = static_cast<int16_t>(a.ROOM_Y + 10 * (r1.y - r0.y));
    a.roomZ = static_cast<int16_t>(a.roomZ + 10 * (r1.z - r0.z));
    moveBoxBetweenRooms(a.ZV, from, to);
}

void processActorZones()
{
    if (currentActor == nullptr)
        return;
    Actor& a = *currentActor;
    const int32_t slot = currentActorIndex;
    // Only games 2 and 3 use stageZoneMemory to skip stage zones already applied.
    const bool laterMemory = gameId == 2 || gameId == 3;
    if (!validRoom(a.ROOM))
        return;
    bool stageSeen = false;
    bool stageLifeGiven = false;
    // Safety: zone data where two rooms' room-change zones both hold the
    // point would restart the scan for ever; each zone restarts it once per
    // call (Collision.AlternatingRoomChangeZonesEndTheScan).
    std::vector<const RoomBox*> restarted;
    size_t k = 0;
    // rooms[a.ROOM] is read again on every pass because a room-change zone switches a.ROOM
    // mid-scan.
    while (k < rooms[a.ROOM].sceneZones.size()) {
        const RoomBox& zone = rooms[a.ROOM].sceneZones[k];
        ++k;
        // Zones are tested against the position the actor will have after its pending step.
        const int32_t px = a.roomX + a.stepX;
        const int32_t py = a.ROOM_Y + a.stepY;
        const int32_t pz = a.roomZ + a.stepZ;
        if (!pointInBox(zone.zv, px, py, pz))
            continue;
        bool restart = false;
        switch (zone.type) {
        case 0: {
            const int32_t to = static_cast<int32_t>(zone.param);
            if (!validRoom(to)) {
                printf("[MAIN] Room-change zone of room %d leads to room %d outside the floor's %zu rooms, skipped\n",
                       a.ROOM, to, rooms.size());
                break;
            }
            if (std::find(restarted.begin(), restarted.end(), &zone) != restarted.end()) {
                printf("[MAIN] Room-change zone %zu of room %d met again in one scan, skipped\n", k - 1, a.ROOM);
                break;
            }
            restarted.push_back(&zone);
            moveActorToRoom(a, to);
            if (slot == cameraTargetActor) {
                roomChangeRequested = 1;
                newRoom = static_cast<int16_t>(to);
                if (gameId != 0) {
                    // currentActor and its index are restored so the rest of the scan goes on with
                    // this actor, whatever ChangeSalle and setupCamera leave in them.
                    Actor* savedActor = currentActor;
                    const int32_t savedIndex = currentActorIndex;
                    ChangeSalle(to);
                    setupCamera();
                    currentActor = savedActor;
                    currentActorIndex = savedIndex;
                }
            } else {
                actorListChanged = 1;
            }
            storeGameTimer(a.ROOM_CHRONO);
            // In games other than 0, the scan restarts at zone 0 of the new room.
            restart = gameId != 0;
            break;
        }
        case 8:
            // Game 0 stops at a material zone without applying it.
            if (gameId == 0)
                return;
            a.hardMat = static_cast<int16_t>(zone.param);
            break;
        case 9:
            // In later games a stage zone that already set the life this call also keeps its own
            // HARD_DEC against later zones of this type.
            if (gameId == 0 || !stageLifeGiven)
                a.HARD_DEC = static_cast<int16_t>(zone.param);
            break;
        case 10: {
            const int32_t w = a.worldObjIndex;
            if (w < 0 || w >= static_cast<int32_t>(worldObj.size()))
                break;
            const int32_t param = static_cast<int32_t>(zone.param);
            if (laterMemory) {
                stageSeen = true;
                if (slot >= 0 && slot < 50 && stageZoneMemory[slot].worldObj == w &&
                    stageZoneMemory[slot].zoneParam == param) {
                    a.HARD_DEC = static_cast<int16_t>(param);
                    // A zone remembered for this slot only sets HARD_DEC again; the life is left
                    // as it is, and the scan goes on with the next zone.
                    continue;
                }
            }
            const int32_t s = worldObj[w].stageLife;
            if (s == -1) {
                // An object with no stage life makes later games skip this zone, and game 0 end
                // the scan.
                if (laterMemory)
                    continue;
                return;
            }
            if (s != a.LIFE)
                printf("[MAIN] Stage zone %d: object %d life %d -> %d\n", param, w, a.LIFE, s);
            a.LIFE = static_cast<int16_t>(s);
            if (laterMemory && slot >= 0 && slot < 50)
                stageZoneMemory[slot] = {w, param};
            stageLifeGiven = true;
            a.HARD_DEC = static_cast<int16_t>(param);
            break;
        }
        default:
            break;
        }
        // Game 0 acts on at most one zone per call: the first that holds the point.
        if (gameId == 0)
            return;
        if (restart)
            k = 0;
    }
    // The memory survives only while a stage zone is seen. Games other than 2 and 3 never set
    // stageSeen, so it is cleared on every call of theirs that reaches this point.
    if (!stageSeen && slot >= 0 && slot < 50)
        stageZoneMemory[slot] = {};
}

// --- Camera zones ---

int32_t isPointInCameraZone(int32_t x1, int32_t x2, int32_t z1, int32_t z2, const CameraView& view)
{
    // The point tested is the centre of the given X and Z ranges.
    const int32_t px = (x1 + x2) / 2;
    const int32_t pz = (z1 + z2) / 2;
    // 32-bit arithmetic that wraps, as the games' own.
    auto wrap = [](uint32_t v) { return static_cast<int32_t>(v); };
    auto mul = [&](int32_t a, int32_t b) { return wrap(static_cast<uint32_t>(a) * static_cast<uint32_t>(b)); };
    auto sub = [&](int32_t a, int32_t b) { return wrap(static_cast<uint32_t>(a) - static_cast<uint32_t>(b)); };
    for (const std::vector<ZonePoint>& poly : view.zones) {
        bool right = false, left = false;
        // Edges join consecutive points only, so a polygon of fewer than two points has no edge
        // and never matches.
        for (size_t k = 0; k + 1 < poly.size(); ++k) {
            const int32_t a = poly[k].x - poly[k + 1].x;
            const int32_t b = poly[k].z - poly[k + 1].z;
            const int32_t u = px - poly[k].x;
            const int32_t v = pz - poly[k].z;
            const int32_t c = sub(mul(u, b), mul(a, v));
            // Each edge is tested on the +10000 side and on the -10000 side; a zero denominator
            // makes that side skipped.
            for (int32_t K : {10000, -10000}) {
                int32_t d = sub(mul(K, b), mul(a, v));
                if (d == 0)
                    continue;
                int32_t n1 = c, n2 = sub(0, mul(K, v));
                // The signs are flipped together so that d is positive, and the hit test then
                // needs both n1/d and n2/d to lie in 0..1.
                if (d < 0) {
                    d = sub(0, d);
                    n1 = sub(0, n1);
                    n2 = sub(0, n2);
                }
                if (n1 >= 0 && n2 >= 0 && d >= n1 && d >= n2)
                    (K > 0 ? right : left) = true;
            }
        }
        // The point is inside a polygon when its edges give at least one hit on each side; the
        // first polygon that does so returns 1.
        if (right && left)
            return 1;
    }
    return 0;
}

// --- Moving an actor ---

void repositionActor(int32_t actor, int32_t room, int32_t stage, int32_t x, int32_t y, int32_t z, int32_t wx,
                     int32_t wy, int32_t wz, int32_t alpha, int32_t beta, int32_t gamma)
{
    if (actor < 0 || actor >= kActorSlotCount) {
        printf("[OBJ] repositionActor: slot %d outside the table\n", actor);
        return;
    }
    Actor& a = actorTable[actor];
    // The offset runs from the actor's current position plus its pending step, so the box ends
    // around the new position once the step is cleared below.
    const int32_t dx = x - a.roomX - a.stepX;
    const int32_t dy = y - a.ROOM_Y - a.stepY;
    const int32_t dz = z - a.roomZ - a.stepZ;
    a.ZV.x1 += dx;
    a.ZV.x2 += dx;
    a.ZV.y1 += dy;
    a.ZV.y2 += dy;
    a.ZV.z1 += dz;
    a.ZV.z2 += dz;
    a.worldX = static_cast<int16_t>(wx);
    a.worldY = static_cast<int16_t>(wy);
    a.worldZ = static_cast<int16_t>(wz);
    a.stepX = a.stepY = a.stepZ = 0;
    a.ALPHA = static_cast<int16_t>(alpha);
    a.BETA = static_cast<int16_t>(beta);
    a.GAMMA = static_cast<int16_t>(gamma);
    a.roomX = static_cast<int16_t>(x);
    a.ROOM_Y = static_cast<int16_t>(y);
    a.roomZ = static_cast<int16_t>(z);
    // The room is stored without checking it and without converting the box between room frames.
    a.ROOM = static_cast<int16_t>(room);
    a.STAGE = static_cast<int16_t>(stage);
    if (a.worldObjIndex >= 0 && a.worldObjIndex < static_cast<int32_t>(worldObj.size())) {
        // The actor's world object, when its index is within worldObj, gets bits set in both its
        // flag fields.
        worldObj[a.worldObjIndex].foundFlags |= 0x4000;
        worldObj[a.worldObjIndex].flags |= 0x80;
    }
}
