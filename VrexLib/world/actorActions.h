#pragma once
// Actor actions: what an animation does to others at a keyframe (a blow, a
// shot, a throw, a body that hurts whatever it touches) and the flight of a
// thrown object. Game thread only, on currentActor.
#include <cstdint>

// animActionType values.
constexpr int16_t kActionNone = 0;
constexpr int16_t kActionHitRequested = 1;
constexpr int16_t kActionHitting = 2;
constexpr int16_t kActionWaitFire = 4;        // "WAIT_TIR_ANIM"
constexpr int16_t kActionFire = 5;
constexpr int16_t kActionWaitThrow = 6;       // "WAIT_ANIM_THROW"
constexpr int16_t kActionThrow = 7;           // "THROW"
constexpr int16_t kActionHitObject = 8;
constexpr int16_t kActionFlight = 9;
constexpr int16_t kActionHitAnimPlaying = 10;

// HIT: starts anim (then next) on currentActor and arms a blow at frame by
// body group `group`, a cube of half-size `size` and damage `force`; nothing
// when InitAnim refuses the animation.
void hit(int32_t anim, int32_t frame, int32_t group, int32_t size, int32_t force, int32_t next);
// One step of currentActor's action; the main loop calls it once a frame for
// every actor whose animActionType is set.
void processActorAction();
