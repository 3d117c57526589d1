// Posing bodies between keyframes: bodies whose bones carry a rotation
// triple, and previous poses that do not match the target keyframe.
#include <gtest/gtest.h>

#include "data/anim.h"
#include "data/body.h"
#include "platform/config.h"
#include "world/animation.h"
#include "world/gameTime.h"

namespace {

AnimBone bone(int16_t type, int16_t x, int16_t y, int16_t z, std::optional<AnimRotation> rotation = {})
{
    return AnimBone{type, x, y, z, rotation};
}

// Frame 0 lasts 1 tick; frame 1 lasts 4 ticks.
Anim twoFrames(std::vector<AnimBone> from, std::vector<AnimBone> to)
{
    Anim anim;
    anim.numFrames = 2;
    anim.numBones = static_cast<int16_t>(to.size());
    anim.frames.resize(2);
    anim.frames[0].duration = 1;
    anim.frames[0].bones = std::move(from);
    anim.frames[1].duration = 4;
    anim.frames[1].bones = std::move(to);
    return anim;
}

Body body(size_t bones, bool rotations)
{
    Body b;
    b.flags = static_cast<uint16_t>(rotations ? 0x0A : 0x02);
    b.extraHeader.assign(6, 0);
    b.bones.resize(bones);
    for (size_t j = 0; j < bones; ++j)
        b.boneOrder.push_back(static_cast<int16_t>(j));
    return b;
}

class AnimationPose : public ::testing::Test {
protected:
    void SetUp() override
    {
        gameTimer = 1000;
        gameConfig.poseSmoothing = false;
    }
    void TearDown() override { gameConfig.poseSmoothing = false; }
};

// Translations move linearly, rotation triples take the shorter way round,
// rotate-type transforms stay put; smoothing never applies to such bodies.
TEST_F(AnimationPose, RotationTriplesInterpolateTheShortWay)
{
    for (const bool smoothing : {false, true}) {
        SCOPED_TRACE(smoothing ? "smoothing" : "linear");
        gameConfig.poseSmoothing = smoothing;
        Anim anim = twoFrames({bone(1, 0, 0, 0, AnimRotation{10, 1000, 500}), bone(0, 5, 6, 7, AnimRotation{0, 0, 0})},
                              {bone(1, 100, -40, 8, AnimRotation{1000, 10, 0}),
                               bone(0, 100, 200, 300, AnimRotation{-300, 300, 0})});
        Body b = body(2, true);
        gameTimer = 1000;
        ASSERT_EQ(setAnimKeyframe(0, anim, b), 1);
        gameTimer += 1;   // a quarter of frame 1's 4 ticks (smoothed, 100 would give 20)
        ASSERT_EQ(interpolateAnimKeyframe(1, anim, b), 0);

        EXPECT_EQ(b.bones[0].transformX, 25);
        EXPECT_EQ(b.bones[0].transformY, -10);
        EXPECT_EQ(b.bones[0].transformZ, 2);
        ASSERT_TRUE(b.bones[0].rotation.has_value());
        EXPECT_EQ(b.bones[0].rotation->alpha, 1026);   // 10 -> 1000 goes down through 0: 1034 - 8
        EXPECT_EQ(b.bones[0].rotation->beta, 1008);    // 1000 -> 10 goes up through 1024
        EXPECT_EQ(b.bones[0].rotation->gamma, 375);

        EXPECT_EQ(b.bones[1].transformType, 0);
        EXPECT_EQ(b.bones[1].transformX, 5);
        EXPECT_EQ(b.bones[1].transformY, 6);
        EXPECT_EQ(b.bones[1].transformZ, 7);
        ASSERT_TRUE(b.bones[1].rotation.has_value());
        EXPECT_EQ(b.bones[1].rotation->alpha, -75);
        EXPECT_EQ(b.bones[1].rotation->beta, 75);
        EXPECT_EQ(b.bones[1].rotation->gamma, 0);

        gameTimer += 3;   // reached: the target whole
        ASSERT_EQ(interpolateAnimKeyframe(1, anim, b), 1);
        EXPECT_EQ(b.bones[0].rotation->alpha, 1000);
        EXPECT_EQ(b.bones[1].transformX, 100);
        EXPECT_EQ(b.bones[1].rotation->alpha, -300);
    }
}

// A previous pose of another animation with fewer bones: the bones it lacks
// start from the target.
TEST_F(AnimationPose, ShortPreviousPose)
{
    for (const bool rotations : {false, true}) {
        SCOPED_TRACE(rotations ? "rotation triples" : "plain");
        Anim one = twoFrames({bone(1, 0, 0, 0, AnimRotation{})}, {bone(1, 0, 0, 0, AnimRotation{})});
        one.numBones = 1;
        Anim two = twoFrames({bone(1, 0, 0, 0, AnimRotation{}), bone(1, 0, 0, 0, AnimRotation{})},
                             {bone(1, 40, 0, 0, AnimRotation{}), bone(1, 80, -8, 12, AnimRotation{})});
        Body b = body(2, rotations);
        b.bones[1].transformX = 999;
        gameTimer = 1000;
        ASSERT_EQ(setAnimKeyframe(0, one, b), 1);   // the previous pose holds one bone
        gameTimer += 2;
        ASSERT_EQ(interpolateAnimKeyframe(1, two, b), 0);
        EXPECT_EQ(b.bones[0].transformX, 20);
        EXPECT_EQ(b.bones[1].transformX, 80);
        EXPECT_EQ(b.bones[1].transformY, -8);
        EXPECT_EQ(b.bones[1].transformZ, 12);
    }
}

// A rotation triple absent from the previous or the target keyframe is never
// read: the bone takes the target's triple as it is.
TEST_F(AnimationPose, MissingRotation)
{
    struct Case {
        const char* name;
        std::optional<AnimRotation> previous, target;
        std::optional<AnimRotation> expected;
    };
    const Case cases[] = {
        {"previous lacks it", std::nullopt, AnimRotation{100, 200, 300}, AnimRotation{100, 200, 300}},
        {"target lacks it", AnimRotation{100, 200, 300}, std::nullopt, std::nullopt},
        {"both have it", AnimRotation{0, 0, 0}, AnimRotation{100, 200, 300}, AnimRotation{50, 100, 150}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Anim anim = twoFrames({bone(1, 0, 0, 0, c.previous)}, {bone(1, 60, 0, 0, c.target)});
        Body b = body(1, true);
        gameTimer = 1000;
        ASSERT_EQ(setAnimKeyframe(0, anim, b), 1);
        b.bones[0].rotation = AnimRotation{1, 2, 3};   // the body always has room for one
        gameTimer += 2;
        ASSERT_EQ(interpolateAnimKeyframe(1, anim, b), 0);
        EXPECT_EQ(b.bones[0].transformX, 30);
        ASSERT_EQ(b.bones[0].rotation.has_value(), c.expected.has_value());
        if (c.expected) {
            EXPECT_EQ(b.bones[0].rotation->alpha, c.expected->alpha);
            EXPECT_EQ(b.bones[0].rotation->beta, c.expected->beta);
            EXPECT_EQ(b.bones[0].rotation->gamma, c.expected->gamma);
        }
    }
}

} // namespace
