// Life opcodes that act on an actor: movement mode and track, animations,
// body, boxes (ZV), angles and attack actions.
#include "life/life.h"

#include <cstdio>

#include "data/anim.h"
#include "data/body.h"
#include "data/detect.h"
#include "data/hqr.h"
#include "life/lifeOperands.h"
#include "life/lifeRoutines.h"
#include "life/lifeServices.h"
#include "render/spriteSet.h"
#include "world/actors.h"
#include "world/animation.h"
#include "world/gameTime.h"
#include "world/interpolated.h"
#include "world/objects.h"
#include "world/track.h"
#include "world/room.h"
#include "world/world.h"

namespace {

// Returns null when the index is negative or the animation cache is not loaded, so every caller
// checks the result before using it.
Anim* findAnim(int32_t anim)
{
    return (anim >= 0 && animHqrCache) ? animHqrCache->getAnim(anim) : nullptr;
}

Body* findBody(int32_t body)
{
    return (body >= 0 && bodyHqrCache) ? bodyHqrCache->getBody(body) : nullptr;
}

// Gives null when the actor's world object index falls outside worldObj, for example when it is
// negative, so callers can skip writing back to it.
WorldObj* ownWorldObj(const Actor& a)
{
    if (a.worldObjIndex >= 0 && a.worldObjIndex < static_cast<int32_t>(worldObj.size()))
        return &worldObj[a.worldObjIndex];
    return nullptr;
}

// The world object's BODY is written before the early return, so it follows the script even when
// the actor already shows that body. A non-animated actor in games 2 and 3 re-poses its current
// frame on the new body, and every non-animated actor requests a camera setup. An animated actor
// instead re-interpolates its current frame on the new body.
void setBody(Actor& a, int32_t b)
{
    if (WorldObj* o = ownWorldObj(a))
        o->BODY = static_cast<int16_t>(b);
    if (b == a.BODY)
        return;
    a.BODY = static_cast<int16_t>(b);
    if (!(a.flags & kActorAnimated)) {
        if ((gameId == 2 || gameId == 3) && a.ANIM != -1 && b != -1) {
            Anim* anim = findAnim(a.ANIM);
            Body* body = findBody(b);
            if (anim && body)
                setAnimKeyframe(a.FRAME, *anim, *body);
        }
        cameraSetupNeeded = 1;
    } else if (a.ANIM != -1 && a.BODY != -1) {
        Anim* anim = findAnim(a.ANIM);
        Body* body = findBody(a.BODY);
        if (anim && body)
            interpolateAnimKeyframe(a.FRAME, *anim, *body);
    }
}

// Used by ANIM_ONCE and ANIM_RESET when their animation operand is -1.
void stopAnim(Actor& a)
{
    a.ANIM = -1;
    a.newAnim = -2;
}

// SET_BETA / SET_ALPHA: starts the turn once, then follows it.
void turnTo(Actor& a, int16_t& angle, int32_t target, int32_t time)
{
    // Nothing is done once the angle already equals the target.
    if (target == angle)
        return;
    // A new interpolation starts only when none is running toward this target. A script that
    // repeats SET_BETA every frame therefore continues one turn instead of restarting it. BETA and
    // ALPHA share the single rotate slot.
    if (!(a.rotate.duration != 0 && a.rotate.to == static_cast<int16_t>(target)))
        initInterpolatedValue(angle, static_cast<int16_t>(target), static_cast<int16_t>(time), a.rotate);
    // The angle is advanced on each call, so the turn only progresses while the script keeps
    // issuing the opcode.
    angle = getInterpolatedAngle(a.rotate);
}

enum class BoxKind { rotated, max, square };

// The body gives the box in body-local coordinates, and it is then moved to the actor's room
// position. For example, a body x1 of -100 with roomX 500 stores x1 = 400.
void setBodyBox(Actor& a, BoxKind kind, const char* name)
{
    Body* body = findBody(a.BODY);
    if (!body) {
        // Safety: a missing body leaves the box as it was.
        printf("[LIFE] %s: body %d not found (object %d): box kept\n", name, a.BODY, a.worldObjIndex);
        return;
    }
    a.realZv = 0;
    Zv box = a.ZV;
    switch (kind) {
    case BoxKind::rotated: getRotatedZv(body, box, a.ALPHA, getFixedActorBeta(&a), a.GAMMA); break;
    case BoxKind::max: getMaxZv(body, box); break;
    case BoxKind::square: getSquareZv(body, box); break;
    }
    box.x1 += a.roomX;
    box.x2 += a.roomX;
    box.y1 += a.ROOM_Y;
    box.y2 += a.ROOM_Y;
    box.z1 += a.roomZ;
    box.z2 += a.roomZ;
    a.ZV = box;
}

// Positions include the step of the current frame. Type 1 spawns at the hot point with negated
// BETA and no box. Types other than 0, 1 and 4 do nothing.
void special(Actor& a, int32_t type)
{
    const int32_t x = a.roomX + a.stepX, y = a.ROOM_Y + a.stepY, z = a.roomZ + a.stepZ;
    switch (type) {
    case 0: InitSpecialObjet(0, x, y, z, a.STAGE, a.ROOM, a.ALPHA, a.BETA, a.GAMMA, &a.ZV); break;
    case 1:
        InitSpecialObjet(1, x + a.hotPoint[0], y + a.hotPoint[1], z + a.hotPoint[2], a.STAGE, a.ROOM, 0, -a.BETA, 0,
                         nullptr);
        break;
    case 4: InitSpecialObjet(4, x, y, z, a.STAGE, a.ROOM, a.ALPHA, a.BETA, a.GAMMA, &a.ZV); break;
    default: break;
    }
}

// The two masks share no bits and together cover all 16 bits. Each flag bit is therefore taken
// either from t or from the old flags. Game 0 stops there. Later games also keep the still flags
// in step when the animated bit is dropped or gained. Both of those calls use currentActorIndex.
void setType(Actor& a, int32_t t)
{
    const uint16_t old = a.flags;
    a.flags = static_cast<uint16_t>((t & 0x5D1) + (old & 0xFA2E));
    if (gameId == 0)
        return;
    if ((old & kActorAnimated) && !(t & kActorAnimated))
        setActorStillFlags(currentActorIndex);
    if ((t & kActorAnimated) && !(old & kActorStill))
        clearStillFlag(currentActorIndex);
}

// positionInTrack counts 16-bit words from the start of the track entry.
void continueTrack(Actor& a)
{
    if (a.NUM_TRACK < 0 || !trackHqrCache)
        return;
    const uint8_t* track = reinterpret_cast<const uint8_t*>(trackHqrCache->get(a.NUM_TRACK));
    if (!track)
        return;
    // The entry size is found by matching the data pointer against the cache slots. When no slot
    // matches, size stays 0 and the bounds check below rejects every position.
    uint32_t size = 0;
    for (const HqrSlot& slot : trackHqrCache->slots)
        if (slot.data == track)
            size = slot.size;
    // Safety: the word at positionInTrack must lie inside the track entry.
    const int64_t at = 2 * static_cast<int64_t>(a.positionInTrack);
    // For example, position 3 reads bytes 6 and 7, so the entry must hold at least 8 bytes.
    if (at < 0 || at + 2 > size) {
        printf("[LIFE] CONTINUE_TRACK: position %d outside track %d (%u bytes)\n", a.positionInTrack, a.NUM_TRACK,
               size);
        return;
    }
    // When the word at the position equals 5, the cursor moves one word past it. Any other value
    // leaves the position unchanged.
    if ((track[at] | track[at + 1] << 8) == 5)
        ++a.positionInTrack;
}

// The sprite set is stored in ANIM and the sequence in BODY. Asking for the pair already playing
// returns at once and does not restart it.
void hybridAnim(Actor& a, int32_t set, int32_t sequence, int32_t type)
{
    if (set == a.ANIM && sequence == a.BODY)
        return;
    a.ANIM = static_cast<int16_t>(set);
    a.BODY = static_cast<int16_t>(sequence);
    a.spriteFrameTime = gameTimer;
    a.FRAME = 0;
    const SpriteSet* sprites = (set >= 0 && spriteSetHqrCache) ? spriteSetHqrCache->getSpriteSet(set) : nullptr;
    // The sequence index is checked against the set's sequences before numFrames is taken from its
    // steps.
    if (set != -1 && sequence != -1 && sprites && sequence < static_cast<int32_t>(sprites->sequences.size())) {
        a.numFrames = static_cast<int16_t>(sprites->sequences[sequence].steps.size());
        a.animInfo = -1;
        a.animType = static_cast<int16_t>(type);
        a.flags |= kActorSprite;
        return;
    }
    if (set != -1 && sequence != -1)
        printf("[LIFE] Sprite set %d has no sequence %d: 2D animation stopped\n", set, sequence);
    // On failure, numFrames is zeroed and the whole flags word is cleared, not only the sprite
    // bit.
    a.numFrames = 0;
    a.flags = 0;
}

// The world object receives both body and animation. A non-animated actor only requests a camera
// setup. An animated one first poses frame 0 of the animation now playing on the new body, then
// starts the given animation with type 4 and no follow-up.
void bodyReset(Actor& a, int32_t b, int32_t anim)
{
    if (WorldObj* o = ownWorldObj(a)) {
        o->BODY = static_cast<int16_t>(b);
        o->ANIM = static_cast<int16_t>(anim);
    }
    a.BODY = static_cast<int16_t>(b);
    if (!(a.flags & kActorAnimated)) {
        cameraSetupNeeded = 1;
        return;
    }
    Anim* playing = findAnim(a.ANIM);
    Body* body = findBody(b);
    if (playing && body)
        setAnimKeyframe(0, *playing, *body);
    else
        printf("[LIFE] BODY_RESET: animation %d or body %d not found (object %d): pose kept\n", a.ANIM, b,
               a.worldObjIndex);
    InitAnim(anim, 4, -1);
}

// The operand layout depends on the game. In later games, op[3] is kept as emitModel and is not
// passed to fire. FIRE_UP_DOWN takes its angle from op[6] and its follow-up from op[7]. FIRE takes
// its follow-up from op[6] and sets fireAlpha to 0.
void fireOpcode(int32_t c, const LifeOperands& op)
{
    if (gameId == 0) {
        fire(op[0], op[1], op[2], op[3], op[4], op[5]);
        return;
    }
    // Later games: anim, frame, emitPoint, emitModel, zvSize, force, [angle], next.
    const bool upDown = c == LIFE_FIRE_UP_DOWN;
    const int32_t next = upDown ? op[7] : op[6];
    fire(op[0], op[1], op[2], op[4], op[5], next);
    if (!currentActor)
        return;
    currentActor->emitModel = static_cast<int16_t>(op[3]);
    currentActor->fireAlpha = static_cast<int16_t>(upDown ? op[6] : 0);
    if (!upDown)
        printf("[LIFE]   -> emit model %d\n", op[3]);
}

}  // namespace

// Operands are read before anything else, so the cursor passes the whole instruction even when the
// call is broken or there is no current actor. In those two cases nothing else is done. Every path
// returns false, so no actor opcode ends the call itself.
bool runLifeActorOpcode(int32_t c)
{
    const LifeOperands op = readLifeOperands(c);
    if (lifeBroken || !currentActor)
        return false;
    Actor& a = *currentActor;
    switch (c) {
    case LIFE_DO_MOVE: processTrack(); break;
    case LIFE_ANIM_ONCE:
        if (op[0] == -1)
            stopAnim(a);
        else
            InitAnim(op[0], 0, op[1]);
        break;
    case LIFE_ANIM_ALL_ONCE: {
        int32_t next = op[1];
        // Third game: this one animation pair names the wrong follow-up on body 365.
        if (gameId == 3 && op[0] == 892 && next == 649 && a.BODY == 365)
            next = 650;
        InitAnim(op[0], 2, next);
        break;
    }
    case LIFE_BODY: setBody(a, op[0]); break;
    case LIFE_ANIM_REPEAT: InitAnim(op[0], 1, -1); break;
    case LIFE_ANIM_MOVE: life_AnimMove(op[0], op[1], op[2], op[3], op[4], op[5], op[6]); break;
    case LIFE_MOVE: setTrackMode(op[0], op[1]); break;
    case LIFE_HIT: hit(op[0], op[1], op[2], op[3], op[4], op[5]); break;
    case LIFE_SPECIAL: special(a, op[0]); break;
    case LIFE_DO_REAL_ZV: computeRealZv(&a); break;
    case LIFE_TYPE: setType(a, op[0]); break;
    case LIFE_MANUAL_ROT: manualRotate(gameId == 0 ? 240 : 90); break;
    case LIFE_SET_BETA: turnTo(a, a.BETA, op[0], op[1]); break;
    case LIFE_SET_ALPHA: turnTo(a, a.ALPHA, op[0], op[1]); break;
    case LIFE_DO_ROT_ZV: setBodyBox(a, BoxKind::rotated, "DO_ROT_ZV"); break;
    case LIFE_DO_MAX_ZV: setBodyBox(a, BoxKind::max, "DO_MAX_ZV"); break;
    case LIFE_DO_CARRE_ZV: setBodyBox(a, BoxKind::square, "DO_CARRE_ZV"); break;
    case LIFE_STAGE: life_Stage(op[0], op[1], op[2], op[3], op[4]); break;
    case LIFE_FIRE:
    case LIFE_FIRE_UP_DOWN: fireOpcode(c, op); break;
    // Only bit 0 of testCol changes. Other bits are kept.
    case LIFE_TEST_COL:
        if (op[0] == 0)
            a.testCol &= ~1;
        else
            a.testCol |= 1;
        break;
    case LIFE_UP_COOR_Y: initInterpolatedValue(0, -2000, -1, a.yMove); break;
    // DEF_ZV offsets the six operands by the actor's position plus step. DEF_ABS_ZV below takes
    // them as absolute coordinates.
    case LIFE_DEF_ZV: {
        a.realZv = 0;
        const int32_t x = a.roomX + a.stepX, y = a.ROOM_Y + a.stepY, z = a.roomZ + a.stepZ;
        a.ZV = Zv{x + op[0], x + op[1], y + op[2], y + op[3], z + op[4], z + op[5]};
        break;
    }
    case LIFE_DEF_ABS_ZV:
        a.realZv = 0;
        a.ZV = Zv{op[0], op[1], op[2], op[3], op[4], op[5]};
        break;
    // An animActionType of 8 marks an armed object hit. STOP_HIT_OBJECT clears the fields only
    // while that type is still set, so any other action already in place is left as it is.
    case LIFE_HIT_OBJECT:
        a.animActionType = 8;
        a.animActionParam = static_cast<int16_t>(op[0]);
        a.HIT_FORCE = static_cast<int16_t>(op[1]);
        a.hotPointId = -1;
        break;
    case LIFE_STOP_HIT_OBJECT:
        if (a.animActionType == 8) {
            a.animActionType = 0;
            a.animActionParam = 0;
            a.HIT_FORCE = 0;
            a.hotPointId = -1;
        }
        break;
    case LIFE_GET_HARD_CLIP: life_GetHardClip(); break;
    case LIFE_ANGLE:
        a.ALPHA = static_cast<int16_t>(op[0]);
        a.BETA = static_cast<int16_t>(op[1]);
        a.GAMMA = static_cast<int16_t>(op[2]);
        break;
    case LIFE_THROW: life_Throw(op[0], op[1], op[2], op[3], op[4], op[5], op[6]); break;
    case LIFE_COPY_ANGLE: {
        const int32_t o = op[0];
        if (o < 0 || o >= static_cast<int32_t>(worldObj.size())) {
            printf("[LIFE] COPY_ANGLE: object %d out of range (%d objects), ignored\n", o,
                   static_cast<int32_t>(worldObj.size()));
            break;
        }
        // An object with a live actor slot gives that actor's current angles. Otherwise the angles
        // stored in the world object are used.
        const int32_t slot = worldObj[o].actorIndex;
        if (slot >= 0 && slot < kActorSlotCount) {
            const Actor& from = actorTable[slot];
            a.ALPHA = from.ALPHA;
            a.BETA = from.BETA;
            a.GAMMA = from.GAMMA;
        } else {
            a.ALPHA = worldObj[o].ALPHA;
            a.BETA = worldObj[o].BETA;
            a.GAMMA = worldObj[o].GAMMA;
        }
        break;
    }
    case LIFE_CONTINUE_TRACK: continueTrack(a); break;
    case LIFE_ANIM_RESET:
        if (op[0] == -1)
            stopAnim(a);
        else
            InitAnim(op[0], 4, op[1]);
        break;
    // With the duration at zero, the next SET_BETA or SET_ALPHA starts a new interpolation, even
    // toward the same target.
    case LIFE_RESET_MOVE_MANUAL: a.rotate.duration = 0; break;
    case LIFE_ANIM_HYBRIDE_ONCE: hybridAnim(a, op[0], op[1], 0); break;
    case LIFE_ANIM_HYBRIDE_REPEAT: hybridAnim(a, op[0], op[1], 1); break;
    case LIFE_BODY_RESET: bodyReset(a, op[0], op[1]); break;
    default: break;
    }
    return false;
}
