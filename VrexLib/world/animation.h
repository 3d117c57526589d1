#pragma once
// Keyframe animation of actors: animation requests, posing of bodies between
// keyframes, and the movement each pass makes of a keyframe's step (walls,
// other actors, pushing, falling). Game thread only, on currentActor.
#include <cstdint>

struct Anim;
struct AnimFrame;
struct Body;
struct Zv;

// Animation flags (animType, newAnimType, InitAnim's type).
constexpr int32_t kAnimRepeat = 1;
constexpr int32_t kAnimUninterruptible = 2;
constexpr int32_t kAnimReset = 4;   // newAnimType only

// Results of the last posing.
extern uint32_t keyframeLength;
extern uint32_t keyframeElapsed;
extern int32_t animStepX, animStepY, animStepZ;

// Captured poses a new animation blends from; a record stays valid while a
// body's currentKeyframe points at it.
constexpr int kPoseRingSize = 25;
extern AnimFrame poseRing[kPoseRingSize];
extern int32_t poseRingIndex;

// Requests animation anim on currentActor; 1 when the request was taken, 0
// when refused or when only the flags of the running animation changed.
int32_t InitAnim(int32_t anim, int32_t type, int32_t next);
// One pass of animation and movement of currentActor.
void updateActorAnimation();

// Poses the body at keyframe frame of the animation; 1 when it was posed.
int32_t setAnimKeyframe(int32_t frame, Anim& anim, Body& body);
// Poses the body between its current keyframe and keyframe frame by the game
// time; 1 when frame is reached.
int32_t interpolateAnimKeyframe(int32_t frame, Anim& anim, Body& body);
int32_t getAnimFrameCount(const Anim& anim);

float catmullRom(float p0, float p1, float p2, float p3, float t);
// Catmull-Rom through four 10-bit angles, the shorter way; result 0..1023.
void smoothAngle(int16_t& out, int32_t a0, int32_t a1, int32_t a2, int32_t a3, float t);

// True when the step from oldBox to newBox jumps over obstacle on one axis
// while overlapping it on the other (and overlaps it on Y).
bool stepCrossesBox(const Zv& oldBox, const Zv& newBox, const Zv& obstacle);
