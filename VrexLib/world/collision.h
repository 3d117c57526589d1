#pragma once
// Collisions, scene zones and camera zones.
#include <cstdint>

struct CameraView;
struct Room;
struct Zv;

// 1 when the centre of the box (x1 + x2) / 2, (z1 + z2) / 2 (room units)
// lies in one of the view's zone polygons, else 0.
int32_t isPointInCameraZone(int32_t x1, int32_t x2, int32_t z1, int32_t z2, const CameraView& view);

// The box moved from room fromRoom's frame into room toRoom's frame.
void moveBoxBetweenRooms(Zv& box, int32_t fromRoom, int32_t toRoom);
// Number of the room's hard boxes overlapping box strictly (at most 10).
int32_t findHardCollisions(const Zv* box, const Room* room);
// First other actor whose box touches or overlaps actor n's box, or -1.
int32_t findOverlappingActor(int32_t actorIndex);
