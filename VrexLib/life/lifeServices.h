#pragma once
// World, screen and render services the life opcodes call whose own headers
// do not carry them yet. Each is declared with the signature its owner uses,
// so the owner's header may declare it again.
#include <cstdint>
#include <vector>

struct Actor;

// --- World: actor actions ---
void hit(int32_t anim, int32_t frame, int32_t group, int32_t box, int32_t force, int32_t next);
// BETA of the actor as its box is turned by (a quarter-turn multiple).
int32_t getFixedActorBeta(const Actor* actor);

// --- World: objects and actions ---
void takeObject(int32_t object);
void dropObject(int32_t object, int32_t by);
void PutAt(int32_t object, int32_t target);

// --- World: documents and inventory screens ---
extern int32_t readerFramed;   // 1: the reader draws its frame
extern int32_t introRunning;   // third game: 1 while the intro plays
void runInventory();
void showDocument(int32_t text, int32_t type, int32_t voice);
void readBook(int32_t text, int32_t x1, int32_t y1, int32_t x2, int32_t y2, int32_t page, int32_t colour,
              int32_t extra, int32_t voice);
void stopPageVoice();
// Records the current floor and room as dark.
void markRoomDark();

// --- Render: fades, shake and sequences ---
void fadeOut(int32_t speed);
void fadeIn(int32_t speed);
void beginScreenShake(int32_t amplitude);
void playSequence(int32_t sequence, int32_t fade, int32_t repeat);
void playEnding();
void osystem_submitPrimitives();

// --- Render: body transform ---
struct TransformedPoint {
    int16_t x = 0, y = 0, z = 0;
};
// One entry per vertex of the largest body transformed so far.
extern std::vector<TransformedPoint> transformedPoints;
// Transforms the body at the origin by the angles into transformedPoints;
// the number of points written.
int32_t transformAnimatedModelOnly(const struct Body* body, int32_t alpha, int32_t beta, int32_t gamma);
