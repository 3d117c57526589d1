#pragma once
// Moving world objects between the inventories and the rooms: putting one
// where another stands, taking, dropping, and the two searches of the actions
// (the trace of a shot, the landing place of a thrown object). moveStep,
// setMoveStep and setActorStillFlags are declared in world/objects.h.
// Game thread only.
#include <cstdint>

#include "world/objects.h"

// The object leaves the current inventory and stands where target stands
// (target's actor when it has one, else target's own position).
void PutAt(int32_t object, int32_t target);
// The object joins the current inventory (second place when the list is not
// empty) and leaves the world; nothing at all when the list is full.
void takeObject(int32_t object);
// The object leaves the inventory and is laid in front of the actor of by;
// refused (logged) when that room's cameras see too many objects or no spot
// is clear.
void dropObject(int32_t object, int32_t by);
// First spot straight ahead of actor slot `actor` where the body's box clears
// the actor's own box; true when that spot also clears the room's hard boxes
// and every actor not taken on touch.
bool findDropPosition(int32_t actor, int32_t body, int32_t& x, int32_t& y, int32_t& z);
// Sweeps a cube of half-size h from (x, y, z) along angle (and the vertical
// angle va) through room; the slot of the first actor met (slot `ignore` and
// actors with flag 0x20 never), or -1 at a hard box, the world's bounds or
// after 1999 steps. moveStep gets the last point before the final step
// (y after it).
int32_t traceShot(int32_t ignore, int32_t x, int32_t y, int32_t z, int32_t angle, int32_t room, int32_t h,
                  int32_t va);
// Lands currentActor (a thrown object) near the stop point (x, z): back along
// its flight until clear of hard boxes, down to the first supported level.
void throwObject(int32_t stopX, int32_t stopZ);
