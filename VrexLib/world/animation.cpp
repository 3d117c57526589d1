// Keyframe animation of actors.
//   --- Posing ---           setAnimKeyframe, interpolateAnimKeyframe, smoothing
//   --- Requests ---         InitAnim
//   --- Movement pass ---    updateActorAnimation
#include "world/animation.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "data/anim.h"
#include "data/body.h"
#include "data/detect.h"
#include "data/hqr.h"
#include "platform/config.h"
#include "world/actors.h"
#include "world/collision.h"
#include "world/gameTime.h"
#include "world/interpolated.h"
#include "world/inventory.h"
#include "world/mainLoop.h"
#include "world/objects.h"
#include "world/room.h"

// Duration of the keyframe last posed or blended; keyframeElapsed is how much of it has passed,
// and equals it once the keyframe is reached.
uint32_t keyframeLength = 0;
uint32_t keyframeElapsed = 0;
// Step the current keyframe has contributed so far; updateActorAnimation turns X and Z into a move
// along BETA through setMoveStep.
int32_t animStepX = 0, animStepY = 0, animStepZ = 0;
// Captured poses that serve as the previous keyframe after an animation switch; bodies point into
// this ring, and a slot is overwritten after kPoseRingSize further switches.
AnimFrame poseRing[kPoseRingSize];
int32_t poseRingIndex = 0;

// --- Posing ---

static bool hasBones(const Body& body)
{
    return (body.flags & 0x02) != 0;
}

static bool hasRotations(const Body& body)
{
    return (body.flags & 0x08) != 0;
}

static size_t poseBoneCount(const Anim& anim, const Body& body)
{
    // The smallest of the three counts, so posing never indexes past the animation's bone count or
    // either of the body's bone arrays.
    return std::min({size_t(anim.numBones), body.boneOrder.size(), body.bones.size()});
}

// The keyframe time lives in extraHeader bytes 4-5.
static void setKeyframeTime(Body& body, uint32_t time)
{
    if (body.extraHeader.size() < 6)
        body.extraHeader.resize(6);   // Safety: no room for the time otherwise
    // Only the low 16 bits are stored, low byte first: a time of 70000 is kept as 4464, so elapsed
    // times are computed modulo 65536.
    body.extraHeader[4] = static_cast<uint8_t>(time);
    body.extraHeader[5] = static_cast<uint8_t>(time >> 8);
}

static uint16_t keyframeTime(const Body& body)
{
    // A header too short to hold the time reads as 0.
    if (body.extraHeader.size() < 6)
        return 0;
    return static_cast<uint16_t>(body.extraHeader[4] | body.extraHeader[5] << 8);
}

static void copyBone(BodyBone& to, const AnimBone& from, bool withRotation)
{
    // The rotation member is copied only when asked, so otherwise the bone keeps its own.
    to.transformType = from.transformType;
    to.transformX = from.transformX;
    to.transformY = from.transformY;
    to.transformZ = from.transformZ;
    if (withRotation)
        to.rotation = from.rotation;
}

int32_t getAnimFrameCount(const Anim& anim)
{
    return anim.numFrames;
}

int32_t setAnimKeyframe(int32_t frame, Anim& anim, Body& body)
{
    // A negative frame, or one past numFrames or the stored keyframes, poses nothing and returns
    // 0.
    if (frame < 0 || frame >= anim.numFrames || frame >= static_cast<int32_t>(anim.frames.size()))
        return 0;
    const AnimFrame& k = anim.frames[frame];
    // Set even for a body without bones, so the keyframe's duration is still reported.
    keyframeLength = keyframeElapsed = k.duration;
    if (!hasBones(body))
        return 0;
    // Snaps the pose to the keyframe at once and restarts its timer; interpolateAnimKeyframe then
    // blends from this keyframe toward the one it is given.
    body.currentKeyframe = &k;
    setKeyframeTime(body, gameTimer);
    animStepX = k.stepX;
    animStepY = k.stepY;
    animStepZ = k.stepZ;
    const size_t n = std::min(poseBoneCount(anim, body), k.bones.size());
    for (size_t j = 0; j < n; ++j)
        copyBone(body.bones[j], k.bones[j], hasRotations(body));
    return 1;
}

float catmullRom(float p0, float p1, float p2, float p3, float t)
{
    // Uniform Catmull-Rom spline: p1 at t 0, p2 at t 1, with p0 and p3 shaping the tangents; four
    // equal inputs of 5 give 5 for any t.
    const float t2 = t * t;
    const float t3 = t2 * t;
    return 0.5f * (2 * p1 + (p2 - p0) * t + (2 * p0 - 5 * p1 + 4 * p2 - p3) * t2 + (3 * p1 - p0 - 3 * p2 + p3) * t3);
}

void smoothAngle(int16_t& out, int32_t a0, int32_t a1, int32_t a2, int32_t a3, float t)
{
    // Wraps a difference into -511..512, e.g. 1000 becomes -24, so each neighbour is taken the
    // short way round.
    auto w = [](int32_t v) { return ((v + 511) & 1023) - 511; };
    // Neighbours become offsets from a1, so the spline runs from 0 to q2; q3 is chained onto q2 so
    // a3 is also measured from a1.
    const int32_t q0 = -w(a1 - a0);
    const int32_t q2 = w(a2 - a1);
    const int32_t q3 = w(a3 - a2) + q2;
    const int32_t delta = static_cast<int32_t>(std::floor(catmullRom(float(q0), 0, float(q2), float(q3), t) + 0.5f));
    // The rounded offset is added to a1 and masked back into 0..1023.
    out = static_cast<int16_t>((a1 + delta) & 1023);
}

// Safety: a span of 65,535 times an elapsed time of 65,534 passes int32, so
// the products are 64-bit (Animation.ExtremeKeyframesDoNotOverflow).
static int16_t lerpValue(int16_t p1, int16_t p2, int64_t e, int64_t l)
{
    // Equal ends skip the division. Example: 0 to 100 with 30 of 120 elapsed gives 25.
    if (p1 == p2)
        return p1;
    return static_cast<int16_t>(p1 + (int64_t(p2) - p1) * e / l);
}

// Shorter way round; the result is not reduced to 0..1023.
static int16_t lerpAngle(int16_t p1, int16_t p2, int64_t e, int64_t l)
{
    // The difference is wrapped to 16 bits; beyond half a turn (512) the far end is shifted by
    // 1024 so the blend takes the shorter way.
    const int16_t d = static_cast<int16_t>(p2 - p1);
    if (d == 0)
        return p2;
    if (d > 512)
        return static_cast<int16_t>((p1 + 1024) + (int64_t(p2) - p1 - 1024) * e / l);
    if (d < -512)
        return static_cast<int16_t>(p1 + (int64_t(d) + 1024) * e / l);
    return static_cast<int16_t>(p1 + int64_t(d) * e / l);
}

// Index of the keyframe inside the animation, or -1 (a captured pose, or a
// keyframe of another animation).
static int32_t frameIndexOf(const Anim& anim, const AnimFrame* frame)
{
    if (frame == nullptr || anim.frames.empty())
        return -1;
    const AnimFrame* first = anim.frames.data();
    // A pose in poseRing or in another animation's frame array lies outside this array and gives
    // -1, so smoothing then has no earlier neighbour.
    if (frame < first || frame >= first + anim.frames.size())
        return -1;
    return static_cast<int32_t>(frame - first);
}

int32_t interpolateAnimKeyframe(int32_t frame, Anim& anim, Body& body)
{
    // Same range rule as setAnimKeyframe. Returns 1 only on the pass that reaches the target
    // keyframe, 0 while blending.
    if (frame < 0 || frame >= anim.numFrames || frame >= static_cast<int32_t>(anim.frames.size()))
        return 0;
    const AnimFrame& target = anim.frames[frame];
    const int32_t length = target.duration;
    const size_t n = std::min(poseBoneCount(anim, body), target.bones.size());
    if (!hasBones(body))
        return 0;
    // With no keyframe recorded (after a reset request) the target blends with itself, so the pose
    // stays at the target and only the step is paced.
    const AnimFrame& previous = body.currentKeyframe != nullptr ? *body.currentKeyframe : target;
    // 16-bit wrap-around: a stored time of 65530 and a timer whose low bits are 10 give 16.
    const int32_t elapsed = static_cast<uint16_t>(static_cast<uint16_t>(gameTimer) - keyframeTime(body));
    const bool rotations = hasRotations(body);

    // Also taken at once when the duration is 0, so the ratio below never divides by zero. The
    // pose snaps to the target, which becomes the new previous keyframe, and the full step is
    // reported.
    if (elapsed >= length) {
        for (size_t j = 0; j < n; ++j)
            copyBone(body.bones[j], target.bones[j], true);
        body.currentKeyframe = &target;
        setKeyframeTime(body, gameTimer);
        keyframeLength = keyframeElapsed = static_cast<uint32_t>(length);
        animStepX = target.stepX;
        animStepY = target.stepY;
        animStepZ = target.stepZ;
        return 1;
    }

    const float ratio = float(elapsed) / float(length);
    // Spline smoothing is optional and applies only to keyframes longer than 1 on bodies without
    // rotations; otherwise blending is linear.
    const bool smoothing = gameConfig.poseSmoothing && length > 1 && !rotations;
    const AnimFrame* p0 = &previous;
    const AnimFrame* p3 = &target;
    if (smoothing) {
        const int32_t pIndex = frameIndexOf(anim, &previous);
        // The earlier neighbour is the keyframe before previous, wrapping: previous at index 0 of
        // 4 frames gives index 3. With fewer than 3 keyframes or a captured pose, previous stands
        // in.
        if (pIndex >= 0 && anim.frames.size() >= 3)
            p0 = &anim.frames[(pIndex + anim.frames.size() - 1) % anim.frames.size()];
        // The later neighbour is the keyframe after the target, or the target itself at the end;
        // there is no wrap here.
        if (frame + 1 < static_cast<int32_t>(anim.frames.size()))
            p3 = &anim.frames[frame + 1];
    }
    for (size_t j = 0; j < n; ++j) {
        BodyBone& bone = body.bones[j];
        const AnimBone& t = target.bones[j];
        // Safety: a previous pose of another animation may hold fewer bones;
        // such a bone starts from the target (AnimationPose.ShortPreviousPose).
        const AnimBone& p = j < previous.bones.size() ? previous.bones[j] : t;
        const AnimBone& b0 = j < p0->bones.size() ? p0->bones[j] : p;
        const AnimBone& b3 = j < p3->bones.size() ? p3->bones[j] : t;
        // The bone takes the target's transform type at the start of the blend.
        bone.transformType = t.transformType;
        if (!rotations) {
            // Types 1 and 2 blend as plain values, type 0 as angles; any other type keeps the
            // bone's current values.
            if (t.transformType == 1 || t.transformType == 2) {
                if (smoothing) {
                    auto smooth = [&](int16_t a0, int16_t a1, int16_t a2, int16_t a3) {
                        return static_cast<int16_t>(std::floor(catmullRom(a0, a1, a2, a3, ratio) + 0.5f));
                    };
                    bone.transformX = smooth(b0.transformX, p.transformX, t.transformX, b3.transformX);
                    bone.transformY = smooth(b0.transformY, p.transformY, t.transformY, b3.transformY);
                    bone.transformZ = smooth(b0.transformZ, p.transformZ, t.transformZ, b3.transformZ);
                } else {
                    bone.transformX = lerpValue(p.transformX, t.transformX, elapsed, length);
                    bone.transformY = lerpValue(p.transformY, t.transformY, elapsed, length);
                    bone.transformZ = lerpValue(p.transformZ, t.transformZ, elapsed, length);
                }
            } else if (t.transformType == 0) {
                if (smoothing) {
                    smoothAngle(bone.transformX, b0.transformX, p.transformX, t.transformX, b3.transformX, ratio);
                    smoothAngle(bone.transformY, b0.transformY, p.transformY, t.transformY, b3.transformY, ratio);
                    smoothAngle(bone.transformZ, b0.transformZ, p.transformZ, t.transformZ, b3.transformZ, ratio);
                } else {
                    bone.transformX = lerpAngle(p.transformX, t.transformX, elapsed, length);
                    bone.transformY = lerpAngle(p.transformY, t.transformY, elapsed, length);
                    bone.transformZ = lerpAngle(p.transformZ, t.transformZ, elapsed, length);
                }
            }
            continue;
        }
        // Bodies with rotations are never smoothed, since smoothing requires a body without them.
        if (t.transformType == 1 || t.transformType == 2) {
            bone.transformX = lerpValue(p.transformX, t.transformX, elapsed, length);
            bone.transformY = lerpValue(p.transformY, t.transformY, elapsed, length);
            bone.transformZ = lerpValue(p.transformZ, t.transformZ, elapsed, length);
        }
        // Safety: an absent rotation triple is never read; the bone then
        // takes the target's triple as it is (AnimationPose.MissingRotation).
        if (bone.rotation && p.rotation && t.rotation) {
            bone.rotation->alpha = lerpAngle(p.rotation->alpha, t.rotation->alpha, elapsed, length);
            bone.rotation->beta = lerpAngle(p.rotation->beta, t.rotation->beta, elapsed, length);
            bone.rotation->gamma = lerpAngle(p.rotation->gamma, t.rotation->gamma, elapsed, length);
        } else {
            bone.rotation = t.rotation;
        }
    }
    // The keyframe step is reported pro rata: stepZ 200 with 30 of 120 elapsed gives 50. These are
    // totals since the keyframe began, not per-pass amounts.
    animStepX = static_cast<int32_t>(int64_t(target.stepX) * elapsed / length);
    animStepY = static_cast<int32_t>(int64_t(target.stepY) * elapsed / length);
    animStepZ = static_cast<int32_t>(int64_t(target.stepZ) * elapsed / length);
    keyframeLength = static_cast<uint32_t>(length);
    keyframeElapsed = static_cast<uint32_t>(elapsed);
    return 0;
}

// --- Requests ---

static Anim* findAnim(int32_t anim)
{
    // A missing cache or a negative index gives null, and callers then do nothing.
    return animHqrCache != nullptr && anim >= 0 ? animHqrCache->getAnim(anim) : nullptr;
}

static Body* findBody(int32_t body)
{
    return bodyHqrCache != nullptr && body >= 0 ? bodyHqrCache->getBody(body) : nullptr;
}

static void poseKeyframe(int32_t frame, int32_t anim, int32_t body)
{
    Anim* a = findAnim(anim);
    Body* b = findBody(body);
    // Poses only when both resources are found; the result is dropped.
    if (a != nullptr && b != nullptr)
        setAnimKeyframe(frame, *a, *b);
}

int32_t InitAnim(int32_t anim, int32_t type, int32_t next)
{
    // Works on currentActor; returns 1 when the request is taken or the pose restarted, 0 when
    // ignored.
    if (currentActor == nullptr)
        return 0;
    Actor& a = *currentActor;
    // Asking for the animation already playing only updates its type and follow-up.
    if (anim == a.ANIM) {
        if (a.flags & kActorAnimated) {
            a.animType = static_cast<int16_t>(type);
            a.animInfo = static_cast<int16_t>(next);
            return 0;
        }
        // The same animation on a resting actor restarts it: the still state is cleared and the
        // pose snaps to the current FRAME before later games reset FRAME.
        if (a.flags & kActorStill)
            clearStillFlag(currentActorIndex);
        a.flags |= kActorAnimated;
        poseKeyframe(a.FRAME, anim, a.BODY);
        a.animType = static_cast<int16_t>(type);
        a.animInfo = static_cast<int16_t>(next);
        if (gameId > 0)
            a.FRAME = 0;
        return 1;
    }
    // -1 queues a stop, marked by -2 in newAnim and carried out by the next updateActorAnimation.
    if (anim == -1) {
        a.newAnim = -2;
        return 1;
    }
    // A resting actor snaps to keyframe 0 of the new animation at once; the switch itself happens
    // in updateActorAnimation.
    if (!(a.flags & kActorAnimated)) {
        a.flags |= kActorAnimated;
        if (a.flags & kActorStill)
            clearStillFlag(currentActorIndex);
        poseKeyframe(0, anim, a.BODY);
        a.newAnim = static_cast<int16_t>(anim);
        a.newAnimType = static_cast<int16_t>(type);
        a.newAnimInfo = static_cast<int16_t>(next);
        if (gameId > 0)
            a.FRAME = 0;
        return 1;
    }
    // First game: an uninterruptible current or queued animation refuses the request.
    if (gameId == 0) {
        if ((a.animType & kAnimUninterruptible) || (a.newAnimType & kAnimUninterruptible))
            return 0;
        a.newAnim = static_cast<int16_t>(anim);
        a.newAnimType = static_cast<int16_t>(type);
        a.newAnimInfo = static_cast<int16_t>(next);
        return 1;
    }
    // Later games: while the current animation is uninterruptible, the request becomes its
    // follow-up in animInfo, started by step 11 of updateActorAnimation when it ends, unless an
    // uninterruptible one is already queued.
    if (a.animType & kAnimUninterruptible) {
        if (a.newAnimType & kAnimUninterruptible)
            return 0;
        a.animInfo = static_cast<int16_t>(anim);
        return 1;
    }
    a.newAnim = static_cast<int16_t>(anim);
    a.newAnimType = static_cast<int16_t>(type);
    a.newAnimInfo = static_cast<int16_t>(next);
    a.FRAME = 0;
    return 1;
}

// --- Movement pass ---

static void commitStepXZ(Actor& a)
{
    // Commits the horizontal step totals into both coordinate frames and clears them with the
    // collision shifts; ZV was already moved pass by pass in step 8.
    a.worldX = static_cast<int16_t>(a.worldX + a.stepX);
    a.roomX = static_cast<int16_t>(a.roomX + a.stepX);
    a.worldZ = static_cast<int16_t>(a.worldZ + a.stepZ);
    a.roomZ = static_cast<int16_t>(a.roomZ + a.stepZ);
    a.stepX = a.stepZ = 0;
    a.colShiftX = a.colShiftY = a.colShiftZ = 0;
}

static void moveBox(Zv& box, int32_t dx, int32_t dy, int32_t dz)
{
    box.x1 += dx;
    box.x2 += dx;
    box.y1 += dy;
    box.y2 += dy;
    box.z1 += dz;
    box.z2 += dz;
}

static const Room* roomOf(int32_t room)
{
    // Null for a negative or out-of-range room index.
    return room >= 0 && room < static_cast<int32_t>(rooms.size()) ? &rooms[room] : nullptr;
}

static bool inUse(const Actor& a)
{
    // -1 marks a free slot; -2 effect actors count as in use.
    return a.worldObjIndex != -1;
}

static bool strictAxis(int32_t lo1, int32_t hi1, int32_t lo2, int32_t hi2)
{
    // Open-interval overlap: ranges that only touch, such as 0..10 and 10..20, do not count.
    return lo1 < hi2 && lo2 < hi1;
}

bool stepCrossesBox(const Zv& o, const Zv& n, const Zv& obs)
{
    // Catches a step that carries the box from one side of the obstacle to the other, which an
    // end-position overlap test misses: on X or Z the old box lies wholly on one side and the new
    // box wholly on the other, the boxes overlap on the other horizontal axis at start or end, and
    // the new box overlaps vertically.
    if (!strictAxis(n.y1, n.y2, obs.y1, obs.y2))
        return false;
    const bool jumpX = (o.x2 <= obs.x1 && n.x1 >= obs.x2) || (o.x1 >= obs.x2 && n.x2 <= obs.x1);
    const bool jumpZ = (o.z2 <= obs.z1 && n.z1 >= obs.z2) || (o.z1 >= obs.z2 && n.z2 <= obs.z1);
    const bool overX = strictAxis(o.x1, o.x2, obs.x1, obs.x2) || strictAxis(n.x1, n.x2, obs.x1, obs.x2);
    const bool overZ = strictAxis(o.z1, o.z2, obs.z1, obs.z2) || strictAxis(n.z1, n.z2, obs.z1, obs.z2);
    return (jumpX && overZ) || (jumpZ && overX);
}

// Resolves the step (dx, dz) of box against obstacle; t follows the step.
static void resolveStep(const Zv& box, Zv& t, const Zv& obstacle, int32_t& dx, int32_t& dz)
{
    // The step goes through the collisionStepX/Z globals, which resolveCollision may cut; t then
    // moves by the same change so it stays the box at the corrected step. Example: dx 20 cut to 5
    // moves t back by 15.
    collisionStepX = static_cast<int16_t>(dx);
    collisionStepZ = static_cast<int16_t>(dz);
    resolveCollision(box, t, obstacle);
    t.x1 += collisionStepX - dx;
    t.x2 += collisionStepX - dx;
    t.z1 += collisionStepZ - dz;
    t.z2 += collisionStepZ - dz;
    dx = collisionStepX;
    dz = collisionStepZ;
}

static bool inCol(const Actor& a, int32_t slot)
{
    // COL holds up to 3 colliding slots, -1 for empty entries.
    return a.COL[0] == slot || a.COL[1] == slot || a.COL[2] == slot;
}

void updateActorAnimation()
{
    if (currentActor == nullptr)
        return;
    Actor& a = *currentActor;
    const int32_t slot = currentActorIndex;

    // 1. Request.
    if (a.newAnim == -2) {
        // A stop request makes the actor still, clears the queue and reports the animation ended,
        // with no movement this pass.
        setActorStillFlags(slot);
        a.newAnim = -1;
        a.newAnimType = 0;
        a.newAnimInfo = -1;
        a.END_ANIM = 1;
        return;
    }
    if (a.newAnim >= 0) {
        Body* body = findBody(a.BODY);
        if (a.newAnimType & kAnimReset) {
            // Reset: the time restarts now and no previous keyframe is kept, so the first keyframe
            // blends with itself. The reset bit is cleared before animType takes the type.
            if (body != nullptr) {
                setKeyframeTime(*body, gameTimer);
                body->currentKeyframe = nullptr;
            }
            a.newAnimType = static_cast<int16_t>(a.newAnimType & ~kAnimReset);
        } else {
            if (a.END_FRAME == 0)
                commitStepXZ(a);
            // A switch mid-keyframe first commits the partial step, since the new animation's
            // totals start from zero. The current pose is then copied into a ring slot and becomes
            // the previous keyframe, so the new animation blends from where the body is.
            if (body != nullptr && hasBones(*body)) {
                AnimFrame& pose = poseRing[poseRingIndex];
                pose.bones.resize(body->bones.size());
                for (size_t j = 0; j < body->bones.size(); ++j) {
                    const BodyBone& b = body->bones[j];
                    pose.bones[j] = {b.transformType, b.transformX, b.transformY, b.transformZ, b.rotation};
                }
                body->currentKeyframe = &pose;
                setKeyframeTime(*body, gameTimer);
            }
            // Advances even when no pose was captured.
            poseRingIndex = (poseRingIndex + 1) % kPoseRingSize;
        }
        a.ANIM = a.newAnim;
        a.animType = a.newAnimType;
        a.animInfo = a.newAnimInfo;
        a.newAnim = -1;
        a.newAnimType = 0;
        a.newAnimInfo = -1;
        a.END_ANIM = 0;
        a.FRAME = 0;
        updateAnimLatch(slot, false);
        // numFrames comes from the animation when found; otherwise the old count stays.
        if (const Anim* anim = findAnim(a.ANIM))
            a.numFrames = static_cast<int16_t>(anim->numFrames);
    }

    // 2. Movement of this pass.
    const int32_t sx = a.stepX, sy = a.stepY, sz = a.stepZ;
    // sx, sy, sz are the totals already applied to ZV this keyframe; dx, dy, dz hold only this
    // pass's new part.
    int32_t dx = 0, dy = 0, dz = 0;
    // No animation and no speed: nothing moves, but actors overlapping ZV are still marked as
    // touched by this one.
    if (a.ANIM == -1 && a.speed == 0) {
        a.END_FRAME = 0;
        const int32_t found = findActorCollisions(slot, a.ZV);
        for (int32_t i = 0; i < found; ++i)
            actorTable[a.COL[i]].COL_BY = static_cast<int16_t>(slot);
    } else if (a.ANIM == -1) {
        // No animation but a speed: the forward step comes from speedChange, turned by BETA.
        animStepX = animStepY = 0;
        animStepZ = getInterpolatedValue(a.speedChange);
        setMoveStep(0, animStepZ, a.BETA);
        dx = moveStep[0] - sx;
        dz = moveStep[2] - sz;
    } else {
        // Animated: the blend sets animStep and END_FRAME; a speed adds to the forward step,
        // starting a 0-to-speed ramp over 30 when none runs.
        Anim* anim = findAnim(a.ANIM);
        Body* body = findBody(a.BODY);
        if (anim != nullptr && body != nullptr)
            a.END_FRAME = static_cast<int16_t>(interpolateAnimKeyframe(a.FRAME, *anim, *body));
        if (a.speed != 0) {
            if (a.speedChange.duration == 0)
                initInterpolatedValue(0, a.speed, 30, a.speedChange);
            animStepZ += getInterpolatedValue(a.speedChange);
        }
        setMoveStep(animStepX, animStepZ, a.BETA);
        // colShiftX keeps earlier collision corrections in force: with moveStep 50, sz 40 and no
        // shift, dz is 10.
        dx = a.colShiftX - sx + moveStep[0];
        dz = a.colShiftZ - sz + moveStep[2];
    }
    // A duration of -1 applies the whole vertical offset in one pass and clears it; otherwise a
    // running interpolation supplies the new part.
    if (a.yMove.duration == -1) {
        a.yMove.duration = 0;
        dy = a.yMove.to - sy;
        a.yMove.from = a.yMove.to = 0;
    } else if (a.yMove.duration != 0) {
        dy = getInterpolatedValue(a.yMove) - sy;
    }

    // 3. Old colliders.
    int16_t oldCol[3] = {a.COL[0], a.COL[1], a.COL[2]};

    // Collision work runs only when something moves; t is the actor's box moved by this pass's
    // delta.
    if (dx != 0 || dy != 0 || dz != 0) {
        Zv t = a.ZV;
        moveBox(t, dx, dy, dz);
        const Room* room = roomOf(a.ROOM);

        // 5. Hard boxes.
        if (a.testCol & 1) {
            // The found list is copied so the loop walks a fixed snapshot.
            const int32_t count = findHardCollisions(&t, room);
            const RoomBox* found[kHardCollisionListSize];
            std::copy(hardCollisionList, hardCollisionList + count, found);
            for (int32_t i = 0; i < count; ++i) {
                const RoomBox& box = *found[i];
                // Types 9 and 3 only set HARD_COL and do not block; type 10 lets the camera target
                // through in later games; any other box cuts the horizontal step, and the cut is
                // added to colShift.
                if (box.type == 9) {
                    a.HARD_COL = static_cast<int16_t>(box.param);
                } else if (box.type == 3) {
                    a.HARD_COL = 255;
                } else if (box.type == 10 && gameId >= 1 && slot == cameraTargetActor) {
                    // passed through
                } else if (dx != 0 || dz != 0) {
                    const int32_t oldX = dx, oldZ = dz;
                    resolveStep(a.ZV, t, box.zv, dx, dz);
                    a.colShiftX = static_cast<int16_t>(a.colShiftX + dx - oldX);
                    a.colShiftZ = static_cast<int16_t>(a.colShiftZ + dz - oldZ);
                }
            }
        } else {
            // Without TEST_COL, hard boxes only set HARD_COL to 0 or 1 and never block.
            a.HARD_COL = findHardCollisions(&t, room) > 0 ? 1 : 0;
        }

        // 6. Actors met.
        const int32_t met = findActorCollisions(slot, t);
        const int16_t col[3] = {a.COL[0], a.COL[1], a.COL[2]};
        for (int32_t i = 0; i < met; ++i) {
            const int32_t os = col[i];
            Actor& o = actorTable[os];
            o.COL_BY = static_cast<int16_t>(slot);
            // A take-on-touch object never blocks; it is picked up only when trackMode is 1.
            if (o.flags & kActorTakenOnTouch) {
                if (a.trackMode == 1)
                    foundObject(o.worldObjIndex, 0);
                continue;
            }
            Zv obstacle = o.ZV;
            // The obstacle is moved into this actor's room frame before testing.
            if (o.ROOM != a.ROOM)
                moveBoxBetweenRooms(obstacle, o.ROOM, a.ROOM);
            // A pushable moves by the whole step when its moved box meets no hard box and no
            // actor; otherwise it blocks this actor.
            if (o.flags & kActorPushable) {
                Zv u = o.ZV;
                u.x1 += dx;
                u.x2 += dx;
                u.z1 += dz;
                u.z2 += dz;
                bool blocked = findHardCollisions(&u, roomOf(a.ROOM)) > 0;
                if (!blocked) {
                    // The search writes the current actor's COL: point it at
                    // a scratch slot so this actor keeps the list found above.
                    Actor* saved = currentActor;
                    Actor scratch;
                    currentActor = &scratch;
                    blocked = findActorCollisions(os, u) > 0;
                    currentActor = saved;
                }
                if (!blocked) {
                    if (o.flags & kActorStill)
                        clearStillFlag(os);
                    o.flags |= kActorAnimated;
                    o.worldX = static_cast<int16_t>(o.worldX + dx);
                    o.roomX = static_cast<int16_t>(o.roomX + dx);
                    o.worldZ = static_cast<int16_t>(o.worldZ + dz);
                    o.roomZ = static_cast<int16_t>(o.roomZ + dz);
                    o.ZV = u;
                } else if (dx != 0 || dz != 0) {
                    resolveStep(a.ZV, t, obstacle, dx, dz);
                }
                continue;
            }
            // Other actors block only an actor with TEST_COL.
            if ((a.testCol & 1) && (dx != 0 || dz != 0))
                resolveStep(a.ZV, t, obstacle, dx, dz);
        }

        // 7. Stepping over actors.
        if ((a.testCol & 1) && (dx != 0 || dz != 0)) {
            // A second check against every actor in use, catching steps that jump clean over one;
            // an actor found this way joins COL if a free entry remains.
            for (int32_t os = 0; os < kActorSlotCount; ++os) {
                Actor& o = actorTable[os];
                if (os == slot || !inUse(o) || (o.flags & (kActorTakenOnTouch | kActorPushable)))
                    continue;
                Zv obstacle = o.ZV;
                if (o.ROOM != a.ROOM)
                    moveBoxBetweenRooms(obstacle, o.ROOM, a.ROOM);
                Zv n = a.ZV;
                moveBox(n, dx, 0, dz);
                if (!stepCrossesBox(a.ZV, n, obstacle))
                    continue;
                resolveStep(a.ZV, n, obstacle, dx, dz);
                o.COL_BY = static_cast<int16_t>(slot);
                if (!inCol(a, os))
                    for (int16_t& c : a.COL)
                        if (c == -1) {
                            c = static_cast<int16_t>(os);
                            break;
                        }
            }
        }

        // 8. The step.
        a.stepX = static_cast<int16_t>(sx + dx);
        a.stepY = static_cast<int16_t>(sy + dy);
        a.stepZ = static_cast<int16_t>(sz + dz);
        // ZV moves by this pass's delta now; world and room positions follow only when the totals
        // are committed.
        moveBox(a.ZV, dx, dy, dz);
    }

    // 9. Vertical.
    if (a.yMove.duration == 0) {
        // With no vertical interpolation running, the vertical step is committed at once.
        a.worldY = static_cast<int16_t>(a.worldY + a.stepY);
        a.ROOM_Y = static_cast<int16_t>(a.ROOM_Y + a.stepY);
        a.stepY = 0;
        // The box is extended by 100 on y2; the actor is supported when ROOM_Y is at least -10,
        // the extended box meets a hard box, or it overlaps any actor in use, which is then marked
        // as touched.
        if (a.flags & kActorCanFall) {
            Zv c = a.ZV;
            c.y2 += 100;
            bool supported = a.ROOM_Y >= -10 || findHardCollisions(&c, roomOf(a.ROOM)) > 0;
            for (int32_t os = 0; os < kActorSlotCount; ++os) {
                Actor& o = actorTable[os];
                if (os == slot || !inUse(o))
                    continue;
                Zv test = c;
                // Here the test box goes into the other actor's room frame, the reverse of the
                // obstacle moves above.
                if (o.ROOM != a.ROOM)
                    moveBoxBetweenRooms(test, a.ROOM, o.ROOM);
                if (boxesOverlap(test, o.ZV)) {
                    o.COL_BY = static_cast<int16_t>(slot);
                    supported = true;
                }
            }
            // Unsupported: a vertical move from 0 to 2000 over 40 starts, and FALLING is set below
            // while it runs.
            if (supported)
                a.FALLING = 0;
            else
                initInterpolatedValue(0, 2000, 40, a.yMove);
        }
    }
    // -1 is excluded because it is a one-pass offset, not a running interpolation.
    if (a.yMove.duration != 0 && a.yMove.duration != -1 && (a.flags & kActorCanFall))
        a.FALLING = 1;

    // 10. Releasing pushed objects.
    for (int16_t old : oldCol) {
        // A pushable that was in COL at the start of the pass but is no longer stops animating and
        // is made still again.
        if (old < 0 || old >= kActorSlotCount || inCol(a, old))
            continue;
        Actor& o = actorTable[old];
        if (!(o.flags & kActorPushable))
            continue;
        o.flags &= static_cast<uint16_t>(~kActorAnimated);
        setActorStillFlags(old);
    }

    // 11. Keyframes.
    if (a.END_FRAME != 0) {
        // Keyframe reached: advance; past the last keyframe the animation ends and FRAME wraps to
        // 0.
        ++a.FRAME;
        if (a.FRAME >= a.numFrames) {
            a.END_ANIM = 1;
            a.FRAME = 0;
            // Non-repeating with nothing queued: games 2 and 3 hold the last keyframe, and the
            // uninterruptible bit is dropped so InitAnim accepts animInfo as a repeating
            // follow-up; an animInfo of -1 queues a stop instead.
            if (!(a.animType & kAnimRepeat) && a.newAnim == -1) {
                if (gameId == 2 || gameId == 3) {
                    a.FRAME = static_cast<int16_t>(std::max(0, a.numFrames - 1));
                    a.END_FRAME = 0;
                }
                a.animType = static_cast<int16_t>(a.animType & ~kAnimUninterruptible);
                InitAnim(a.animInfo, kAnimRepeat, -1);
                setPendingAnimLatch(slot, a.newAnim);
            }
        }
        // Totals are committed at every keyframe, so the next keyframe's pro-rata step starts from
        // zero.
        commitStepXZ(a);
        return;
    }

    // 12.
    if (a.ANIM == -1 && a.speed != 0 && a.speedChange.duration == 0) {
        // A speed-only actor whose ramp finished commits its step and restarts the ramp, so totals
        // are again measured from zero.
        commitStepXZ(a);
        initInterpolatedValue(0, a.speed, 30, a.speedChange);
    }
    // END_ANIM stays 1 only for the pass in which an animation ends or stops.
    a.END_ANIM = 0;
}
