/*
 * Tests keyframe posing and interpolation, the pose-smoothing helpers, animation requests through
 * InitAnim, and the per-pass actor update: animation end, movement ramps, falling, pushing and
 * actor-to-actor collisions. The fixture resets the shared globals these functions read before
 * each test: game id 0, timer at 1000, smoothing off, a cleared actor table, one room and four
 * world objects, with slot 0 as the current actor. Each test advances gameTimer between
 * setAnimKeyframe and interpolateAnimKeyframe, or before each updateActorAnimation pass. The time
 * passed since the keyframe was set is what decides the interpolated pose and step.
 */
#include "world/animation.h"

#include <gtest/gtest.h>

#include "data/anim.h"
#include "data/body.h"
#include "data/detect.h"
#include "platform/config.h"
#include "world/actors.h"
#include "world/floor.h"
#include "world/gameTime.h"
#include "world/interpolated.h"
#include "world/room.h"
#include "world/world.h"

namespace {

// Builds a one-bone, two-frame animation whose bone of the given type goes from `from` to `to`.
// Frame 1 holds the duration that interpolation spreads over and a stepZ of -100, so animStepZ
// shows the share of -100 covered so far.
Anim twoFrames(int16_t type, int16_t from, int16_t to, uint16_t duration)
{
    Anim anim;
    anim.numFrames = 2;
    anim.numBones = 1;
    anim.frames.resize(2);
    anim.frames[0].duration = 1;
    anim.frames[0].bones = {AnimBone{type, from, 0, 0, {}}};
    anim.frames[1].duration = duration;
    anim.frames[1].stepZ = -100;
    anim.frames[1].bones = {AnimBone{type, to, 0, 0, {}}};
    return anim;
}

// A one-bone body that setAnimKeyframe accepts. SetKeyframeRefusesFramesPastTheEnd shows it is
// refused once flags is 0, and ShortExtraHeaderGetsRoomForTheTime shows an empty extraHeader is
// grown back to these six bytes.
Body bonedBody()
{
    Body body;
    body.flags = 0x02;
    body.extraHeader.assign(6, 0);
    body.bones.resize(1);
    body.boneOrder = {0};
    return body;
}

class Animation : public ::testing::Test {
protected:
    void SetUp() override
    {
        gameId = 0;
        gameTimer = 1000;
        gameConfig.poseSmoothing = false;
        // Actors live in a global table, so every slot is reset to keep one test's state out of
        // the next.
        for (Actor& a : actorTable)
            a = Actor{};
        rooms.assign(1, Room{});
        worldObj.assign(4, WorldObj{});
        use(0);
        actorTable[0].worldObjIndex = 0;
    }
    // Sets currentActor and currentActorIndex together so the pointer and the index always name
    // the same slot.
    void use(int slot)
    {
        currentActor = &actorTable[slot];
        currentActorIndex = slot;
    }
};

TEST_F(Animation, PoseInterpolation)
{
    struct Case {
        const char* name;
        int16_t type, from, to;
        uint16_t duration;
        uint32_t elapsed;
        int16_t expected;
    };
    // Angles wrap at 1024 and take the short way. From 10 to 1000 the path is -34, and half of it
    // gives 10 - 17 = -7, which wraps to 1017. From 1000 to 10 the path is +34, giving 1000 + 17 =
    // 1017. Exactly half a turn keeps the direction it is given, so both 0 to 512 and 512 to 0
    // pass through 256. For translate at 1 of 4 ticks: -100 + 200 / 4 = -50.
    const Case cases[] = {
        {"angle up the short way", 0, 10, 1000, 4, 2, 1017},
        {"angle down the short way", 0, 1000, 10, 4, 2, 1017},
        {"half turn keeps its direction up", 0, 0, 512, 4, 2, 256},
        {"half turn keeps its direction down", 0, 512, 0, 4, 2, 256},
        {"translate", 1, -100, 100, 4, 1, -50},
        {"other type keeps its value", 5, 0, 100, 4, 1, 77},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Anim anim = twoFrames(c.type, c.from, c.to, c.duration);
        Body body = bonedBody();
        body.bones[0].transformX = 77;
        // setAnimKeyframe returns 1 and takes the current gameTimer as the keyframe's start, so
        // the timer advance below is the elapsed time.
        ASSERT_EQ(setAnimKeyframe(0, anim, body), 1);
        // 77 is written again after setAnimKeyframe so the check sees only what interpolation does
        // to a type-5 bone.
        if (c.type == 5)
            body.bones[0].transformX = 77;
        gameTimer += c.elapsed;
        // Returns 0 while the target keyframe is not yet reached.
        EXPECT_EQ(interpolateAnimKeyframe(1, anim, body), 0);
        EXPECT_EQ(body.bones[0].transformX, c.expected);
        // The step is prorated with integer division: 2 of 4 ticks gives -100 * 2 / 4 = -50.
        EXPECT_EQ(animStepZ, -100 * int32_t(c.elapsed) / c.duration);
    }
}

TEST_F(Animation, ExtremeKeyframesDoNotOverflow)
{
    // Full int16 spans over the longest keyframe, one tick before its end.
    struct Case {
        const char* name;
        int16_t type, from, to;
        int16_t expected;
    };
    // Translate: the full 65535 span scaled by 65534 / 65535 gives 65534, and -32768 + 65534 =
    // 32766, with no wrap in the intermediate product.
    const Case cases[] = {
        {"translate across the whole range", 1, -32768, 32767, 32766},
        {"angle the long way up", 0, 32767, -32168, -32166},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Anim anim = twoFrames(c.type, c.from, c.to, 65535);
        anim.frames[1].stepZ = -32768;
        Body body = bonedBody();
        ASSERT_EQ(setAnimKeyframe(0, anim, body), 1);
        gameTimer += 65534;
        EXPECT_EQ(interpolateAnimKeyframe(1, anim, body), 0);
        EXPECT_EQ(body.bones[0].transformX, c.expected);
        // -32768 * 65534 / 65535 is -32767.5, and truncation toward zero gives -32767.
        EXPECT_EQ(animStepZ, -32767);
    }
}

// Elapsed time equals the one-tick duration. Interpolation therefore returns 1, lands exactly on
// 40, moves currentKeyframe to frame 1 and gives the whole step, even with smoothing on.
TEST_F(Animation, ShortKeyframeReachedAtOnceEvenWhenSmoothing)
{
    gameConfig.poseSmoothing = true;
    Anim anim = twoFrames(1, 0, 40, 1);
    Body body = bonedBody();
    setAnimKeyframe(0, anim, body);
    gameTimer += 1;
    EXPECT_EQ(interpolateAnimKeyframe(1, anim, body), 1);
    EXPECT_EQ(body.bones[0].transformX, 40);
    EXPECT_EQ(body.currentKeyframe, &anim.frames[1]);
    EXPECT_EQ(animStepZ, -100);
}

TEST_F(Animation, PoseSmoothingCurvesThroughTheNeighbours)
{
    Anim anim;
    anim.numFrames = 3;
    anim.numBones = 1;
    anim.frames.resize(3);
    const int16_t xs[3] = {0, 100, 400};
    for (int f = 0; f < 3; ++f) {
        anim.frames[f].duration = 10;
        anim.frames[f].bones = {AnimBone{1, xs[f], 0, 0, {}}};
    }
    for (bool smoothing : {false, true}) {
        SCOPED_TRACE(smoothing);
        gameConfig.poseSmoothing = smoothing;
        Body body = bonedBody();
        // Starting at keyframe 1 and interpolating toward 2 for 5 of 10 ticks: linearly this is
        // 100 + (400 - 100) * 5 / 10 = 250.
        setAnimKeyframe(1, anim, body);
        gameTimer += 5;
        interpolateAnimKeyframe(2, anim, body);
        // Catmull-Rom through 0, 100, 400, 400 at one half: 256.25.
        EXPECT_EQ(body.bones[0].transformX, smoothing ? 256 : 250);
    }
}

TEST_F(Animation, SmoothingHelpers)
{
    EXPECT_FLOAT_EQ(catmullRom(0, 0, 10, 10, 0.5f), 5.0f);
    int16_t out = 0;
    // Unwrapped, the four angles are 1000, 1020, 1034 and 1054. Halfway between the middle two,
    // the evenly spaced curve gives 1027, which wraps to 3.
    smoothAngle(out, 1000, 1020, 10, 30, 0.5f);   // across 0, the short way
    EXPECT_EQ(out, 3);
}

TEST_F(Animation, SetKeyframeRefusesFramesPastTheEnd)
{
    Anim anim = twoFrames(0, 0, 0, 4);
    Body body = bonedBody();
    // Index 2 equals numFrames, so it is one past the last frame. Index -1 is refused as well.
    EXPECT_EQ(setAnimKeyframe(2, anim, body), 0);
    EXPECT_EQ(setAnimKeyframe(-1, anim, body), 0);
    body.flags = 0;
    EXPECT_EQ(setAnimKeyframe(0, anim, body), 0);
}

TEST_F(Animation, ShortExtraHeaderGetsRoomForTheTime)
{
    Anim anim = twoFrames(0, 0, 100, 4);
    Body body = bonedBody();
    body.extraHeader.clear();
    EXPECT_EQ(setAnimKeyframe(0, anim, body), 1);
    EXPECT_EQ(body.extraHeader.size(), 6u);
}

TEST_F(Animation, RequestsByGame)
{
    struct Case {
        const char* name;
        int game;
        int16_t animType;
        // waiting and waitingType preset newAnim and newAnimType, a request made earlier but not
        // yet started. result is InitAnim's return value.
        int16_t waiting, waitingType;   // a request not yet started
        int32_t result;
        int16_t newAnim, animInfo;
    };
    const Case cases[] = {
        {"first game refuses during an uninterruptible one", 0, 2, -1, 0, 0, -1, -1},
        {"first game keeps an uninterruptible one waiting", 0, 0, 7, 2, 0, 7, -1},
        {"later games make it the follower", 2, 2, -1, 0, 1, -1, 9},
        {"a plain request waits for the next pass", 0, 0, -1, 0, 1, 9, -1},
        {"a plain request replaces a plain waiting one", 0, 0, 7, 0, 1, 9, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        gameId = c.game;
        Actor& a = actorTable[0];
        a = Actor{};
        a.worldObjIndex = 0;
        a.flags = kActorAnimated;
        a.ANIM = 3;
        a.animType = c.animType;
        a.newAnim = c.waiting;
        a.newAnimType = c.waitingType;
        EXPECT_EQ(InitAnim(9, 0, -1), c.result);
        EXPECT_EQ(a.newAnim, c.newAnim);
        EXPECT_EQ(a.animInfo, c.animInfo);
    }
    Actor& a = actorTable[0];
    a.animType = 0;
    // Animation 3 is already in ANIM. The call returns 0 and only updates animType and animInfo.
    EXPECT_EQ(InitAnim(3, 1, 4), 0);   // the running one: flags only
    EXPECT_EQ(a.animType, 1);
    EXPECT_EQ(a.animInfo, 4);
}

TEST_F(Animation, NonRepeatingEndStopsTheActorNextPass)
{
    for (int game : {0, 2}) {
        SCOPED_TRACE(game);
        gameId = game;
        Actor& a = actorTable[0];
        a = Actor{};
        a.worldObjIndex = 0;
        a.flags = kActorAnimated;
        a.ANIM = 3;
        a.numFrames = 2;
        // On the last frame (1 of 2) with END_FRAME set and animInfo -1 there is no follow-up
        // animation, so this pass ends the animation.
        a.FRAME = 1;
        a.END_FRAME = 1;
        a.animInfo = -1;
        updateActorAnimation();
        EXPECT_EQ(a.END_ANIM, 1);
        EXPECT_EQ(a.FRAME, game == 2 ? 1 : 0);   // later games hold the last pose
        EXPECT_EQ(a.newAnim, -2);
        // The pass after the end clears kActorAnimated and sets kActorStill, while END_ANIM stays
        // 1.
        updateActorAnimation();
        EXPECT_EQ(a.flags & (kActorAnimated | kActorStill), kActorStill);
        EXPECT_EQ(a.END_ANIM, 1);
    }
}

TEST_F(Animation, MoverWithoutAnimationStepsWhenItsRampEnds)
{
    Actor& a = actorTable[0];
    a.speed = 5;
    a.ZV = {-10, 10, -10, 0, -10, 10};
    // Speed ramps from 0 to 5 over 30 ticks. After 31 one-tick passes the ramp has run out and the
    // test expects the whole 5 units applied: roomZ 5, ZV.z1 from -10 to -5, and no step left in
    // stepZ.
    initInterpolatedValue(0, 5, 30, a.speedChange);
    for (int i = 0; i < 31; ++i) {
        gameTimer += 1;
        updateActorAnimation();
    }
    EXPECT_EQ(a.roomZ, 5);
    EXPECT_EQ(a.stepZ, 0);
    EXPECT_EQ(a.ZV.z1, -5);
}

TEST_F(Animation, FallingThresholds)
{
    struct Case {
        int16_t y;
        bool hardBelow;
        bool falls;
    };
    // A base at -11 falls and one at -10 does not, which pins the threshold between them. At -500
    // the hard box placed 50 to 60 below the base stops the fall.
    const Case cases[] = {{-11, false, true}, {-10, false, false}, {-500, true, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.y);
        Actor& a = actorTable[0];
        a = Actor{};
        a.worldObjIndex = 0;
        a.flags = kActorCanFall;
        a.ROOM_Y = c.y;
        a.ZV = {-10, 10, c.y - 100, c.y, -10, 10};
        rooms[0].hardCols.clear();
        if (c.hardBelow)
            rooms[0].hardCols.push_back({{-50, 50, c.y + 50, c.y + 60, -50, 50}, 0, 0});
        updateActorAnimation();
        EXPECT_EQ(a.yMove.duration != 0, c.falls);
        EXPECT_EQ(a.FALLING, c.falls ? 1 : 0);
    }
}

TEST_F(Animation, PushAndRelease)
{
    Actor& pusher = actorTable[0];
    pusher.speed = 4;
    pusher.testCol = 1;
    pusher.BETA = 0;
    pusher.ZV = {-10, 10, -10, 0, -10, 10};
    // A constant speed of 4 (ramp from 4 to 4), with collisions on and BETA 0, drives the pusher's
    // front face at z 10 toward the box starting at 12.
    initInterpolatedValue(4, 4, 1, pusher.speedChange);
    Actor& box = actorTable[1];
    box.worldObjIndex = 1;
    // kActorPushable makes the box move when hit. The test expects it to gain kActorAnimated while
    // pushed.
    box.flags = kActorPushable | kActorStill;
    box.ZV = {-10, 10, -10, 0, 12, 40};
    for (int i = 0; i < 4; ++i) {
        gameTimer += 1;
        updateActorAnimation();
    }
    EXPECT_GT(box.roomZ, 0);
    EXPECT_TRUE(box.flags & kActorAnimated);
    // The pusher turns away: the box is set still the first pass it is left.
    pusher.BETA = 512;
    initInterpolatedValue(4, 4, 1, pusher.speedChange);
    gameTimer += 1;
    updateActorAnimation();
    EXPECT_FALSE(box.flags & kActorAnimated);
    EXPECT_TRUE(box.flags & kActorStill);
}

TEST_F(Animation, OnlyAWalkerWithCollisionsStopsAtAnActor)
{
    // A thrown object flies with collisions off and must not be held up.
    struct Case {
        const char* name;
        int16_t testCol;
        int32_t frontZ;   // the walker's front face after six passes
    };
    // With collisions on, the front face stays at 10, two short of the still actor's face at 12.
    // With them off it ends at 14, inside that actor.
    const Case cases[] = {
        {"collisions on: stops short of the actor", 1, 10},
        {"collisions off: walks into the actor", 0, 14},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Actor& walker = actorTable[0];
        walker = Actor{};
        walker.worldObjIndex = 0;
        walker.speed = 4;
        walker.testCol = c.testCol;
        walker.ZV = {-10, 10, -10, 0, -10, 10};
        initInterpolatedValue(4, 4, 1, walker.speedChange);
        Actor& still = actorTable[1];
        still = Actor{};
        still.worldObjIndex = 1;
        still.ZV = {-10, 10, -10, 0, 12, 40};
        for (int i = 0; i < 6; ++i) {
            gameTimer += 1;
            updateActorAnimation();
        }
        EXPECT_EQ(walker.ZV.z2, c.frontZ);
        EXPECT_EQ(still.ZV.z1, 12);   // not pushable: never moves
        // COL_BY staying 0 shows the still actor recorded no collision in either case.
        EXPECT_EQ(still.COL_BY, 0);
    }
}

TEST_F(Animation, StepCrossingAThinBox)
{
    // The box is only 2 wide in x. A step from -10..0 to 2..12 overlaps it at neither end, yet
    // passes through it.
    const Zv thin{0, 2, 0, 10, -50, 50};
    EXPECT_TRUE(stepCrossesBox({-10, 0, 0, 10, -5, 5}, {2, 12, 0, 10, -5, 5}, thin));
    // The same x step with z at 60..70, outside the box's -50..50, does not cross it. The next
    // line moves y to 20..30, outside 0..10, with the same result.
    EXPECT_FALSE(stepCrossesBox({-10, 0, 0, 10, 60, 70}, {2, 12, 0, 10, 60, 70}, thin));
    EXPECT_FALSE(stepCrossesBox({-10, 0, 20, 30, -5, 5}, {2, 12, 20, 30, -5, 5}, thin));
}

} // namespace
