#pragma once
// What a generated native life script needs besides its inline helpers: the
// guard that runs one statement on another world object's actor, the
// target-block macros and the helpers too large to repeat in every body.
// Game thread only, inside processLife's call of a native script.
#include <cstdint>

#include "life/nativeRegistry.h"

struct Actor;

// Makes world object `object`'s actor the current actor for its lifetime
// when the object has one; always restores the actor it found, also when
// left by an exception. Scopes nest.
class LifeTargetScope {
public:
    explicit LifeTargetScope(int object);
    ~LifeTargetScope();
    LifeTargetScope(const LifeTargetScope&) = delete;
    LifeTargetScope& operator=(const LifeTargetScope&) = delete;

    int savedActorIndex;
    Actor* savedActor;
    int object;
    bool switched;
};

// A statement for world object obj: the actor form when obj has an actor,
// the world-object form otherwise.
#define LIFE_TARGET_BEGIN(obj) { LifeTargetScope _ts(obj); if (_ts.switched) {
#define LIFE_TARGET_ELSE } else {
#define LIFE_TARGET_END } }

// Out-of-line helpers; all act on currentActor.
void life_Body(int body);
void life_CameraTarget(int object);
void life_CopyAngle(int object);
void life_Delete(int object);
void life_DoCarreZv();
void life_DoRotZv();
void life_GameOver();
int life_GetCHRONO();
int life_GetDIST(int object);
int life_GetKEYBOARD();
int life_GetPOSREL(int object);
void life_Light(int n);
void life_Special(int type);
void life_StopHitObject();
void life_Picture(int picture, int delay, int sample);
void life_WaitGameOver();

// The world object with that number, or null (logged) when out of range.
struct WorldObj* nativeLifeObject(int object, const char* helper);
// The actor of world object `object`, or null when it has none or is out of
// range (not logged).
Actor* nativeLifeActor(int object);
