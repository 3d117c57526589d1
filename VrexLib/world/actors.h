#pragma once
// The 50 actor slots: the world objects in play near the player, with
// everything that changes from frame to frame. Game thread only.
#include <cstdint>

#include "world/floor.h"
#include "world/interpolatedValue.h"

struct Body;

struct ScreenBox {
    int16_t xMin = 0, yMin = 0, xMax = 0, yMax = 0;
};

// Actor flags.
constexpr uint16_t kActorAnimated = 0x0001;
constexpr uint16_t kActorAnimStopped = 0x0004;
constexpr uint16_t kActorStill = 0x0008;
constexpr uint16_t kActorPushable = 0x0010;
constexpr uint16_t kActorNeverStill = 0x0020;
constexpr uint16_t kActorTestZones = 0x0040;
constexpr uint16_t kActorTakenOnTouch = 0x0080;
constexpr uint16_t kActorCanFall = 0x0100;
constexpr uint16_t kActorSprite = 0x0200;

constexpr int kActorSlotCount = 50;

struct Actor {
    int16_t worldObjIndex = -1;   // -1 free, -2 effect actor without world object
    int16_t BODY = -1;
    uint16_t flags = 0;
    int16_t testCol = 0;          // bit 0: TEST_COL
    Zv ZV;                        // in the actor's own room frame
    ScreenBox screenBox;
    int16_t roomX = 0, ROOM_Y = 0, roomZ = 0;      // in the actor's own room
    int16_t worldX = 0, worldY = 0, worldZ = 0;    // in the current room's frame
    int16_t ALPHA = 0, BETA = 0, GAMMA = 0;
    int16_t STAGE = 0, ROOM = 0;
    int16_t lifeMode = 0;   // later games: bit 4 = kept only because the camera sees its room
    int16_t LIFE = -1;
    uint32_t CHRONO = 0, ROOM_CHRONO = 0;
    int16_t ANIM = -1, animType = 0, animInfo = -1;
    int16_t newAnim = -1, newAnimType = 0, newAnimInfo = -1;
    int16_t FRAME = 0, numFrames = 0;
    int16_t END_FRAME = 0, END_ANIM = 0;
    uint32_t spriteFrameTime = 0;
    int16_t trackMode = 0, NUM_TRACK = -1, MARK = -1, positionInTrack = 0;
    int16_t stepX = 0, stepY = 0, stepZ = 0;
    int16_t colShiftX = 0, colShiftY = 0, colShiftZ = 0;
    InterpolatedValue yMove;
    int16_t FALLING = 0;
    InterpolatedValue rotate;
    int16_t rotateDir = 0;
    int16_t speed = 0;
    InterpolatedValue speedChange;
    int16_t COL[3] = {-1, -1, -1};
    int16_t COL_BY = -1, HARD_DEC = -1, HARD_COL = -1, HIT = -1, HIT_BY = -1;
    int16_t animActionType = 0, animActionAnim = 0, animActionFrame = 0, animActionParam = 0;
    int16_t HIT_FORCE = 0;
    int16_t hotPointId = -1;
    int16_t hotPoint[3] = {0, 0, 0};
    int16_t hardMat = -1;
    int16_t emitModel = -1, fireAlpha = 0;
    uint8_t realZv = 0;
};

extern Actor actorTable[kActorSlotCount];
extern Actor* currentActor;          // always set together with currentActorIndex
extern int32_t currentActorIndex;
extern int32_t actorListChanged;     // 1: an actor was created, removed or changed room

// Fills the first free slot from a world object's values; the slot, or -1.
int32_t copyObjectToActor(int32_t body, int32_t zvType, int32_t zvParam, int32_t flags,
                          int32_t x, int32_t y, int32_t z, int32_t stage, int32_t room,
                          int32_t alpha, int32_t beta, int32_t gamma,
                          int32_t anim, int32_t frame, int32_t animType, int32_t animInfo);
// Frees the slot and writes its state back into its world object.
void removeActor(int32_t slot);
// Per-frame creation and removal of actors for the current floor and room.
void updateRoomActors();
void updateRoomActorsLaterGames();

void getNormalZv(const Body* body, Zv& zv);
void getSquareZv(const Body* body, Zv& zv);
void getMaxZv(const Body* body, Zv& zv);
void getRotatedZv(const Body* body, Zv& zv, int32_t alpha, int32_t beta, int32_t gamma);
void getDefaultZv(Zv& zv);
// Sines and cosines used by rotatePoint (world/camera.h).
void setRotationAngles(int32_t alpha, int32_t beta, int32_t gamma);
void clearStillFlag(int32_t slot);
// Gives an effect actor's block back to memoryHqrCache; an effect type that
// has no block (FRAME 0) frees nothing.
void freeEffectMemory(const Actor& effect);

// Takes a world object out of play (and out of the current inventory).
void removeObject(int32_t object);
void removeFromInventory(int32_t object);
// Position of the object among the current inventory's entries, or -1.
int32_t findInInventory(int32_t object);

// Moves a position of room `room` into the current room's frame.
void roomToCurrentFrame(int32_t room, int32_t& x, int32_t& y, int32_t& z);
