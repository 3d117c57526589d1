// The life opcodes' 2D animations on a real sprite set: the actor becomes a
// sprite actor and the main loop's advance plays its sequence.
#include <gtest/gtest.h>

#include "data/gameFile.h"
#include "data/hqr.h"
#include "fixtures/pak.h"
#include "fixtures/sprites.h"
#include "lifeWorld.h"
#include "render/spriteSet.h"
#include "world/actors.h"
#include "world/gameTime.h"
#include "world/mainLoop.h"

namespace {

class LifeSpriteActor : public ::testing::Test {
protected:
    fx::DataFolder data;

    void SetUp() override
    {
        dataFolderPath = data.str() + "/";
        // Set 0: sequence 0 of one step, sequence 1 of three steps of 2 ticks.
        fx::SpriteSetSpec s;
        s.frames.resize(3);
        // Sequence 0 is a single 9-tick step on frame 0; sequence 1 shows frames 0, 1 and 2 for 2
        // ticks each, 6 ticks per pass.
        s.sequences = {{{0, 9}}, {{0, 2}, {1, 2}, {2, 2}}};
        data.write("LISTHYB.PAK", fx::makePak({{fx::makeSpriteSet(s)}}));
        // TearDown frees this cache and clears the path, so no later test sees this set.
        spriteSetHqrCache = createDecodedHqrCache("LISTHYB", 20000);
    }
    void TearDown() override
    {
        delete spriteSetHqrCache;
        spriteSetHqrCache = nullptr;
        dataFolderPath.clear();
    }
};

TEST_F(LifeSpriteActor, RepeatPlaysTheSequenceOfTheSet)
{
    lifeTest::World world(2);
    Actor& a = actorTable[0];
    a.flags = 0x41;
    const std::string log = world.run("ANIM_HYBRIDE_REPEAT 0, 1; END");
    EXPECT_EQ(log.find("has no sequence"), std::string::npos) << log;
    // The operands 0, 1 land in ANIM and BODY, and numFrames takes the three steps of sequence 1.
    EXPECT_EQ(a.ANIM, 0);
    EXPECT_EQ(a.BODY, 1);
    EXPECT_EQ(a.numFrames, 3);
    EXPECT_EQ(a.animType, 1);
    EXPECT_EQ(a.flags & 0x200, 0x200);

    currentActor = &a;
    // Ticks 2 and 4 enter frames 1 and 2; tick 6 wraps back to frame 0 and sets END_ANIM.
    const int16_t frames[] = {0, 1, 1, 2, 2, 0};
    const int16_t ends[] = {0, 0, 0, 0, 0, 1};
    for (int i = 0; i < 6; ++i) {
        ++gameTimer;
        advanceSpriteActorAnim();
        EXPECT_EQ(a.FRAME, frames[i]) << i;
        EXPECT_EQ(a.END_ANIM, ends[i]) << i;
    }
    EXPECT_EQ(a.ANIM, 0) << "repeating";
}

TEST_F(LifeSpriteActor, OnceStopsAtTheEndAndMissingSequencesStopTheSprite)
{
    lifeTest::World world(2);
    Actor& a = actorTable[0];
    world.run("ANIM_HYBRIDE_ONCE 0, 0; END");
    EXPECT_EQ(a.numFrames, 1);
    currentActor = &a;
    // One advance covering all 9 ticks ends the single step, so the once animation sets END_ANIM
    // and drops ANIM to -1.
    gameTimer += 9;
    advanceSpriteActorAnim();
    EXPECT_EQ(a.END_ANIM, 1);
    EXPECT_EQ(a.ANIM, -1);

    // Set 0 holds only sequences 0 and 1, so sequence 2 is logged as missing and the actor's flags
    // end at 0.
    const std::string log = world.run("ANIM_HYBRIDE_ONCE 0, 2; END");
    EXPECT_NE(log.find("[LIFE] Sprite set 0 has no sequence 2"), std::string::npos) << log;
    EXPECT_EQ(a.flags, 0);
}

} // namespace
