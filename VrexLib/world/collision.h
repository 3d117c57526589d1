#pragma once
// Box geometry of the world: overlap tests, hard-collision and actor
// searches, the sliding response, scene zones and camera zones. Boxes are in
// one room's frame; a box meets another room's things only after
// moveBoxBetweenRooms. Game thread only.
#include <cstdint>

struct CameraView;
struct Room;
struct RoomBox;
struct Zv;

// The step being resolved; resolveCollision cancels components (0).
extern int16_t collisionStepX;
extern int16_t collisionStepZ;

constexpr int kHardCollisionListSize = 10;
extern const RoomBox* hardCollisionList[kHardCollisionListSize];   // last search, room order

struct StageZoneMemory {
    int32_t worldObj = -1;
    int32_t zoneParam = -1;
};
extern StageZoneMemory stageZoneMemory[50];   // per actor slot; games 2 and 3

// 1 when the centre of the box (x1 + x2) / 2, (z1 + z2) / 2 (room units)
// lies in one of the view's zone polygons, else 0.
int32_t isPointInCameraZone(int32_t x1, int32_t x2, int32_t z1, int32_t z2, const CameraView& view);

// The box moved from room fromRoom's frame into room toRoom's frame; rooms
// outside the floor leave it unchanged.
void moveBoxBetweenRooms(Zv& box, int32_t fromRoom, int32_t toRoom);
// Strict overlap on all three axes (touching faces do not collide).
int32_t boxesOverlap(const Zv& a, const Zv& b);
// Number of the room's hard boxes overlapping box strictly (at most 10).
int32_t findHardCollisions(const Zv* box, const Room* room);
// Other actors whose box overlaps box (in actor n's room) strictly, at most 3;
// their slots go to currentActor's COL.
int32_t findActorCollisions(int32_t actorIndex, const Zv& box);
// First other actor whose box touches or overlaps actor n's box, or -1.
int32_t findOverlappingActor(int32_t actorIndex);
// X-Z overlap area, 0 when apart.
int64_t getOverlapArea(const Zv& a, const Zv& b);

// Cancels the components of collisionStepX / Z that would take oldBox (as
// newBox) further into obstacle, so that the mover slides along it.
void resolveCollision(const Zv& oldBox, const Zv& newBox, const Zv& obstacle);
void testSlide(const Zv& oldBox, const Zv& obstacle);
void clearCollisionAxis(int32_t code);

// Applies the scene zones under currentActor (room change, material, ground,
// stage life).
void processActorZones();
// First scene zone of the room holding the point (bounds included), or null.
const RoomBox* findZoneAtPoint(int32_t x, int32_t y, int32_t z, int32_t room);

void repositionActor(int32_t actor, int32_t room, int32_t stage, int32_t x, int32_t y, int32_t z, int32_t wx,
                     int32_t wy, int32_t wz, int32_t alpha, int32_t beta, int32_t gamma);
