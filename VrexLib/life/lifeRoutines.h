#pragma once
// Routines behind the life opcodes SPECIAL, ANIM_MOVE, DO_REAL_ZV, DROP, FIRE,
// GET_HARD_CLIP, PUT, STAGE and THROW. The interpreter and the native scripts
// call the same functions; all act on currentActor unless told otherwise.
// Game thread only.
#include <cstdint>

#include "world/floor.h"

struct Actor;

constexpr int kSpecialObjectTypes = 6;
// Data block of each effect type in memoryHqrCache (bytes, 0 none) and its
// lifetime in END_FRAME.
extern const int32_t kSpecialObjectBlockSize[kSpecialObjectTypes];
extern const int32_t kSpecialObjectLifetime[kSpecialObjectTypes];

extern Zv hardClipBox;   // GET_HARD_CLIP: first hard box the actor overlaps

// Starts an effect actor; its slot, or -1 (no free slot, no block, bad type).
// box is read by type 0 only and may be null for the others.
int32_t InitSpecialObjet(int32_t type, int32_t x, int32_t y, int32_t z, int32_t stage, int32_t room, int32_t alpha,
                         int32_t beta, int32_t gamma, const Zv* box);
void life_AnimMove(int32_t stand, int32_t walk, int32_t run, int32_t stop, int32_t back, int32_t turnRight,
                   int32_t turnLeft);
// The box of the actor's body in its present pose, in its room frame.
void computeRealZv(Actor* actor);
void life_Drop(int32_t object, int32_t by);
void fire(int32_t fireAnim, int32_t shootFrame, int32_t emitPoint, int32_t zvSize, int32_t hitForce, int32_t nextAnim);
void life_GetHardClip();
void life_Put(int32_t x, int32_t y, int32_t z, int32_t room, int32_t stage, int32_t alpha, int32_t beta,
              int32_t gamma, int32_t object);
void life_Stage(int32_t stage, int32_t room, int32_t x, int32_t y, int32_t z);
void life_Throw(int32_t anim, int32_t frame, int32_t point, int32_t object, int32_t keepAngle, int32_t force,
                int32_t nextAnim);

// DEF_SEQUENCE_SAMPLE: samples a sequence plays at given frames.
struct SequenceSample {
    int32_t frame = 0;
    int32_t sample = 0;
};
constexpr int kSequenceSampleCount = 30;
extern SequenceSample sequenceSamples[kSequenceSampleCount];
extern int32_t sequenceSampleCount;
