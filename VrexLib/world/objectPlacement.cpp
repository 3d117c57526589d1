// Placing, taking, dropping and throwing world objects.
//   --- Movement step ---      setMoveStep, setActorStillFlags
//   --- Put, take, drop ---    PutAt, takeObject, dropObject, findDropPosition
//   --- Shots ---              traceShot
//   --- Landing a throw ---    throwObject
#include "world/objectPlacement.h"

#include <algorithm>
#include <cstdio>

#include "data/body.h"
#include "data/hqr.h"
#include "render/rotate.h"
#include "world/actors.h"
#include "world/collision.h"
#include "world/floor.h"
#include "world/inventory.h"
#include "world/mainLoop.h"
#include "world/room.h"
#include "world/world.h"

// Shared result slot: setMoveStep writes only x and z and leaves y alone, while traceShot
// overwrites all three.
int32_t moveStep[3] = {0, 0, 0};

namespace {

// Bits of WorldObj::foundFlags. takeObject clears the top two and sets carried; PutAt, dropObject
// and throwObject set placed; throwObject clears thrown.
constexpr uint16_t kFoundCarried = 0x8000;
constexpr uint16_t kFoundPlaced = 0x4000;
constexpr uint16_t kFoundThrown = 0x1000;

bool validObject(int32_t object)
{
    return object >= 0 && object < static_cast<int32_t>(worldObj.size());
}

// The slot playing the object, or -1 (also for a slot number the table lacks).
int32_t actorOf(const WorldObj& o)
{
    // Any index outside the table counts as no actor, so callers may index actorTable with every
    // result but -1.
    return o.actorIndex >= 0 && o.actorIndex < kActorSlotCount ? o.actorIndex : -1;
}

const Room* roomAt(int32_t room)
{
    return room >= 0 && room < static_cast<int32_t>(rooms.size()) ? &rooms[room] : nullptr;
}

// Adds the offset to both ends of each axis. This places a body's local box at (x, y, z), or moves
// an existing box by one step as traceShot does.
Zv boxAt(const Zv& local, int32_t x, int32_t y, int32_t z)
{
    return Zv{local.x1 + x, local.x2 + x, local.y1 + y, local.y2 + y, local.z1 + z, local.z2 + z};
}

bool hitsHardBox(const Zv& box, int32_t room)
{
    return findHardCollisions(&box, roomAt(room)) > 0;
}

// (x, z) = (0, distance) turned by angle.
void offsetAlong(int32_t angle, int32_t distance, int32_t& x, int32_t& z)
{
    rotatePoint2D(angle, 0, distance, z, x);
}

} // namespace

// --- Movement step ---

void setMoveStep(int32_t x, int32_t z, int32_t angle)
{
    // Only moveStep[0] and moveStep[2] change; moveStep[1] keeps what the last writer, such as
    // traceShot, left there.
    rotatePoint2D(angle, x, z, moveStep[2], moveStep[0]);
}

void setActorStillFlags(int32_t slot)
{
    if (slot < 0 || slot >= kActorSlotCount)
        return;
    Actor& a = actorTable[slot];
    a.flags = static_cast<uint16_t>((a.flags & ~kActorAnimated) | kActorAnimStopped | kActorStill);
}

// --- Put, take, drop ---

void PutAt(int32_t object, int32_t target)
{
    if (!validObject(object) || !validObject(target)) {
        printf("[MAIN] PutAt: world object %d or target %d outside the %zu world objects, ignored\n", object, target,
               worldObj.size());
        return;
    }
    // The object leaves the inventory before any placement, even when only its actor is moved.
    removeFromInventory(object);
    WorldObj& o = worldObj[object];
    const WorldObj& t = worldObj[target];
    const int32_t moved = actorOf(o);
    const int32_t at = actorOf(t);
    if (at != -1) {
        const Actor& a = actorTable[at];
        printf("[MAIN] PutAt: world object %d placed at object %d (x=%d y=%d z=%d room=%d)%s\n", object, target,
               a.roomX, a.ROOM_Y, a.roomZ, a.ROOM, moved != -1 ? " (already in the room, actor moved)" : "");
        // An object already played by an actor is moved through repositionActor and returns early,
        // before the placed and taken-on-touch flags below are set.
        if (moved != -1) {
            repositionActor(moved, a.ROOM, a.STAGE, a.roomX, a.ROOM_Y, a.roomZ, a.worldX, a.worldY, a.worldZ, a.ALPHA,
                            a.BETA, a.GAMMA);
            return;
        }
        o.x = a.roomX;
        o.y = a.ROOM_Y;
        o.z = a.roomZ;
        o.ROOM = a.ROOM;
        o.STAGE = a.STAGE;
        o.ALPHA = a.ALPHA;
        o.BETA = a.BETA;
        o.GAMMA = a.GAMMA;
    } else {
        if (moved != -1) {
            // Without a target actor, the target record's x, y and z serve as both the room and
            // world coordinates of the moved actor.
            repositionActor(moved, t.ROOM, t.STAGE, t.x, t.y, t.z, t.x, t.y, t.z, t.ALPHA, t.BETA, t.GAMMA);
            return;
        }
        // Copied field by field: object and target may be the same record.
        const WorldObj from = t;
        o.x = from.x;
        o.y = from.y;
        o.z = from.z;
        o.ROOM = from.ROOM;
        o.STAGE = from.STAGE;
        o.ALPHA = from.ALPHA;
        o.BETA = from.BETA;
        o.GAMMA = from.GAMMA;
    }
    o.foundFlags |= kFoundPlaced;
    o.flags |= kActorTakenOnTouch;
}

void takeObject(int32_t object)
{
    if (!validObject(object)) {
        printf("[MAIN] takeObject: world object %d outside the %zu world objects, ignored\n", object,
               worldObj.size());
        return;
    }
    // Any current inventory other than 1 uses list 0.
    const int32_t c = currentInventory == 1 ? 1 : 0;
    // Safety: a count from a damaged save is held to the list's places
    // (Placement.TakingWithADamagedCountStaysInsideTheList).
    const int32_t capacity = std::clamp(getInventoryCapacity(), 0, kInventorySize);
    const int32_t n = std::clamp<int32_t>(inventoryCount[c], 0, kInventorySize);
    // A full list refuses the take entirely: the found life does not run and the object stays in
    // the world, even when it is already listed.
    if (n >= capacity)
        return;
    // An object already listed is not added twice, but it still runs its found life and leaves the
    // world below.
    if (findInInventory(object) == -1) {
        int16_t* list = inventory[c];
        if (n == 0) {
            list[0] = static_cast<int16_t>(object);
        } else {
            // The first entry keeps its place; the newest object comes second.
            std::copy_backward(list + 1, list + n, list + n + 1);
            list[1] = static_cast<int16_t>(object);
        }
        inventoryCount[c] = static_cast<int16_t>(n + 1);
    }

    // action is set before runFoundLife runs. Shake amplitude and water effect are saved around
    // the call, so any change the found life makes to them is undone.
    action = 0x800;
    const int16_t savedShake = shakeAmplitude;
    const int16_t savedWater = waterEffect;
    runFoundLife(object);
    shakeAmplitude = savedShake;
    waterEffect = savedWater;

    // The found life may have grown the table; look the object up again.
    WorldObj& o = worldObj[object];
    if (actorOf(o) != -1)
        removeActor(o.actorIndex);
    o.STAGE = -1;
    o.ROOM = -1;
    // The mask clears only the placed and carried bits. Example: 0x5000 (placed and thrown)
    // becomes 0x9000 (carried and thrown).
    o.foundFlags = static_cast<uint16_t>((o.foundFlags & 0x3FFF) | kFoundCarried);
}

namespace {

// Largest number of world objects of the stage that one camera of the room
// sees, a room seen by two of its views counting twice.
int32_t crowdingOfRoom(int32_t room, int32_t stage)
{
    const Room* r = roomAt(room);
    if (!r)
        return 0;
    int32_t most = 0;
    for (int16_t number : r->cameras) {
        if (number < 0 || number >= static_cast<int32_t>(cameras.size()))
            continue;
        // Each camera listed by the room is scored by the objects of the stage in any room its
        // views show. Example: views of rooms holding 10 and 5 objects score 15. Camera numbers
        // outside the camera table are skipped.
        int32_t count = 0;
        for (const CameraView& view : cameras[number].views)
            for (const WorldObj& o : worldObj)
                if (o.STAGE == stage && o.ROOM == view.room)
                    ++count;
        most = std::max(most, count);
    }
    return most;
}

} // namespace

void dropObject(int32_t object, int32_t by)
{
    if (!validObject(object) || !validObject(by)) {
        printf("[MAIN] Drop: world object %d or dropper %d outside the %zu world objects, ignored\n", object, by,
               worldObj.size());
        return;
    }
    // A dropper with no actor gives no position to drop from, so the call returns silently.
    const int32_t slot = actorOf(worldObj[by]);
    if (slot == -1)
        return;
    const Actor& a = actorTable[slot];
    int32_t x = 0, y = 0, z = 0;
    // A refusal leaves the object in the inventory, because removeFromInventory runs only after a
    // spot is found.
    if (crowdingOfRoom(a.ROOM, a.STAGE) > 46 || !findDropPosition(slot, worldObj[object].BODY, x, y, z)) {
        printf("[MAIN] Drop: no room for world object %d by object %d\n", object, by);
        return;
    }
    removeFromInventory(object);
    printf("[MAIN] Drop: world object %d by object %d at x=%d y=%d z=%d room=%d\n", object, by, x, y, z, a.ROOM);
    WorldObj& o = worldObj[object];
    // Positions are narrowed to 16 bits, and all three angles are reset to 0.
    o.x = static_cast<int16_t>(x);
    o.y = static_cast<int16_t>(y);
    o.z = static_cast<int16_t>(z);
    o.foundFlags |= kFoundPlaced;
    o.ALPHA = o.BETA = o.GAMMA = 0;
    o.flags = 0x184;
    o.STAGE = a.STAGE;
    o.ROOM = a.ROOM;
}

bool findDropPosition(int32_t actor, int32_t body, int32_t& x, int32_t& y, int32_t& z)
{
    if (actor < 0 || actor >= kActorSlotCount)
        return false;
    // The body's normal box sizes the search. With no body cache or an unloaded body, the drop is
    // refused.
    const Body* b = bodyHqrCache ? bodyHqrCache->getBody(body) : nullptr;
    if (!b) {
        printf("[MAIN] Drop: body %d not loaded\n", body);
        return false;
    }
    Zv local;
    getNormalZv(b, local);
    const Actor& a = actorTable[actor];

    Zv box;
    bool clear = false;
    // Steps outward by 10 units, up to 1500 (151 spots), a quarter turn (256 of 1024) off the
    // actor's BETA. It stops at the first box clear of the dropper's own box; y stays at the
    // actor's height.
    for (int32_t d = 0; d <= 1500 && !clear; d += 10) {
        int32_t ox = 0, oz = 0;
        rotatePoint2D(a.BETA - 256, d, 0, oz, ox);
        x = a.roomX + ox;
        y = a.ROOM_Y;
        z = a.roomZ + oz;
        box = boxAt(local, x, y, z);
        clear = !boxesOverlap(box, a.ZV);
    }
    // When even the 1500-unit spot overlaps the dropper, x, y and z still hold that spot, but
    // false is returned.
    if (!clear)
        return false;
    // Quirk: only the first spot clear of the dropper is tried; a wall there
    // refuses the drop even when a farther spot would be free.
    if (hitsHardBox(box, a.ROOM))
        return false;
    // Every occupied slot that is not taken-on-touch is an obstacle. The box is carried into that
    // actor's room frame before the overlap test.
    for (const Actor& other : actorTable) {
        if (other.worldObjIndex == -1 || (other.flags & kActorTakenOnTouch))
            continue;
        Zv test = box;
        moveBoxBetweenRooms(test, a.ROOM, other.ROOM);
        if (boxesOverlap(test, other.ZV))
            return false;
    }
    return true;
}

// --- Shots ---

int32_t traceShot(int32_t ignore, int32_t x, int32_t y, int32_t z, int32_t angle, int32_t room, int32_t h,
                  int32_t va)
{
    // The cube moves 2h per step, so consecutive positions touch without gaps. With h = 50, it
    // advances 100 units per step.
    Zv cube{x - h, x + h, y - h, y + h, z - h, z + h};
    int32_t m = 0;
    // The vertical rise per step comes from va. With va = 0 the shot stays level, and y is never
    // checked against the bounds.
    if (va != 0) {
        int32_t unused = 0;
        rotatePoint2D(va, 2 * h, 0, unused, m);
    }
    int32_t sx = 0, sz = 0;
    rotatePoint2D(angle, 2 * h, 0, sz, sx);

    int32_t result = -1;
    int32_t lastX = x, lastZ = z;
    // Each step moves first, then tests the bounds, then the actors, then the hard boxes. Leaving
    // the ±20000 square, or y outside -20000..0 when moving vertically, ends the trace with no
    // hit.
    for (int32_t step = 0; step < 1999; ++step) {
        lastX = x;
        lastZ = z;
        x += sx;
        y += m;
        z += sz;
        cube = boxAt(cube, sx, m, sz);
        if (x < -20000 || x > 20000 || z < -20000 || z > 20000 || (m != 0 && (y < -20000 || y > 0)))
            break;
        bool met = false;
        // Slots are tested in order, so when two actors overlap the same cube the lower slot wins.
        for (int32_t slot = 0; slot < kActorSlotCount && !met; ++slot) {
            const Actor& other = actorTable[slot];
            if (slot == ignore || other.worldObjIndex == -1 || (other.flags & kActorNeverStill))
                continue;
            Zv test = cube;
            moveBoxBetweenRooms(test, room, other.ROOM);
            if (boxesOverlap(test, other.ZV)) {
                result = slot;
                met = true;
            }
        }
        // Actors are tested before walls at the same step, so an actor touching a wall still
        // counts as hit.
        if (met || hitsHardBox(cube, room))
            break;
    }
    moveStep[0] = lastX;
    moveStep[1] = y;
    moveStep[2] = lastZ;
    return result;
}

// --- Landing a throw ---

void throwObject(int32_t stopX, int32_t stopZ)
{
    if (!currentActor)
        return;
    Actor& a = *currentActor;
    const int32_t slot = currentActorIndex;
    printf("[MAIN] Throw: object %d (world %d) stopped at x=%d z=%d room=%d roomY=%d\n", slot, a.worldObjIndex,
           stopX, stopZ, a.ROOM, a.ROOM_Y);
    // Snaps the height toward zero to a multiple of 2000. ROOM_Y = -4100 gives -4000, because
    // integer division truncates toward zero.
    int32_t y = a.ROOM_Y / 2000 * 2000;
    int32_t cx = stopX, cz = stopZ;
    Zv local;
    const Body* b = bodyHqrCache && a.BODY != -1 ? bodyHqrCache->getBody(a.BODY) : nullptr;
    if (!b) {
        // Without its body there is no box to search with: the object lands at
        // the stop point on its level and keeps its box's shape.
        printf("[MAIN] Throw: body %d of object %d not loaded, placed at the stop point\n", a.BODY, slot);
        // Subtracts the actor's position plus its pending step from its box, giving a local box
        // that can be placed at the stop point below.
        local = boxAt(a.ZV, -(a.roomX + a.stepX), -(a.ROOM_Y + a.stepY), -(a.roomZ + a.stepZ));
    } else {
        getNormalZv(b, local);
        int32_t back = 0;
        // Moves back from the stop point 100 units at a time while the box hits a hard box. Once
        // clear, the search ends at y ≥ -500 or when a box 100 units lower touches something.
        // Otherwise it drops a level (y += 2000) and retests the same spot. Example: an
        // unsupported y = -4000 becomes -2000, then 0.
        for (;;) {
            // When the search gives up, cx and cz keep the spot 20000 units back.
            if (back > 20000)
                break;
            int32_t ox = 0, oz = 0;
            offsetAlong(a.BETA + 512, back, ox, oz);
            cx = stopX + ox;
            cz = stopZ + oz;
            const Zv box = boxAt(local, cx, y, cz);
            if (hitsHardBox(box, a.ROOM)) {
                back += 100;
                continue;
            }
            if (y >= -500)
                break;
            Zv below = box;
            below.y1 += 100;
            below.y2 += 100;
            if (hitsHardBox(below, a.ROOM))
                break;
            // Nothing underneath: try the same spot one level lower.
            y += 2000;
        }

        // Looks up to 2000 units further back, in 21 tries of 100, for a spot where the box
        // stretched to the camera target's height is also clear. If none is clear, the spot found
        // above stays.
        if (cameraTargetActor >= 0 && cameraTargetActor < kActorSlotCount) {
            // Leave the player room to stand beside the object.
            const Zv& player = actorTable[cameraTargetActor].ZV;
            const int32_t height = player.y2 - player.y1;
            for (int32_t k = back; k <= back + 2000; k += 100) {
                int32_t ox = 0, oz = 0;
                offsetAlong(a.BETA + 512, k, ox, oz);
                Zv box = boxAt(local, stopX + ox, y, stopZ + oz);
                // y1 takes local.y2 + y - height when that is smaller, so the test box is at least
                // as tall as the player. A 300-high box and an 1800-high player give a y1 1500
                // smaller.
                box.y1 = std::min(local.y1 + y, local.y2 + y - height);
                if (!hitsHardBox(box, a.ROOM)) {
                    cx = stopX + ox;
                    cz = stopZ + oz;
                    back = k;
                    break;
                }
            }
        }
        printf("[MAIN] Throw: placed at x=%d y=%d z=%d (searched %d units back from the stop point%s)\n", cx, y, cz,
               back, back > 20000 ? ", gave up: no free spot found" : "");
    }

    // Room and world coordinates both take the landing point, and the step, speed and GAMMA are
    // cleared.
    a.worldX = a.roomX = static_cast<int16_t>(cx);
    a.worldY = a.ROOM_Y = static_cast<int16_t>(y);
    a.worldZ = a.roomZ = static_cast<int16_t>(cz);
    a.stepX = a.stepZ = 0;
    a.animActionType = 0;
    a.speed = 0;
    a.GAMMA = 0;
    // The collision box is rebuilt at the landing point from the local box, whether read from the
    // body or derived above.
    a.ZV = boxAt(local, cx, y, cz);
    if (validObject(a.worldObjIndex)) {
        WorldObj& o = worldObj[a.worldObjIndex];
        o.foundFlags = static_cast<uint16_t>((o.foundFlags | kFoundPlaced) & ~kFoundThrown);
    }
    setActorStillFlags(slot);
}
