/*
 * Implements the life-script routines that start effect actors, pick movement animations,
 * recompute collision boxes, place world objects, arm fire and throw actions and move actors
 * between stages. Most routines work on currentActor and return quietly when it is null; object
 * routines first check the index against worldObj and print a line when it is out of range.
 * InitSpecialObjet claims a free actorTable slot and, for effect types with data, a block from
 * memoryHqrCache whose key it keeps in FRAME. life_GetHardClip leaves its result in the shared
 * hardClipBox. life_Stage either requests a floor or room change for the camera's target or moves
 * the actor into the current room's frame.
 */
#include "life/lifeRoutines.h"

// Index:
//   --- Special objects ---
//   --- Animation and boxes ---
//   --- Objects ---
//   --- Fire and throw ---
//   --- Stage ---

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "data/body.h"
#include "data/detect.h"
#include "data/engineData.h"
#include "data/hqr.h"
#include "life/lifeServices.h"
#include "world/actors.h"
#include "world/animation.h"
#include "world/collision.h"
#include "world/room.h"
#include "world/world.h"

// Indexed by effect type; 0 means no block is allocated. The sizes match the words
// InitSpecialObjet writes: type 0 is 2 + 30*3 + 30*2 = 152 words (304 bytes), type 1 is 2 + 20*3 +
// 20*2 = 102 words (204 bytes), type 5 is 2 + 10*6 = 62 words (124 bytes).
const int32_t kSpecialObjectBlockSize[kSpecialObjectTypes] = {304, 204, 0, 0, 4, 124};
// Copied into END_FRAME of the new effect actor; type 4 gets 0.
const int32_t kSpecialObjectLifetime[kSpecialObjectTypes] = {60, 25, 10, 5, 0, 18};

// Reset by each life_GetHardClip call to an inverted box (mins 32000, maxes -32000), which stays
// when no hard box overlaps or the room data cannot be read.
Zv hardClipBox;

namespace {

// Accepts 0 to size-1; otherwise prints the routine name given in `what` and returns false, so the
// caller does nothing.
bool validObject(int32_t object, const char* what)
{
    if (object >= 0 && object < static_cast<int32_t>(worldObj.size()))
        return true;
    printf("[LIFE] %s: object %d out of range (%d objects), ignored\n", what, object,
           static_cast<int32_t>(worldObj.size()));
    return false;
}

bool validRoom(int32_t room)
{
    return room >= 0 && room < static_cast<int32_t>(rooms.size());
}

// Moves a world position of room `room` into the current room's frame, in
// 16-bit arithmetic as the games do.
void toCurrentRoomFrame(int32_t room, int16_t& x, int16_t& y, int16_t& z)
{
    if (room == currentRoom)
        return;
    if (!validRoom(room) || !validRoom(currentRoom)) {
        printf("[LIFE] Room %d or current room %d outside the floor's %d rooms: position kept\n", room, currentRoom,
               static_cast<int32_t>(rooms.size()));
        return;
    }
    const Room& from = rooms[room];
    const Room& to = rooms[currentRoom];
    // Room origins differ by tens of units: with from.x 2 and to.x 0, x grows by 20. x adds from
    // minus to, while y and z add to minus from. Results are truncated to int16_t.
    x = static_cast<int16_t>(x + 10 * (from.x - to.x));
    y = static_cast<int16_t>(y + 10 * (to.y - from.y));
    z = static_cast<int16_t>(z + 10 * (to.z - from.z));
}

// lo + rand() % (hi - lo), lo when the range is empty.
int32_t randomIn(int32_t lo, int32_t hi)
{
    // hi is excluded: lo -20 and hi 20 give -20 to 19.
    return hi <= lo ? lo : lo + rand() % (hi - lo);
}

Zv boxAround(int32_t x, int32_t y, int32_t z, int32_t r)
{
    // Zv order is x1, x2, y1, y2, z1, z2: r 15 at (100, 0, 50) gives {85, 115, -15, 15, 35, 65}.
    return Zv{x - r, x + r, y - r, y + r, z - r, z + r};
}

void put16(uint8_t* block, int32_t index, int32_t value)
{
    const int16_t v = static_cast<int16_t>(value);
    // index counts 16-bit words, so word i lands on bytes 2i and 2i+1; memcpy writes it whatever
    // the alignment, and the value is truncated to 16 bits.
    memcpy(block + 2 * index, &v, 2);
}

}  // namespace

// --- Special objects ---

int32_t InitSpecialObjet(int32_t type, int32_t x, int32_t y, int32_t z, int32_t stage, int32_t room, int32_t alpha,
                         int32_t beta, int32_t gamma, const Zv* box)
{
    int32_t slot = -1;
    // A slot is free when worldObjIndex is -1.
    for (int32_t i = 0; i < kActorSlotCount; ++i)
        if (actorTable[i].worldObjIndex == -1) {
            slot = i;
            break;
        }
    if (slot < 0)
        return -1;

    Actor& a = actorTable[slot];
    a = Actor{};
    // -2 marks the slot as taken by an effect, so the free-slot search above passes over it.
    a.worldObjIndex = -2;
    a.BODY = 0;
    a.flags = 0x20;
    a.lifeMode = 2;
    a.LIFE = -1;
    a.roomX = a.worldX = static_cast<int16_t>(x);
    a.ROOM_Y = a.worldY = static_cast<int16_t>(y);
    a.roomZ = a.worldZ = static_cast<int16_t>(z);
    // The room fields keep the given position; only the world fields are moved into the current
    // room's frame.
    toCurrentRoomFrame(room, a.worldX, a.worldY, a.worldZ);
    a.STAGE = static_cast<int16_t>(stage);
    a.ROOM = static_cast<int16_t>(room);
    a.ALPHA = static_cast<int16_t>(alpha);
    a.BETA = static_cast<int16_t>(beta);
    a.GAMMA = static_cast<int16_t>(gamma);
    a.END_FRAME = 0;
    if (box)
        a.ZV = *box;

    // Frees the slot again by setting worldObjIndex back to -1; the other fields stay as written.
    auto fail = [&]() {
        a.worldObjIndex = -1;
        return -1;
    };
    if (type < 0 || type >= kSpecialObjectTypes) {
        printf("[LIFE] Unsupported case %d in InitSpecialObjet\n", type);
        return fail();
    }
    if (type == 0 && !box) {
        printf("[LIFE] InitSpecialObjet: type 0 needs a box\n");
        return fail();
    }

    a.ANIM = static_cast<int16_t>(type);
    a.FRAME = 0;
    uint8_t* block = nullptr;
    if (kSpecialObjectBlockSize[type] > 0) {
        const int32_t key = memoryHqrCache ? memoryHqrCache->allocMemoryEntry(kSpecialObjectBlockSize[type]) : -1;
        if (key < 0)
            return fail();
        block = static_cast<uint8_t*>(memoryHqrCache->findMemoryEntry(key));
        if (!block)
            return fail();
        // FRAME holds the cache key of the data block rather than a frame number.
        a.FRAME = static_cast<int16_t>(key);
    }
    a.END_FRAME = static_cast<int16_t>(kSpecialObjectLifetime[type]);

    switch (type) {
    case 0: {
        // Layout: colour, count, 30 points x y z, 30 pairs.
        const Zv rel{box->x1 - x, box->x2 - x, box->y1 - y, box->y2 - y, box->z1 - z, box->z2 - z};
        static const int32_t kColours[3] = {144, 192, 48};
        // Word 0 is the colour and word 1 the point count; the 30 points take words 2 to 91, so
        // the pairs start at word 92 = 2 + 3*30.
        put16(block, 0, kColours[rand() % 3]);
        put16(block, 1, 30);
        for (int32_t i = 0; i < 30; ++i) {
            // Points are spread over the given box taken relative to the spawn position.
            put16(block, 2 + 3 * i, randomIn(rel.x1, rel.x2));
            put16(block, 3 + 3 * i, randomIn(rel.y1, rel.y2));
            put16(block, 4 + 3 * i, randomIn(rel.z1, rel.z2));
        }
        for (int32_t i = 0; i < 30; ++i) {
            put16(block, 92 + 2 * i, rand() % 150 + 150);
            put16(block, 93 + 2 * i, rand() % 50 + 30);
        }
        a.ZV = Zv{x - 10, x + 10, y, y - 1, z - 10, z + 10};
        break;
    }
    case 1:
        // Same layout as type 0 with 20 points; the pairs start at word 62 = 2 + 3*20.
        put16(block, 0, 144);
        put16(block, 1, 20);
        for (int32_t i = 0; i < 20; ++i) {
            put16(block, 2 + 3 * i, rand() % 120 - 60);
            put16(block, 3 + 3 * i, rand() % 30 - 15);
            put16(block, 4 + 3 * i, rand() % 120 - 60);
        }
        for (int32_t i = 0; i < 20; ++i) {
            put16(block, 62 + 2 * i, rand() % 100 + 100);
            put16(block, 63 + 2 * i, rand() % 30 + 20);
        }
        a.ZV = boxAround(x, y, z, 15);
        break;
    case 2: a.ZV = boxAround(x, y, z, 5); break;
    case 3: a.ZV = boxAround(x, y, z, 8); break;
    case 4: {
        a.ZV = boxAround(x, y, z, 12);
        // Records the spawning actor's world object, or -1 when there is no current actor.
        a.NUM_TRACK = currentActor ? currentActor->worldObjIndex : -1;
        // CVar 14 is set to 1 only when the game defines it and its index lies inside CVars.
        if (hasCVar(14)) {
            const int32_t index = cvarIndexOf(14);
            if (index >= 0 && index < static_cast<int32_t>(CVars.size()))
                CVars[index] = 1;
        }
        printf("[LIFE] Cigar smoke started (object %d, room %d)\n", a.NUM_TRACK, room);
        break;
    }
    case 5:
        put16(block, 0, 112);
        put16(block, 1, 10);
        for (int32_t i = 0; i < 10; ++i) {
            // Each of the 10 records is six words: three zeros, then x and z in -12 to 12 and y in
            // -14 to -5.
            put16(block, 2 + 6 * i, 0);
            put16(block, 3 + 6 * i, 0);
            put16(block, 4 + 6 * i, 0);
            put16(block, 5 + 6 * i, rand() % 25 - 12);
            put16(block, 6 + 6 * i, rand() % 10 - 14);
            put16(block, 7 + 6 * i, rand() % 25 - 12);
        }
        a.ZV = boxAround(x, y, z, 5);
        break;
    default: break;
    }
    // Reached only on success; every failure returns through fail before this.
    actorListChanged = 1;
    return slot;
}

// --- Animation and boxes ---

void life_AnimMove(int32_t stand, int32_t walk, int32_t run, int32_t stop, int32_t back, int32_t turnRight,
                   int32_t turnLeft)
{
    Actor* a = currentActor;
    if (!a)
        return;
    // Speed 5 starts run and 4 walk, both repeating; other speeds than 5, 4, -1 and 0 start
    // nothing.
    if (a->speed == 5)
        InitAnim(run, 1, -1);
    if (a->speed == 4)
        InitAnim(walk, 1, -1);
    // Backing: from walk it plays stand then back, from run stop then stand, otherwise back
    // repeating.
    if (a->speed == -1) {
        if (a->ANIM == walk)
            InitAnim(stand, 0, back);
        else if (a->ANIM == run)
            InitAnim(stop, 0, stand);
        else
            InitAnim(back, 1, -1);
    }
    // Stopped: a walking or running actor plays stop then stand; otherwise rotateDir picks stand
    // (0), turnLeft (1 or 2) or turnRight (-1 or -2), each returning to stand.
    if (a->speed == 0) {
        if (a->ANIM == walk || a->ANIM == run)
            InitAnim(stop, 0, stand);
        else if (a->rotateDir == 0)
            InitAnim(stand, 1, -1);
        else if (a->rotateDir == 1 || a->rotateDir == 2)
            InitAnim(turnLeft, 0, stand);
        else if (a->rotateDir == -1 || a->rotateDir == -2)
            InitAnim(turnRight, 0, stand);
    }
}

void computeRealZv(Actor* actor)
{
    if (!actor)
        return;
    Body* body = (actor->BODY >= 0 && bodyHqrCache) ? bodyHqrCache->getBody(actor->BODY) : nullptr;
    if (!body) {
        // Safety: a body the cache cannot give leaves the box as it was.
        printf("[LIFE] DO_REAL_ZV: body %d not found (object %d): box kept\n", actor->BODY, actor->worldObjIndex);
        return;
    }
    // The points are relative to the body's origin; the loop also stops at
    // transformedPoints.size().
    const int32_t count = transformAnimatedModelOnly(body, actor->ALPHA, actor->BETA, actor->GAMMA);
    // Starts inverted so the first point sets both bounds of each axis; with no points the box
    // stays inverted before the room offset is added.
    Zv box{32000, -32000, 32000, -32000, 32000, -32000};
    for (int32_t i = 0; i < count && size_t(i) < transformedPoints.size(); ++i) {
        const TransformedPoint& p = transformedPoints[i];
        if (p.x < box.x1) box.x1 = p.x;
        if (p.x > box.x2) box.x2 = p.x;
        if (p.y < box.y1) box.y1 = p.y;
        if (p.y > box.y2) box.y2 = p.y;
        if (p.z < box.z1) box.z1 = p.z;
        if (p.z > box.z2) box.z2 = p.z;
    }
    // Adding the room position turns the origin-relative box into one in the actor's room frame.
    box.x1 += actor->roomX;
    box.x2 += actor->roomX;
    box.y1 += actor->ROOM_Y;
    box.y2 += actor->ROOM_Y;
    box.z1 += actor->roomZ;
    box.z2 += actor->roomZ;
    actor->ZV = box;
    actor->realZv = 1;
}

void life_GetHardClip()
{
    hardClipBox = Zv{32000, -32000, 32000, -32000, 32000, -32000};
    Actor* a = currentActor;
    if (!a)
        return;
    const char* room = getRoomData(a->ROOM);
    // The room record must start inside floorRoomsData, since every read below is measured from
    // it.
    if (!room || !floorRoomsData || room < floorRoomsData || room - floorRoomsData >= floorRoomsSize) {
        printf("[LIFE] GET_HARD_CLIP: room %d has no data: empty box\n", a->ROOM);
        return;
    }
    // Room record: u16 offset of the hard-collision list (from the record);
    // list: u16 count, then 16-byte records whose first six s16 are a box.
    const size_t avail = static_cast<size_t>(floorRoomsSize) - static_cast<size_t>(room - floorRoomsData);
    auto read16 = [&](size_t pos, bool& ok) -> int32_t {
        // Tested as pos > avail - 2 so the sum cannot overflow; a failed read sets ok to false and
        // returns 0, and ok is never set back to true.
        if (avail < 2 || pos > avail - 2) {
            ok = false;
            return 0;
        }
        int16_t v;
        memcpy(&v, room + pos, 2);
        return v;
    };
    bool ok = true;
    // Both words are read unsigned, 0 to 65535.
    const size_t listOffset = static_cast<uint16_t>(read16(0, ok));
    const size_t count = static_cast<uint16_t>(read16(listOffset, ok));
    // A successful count read proves listOffset + 2 fits in avail. With avail 100 and listOffset
    // 10 at most (100 - 10 - 2) / 16 = 5 boxes fit.
    if (!ok || count > (avail - listOffset - 2) / 16) {
        printf("[LIFE] GET_HARD_CLIP: room %d collision list (offset %zu, %zu boxes) outside its data: empty box\n",
               a->ROOM, listOffset, ok ? count : 0);
        return;
    }
    for (size_t i = 0; i < count; ++i) {
        const size_t at = listOffset + 2 + 16 * i;
        Zv box{read16(at, ok), read16(at + 2, ok), read16(at + 4, ok), read16(at + 6, ok), read16(at + 8, ok),
               read16(at + 10, ok)};
        // The first overlapping box in list order wins.
        if (boxesOverlap(a->ZV, box)) {
            hardClipBox = box;
            return;
        }
    }
}

// --- Objects ---

void life_Drop(int32_t object, int32_t by)
{
    if (!validObject(object, "DROP"))
        return;
    // Games 2 and 3 drop through dropObject; the others place the object at `by` through PutAt.
    if (gameId == 2 || gameId == 3)
        dropObject(object, by);
    else
        PutAt(object, by);
}

void life_Put(int32_t x, int32_t y, int32_t z, int32_t room, int32_t stage, int32_t alpha, int32_t beta,
              int32_t gamma, int32_t object)
{
    if (!validObject(object, "PUT"))
        return;
    WorldObj& o = worldObj[object];
    o.x = static_cast<int16_t>(x);
    o.y = static_cast<int16_t>(y);
    o.z = static_cast<int16_t>(z);
    o.ROOM = static_cast<int16_t>(room);
    o.STAGE = static_cast<int16_t>(stage);
    o.ALPHA = static_cast<int16_t>(alpha);
    o.BETA = static_cast<int16_t>(beta);
    o.GAMMA = static_cast<int16_t>(gamma);
    // The placed object leaves the inventory and gets bit 0x4000 in foundFlags.
    removeFromInventory(object);
    o.foundFlags |= 0x4000;
}

// --- Fire and throw ---

void fire(int32_t fireAnim, int32_t shootFrame, int32_t emitPoint, int32_t zvSize, int32_t hitForce, int32_t nextAnim)
{
    printf("[LIFE] fire() called: fireAnim=%d, shootFrame=%d, emitPoint=%d, zvSize=%d, hitForce=%d, nextAnim=%d\n",
           fireAnim, shootFrame, emitPoint, zvSize, hitForce, nextAnim);
    // When InitAnim fails no action field is touched, so the actor does not fire.
    if (!currentActor || !InitAnim(fireAnim, 2, nextAnim)) {
        printf("[LIFE]   -> InitAnim FAILED, gun cannot fire\n");
        return;
    }
    printf("[LIFE]   -> InitAnim SUCCESS, setting up actor for firing\n");
    Actor* a = currentActor;
    a->animActionAnim = static_cast<int16_t>(fireAnim);
    a->animActionFrame = static_cast<int16_t>(shootFrame);
    a->animActionType = 4;
    // zvSize travels in animActionParam; THROW puts the object index there.
    a->animActionParam = static_cast<int16_t>(zvSize);
    a->hotPointId = static_cast<int16_t>(emitPoint);
    a->HIT_FORCE = static_cast<int16_t>(hitForce);
    printf("[LIFE]   -> Actor %d set to animActionType 4 (WAIT_TIR_ANIM)\n", currentActorIndex);
}

void life_Throw(int32_t anim, int32_t frame, int32_t point, int32_t object, int32_t keepAngle, int32_t force,
                int32_t nextAnim)
{
    // The object is checked before InitAnim so a bad index starts no animation.
    if (!validObject(object, "THROW"))
        return;
    if (!currentActor || !InitAnim(anim, 2, nextAnim))
        return;
    Actor* a = currentActor;
    a->animActionAnim = static_cast<int16_t>(anim);
    a->animActionFrame = static_cast<int16_t>(frame);
    a->animActionType = 6;
    a->hotPointId = static_cast<int16_t>(point);
    a->hotPoint[0] = a->hotPoint[1] = a->hotPoint[2] = 0;
    a->animActionParam = static_cast<int16_t>(object);
    a->HIT_FORCE = static_cast<int16_t>(force);
    WorldObj& o = worldObj[object];
    // keepAngle 0 turns the object by -256 in GAMMA, wrapping in 16 bits.
    if (keepAngle == 0)
        o.GAMMA = static_cast<int16_t>(o.GAMMA - 256);
    o.foundFlags |= 0x1000;
}

// --- Stage ---

void life_Stage(int32_t stage, int32_t room, int32_t x, int32_t y, int32_t z)
{
    Actor* a = currentActor;
    if (!a)
        return;
    a->STAGE = static_cast<int16_t>(stage);
    a->ROOM = static_cast<int16_t>(room);
    // Every game but gameId 0 clears hardMat here.
    if (gameId != 0)
        a->hardMat = -1;
    // The box moves by the distance from the old position, pending step included: roomX 100, stepX
    // 5 and x 300 give dx 195.
    const int32_t dx = x - (a->roomX + a->stepX);
    const int32_t dy = y - (a->ROOM_Y + a->stepY);
    const int32_t dz = z - (a->roomZ + a->stepZ);
    a->ZV.x1 += dx;
    a->ZV.x2 += dx;
    a->ZV.y1 += dy;
    a->ZV.y2 += dy;
    a->ZV.z1 += dz;
    a->ZV.z2 += dz;
    a->roomX = a->worldX = static_cast<int16_t>(x);
    a->ROOM_Y = a->worldY = static_cast<int16_t>(y);
    a->roomZ = a->worldZ = static_cast<int16_t>(z);
    a->stepX = a->stepY = a->stepZ = 0;
    // For the camera's target the change is only requested, the floor taking precedence over the
    // room, and the world position stays equal to the given room position; any other actor is
    // moved into the current room's frame.
    if (cameraTargetActor == currentActorIndex) {
        if (stage != currentFloor) {
            floorChangeRequested = 1;
            newFloor = static_cast<int16_t>(stage);
            newRoom = static_cast<int16_t>(room);
        } else if (room != currentRoom) {
            roomChangeRequested = 1;
            newRoom = static_cast<int16_t>(room);
        }
        return;
    }
    toCurrentRoomFrame(room, a->worldX, a->worldY, a->worldZ);
}
