// Out-of-line helpers of the native life scripts.
#include "life/nativeLife.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "audio/music.h"
#include "audio/samples.h"
#include "data/body.h"
#include "data/engineData.h"
#include "data/hqr.h"
#include "data/pak.h"
#include "life/life.h"
#include "life/lifeRoutines.h"
#include "life/lifeServices.h"
#include "platform/hooks.h"
#include "platform/input.h"
#include "platform/osystem.h"
#include "render/frame.h"
#include "render/fades.h"
#include "world/actors.h"
#include "world/animation.h"
#include "world/floor.h"
#include "world/gameTime.h"
#include "world/mainLoop.h"
#include "world/room.h"
#include "world/startSequences.h"
#include "world/world.h"

// The actor index and pointer are saved before anything else, so the destructor can put them back
// even when nothing was switched.
LifeTargetScope::LifeTargetScope(int o)
    : savedActorIndex(currentActorIndex), savedActor(currentActor), object(o), switched(false)
{
    Actor* actor = nativeLifeActor(o);
    if (!actor)
        return;
    // switched stays false for an out-of-range object or an actor slot outside the table;
    // LIFE_TARGET_BEGIN then runs the world-object form.
    switched = true;
    currentActorIndex = worldObj[o].actorIndex;
    currentActor = actor;
}

LifeTargetScope::~LifeTargetScope()
{
    currentActorIndex = savedActorIndex;
    currentActor = savedActor;
}

WorldObj* nativeLifeObject(int object, const char* helper)
{
    if (object >= 0 && object < static_cast<int>(worldObj.size()))
        return &worldObj[object];
    printf("[LIFE] %s: object %d out of range (%d objects), ignored (script %d)\n", helper, object,
           static_cast<int>(worldObj.size()), currentLifeNum);
    return nullptr;
}

// Unlike nativeLifeObject this logs nothing, so callers that want the log call that first, as
// life_CopyAngle and life_ObjHasActor do.
Actor* nativeLifeActor(int object)
{
    if (object < 0 || object >= static_cast<int>(worldObj.size()))
        return nullptr;
    const int slot = worldObj[object].actorIndex;
    return slot >= 0 && slot < kActorSlotCount ? &actorTable[slot] : nullptr;
}

namespace {

Body* actorBody(const Actor& a)
{
    return a.BODY >= 0 && bodyHqrCache ? bodyHqrCache->getBody(a.BODY) : nullptr;
}

void addRoomOrigin(Actor& a, Zv& box)
{
    box.x1 += a.roomX;
    box.x2 += a.roomX;
    box.y1 += a.ROOM_Y;
    box.y2 += a.ROOM_Y;
    box.z1 += a.roomZ;
    box.z2 += a.roomZ;
}

}  // namespace

// The world object's BODY is written even when unchanged, but the actor only on a change. An
// animated actor with an animation re-poses its current FRAME on the new body. A non-animated
// actor requests a camera setup instead.
void life_Body(int body)
{
    if (!currentActor)
        return;
    Actor& a = *currentActor;
    if (a.worldObjIndex >= 0 && a.worldObjIndex < static_cast<int>(worldObj.size()))
        worldObj[a.worldObjIndex].BODY = static_cast<int16_t>(body);
    if (body == a.BODY)
        return;
    a.BODY = static_cast<int16_t>(body);
    if (!(a.flags & kActorAnimated)) {
        cameraSetupNeeded = 1;
        return;
    }
    if (a.ANIM == -1 || a.BODY == -1)
        return;
    Anim* anim = animHqrCache ? animHqrCache->getAnim(a.ANIM) : nullptr;
    Body* b = actorBody(a);
    if (anim && b)
        interpolateAnimKeyframe(a.FRAME, *anim, *b);
}

// An object with an actor gives the camera that actor and requests its room. One without requests
// a floor change (with room) when its STAGE differs, and otherwise a room change when only ROOM
// differs.
void life_CameraTarget(int o)
{
    if (o == cameraTarget || !nativeLifeObject(o, "life_CameraTarget"))
        return;
    cameraTarget = static_cast<int16_t>(o);
    const WorldObj& obj = worldObj[o];
    if (Actor* a = nativeLifeActor(o)) {
        cameraTargetActor = static_cast<int16_t>(obj.actorIndex);
        if (a->ROOM != currentRoom) {
            roomChangeRequested = 1;
            newRoom = a->ROOM;
        }
        return;
    }
    if (obj.STAGE != currentFloor) {
        floorChangeRequested = 1;
        newFloor = obj.STAGE;
        newRoom = obj.ROOM;
    } else if (obj.ROOM != currentRoom) {
        roomChangeRequested = 1;
        newRoom = obj.ROOM;
    }
}

void life_CopyAngle(int o)
{
    if (!currentActor || !nativeLifeObject(o, "life_CopyAngle"))
        return;
    Actor& a = *currentActor;
    if (const Actor* from = nativeLifeActor(o)) {
        a.ALPHA = from->ALPHA;
        a.BETA = from->BETA;
        a.GAMMA = from->GAMMA;
    } else {
        a.ALPHA = worldObj[o].ALPHA;
        a.BETA = worldObj[o].BETA;
        a.GAMMA = worldObj[o].GAMMA;
    }
}

// After removal, an object with a FOUND_BODY has 0x8000 cleared and 0x4000 set in foundFlags.
// life_GetFOUND then gives 0 while life_GetOBJ_FOUND still gives 1.
void life_Delete(int o)
{
    if (!nativeLifeObject(o, "life_Delete"))
        return;
    removeObject(o);
    WorldObj& obj = worldObj[o];
    if (obj.FOUND_BODY != -1) {
        obj.foundFlags &= 0x7FFF;
        obj.foundFlags |= 0x4000;
    }
}

// getSquareZv fills a copy of the box, which is then shifted by the actor's room origin.
void life_DoCarreZv()
{
    if (!currentActor)
        return;
    Actor& a = *currentActor;
    Body* body = actorBody(a);
    if (!body)
        return;   // the interpreter keeps the box too
    a.realZv = 0;
    Zv box = a.ZV;
    getSquareZv(body, box);
    addRoomOrigin(a, box);
    a.ZV = box;
}

void life_DoRotZv()
{
    if (!currentActor)
        return;
    Actor& a = *currentActor;
    Body* body = actorBody(a);
    if (!body)
        return;
    a.realZv = 0;
    Zv box = a.ZV;
    getRotatedZv(body, box, a.ALPHA, a.BETA, a.GAMMA);
    addRoomOrigin(a, box);
    a.ZV = box;
}

// The music fade and the game frames run for 120 ticks of the game timer before gameOver is set.
void life_GameOver()
{
    musicControl(0, 0x8000);
    storeGameTimer(musicFadeStart);
    while (ticksSince(musicFadeStart) < 120)
        nextFrame();
    gameOver = 1;
}

// Integer division of the elapsed ticks: 150 ticks give 2.
int life_GetCHRONO()
{
    return currentActor ? ticksSince(currentActor->CHRONO) / 60 : 0;
}

// Sum of the axis differences, not a straight line: offsets 100, -30 and 50 give 180. 32000 means
// an actor is missing.
int life_GetDIST(int o)
{
    const Actor* other = nativeLifeActor(o);
    if (!currentActor || !other)
        return 32000;
    const Actor& a = *currentActor;
    return abs(a.worldX - other->worldX) + abs(a.worldY - other->worldY) + abs(a.worldZ - other->worldZ);
}

int life_GetKEYBOARD()
{
    return keyboardValue();
}

int life_GetPOSREL(int o)
{
    const Actor* other = nativeLifeActor(o);
    return currentActor && other ? getPosRel(currentActor, other) : 0;
}

// A nonzero define 12, when present, blocks the statement. State is 2 - 2n: n = 1 gives 0 (lit), n
// = 0 gives 2 (dark, and the room is marked dark).
void life_Light(int n)
{
    if (hasCVar(12) && readLifeCVar(cvarIndexOf(12)) != 0)
        return;
    const int state = 2 - 2 * n;
    if (state == roomLight)
        return;
    printf("[LIFE] LIGHT: the room is %s\n", state != 0 ? "dark" : "lit");
    if (state != 0)
        markRoomDark();
    roomLight = static_cast<int16_t>(state);
    roomLightChanged = 1;
}

// Types 0 and 4 pass the actor's angles and box. Type 1 adds the hot point, negates BETA and
// passes no box. Other types do nothing.
void life_Special(int type)
{
    if (!currentActor)
        return;
    Actor& a = *currentActor;
    const int x = a.roomX + a.stepX, y = a.ROOM_Y + a.stepY, z = a.roomZ + a.stepZ;
    switch (type) {
    case 0:
    case 4: InitSpecialObjet(type, x, y, z, a.STAGE, a.ROOM, a.ALPHA, a.BETA, a.GAMMA, &a.ZV); break;
    case 1:
        InitSpecialObjet(1, x + a.hotPoint[0], y + a.hotPoint[1], z + a.hotPoint[2], a.STAGE, a.ROOM, 0, -a.BETA, 0,
                         nullptr);
        break;
    default: break;
    }
}

// Only undoes life_HitObject's action type 8; any other action is left alone.
void life_StopHitObject()
{
    if (!currentActor || currentActor->animActionType != 8)
        return;
    Actor& a = *currentActor;
    a.animActionType = 0;
    a.animActionParam = 0;
    a.HIT_FORCE = 0;
    a.hotPointId = -1;
}

// Redraws the picture until more than delay ticks pass or a key or click arrives. Delay 300 ends
// on tick 301; a negative delay ends after one frame.
void life_Picture(int picture, int delay, int sample)
{
    freezeTimer();
    osystem_stopLoopingSounds();
    if (hookScreenPictureLoaded)
        hookScreenPictureLoaded("KVD_RESS", picture, Aux);
    if (Aux) {
        loadPakToPtr("KVD_RESS", picture, Aux, kAuxBufferBytes);
        memcpy(backgroundCopy, Aux, kScreenBytes);
        osystem_copyToBackground(Aux, 0, 0, 319, 199);
    }
    drawBackground();
    const uint32_t start = tickCounter;   // the game timer is frozen
    playSample(sample);
    for (;;) {
        nextFrame();
        beginRenderFrame();
        drawBackground();
        osystem_submitPrimitives();
        if (static_cast<int64_t>(tickCounter - start) > delay || key != 0 || Click != 0)
            break;
    }
    unfreezeTimer();
    cameraSetupNeeded = 1;
}

// First waits for all input to be released, so a press held from before cannot end the wait at
// once.
void life_WaitGameOver()
{
    while (key || JoyD || Click)
        nextFrame();
    do
        nextFrame();
    while (!(key || JoyD || Click));
    gameOver = 1;
}
