/*
 * Generated life bodies get one call per opcode from here. The life_<Op> helpers change the actor
 * in currentActor. The life_WorldObj_<Op> forms write the same fields straight into a worldObj
 * entry. The life_Get<FIELD> getters read the current actor and give 0 when there is none. Reads
 * through an object prefix switch the current actor with a LifeTargetScope, call the plain getter,
 * and restore the actor when they return. Variable access goes through NativeLifeVar proxies, so
 * each read or write of vars or CVars reaches the accessor at that moment.
 */
#pragma once
// The inline helpers of the generated native life scripts: one life_<Op> per
// opcode acting on the current actor, the life_WorldObj_<Op> forms for an
// object without an actor, and the life_Get<FIELD> getters. Object, variable
// and define indexes are checked as the interpreter checks them.
//
// Included last, and only by generated sources: it routes the bodies' vars[i]
// and CVars[i] through checked accessors by defining both names as macros.
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "audio/music.h"
#include "audio/samples.h"
#include "data/detect.h"
#include "data/engineData.h"
#include "data/hqr.h"
#include "life/life.h"
#include "life/lifeOpcodes.h"
#include "life/lifeRoutines.h"
#include "life/lifeServices.h"
#include "life/nativeLife.h"
#include "platform/osystem.h"
#include "render/fades.h"
#include "world/actors.h"
#include "world/animation.h"
#include "world/gameTime.h"
#include "world/interpolated.h"
#include "world/inventory.h"
#include "world/mainLoop.h"
#include "world/messages.h"
#include "world/room.h"
#include "world/track.h"
#include "world/world.h"

// --- Variables and defines ---

struct NativeLifeVar {
    // True routes the index to the CVar accessors, false to the var accessors.
    bool define;
    int index;
    // Nothing is cached: each use of the value reads it again through the accessor.
    int get() const { return define ? readLifeCVar(index) : readLifeVar(index); }
    operator int() const { return get(); }
    NativeLifeVar& operator=(int v) { define ? writeLifeCVar(index, v) : writeLifeVar(index, v); return *this; }
    // vars[a] = vars[b] copies the value, not the accessor.
    NativeLifeVar& operator=(const NativeLifeVar& other) { return *this = other.get(); }
    // Compound forms read then write with two accessor calls: vars[3] += 2 on 5 reads 5 and writes
    // 7.
    NativeLifeVar& operator+=(int v) { return *this = get() + v; }
    NativeLifeVar& operator-=(int v) { return *this = get() - v; }
    NativeLifeVar& operator++() { return *this = get() + 1; }
    NativeLifeVar& operator--() { return *this = get() - 1; }
    // Postfix returns the value read before the write: on 4 it returns 4 and stores 5.
    int operator++(int) { const int old = get(); *this = old + 1; return old; }
    int operator--(int) { const int old = get(); *this = old - 1; return old; }
};

// Stores no values; each subscript builds a fresh proxy that carries the index unchanged to the
// accessors.
struct NativeLifeVars {
    bool define;
    NativeLifeVar operator[](int index) const { return NativeLifeVar{define, index}; }
};

// --- Helpers on the current actor ---

inline void life_DoMove() { processTrack(); }
// anim -1 stops the animation without InitAnim: ANIM becomes -1 and newAnim -2, and next is
// ignored.
inline void life_AnimOnce(int anim, int next)
{
    if (anim == -1) {
        if (currentActor) {
            currentActor->ANIM = -1;
            currentActor->newAnim = -2;
        }
        return;
    }
    InitAnim(anim, 0, next);
}
// The modes differ only in InitAnim's second argument: 0 once, 2 all-once, 1 repeat with next
// fixed at -1, 4 reset.
inline void life_AnimAllOnce(int anim, int next) { InitAnim(anim, 2, next); }
inline void life_AnimRepeat(int anim) { InitAnim(anim, 1, -1); }
// A reset to -1 is the same stop as life_AnimOnce(-1, next).
inline void life_AnimReset(int anim, int next)
{
    if (anim == -1) {
        life_AnimOnce(-1, next);
        return;
    }
    InitAnim(anim, 4, next);
}
inline void life_Move(int mode, int track) { setTrackMode(mode, track); }
inline void life_ManualRot() { manualRotate(240); }
inline void life_Hit(int anim, int frame, int group, int box, int force, int next)
{
    hit(anim, frame, group, box, force, next);
}
inline void life_Fire(int anim, int frame, int emit, int zv, int force, int next)
{
    fire(anim, frame, emit, zv, force, next);
}
// Action type 8 is the value life_StopHitObject checks before clearing these fields again.
inline void life_HitObject(int flags, int force)
{
    if (!currentActor)
        return;
    currentActor->animActionType = 8;
    currentActor->animActionParam = static_cast<int16_t>(flags);
    currentActor->HIT_FORCE = static_cast<int16_t>(force);
    currentActor->hotPointId = -1;
}
// Callers have already checked currentActor. An angle already at the target is left alone. The
// interpolation restarts only when none runs (duration 0) or its target changed; otherwise each
// call advances the running one. ALPHA and BETA share the single a.rotate state.
inline void nativeLifeTurn(int16_t& angle, int target, int time)
{
    Actor& a = *currentActor;
    if (target == angle)
        return;
    if (a.rotate.duration == 0 || a.rotate.to != static_cast<int16_t>(target))
        initInterpolatedValue(angle, static_cast<int16_t>(target), static_cast<int16_t>(time), a.rotate);
    angle = getInterpolatedAngle(a.rotate);
}
inline void life_SetBeta(int beta, int time)
{
    if (currentActor)
        nativeLifeTurn(currentActor->BETA, beta, time);
}
inline void life_SetAlpha(int alpha, int time)
{
    if (currentActor)
        nativeLifeTurn(currentActor->ALPHA, alpha, time);
}
inline void life_DoRealZv()
{
    if (currentActor)
        computeRealZv(currentActor);
}
// Works like life_DoCarreZv, but getMaxZv fills a.ZV in place before the room origin is added.
inline void life_DoMaxZv()
{
    if (!currentActor)
        return;
    Actor& a = *currentActor;
    Body* body = a.BODY >= 0 && bodyHqrCache ? bodyHqrCache->getBody(a.BODY) : nullptr;
    if (!body)
        return;
    a.realZv = 0;
    getMaxZv(body, a.ZV);
    a.ZV.x1 += a.roomX;
    a.ZV.x2 += a.roomX;
    a.ZV.y1 += a.ROOM_Y;
    a.ZV.y2 += a.ROOM_Y;
    a.ZV.z1 += a.roomZ;
    a.ZV.z2 += a.roomZ;
}
// The box is relative to the room position plus the step offset: roomX 1000, stepX 20 and x1 -100
// give x1 920.
inline void life_DefZv(int x1, int x2, int y1, int y2, int z1, int z2)
{
    if (!currentActor)
        return;
    Actor& a = *currentActor;
    a.realZv = 0;
    const int x = a.roomX + a.stepX, y = a.ROOM_Y + a.stepY, z = a.roomZ + a.stepZ;
    a.ZV = Zv{x + x1, x + x2, y + y1, y + y2, z + z1, z + z2};
}
// Coordinates are taken as given, with no room origin or step added.
inline void life_DefAbsZv(int x1, int x2, int y1, int y2, int z1, int z2)
{
    if (!currentActor)
        return;
    currentActor->realZv = 0;
    currentActor->ZV = Zv{x1, x2, y1, y2, z1, z2};
}
inline void life_UpCoorY()
{
    if (currentActor)
        initInterpolatedValue(0, -2000, -1, currentActor->yMove);
}
inline void life_Angle(int alpha, int beta, int gamma)
{
    if (!currentActor)
        return;
    currentActor->ALPHA = static_cast<int16_t>(alpha);
    currentActor->BETA = static_cast<int16_t>(beta);
    currentActor->GAMMA = static_cast<int16_t>(gamma);
}
inline void life_TestCol(int v)
{
    if (!currentActor)
        return;
    if (v == 0)
        currentActor->testCol &= ~1;
    else
        currentActor->testCol |= 1;
}
// The two masks are disjoint, so + acts as OR: flags bits outside 0x5D1 are kept and type supplies
// those inside it.
inline void life_Type(int type)
{
    if (currentActor)
        currentActor->flags = static_cast<uint16_t>((currentActor->flags & 0xFA2E) + (type & 0x5D1));
}
inline void life_SetLife(int life)
{
    if (currentActor)
        currentActor->LIFE = static_cast<int16_t>(life);
}
inline void life_LifeMode(int mode)
{
    if (currentActor && currentActor->lifeMode != mode)
        currentActor->lifeMode = static_cast<int16_t>(mode);
}
inline void life_StartChrono()
{
    if (currentActor)
        storeGameTimer(currentActor->CHRONO);
}
inline void life_ResetMoveManual()
{
    if (currentActor)
        currentActor->rotate.duration = 0;
}

// Opcodes the first game's interpreter carries out without effect.
inline void life_Camera() {}
inline void life_StopBeta() {}
inline void life_DoNormalZv() {}
inline void life_Speed(int) {}
inline void life_RndFreq(int) {}
inline void life_Pluie(int) {}
inline void life_Protect() {}
inline void life_GetMatrice(int) {}
inline void life_ContinueTrack() {}
inline void life_AnimHybrideOnce(int, int) {}
inline void life_AnimHybrideRepeat(int, int) {}
inline void life_2dAnimSample(int, int, int) {}
inline void life_FireUpDown(int, int, int, int, int, int) {}
// pairs holds 2n values, read as n pairs. At most kSequenceSampleCount pairs are kept and later
// ones are dropped. A null pairs leaves the count at 0.
inline void life_DefSequenceSample(int n, const int* pairs)
{
    int kept = 0;
    for (int i = 0; i < n && pairs; ++i)
        if (kept < kSequenceSampleCount)
            sequenceSamples[kept++] = SequenceSample{static_cast<uint16_t>(pairs[2 * i]),
                                                      static_cast<uint16_t>(pairs[2 * i + 1])};
    sequenceSampleCount = kept;
}

// --- Helpers on objects, inventory, sound, music and screens ---

// The world object of the current actor, or null.
inline WorldObj* nativeLifeOwnObject()
{
    if (!currentActor || currentActor->worldObjIndex < 0 || currentActor->worldObjIndex >= static_cast<int>(worldObj.size()))
        return nullptr;
    return &worldObj[currentActor->worldObjIndex];
}
inline void life_Found(int object)
{
    if (nativeLifeObject(object, "life_Found"))
        foundObject(object, 1);
}
inline void life_FoundName(int n)
{
    if (WorldObj* o = nativeLifeOwnObject())
        o->FOUND_NAME = static_cast<int16_t>(n);
}
inline void life_FoundBody(int n)
{
    if (WorldObj* o = nativeLifeOwnObject())
        o->FOUND_BODY = static_cast<int16_t>(n);
}
// The top three bits of foundFlags are kept. f is ORed in unmasked, so any bits of f above 0x1FFF
// are set too.
inline void life_FoundFlag(int f)
{
    if (WorldObj* o = nativeLifeOwnObject())
        o->foundFlags = static_cast<uint16_t>((o->foundFlags & 0xE000) | static_cast<uint16_t>(f));
}
// Stored in positionInTrack, the same field life_WorldObj_Move resets to 0.
inline void life_FoundWeight(int n)
{
    if (WorldObj* o = nativeLifeOwnObject())
        o->positionInTrack = static_cast<int16_t>(n);
}
inline void life_FoundLife(int n)
{
    if (WorldObj* o = nativeLifeOwnObject())
        o->FOUND_LIFE = static_cast<int16_t>(n);
}
inline void life_Take(int object)
{
    if (nativeLifeObject(object, "life_Take"))
        takeObject(object);
}
// -1 is accepted without a range check. Inventory 1 writes slot 1 and every other inventory slot
// 0, while life_GetIN_HAND reads only for inventories 0 and 1.
inline void life_InHand(int object)
{
    if (object == -1 || nativeLifeObject(object, "life_InHand"))
        inHand[currentInventory == 1 ? 1 : 0] = static_cast<int16_t>(object);
}
inline void life_PutAt(int object, int target)
{
    if (nativeLifeObject(object, "life_PutAt") && nativeLifeObject(target, "life_PutAt"))
        PutAt(object, target);
}
inline void life_Inventory(int v) { inventoryAllowed = static_cast<int16_t>(v); }
inline void life_Message(int n) { postMessage(n); }
inline void life_MessageValue(int n, int) { postMessage(n); }
inline void life_Sample(int n) { playSample(n); }
inline void life_RepSample(int n) { requestLoopingSample(n); }
inline void life_SampleThen(int a, int b) { playSampleThen(a, b); }
// Differs from life_SampleThen only by setting 0x4000 in the second sample number.
inline void life_SampleThenRepeat(int a, int b) { playSampleThen(a, b | 0x4000); }
inline void life_StopSample() { osystem_stopAllSounds(); }
// Plays only on a call where END_FRAME is nonzero and both ANIM and FRAME match.
inline void life_AnimSample(int sample, int anim, int frame)
{
    const Actor* a = currentActor;
    if (a && a->END_FRAME != 0 && a->ANIM == anim && a->FRAME == frame)
        playSample(sample);
}
inline void life_Music(int n) { playMusic(n); }
// With no music playing (-1) the music starts now; otherwise it is queued in nextMusic.
inline void life_NextMusic(int n)
{
    if (currentMusic == -1)
        playMusic(n);
    else
        nextMusic = n;
}
// The fade starts the same way as in life_GameOver. currentMusic becomes -2, so a later
// life_NextMusic or life_FadeMusic takes the queued path, not the idle one.
inline void life_FadeMusic(int n)
{
    if (currentMusic == -1) {
        playMusic(n);
        return;
    }
    musicControl(0, 0x8000);
    storeGameTimer(musicFadeStart);
    nextMusic = n;
    currentMusic = -2;
}
// Amplitude 0 ends the shake; any other value restarts it with that amplitude.
inline void life_Shaking(int a)
{
    shakeAmplitude = static_cast<int16_t>(a);
    if (a == 0)
        endScreenShake();
    else
        beginScreenShake(a);
}
inline void life_Water(int v) { waterEffect = static_cast<int16_t>(v); }
// The document shown is text + 1, and the fades are 32 and 4. This helper asks for camera setup 2,
// where life_Body and life_Picture ask for 1.
inline void life_Read(int type, int text, int voice)
{
    fadeOut(32);
    showDocument(text + 1, type, voice);
    fadeOut(4);
    cameraSetupNeeded = 2;
}
inline void life_ReadOnPicture(int, int, int, int, int, int, int, int, int) {}
inline void life_EndSequence() { playEnding(); }
inline void life_CallInventory() { runInventory(); }
inline void life_DelInventory(int) {}
inline void life_SetInventory(int) {}
inline void life_StageLife(int life)
{
    if (WorldObj* o = nativeLifeOwnObject())
        o->stageLife = static_cast<int16_t>(life);
}
// The sequence runs with the game timer frozen, as life_Picture does.
inline void life_PlaySequence(int sequence, int fade, int repeat)
{
    freezeTimer();
    playSequence(sequence, fade, repeat);
    unfreezeTimer();
}
inline void life_SetGround(int ground) { groundLevel = ground; }
// Changes the body through life_Body, then InitAnim mode 4 as in life_AnimReset but with next
// fixed at -1.
inline void life_BodyReset(int body, int anim)
{
    life_Body(body);
    InitAnim(anim, 4, -1);
}

// --- World-object forms (no actor) ---

inline void life_WorldObj_Body(int obj, int body)
{
    if (WorldObj* o = nativeLifeObject(obj, "BODY"))
        o->BODY = static_cast<int16_t>(body);
}
// The type values 0, 2 and 1 match the InitAnim modes of the actor forms once, all-once and
// repeat. next goes into animInfo.
inline void nativeLifeObjectAnim(int obj, int anim, int next, int type)
{
    if (WorldObj* o = nativeLifeObject(obj, "ANIM")) {
        o->ANIM = static_cast<int16_t>(anim);
        o->animInfo = static_cast<int16_t>(next);
        o->animType = static_cast<int16_t>(type);
    }
}
inline void life_WorldObj_AnimOnce(int obj, int anim, int next) { nativeLifeObjectAnim(obj, anim, next, 0); }
inline void life_WorldObj_AnimAllOnce(int obj, int anim, int next) { nativeLifeObjectAnim(obj, anim, next, 2); }
inline void life_WorldObj_AnimRepeat(int obj, int anim) { nativeLifeObjectAnim(obj, anim, -1, 1); }
// Unlike the actor form, this writes the fields directly and restarts the track at position 0.
inline void life_WorldObj_Move(int obj, int mode, int track)
{
    if (WorldObj* o = nativeLifeObject(obj, "MOVE")) {
        o->trackMode = static_cast<int16_t>(mode);
        o->NUM_TRACK = static_cast<int16_t>(track);
        o->positionInTrack = 0;
    }
}
inline void life_WorldObj_Angle(int obj, int alpha, int beta, int gamma)
{
    if (WorldObj* o = nativeLifeObject(obj, "ANGLE")) {
        o->ALPHA = static_cast<int16_t>(alpha);
        o->BETA = static_cast<int16_t>(beta);
        o->GAMMA = static_cast<int16_t>(gamma);
    }
}
inline void life_WorldObj_Stage(int obj, int stage, int room, int x, int y, int z)
{
    if (WorldObj* o = nativeLifeObject(obj, "STAGE")) {
        o->STAGE = static_cast<int16_t>(stage);
        o->ROOM = static_cast<int16_t>(room);
        o->x = static_cast<int16_t>(x);
        o->y = static_cast<int16_t>(y);
        o->z = static_cast<int16_t>(z);
    }
}
// On a world object the flag is bit 0x20 of flags, not the actor's testCol bit 1.
inline void life_WorldObj_TestCol(int obj, int v)
{
    if (WorldObj* o = nativeLifeObject(obj, "TEST_COL")) {
        if (v == 0)
            o->flags &= static_cast<uint16_t>(~0x20);
        else
            o->flags |= 0x20;
    }
}
// The masks are disjoint here too, but 0x400 comes from the old flags, where the actor form takes
// it from type.
inline void life_WorldObj_Type(int obj, int type)
{
    if (WorldObj* o = nativeLifeObject(obj, "TYPE"))
        o->flags = static_cast<uint16_t>((o->flags & 0xFE2E) + (type & 0x1D1));
}
inline void life_WorldObj_Life(int obj, int life)
{
    if (WorldObj* o = nativeLifeObject(obj, "LIFE"))
        o->LIFE = static_cast<int16_t>(life);
}
inline void life_WorldObj_LifeMode(int obj, int mode)
{
    if (WorldObj* o = nativeLifeObject(obj, "LIFE_MODE"); o && o->lifeMode != mode)
        o->lifeMode = static_cast<int16_t>(mode);
}
inline void life_WorldObj_FoundName(int obj, int n)
{
    if (WorldObj* o = nativeLifeObject(obj, "FOUND_NAME"))
        o->FOUND_NAME = static_cast<int16_t>(n);
}
inline void life_WorldObj_FoundBody(int obj, int n)
{
    if (WorldObj* o = nativeLifeObject(obj, "FOUND_BODY"))
        o->FOUND_BODY = static_cast<int16_t>(n);
}
inline void life_WorldObj_FoundFlag(int obj, int f)
{
    if (WorldObj* o = nativeLifeObject(obj, "FOUND_FLAG"))
        o->foundFlags = static_cast<uint16_t>((o->foundFlags & 0xE000) | static_cast<uint16_t>(f));
}
inline void life_WorldObj_FoundWeight(int obj, int n)
{
    if (WorldObj* o = nativeLifeObject(obj, "FOUND_WEIGHT"))
        o->positionInTrack = static_cast<int16_t>(n);
}
// The interpreter has no world-object FOUND_LIFE: it skips the statement,
// and so does the body.
inline void life_WorldObj_FoundLife(int, int) {}
// Only BODY and ANIM change; animInfo and animType keep their previous values.
inline void life_WorldObj_BodyReset(int obj, int body, int anim)
{
    if (WorldObj* o = nativeLifeObject(obj, "BODY_RESET")) {
        o->BODY = static_cast<int16_t>(body);
        o->ANIM = static_cast<int16_t>(anim);
    }
}

// --- Getters ---

// World object of actor slot k, -1 for none.
inline int nativeLifeActorObject(int k)
{
    // Actor slot numbers become world object numbers; a slot outside the table, such as -1, gives
    // -1.
    return k >= 0 && k < kActorSlotCount ? actorTable[k].worldObjIndex : -1;
}
// Each getter gives 0 when there is no current actor, so a script running without one reads zeros.
#define NATIVE_LIFE_FIELD(name, expr) \
    inline int life_Get##name() { return currentActor ? static_cast<int>(expr) : 0; }
// Only the first COL entry is reported.
NATIVE_LIFE_FIELD(COL, nativeLifeActorObject(currentActor->COL[0]))
NATIVE_LIFE_FIELD(HARD_DEC, currentActor->HARD_DEC)
NATIVE_LIFE_FIELD(HARD_COL, currentActor->HARD_COL)
NATIVE_LIFE_FIELD(HIT, nativeLifeActorObject(currentActor->HIT))
NATIVE_LIFE_FIELD(HIT_BY, nativeLifeActorObject(currentActor->HIT_BY))
NATIVE_LIFE_FIELD(COL_BY, nativeLifeActorObject(currentActor->COL_BY))
NATIVE_LIFE_FIELD(COL_OR_COL_BY, currentActor->COL[0] != -1 ? nativeLifeActorObject(currentActor->COL[0])
                                                             : nativeLifeActorObject(currentActor->COL_BY))
NATIVE_LIFE_FIELD(ANIM, currentActor->ANIM)
NATIVE_LIFE_FIELD(END_ANIM, currentActor->END_ANIM)
NATIVE_LIFE_FIELD(FRAME, currentActor->FRAME)
NATIVE_LIFE_FIELD(END_FRAME, currentActor->END_FRAME)
NATIVE_LIFE_FIELD(BODY, currentActor->BODY)
NATIVE_LIFE_FIELD(MARK, currentActor->MARK)
NATIVE_LIFE_FIELD(NUM_TRACK, currentActor->NUM_TRACK)
NATIVE_LIFE_FIELD(ALPHA, currentActor->ALPHA)
NATIVE_LIFE_FIELD(BETA, currentActor->BETA)
NATIVE_LIFE_FIELD(GAMMA, currentActor->GAMMA)
NATIVE_LIFE_FIELD(HIT_FORCE, currentActor->HIT_FORCE)
NATIVE_LIFE_FIELD(FALLING, currentActor->FALLING)
NATIVE_LIFE_FIELD(ROOM, currentActor->ROOM)
NATIVE_LIFE_FIELD(ROOM_Y, currentActor->ROOM_Y)
NATIVE_LIFE_FIELD(STAGE, currentActor->STAGE)
NATIVE_LIFE_FIELD(LIFE, currentActor->LIFE)
NATIVE_LIFE_FIELD(ROOM_CHRONO, ticksSince(currentActor->ROOM_CHRONO) / 60)
#undef NATIVE_LIFE_FIELD

inline int life_GetTEST_ZV_END_ANIM(int anim, int dy)
{
    // A missing animation cache passes a null animation to testZvEndAnim.
    return currentActor ? testZvEndAnim(currentActor, animHqrCache ? animHqrCache->getAnim(anim) : nullptr, dy) : 0;
}
inline int life_GetFOUND(int obj)
{
    const WorldObj* o = nativeLifeObject(obj, "FOUND");
    return o && (o->foundFlags & 0x8000) ? 1 : 0;
}
inline int life_GetOBJ_FOUND(int obj)
{
    const WorldObj* o = nativeLifeObject(obj, "OBJ_FOUND");
    // True when either 0x8000 or 0x4000 is set, so a deleted object with a FOUND_BODY still
    // counts.
    return o && (o->foundFlags & 0xC000) ? 1 : 0;
}
inline int life_GetTHROWN(int obj)
{
    const WorldObj* o = nativeLifeObject(obj, "THROWN");
    return o && (o->foundFlags & 0x1000) ? 1 : 0;
}
inline int life_GetACTION() { return static_cast<int>(action); }
// The int8_t cast makes frameClick's high bit a negative result.
inline int life_GetBUTTON() { return static_cast<int8_t>(frameClick); }
inline int life_GetIN_HAND() { return currentInventory == 0 || currentInventory == 1 ? inHand[currentInventory] : -1; }
inline int life_GetCAMERA()
{
    if (currentCamera < 0 || currentRoom < 0 || currentRoom >= static_cast<int>(rooms.size()))
        return -1;
    const auto& list = rooms[currentRoom].cameras;
    // The list entry is widened through uint16_t, so a found camera is never negative. -1 means no
    // current camera, no room or an index past the list.
    return currentCamera < static_cast<int>(list.size()) ? static_cast<uint16_t>(list[currentCamera]) : -1;
}
// Gives 0 to n - 1; n of 0 or below gives 0 without calling rand.
inline int life_GetRANDOM(int n) { return n > 0 ? rand() % n : 0; }
inline int life_GetCURRENT_MUSIC() { return currentMusic; }
inline int life_GetCVAR(int n) { return readLifeCVar(n); }

// --- Reads through an object prefix ---
// The evaluator reads another object's field from its actor only: for an
// object without one, or out of range, it gives 0 (ROOM, STAGE and, in the
// fourth game, LIFE come from the world object) and reads no parameter.

inline bool life_ObjHasActor(int obj)
{
    // An out-of-range object is logged; an object without an actor returns false silently.
    return nativeLifeObject(obj, "life_ObjHasActor") && nativeLifeActor(obj);
}
// A field measured from the current actor, measured from obj's actor.
template <typename... Params>
inline int life_ObjMeasure(int obj, int (*get)(Params...), Params... params)
{
    if (!life_ObjHasActor(obj))
        return 0;
    LifeTargetScope scope(obj);
    return get(params...);
}
inline int life_ObjGetDIST(int obj, int target) { return life_ObjMeasure(obj, life_GetDIST, target); }
inline int life_ObjGetPOSREL(int obj, int target) { return life_ObjMeasure(obj, life_GetPOSREL, target); }
inline int life_ObjGetTEST_ZV_END_ANIM(int obj, int anim, int dy)
{
    return life_ObjMeasure(obj, life_GetTEST_ZV_END_ANIM, anim, dy);
}

// Field `field` (the 0-based selector, first game's numbering) of world
// object obj.
inline int life_ObjGetField(int obj, int field)
{
    // field is 0-based, so each comparison adds 1 before matching the FIELD_ constants.
    if (!nativeLifeObject(obj, "life_ObjGetField"))
        return 0;
    LifeTargetScope scope(obj);
    // Without an actor only ROOM, STAGE and, when gameId is 3, LIFE are read from the world
    // object.
    if (!scope.switched) {
        if (field + 1 == FIELD_ROOM)
            return worldObj[obj].ROOM;
        if (field + 1 == FIELD_STAGE)
            return worldObj[obj].STAGE;
        if (field + 1 == FIELD_LIFE && gameId == 3)
            return worldObj[obj].LIFE;
        return 0;
    }
    switch (field + 1) {
    case FIELD_COL: return life_GetCOL();
    case FIELD_HARD_DEC: return life_GetHARD_DEC();
    case FIELD_HARD_COL: return life_GetHARD_COL();
    case FIELD_HIT: return life_GetHIT();
    case FIELD_HIT_BY: return life_GetHIT_BY();
    case FIELD_ANIM: return life_GetANIM();
    case FIELD_END_ANIM: return life_GetEND_ANIM();
    case FIELD_FRAME: return life_GetFRAME();
    case FIELD_END_FRAME: return life_GetEND_FRAME();
    case FIELD_BODY: return life_GetBODY();
    case FIELD_MARK: return life_GetMARK();
    case FIELD_NUM_TRACK: return life_GetNUM_TRACK();
    // Served by life_GetCHRONO while the scope is active, so it measures from obj's own CHRONO.
    case FIELD_CHRONO: return life_GetCHRONO();
    case FIELD_ROOM_CHRONO: return life_GetROOM_CHRONO();
    case FIELD_COL_BY: return life_GetCOL_BY();
    case FIELD_COL_OR_COL_BY: return life_GetCOL_OR_COL_BY();
    case FIELD_ALPHA: return life_GetALPHA();
    case FIELD_BETA: return life_GetBETA();
    case FIELD_GAMMA: return life_GetGAMMA();
    case FIELD_HIT_FORCE: return life_GetHIT_FORCE();
    case FIELD_FALLING: return life_GetFALLING();
    case FIELD_ROOM: return life_GetROOM();
    case FIELD_LIFE: return life_GetLIFE();
    case FIELD_ROOM_Y: return life_GetROOM_Y();
    case FIELD_STAGE: return life_GetSTAGE();
    default: return 0;
    }
}

// vars[i] becomes a NativeLifeVar proxy, so a statement like vars[2] = vars[3] + 1 calls
// readLifeVar and then writeLifeVar.
#define vars (NativeLifeVars{false})
#define CVars (NativeLifeVars{true})
