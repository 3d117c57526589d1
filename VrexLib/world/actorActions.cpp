// Actor actions, state by state.
//   --- Hits ---       landing a hit, the impact sample, hit
//   --- Fire ---       states 4 and 5
//   --- Throw ---      states 6 and 7
//   --- Flight ---     state 9
//   --- States ---     processActorAction
#include "world/actorActions.h"

#include <algorithm>
#include <cstdio>

#include "audio/samples.h"
#include "data/body.h"
#include "data/detect.h"
#include "data/engineData.h"
#include "data/hqr.h"
#include "life/lifeRoutines.h"
#include "platform/rumble.h"
#include "world/actors.h"
#include "world/animation.h"
#include "world/collision.h"
#include "world/floor.h"
#include "world/interpolated.h"
#include "world/objectPlacement.h"
#include "world/thirdGame.h"
#include "world/world.h"

namespace {

// A position held in 32-bit coordinates. Sums such as room position plus step plus hot point are
// done at full width, and are narrowed to int16 only where they are written back into an actor or
// a world object.
struct Point {
    int32_t x = 0, y = 0, z = 0;
};

// The size as a signed count, so that negative slot indices fail the same bounds test as indices
// past the end.
int32_t objectCount()
{
    return static_cast<int32_t>(worldObj.size());
}

// Null for a room index outside rooms. Otherwise it points into rooms, so the pointer is only good
// until rooms is next resized.
const Room* roomAt(int32_t room)
{
    return room >= 0 && room < static_cast<int32_t>(rooms.size()) ? &rooms[room] : nullptr;
}

// An axis-aligned cube of side 2 * half centred on p. For example, half 200 at (10, 0, 0) gives x
// from -190 to 210, with y and z from -200 to 200.
Zv cubeAround(const Point& p, int32_t half)
{
    return Zv{p.x - half, p.x + half, p.y - half, p.y + half, p.z - half, p.z + half};
}

// Shifts a body-relative box by p. stepFlight also calls it with the negated present point, which
// turns a placed box back into a body-relative one.
Zv boxAt(const Zv& local, const Point& p)
{
    return Zv{local.x1 + p.x, local.x2 + p.x, local.y1 + p.y, local.y2 + p.y, local.z1 + p.z, local.z2 + p.z};
}

// Where the actor's body is this frame, its step included.
Point presentPoint(const Actor& a)
{
    return {a.roomX + a.stepX, a.ROOM_Y + a.stepY, a.roomZ + a.stepZ};
}

// The hot point the renderer left in hotPoint, from the present point.
Point handPoint(const Actor& a)
{
    const Point p = presentPoint(a);
    // hotPoint is an offset from the body, so it is added to the present point and not to roomX.
    return {p.x + a.hotPoint[0], p.y + a.hotPoint[1], p.z + a.hotPoint[2]};
}

// A define's value; -1 (no sample, no body) while no defines are loaded.
int32_t defineValue(int32_t id)
{
    return CVars.empty() ? -1 : CVars[cvarIndexOf(id)];
}

void playImpactSample()
{
    // The sample number is the value of define 9. It is -1 while no defines are loaded.
    playSample(defineValue(9));
}

// --- Hits ---

// currentActor hits slot t; the victim learns `by` as its attacker.
void landHit(int32_t t, int32_t by)
{
    // The attacker records its target in HIT. The victim records the slot passed as by, which is
    // not always the current actor: a flying effect passes its own HIT_BY.
    Actor& attacker = *currentActor;
    Actor& victim = actorTable[t];
    attacker.HIT = static_cast<int16_t>(t);
    victim.HIT_BY = static_cast<int16_t>(by);
    // The damage is the attacker's HIT_FORCE passed through scaleDamageByDifficulty for this
    // victim. For a thrown object this is the force that stepThrow copied from the thrower.
    victim.HIT_FORCE = static_cast<int16_t>(scaleDamageByDifficulty(&victim, attacker.HIT_FORCE));
    rumbleOnPlayerHit(t);
}

void landHit(int32_t t)
{
    landHit(t, currentActorIndex);
}

// The actors findActorCollisions left in currentActor's COL.
int32_t collected(int32_t count, int16_t (&out)[3])
{
    // The count can be negative or larger than the three COL entries, so it is clamped to 0..3
    // before copying. For example, a count of 5 copies only COL[0..2].
    const int32_t n = std::clamp(count, 0, 3);
    std::copy(currentActor->COL, currentActor->COL + n, out);
    return n;
}

// State 2: the blow's cube around the hand point; ends at the first animated
// actor hit.
void stepHitting(Actor& a)
{
    // Switching away from the armed animation cancels the blow, but the cube test below still runs
    // once in that same frame.
    if (a.ANIM != a.animActionAnim)
        a.animActionType = kActionNone;
    int16_t found[3];
    const int32_t n = collected(findActorCollisions(currentActorIndex, cubeAround(handPoint(a), a.animActionParam)),
                                found);
    for (int32_t k = 0; k < n; ++k) {
        landHit(found[k]);
        // landHit runs before this test, so an animated victim is hit too. Only an animated victim
        // ends the blow. Actors without that flag keep the blow armed, and they are hit again on
        // each later frame.
        if (actorTable[found[k]].flags & kActorAnimated) {
            a.animActionType = kActionNone;
            return;
        }
    }
}

void stepHitAnimPlaying(Actor& a)
{
    // Waits for the keyframe. Once FRAME equals animActionFrame on the armed animation, the next
    // call runs stepHitting.
    if (a.ANIM != a.animActionAnim)
        a.animActionType = kActionNone;
    else if (a.FRAME == a.animActionFrame)
        a.animActionType = kActionHitting;
}

// State 8: everything the body's cube touches is hit, every frame.
void stepHitObject(Actor& a)
{
    int16_t found[3];
    // There is no end condition here. Every actor found is hit on each frame, until something else
    // changes animActionType.
    const int32_t n = collected(findActorCollisions(currentActorIndex, cubeAround(presentPoint(a), a.animActionParam)),
                                found);
    for (int32_t k = 0; k < n; ++k)
        landHit(found[k]);
}

// --- Fire ---

void stepWaitFire(Actor& a)
{
    // The shot fires only on the keyframe of the armed animation. State 5 then shoots on the next
    // call.
    if (a.ANIM != a.animActionAnim || a.FRAME != a.animActionFrame)
        return;
    a.animActionType = kActionFire;
    rumbleOnThrow(currentActorIndex);
    // In the third game only, animation 1147 also plays sample 0 when its keyframe comes.
    if (gameId == 3 && a.ANIM == 1147)
        playSample(0);
}

// Define id of the flash body for each emitModel of the later games.
int32_t flashDefineOf(int32_t emitModel)
{
    // emitModel values 3 to 8 map to define ids. Every other value maps to -1.
    switch (emitModel) {
    case 3: return 1;
    case 4: return 16;
    case 5: return 17;
    case 6: return 18;
    case 7: return 19;
    case 8: return 27;
    default: return -1;
    }
}

void stepFire(Actor& a)
{
    const Point p = handPoint(a);
    const bool laterAngles = gameId >= 2;   // second, third and fifth games
    // Effect type 3 is created at the hand point. Before the second game it gets only BETA, with
    // ALPHA and GAMMA at zero.
    const int32_t flash = laterAngles ? InitSpecialObjet(3, p.x, p.y, p.z, a.STAGE, a.ROOM, a.ALPHA, a.BETA, a.GAMMA,
                                                         nullptr)
                                      : InitSpecialObjet(3, p.x, p.y, p.z, a.STAGE, a.ROOM, 0, a.BETA, 0, nullptr);
    // The flash body is replaced only when an effect slot was actually made, and only in the later
    // games.
    if (flash != -1 && laterAngles)
        actorTable[flash].BODY = static_cast<int16_t>(defineValue(flashDefineOf(a.emitModel)));

    // The aim is BETA - 256, a quarter turn away from the facing, since angles run 0..1023 per
    // turn (see setRotationAngles). Only the third game passes fireAlpha; the other games pass 0.
    const int32_t t = traceShot(currentActorIndex, p.x, p.y, p.z, a.BETA - 256, a.ROOM, a.animActionParam,
                                gameId == 3 ? a.fireAlpha : 0);
    // The shot happens once, so the state is cleared before the outcome and a miss also ends the
    // action.
    a.animActionType = kActionNone;
    if (t == -1)
        return;
    landHit(t);
    playImpactSample();
    const Zv source = actorTable[t].ZV;
    // The impact effect is placed at moveStep's point, with the victim's box passed as the source.
    // Its type is 0 in the first two games and 5 in the later ones.
    InitSpecialObjet(gameId <= 1 ? 0 : 5, moveStep[0], moveStep[1], moveStep[2], a.STAGE, a.ROOM, 0, 0, 0, &source);
}

// --- Throw ---

void stepWaitThrow(Actor& a)
{
    // The object index and its body are checked on every frame of the armed animation, so a bad
    // throw is abandoned at once and not at the keyframe.
    if (a.ANIM != a.animActionAnim)
        return;
    const int32_t o = a.animActionParam;
    if (o < 0 || o >= objectCount()) {
        printf("[AACT] WAIT_ANIM_THROW: invalid objIdx %d (size %d), aborting throw\n", o, objectCount());
        a.animActionType = kActionNone;
        return;
    }
    const int32_t bodyNumber = worldObj[o].BODY;
    const Body* body = bodyHqrCache ? bodyHqrCache->getBody(bodyNumber) : nullptr;
    if (!body) {
        printf("[AACT] WAIT_ANIM_THROW: body %d not loaded for world obj %d, aborting throw\n", bodyNumber, o);
        a.animActionType = kActionNone;
        return;
    }
    // The throw itself waits for the keyframe.
    if (a.FRAME != a.animActionFrame)
        return;
    Zv local;
    getNormalZv(body, local);
    const Point p = handPoint(a);
    const Zv box = boxAt(local, p);
    // The object's body box is placed at the hand point. If it meets any wall or furniture, the
    // throw becomes a drop at the thrower through PutAt.
    if (findHardCollisions(&box, roomAt(a.ROOM)) > 0) {
        printf("[AACT] Throw cancelled: object %d touches a wall/furniture when leaving the hand, dropped at the "
               "thrower\n",
               o);
        a.animActionType = kActionNone;
        PutAt(o, a.worldObjIndex);
        return;
    }
    // State 7 finishes the throw on the next call, once the room upkeep has had a frame to make
    // the object's actor.
    a.animActionType = kActionThrow;
    removeFromInventory(o);
    WorldObj& w = worldObj[o];
    w.x = static_cast<int16_t>(p.x);
    w.y = static_cast<int16_t>(p.y);
    w.z = static_cast<int16_t>(p.z);
    w.ROOM = a.ROOM;
    w.STAGE = a.STAGE;
    w.ALPHA = a.ALPHA;
    // 512 is half a turn, so the object faces opposite to the thrower.
    w.BETA = static_cast<int16_t>(a.BETA + 512);
    // Bit 0x4000 of foundFlags is cleared.
    w.foundFlags &= static_cast<uint16_t>(~0x4000);
    // Animated, stopped animation, taken on touch; the room upkeep gives it
    // an actor next frame.
    w.flags = static_cast<uint16_t>((w.flags & ~0x20) | 0x85);
}

void stepThrow(Actor& a)
{
    // The state is cleared first, so every early return below leaves the thrower with no action.
    a.animActionType = kActionNone;
    const Point p = handPoint(a);
    const int32_t o = a.animActionParam;
    if (o < 0 || o >= objectCount()) {
        printf("[AACT] THROW: invalid objIdx %d (size %d), aborting\n", o, objectCount());
        return;
    }
    WorldObj& w = worldObj[o];
    // If the object has no actor slot yet, the throw ends here and the object stays where
    // stepWaitThrow put it.
    const int32_t f = w.actorIndex;
    if (f < 0 || f >= kActorSlotCount)
        return;
    Actor& flyer = actorTable[f];
    flyer.roomX = static_cast<int16_t>(p.x);
    flyer.ROOM_Y = static_cast<int16_t>(p.y);
    flyer.roomZ = static_cast<int16_t>(p.z);
    const Body* body = bodyHqrCache ? bodyHqrCache->getBody(flyer.BODY) : nullptr;
    if (!body) {
        printf("[AACT] THROW: body %d not loaded for actor %d, aborting\n", flyer.BODY, f);
        return;
    }
    Zv local;
    getNormalZv(body, local);
    // The flyer's ZV is its body box placed at the hand point, which is the same point written
    // into the world object below.
    flyer.ZV = boxAt(local, p);
    flyer.flags = static_cast<uint16_t>((flyer.flags & ~kActorStill) | kActorAnimated);
    w.x = static_cast<int16_t>(p.x);
    w.y = static_cast<int16_t>(p.y);
    w.z = static_cast<int16_t>(p.z);
    // For the rest of the flight ALPHA names the thrower.
    w.ALPHA = a.worldObjIndex;
    flyer.animActionType = kActionFlight;
    flyer.testCol = 0;
    flyer.animActionParam = 100;
    flyer.HIT_FORCE = a.HIT_FORCE;
    flyer.hotPointId = -1;
    flyer.speed = 3000;
    initInterpolatedValue(0, 3000, 60, flyer.speedChange);
}

// --- Flight ---

enum class FlightEnd { goesOn, hitObject, zone, wall, outOfBounds };

// Safety: a sweep that meets nothing would run on without end; past the
// world's bounds (or once the step itself would overflow) it lands as at a
// wall (Flight.LeavingTheWorldLandsAsAtAWall).
constexpr int32_t kFlightBound = 20000;
// Sweeps sample at m = 0, 100, ... 32700 and stop at the next step, which keeps the distance
// passed to setMoveStep inside int16.
constexpr int32_t kFlightLongestSweep = 32700;

void stepFlight(Actor& a)
{
    // A worldObjIndex of -2 marks an effect slot (removeActor treats it the same way). Any other
    // value must name a world object.
    const int32_t w = a.worldObjIndex;
    const bool effect = w == -2;
    if (!effect && (w < 0 || w >= objectCount())) {
        printf("[AACT] Flight: actor %d plays world object %d of %d, flight ended\n", currentActorIndex, w,
               objectCount());
        a.animActionType = kActionNone;
        return;
    }
    const Point c = presentPoint(a);
    // The flyer's box relative to its present point, used to rebuild ZV after a bounce.
    const Zv local = boxAt(a.ZV, {-c.x, -c.y, -c.z});
    Point o;
    // An effect sweeps from its actor position. A thrown object sweeps from its world object
    // position, which starts at the hand and is moved up to each free point the flight reaches.
    if (effect)
        o = {a.roomX, a.ROOM_Y, a.roomZ};
    else
        o = {worldObj[w].x, worldObj[w].y, worldObj[w].z};

    FlightEnd end = FlightEnd::goesOn;
    const RoomBox* zone = nullptr;
    int32_t m = 0;
    int32_t sx = o.x, sz = o.z;
    Zv cube;
    int16_t found[3] = {-1, -1, -1};
    // Each frame the sweep restarts at distance 0 from o and walks along BETA in steps of 100. It
    // ends at the first obstacle, at a bounce, or once it reaches the flyer's own box. An effect
    // samples at -m, so it sweeps the opposite way.
    for (;; m += 100) {
        setMoveStep(0, effect ? -m : m, a.BETA);
        sx = o.x + moveStep[0];
        sz = o.z + moveStep[2];
        // The test cube has a half-size of 200 around the sample point, at the start point's
        // height.
        cube = Zv{sx - 200, sx + 200, o.y - 200, o.y + 200, sz - 200, sz + 200};
        // Leaving ±20000 on x or z, or passing the longest sweep, ends the flight as outOfBounds.
        // The end handling then treats it like a wall.
        if (sx < -kFlightBound || sx > kFlightBound || sz < -kFlightBound || sz > kFlightBound ||
            m > kFlightLongestSweep) {
            a.hotPoint[0] = a.hotPoint[1] = a.hotPoint[2] = 0;
            end = FlightEnd::outOfBounds;
            break;
        }

        const int32_t n = collected(findActorCollisions(currentActorIndex, cube), found);
        if (n > 0) {
            a.hotPoint[0] = a.hotPoint[1] = a.hotPoint[2] = 0;
            bool hitOne = false;
            for (int32_t k = 0; k < n; ++k) {
                const int32_t t = found[k];
                if (effect) {
                    // An effect never hits the slot that fired it. The first other slot found
                    // takes the hit, and the effect ends.
                    if (t == a.HIT_BY)
                        continue;
                    landHit(t, a.HIT_BY);
                    a.animActionType = kActionNone;
                    a.LIFE = -1;
                    playImpactSample();
                    return;
                }
                WorldObj& obj = worldObj[w];
                const int32_t played = actorTable[t].worldObjIndex;
                // For the whole flight, ALPHA holds the thrower's world index (set by stepThrow).
                // Meeting the thrower only advances the start to the present point, and the flight
                // goes on next frame.
                if (played == obj.ALPHA) {
                    // The thrower itself: resume from the present point next frame.
                    obj.x = static_cast<int16_t>(c.x);
                    obj.y = static_cast<int16_t>(c.y);
                    obj.z = static_cast<int16_t>(c.z);
                    return;
                }
                // The object named by define 11 turns the flight around instead of taking a hit.
                if (hasCVar(11) && played == CVars[cvarIndexOf(11)]) {
                    // Bounces back half a turn from the last free point; the
                    // object it met becomes its thrower.
                    obj.ALPHA = static_cast<int16_t>(played);
                    a.BETA = static_cast<int16_t>(a.BETA + 512);
                    a.roomX = a.worldX = static_cast<int16_t>(o.x);
                    a.ROOM_Y = a.worldY = static_cast<int16_t>(o.y);
                    a.roomZ = a.worldZ = static_cast<int16_t>(o.z);
                    a.stepX = a.stepZ = 0;
                    a.ZV = boxAt(local, o);
                    obj.x = static_cast<int16_t>(o.x);
                    obj.y = static_cast<int16_t>(c.y);
                    obj.z = static_cast<int16_t>(o.z);
                    return;
                }
                landHit(t);
                hitOne = true;
            }
            // All slots found in this cube except those handled above have been hit (up to three).
            // The first of them is the one reported below.
            if (hitOne) {
                end = FlightEnd::hitObject;
                break;
            }
        }

        zone = findZoneAtPoint(sx, o.y, sz, a.ROOM);
        // Only zone types 0 and 10 stop a flight. Any other zone is swept through.
        if (zone && (zone->type == 0 || zone->type == 10)) {
            end = FlightEnd::zone;
            break;
        }
        if (findHardCollisions(&cube, roomAt(a.ROOM)) > 0) {
            a.hotPoint[0] = a.hotPoint[1] = a.hotPoint[2] = 0;
            end = FlightEnd::wall;
            break;
        }
        // The sample is within 100 of the flyer's box on x and z, so the path from o to the flyer
        // is clear. A thrown object takes the present point as its next start.
        if (a.ZV.x1 - 100 <= sx && sx <= a.ZV.x2 + 100 && a.ZV.z1 - 100 <= sz && sz <= a.ZV.z2 + 100) {
            // The sweep has reached the flyer: its present point is free.
            if (!effect) {
                worldObj[w].x = static_cast<int16_t>(c.x);
                worldObj[w].y = static_cast<int16_t>(c.y);
                worldObj[w].z = static_cast<int16_t>(c.z);
            }
            return;
        }
    }

    switch (end) {
    case FlightEnd::hitObject:
        if (!effect) {
            const int32_t t = found[0];
            printf("[AACT] Throw stop: hit object %d (world %d, body %d) %d units ahead, at x=%d z=%d (from x=%d "
                   "z=%d)\n",
                   t, actorTable[t].worldObjIndex, actorTable[t].BODY, m, sx, sz, o.x, o.z);
        }
        break;
    case FlightEnd::zone:
        if (!effect)
            printf("[AACT] Throw stop: zone type %d (x=%d..%d z=%d..%d) %d units ahead, at x=%d z=%d (from x=%d "
                   "z=%d)\n",
                   static_cast<int32_t>(zone->type), zone->zv.x1, zone->zv.x2, zone->zv.z1, zone->zv.z2, m, sx, sz,
                   o.x, o.z);
        break;
    case FlightEnd::wall:
        if (!effect) {
            const Zv& hard = hardCollisionList[0]->zv;
            printf("[AACT] Throw stop: wall/furniture box x=%d..%d z=%d..%d (test box x=%d..%d z=%d..%d) %d units "
                   "ahead (from x=%d z=%d)\n",
                   hard.x1, hard.x2, hard.z1, hard.z2, cube.x1, cube.x2, cube.z1, cube.z2, m, o.x, o.z);
        }
        break;
    case FlightEnd::outOfBounds:
        printf("[AACT] Throw stop: sample point x=%d z=%d %d units ahead left the world (from x=%d z=%d), landed as "
               "at a wall\n",
               sx, sz, m, o.x, o.z);
        break;
    case FlightEnd::goesOn:
        return;
    }
    // Every end except goesOn plays the impact sample. An effect then ends, and an object is
    // dropped at the last start point o.
    playImpactSample();
    if (effect) {
        a.animActionType = kActionNone;
        a.LIFE = -1;
        return;
    }
    throwObject(o.x, o.z);
}

} // namespace

void hit(int32_t anim, int32_t frame, int32_t group, int32_t size, int32_t force, int32_t next)
{
    // Nothing is armed when there is no current actor or when InitAnim returns false.
    if (!currentActor || !InitAnim(anim, 0, next))
        return;
    Actor& a = *currentActor;
    a.animActionAnim = static_cast<int16_t>(anim);
    a.animActionFrame = static_cast<int16_t>(frame);
    a.animActionType = kActionHitRequested;
    a.animActionParam = static_cast<int16_t>(size);
    // group becomes hotPointId, and size becomes the half-size of the cube that stepHitting
    // centres on the hand point.
    a.hotPointId = static_cast<int16_t>(group);
    a.HIT_FORCE = static_cast<int16_t>(force);
}

// --- States ---

void processActorAction()
{
    if (!currentActor)
        return;
    Actor& a = *currentActor;
    switch (a.animActionType) {
    case kActionHitRequested:
        // The request becomes state 10 only when the animation has already started.
        // stepHitAnimPlaying runs in the same call, so a request whose animation is not current in
        // this frame is dropped at once.
        if (a.ANIM == a.animActionAnim)
            a.animActionType = kActionHitAnimPlaying;
        stepHitAnimPlaying(a);
        break;
    case kActionHitAnimPlaying: stepHitAnimPlaying(a); break;
    case kActionHitting: stepHitting(a); break;
    case kActionWaitFire: stepWaitFire(a); break;
    case kActionFire: stepFire(a); break;
    case kActionWaitThrow: stepWaitThrow(a); break;
    case kActionThrow: stepThrow(a); break;
    case kActionHitObject: stepHitObject(a); break;
    case kActionFlight: stepFlight(a); break;
    default: break;   // 3 and unknown states do nothing
    }
}
