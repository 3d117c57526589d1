/*
 * Runs assembled life scripts on a lifeTest::World and checks the flow opcodes. These are the
 * conditional jumps, SWITCH with CASE and MULTI_CASE, 16-bit variable arithmetic, out-of-range
 * indexes, LIFE and LIFE_MODE, the two game-over waits and a few small opcodes. Each World is
 * built for one game index, and the tests read its varStore and globals such as CVars, actorTable
 * and gameOver after the run. The game-over tests drive time through frameStepHooks.startFrame
 * with oneTickFrame, and each of them resets that hook's counters first.
 */
#include "life/lifeFlow.h"

#include <gtest/gtest.h>

#include "data/engineData.h"
#include "life/life.h"
#include "lifeWorld.h"
#include "platform/input.h"
#include "world/actors.h"
#include "world/gameTime.h"
#include "world/mainLoop.h"
#include "world/world.h"

namespace {

using lifeTest::World;

TEST(LifeFlow, ConditionsJumpWhenTheyFail)
{
    struct Case {
        const char* op;
        int a, b;
        bool holds;
    };
    // Each entry holds or fails by the named comparison of a against b. A holding test falls
    // through to VAR 1. A failing one jumps to the ELSE label and sets v2 instead.
    const Case cases[] = {
        {"IF_EGAL", 3, 3, true}, {"IF_EGAL", 3, 4, false}, {"IF_DIFFERENT", 3, 4, true}, {"IF_DIFFERENT", 3, 3, false},
        {"IF_SUP_EGAL", 4, 4, true}, {"IF_SUP_EGAL", 3, 4, false}, {"IF_SUP", 5, 4, true}, {"IF_SUP", 4, 4, false},
        {"IF_INF_EGAL", 4, 4, true}, {"IF_INF_EGAL", 5, 4, false}, {"IF_INF", -5, 4, true}, {"IF_INF", 4, 4, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.op) + " " + std::to_string(c.a) + " " + std::to_string(c.b));
        // Games 0 and 3 use different raw codes, so the same text is assembled and run for both.
        for (int game : {0, 3}) {
            World world(game);
            world.run(std::string(c.op) + " #" + std::to_string(c.a) + ", #" + std::to_string(c.b)
                      + ", ELSE; VAR 1, #1; END; ELSE: VAR 2, #1; END");
            EXPECT_EQ(world.varStore[1], c.holds ? 1 : 0);
            EXPECT_EQ(world.varStore[2], c.holds ? 0 : 1);
        }
    }
    // k = 0: both roads go on at the next instruction.
    World world;
    // Read with the raw codes and operand layouts pinned in the opcode tests, this is IF_EGAL of
    // constants 1 and 2 with jump offset 0, then VAR 3, #1 and END. The comparison fails, yet the
    // jump lands on the VAR, so v3 is still set to 1.
    world.runBytes(fx::lifeWords({4, -1, 1, -1, 2, 0, 19, 3, -1, 1, 12}));
    EXPECT_EQ(world.varStore[3], 1);
}

TEST(LifeFlow, SwitchCaseAndMultiCase)
{
    struct Case {
        const char* name;
        const char* script;
        int taken;   // value left in v1
    };
    const Case cases[] = {
        {"CASE without SWITCH compares with 0", "CASE 0, A; VAR 1, #1; END; A: VAR 1, #2; END", 1},
        {"CASE chain", "SWITCH #7; CASE 6, A; VAR 1, #6; END; A: CASE 7, B; VAR 1, #7; END; B: VAR 1, #9; END", 7},
        {"MULTI_CASE match in the middle", "SWITCH #7; MULTI_CASE 3, 1, 7, 9, A; VAR 1, #1; END; A: VAR 1, #2; END", 1},
        {"MULTI_CASE no match", "SWITCH #8; MULTI_CASE 3, 1, 7, 9, A; VAR 1, #1; END; A: VAR 1, #2; END", 2},
        {"MULTI_CASE of none always jumps", "MULTI_CASE 0, A; VAR 1, #1; END; A: VAR 1, #2; END", 2},
        {"SWITCH of a variable", "VAR 5, #3; SWITCH v5; CASE 3, A; VAR 1, #3; END; A: END", 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        World world;
        world.run(c.script);
        // v1 records which road each script took, because a value is written only on the branch
        // that is reached.
        EXPECT_EQ(world.varStore[1], c.taken);
    }
    // A negative count reads no value and still jumps.
    World world;
    // MULTI_CASE with count -3 and offset 5 reads no values. Its jump skips the five words of VAR
    // 1, #1; END and reaches VAR 1, #2.
    world.runBytes(fx::lifeWords({29, -3, 5, 19, 1, -1, 1, 12, 19, 1, -1, 2, 12}));
    EXPECT_EQ(world.varStore[1], 2);
}

TEST(LifeFlow, VariableArithmeticWrapsAt16Bits)
{
    struct Case {
        const char* script;
        int16_t before, after;
    };
    // Worked bounds: 32760 + 10 = 32770 wraps to 32770 - 65536 = -32766, and -32760 - 10 wraps to
    // 32766. ADD 4, v4 reads the variable it writes, so 3 + 3 = 6.
    const Case cases[] = {
        {"INC 4", 32767, -32768}, {"DEC 4", -32768, 32767}, {"ADD 4, #10", 32760, -32766},
        {"SUB 4, #10", -32760, 32766}, {"VAR 4, #-1", 9, -1}, {"ADD 4, v4", 3, 6},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.script);
        // Games 0 and 2 use different raw codes for these opcodes, so both assemblies are checked.
        for (int game : {0, 2}) {
            World world(game);
            world.varStore[4] = c.before;
            world.run(std::string(c.script) + "; END");
            EXPECT_EQ(world.varStore[4], c.after);
        }
    }
}

TEST(LifeFlow, IndexesOutOfRangeAreLogged)
{
    World world;
    // Each bad index is logged and the script goes on, so the later C_VAR 3 write still lands. VAR
    // 400 is one past the last of the 400 variables, and C_VAR 20 is one past the 20 defines.
    std::string log = world.run("VAR 400, #1; INC -1; SWITCH v9999; C_VAR 20, #1; C_VAR 3, #4; END");
    EXPECT_EQ(CVars[3], 4);
    EXPECT_NE(log.find("[LIFE] Variable 400 out of range (400 variables), not written\n"), std::string::npos);
    EXPECT_NE(log.find("[LIFE] Variable -1 out of range (400 variables), 0 used\n"), std::string::npos);
    EXPECT_NE(log.find("[LIFE] Variable 9999 out of range"), std::string::npos);
    EXPECT_NE(log.find("[LIFE] Define 20 out of range (20 defines), not written\n"), std::string::npos);
    // C_VAR has no raw code outside game 0, so game 1 writes the define with MODIF_C_VAR.
    World later(1);
    later.run("MODIF_C_VAR 2, #5; END");
    EXPECT_EQ(CVars[2], 5);
}

TEST(LifeFlow, LifeChangeLines)
{
    World world;
    actorTable[0].LIFE = 3;
    // Setting the life an object already has logs nothing. The 12 is the script number that the
    // change line quotes.
    EXPECT_EQ(world.run("LIFE 3; END", 12), "");
    EXPECT_EQ(world.run("LIFE 7; VAR 1, #1; END", 12), "[LIFE] Object 0: life 3 -> 7 (script 12)\n");
    EXPECT_EQ(actorTable[0].LIFE, 7);
    EXPECT_EQ(world.varStore[1], 1);   // the script runs on to its end
}

TEST(LifeFlow, LifeModeComparesLowBitsInLaterGames)
{
    for (int game : {0, 1, 2, 4}) {
        World world(game);
        actorTable[0].lifeMode = 0x11;
        world.run("LIFE_MODE 1; END");
        // Games 0 and 1 store the operand, so 0x11 becomes 1. Games 2 and 4 leave 0x11 in place.
        EXPECT_EQ(actorTable[0].lifeMode, game >= 2 ? 0x11 : 1) << game;
    }
}

// Frame counter and key window, shared by oneTickFrame and the two game-over tests, which reset
// them before each run.
int32_t s_frames = 0;
int32_t s_releaseAt = 0, s_pressAt = 0;
// Frame hook that counts frames. It holds key at 1 except on frames from s_releaseAt up to, but
// not including, s_pressAt, where key is 0.
int32_t oneTickFrame()
{
    ++s_frames;
    key = (s_frames >= s_releaseAt && s_frames < s_pressAt) ? 0 : 1;
    return 1;
}

TEST(LifeFlow, GameOverWaitsItsTicks)
{
    World world;
    frameStepHooks.startFrame = oneTickFrame;
    frameStepHooks.endFrame = nullptr;
    s_frames = 0;
    s_releaseAt = 0;
    // The window runs from frame 0 to 2^30, so key stays 0 for the whole run and only the passing
    // frames can end GAME_OVER.
    s_pressAt = 1 << 30;
    gameTimer = tickCounter = 500;
    world.run("GAME_OVER; VAR 1, #1; END");
    EXPECT_EQ(gameOver, 1);
    // GAME_OVER spends 120 one-tick frames, then ends the script before VAR 1 and clears
    // currentLifeNum.
    EXPECT_EQ(s_frames, 120);
    EXPECT_EQ(world.varStore[1], 0);   // the script stopped
    EXPECT_EQ(currentLifeNum, -1);
}

TEST(LifeFlow, WaitGameOverWantsAFreshPress)
{
    World world;
    frameStepHooks.startFrame = oneTickFrame;
    frameStepHooks.endFrame = nullptr;
    s_frames = 0;
    s_releaseAt = 3;   // held until frame 3
    s_pressAt = 6;     // pressed again on frame 6
    // The key starts held, so only a press after a release counts. Frames 1 and 2 keep it at 1,
    // frames 3 to 5 release it, and frame 6 presses it and ends the wait.
    key = 1;
    world.run("WAIT_GAME_OVER; VAR 1, #1; END");
    EXPECT_EQ(s_frames, 6);
    EXPECT_EQ(gameOver, 1);
    EXPECT_EQ(world.varStore[1], 0);
    // key is a global that the next test would otherwise see.
    key = 0;
}

TEST(LifeFlow, ThirdGameSkipsTheLoweringVar)
{
    struct Case {
        int game, life, before;
        int after;
        bool skipped;
    };
    // Only game 3 running life 734 with v319 above 10 keeps its value. At 9 the write raises it to
    // 10, and life 735 or game 2 write as usual. v1 shows that the script goes on either way.
    const Case cases[] = {
        {3, 734, 12, 12, true}, {3, 734, 9, 10, false}, {3, 735, 12, 10, false}, {2, 734, 12, 10, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.game) + " " + std::to_string(c.life) + " " + std::to_string(c.before));
        World world(c.game);
        world.varStore[319] = static_cast<int16_t>(c.before);
        world.run("VAR 319, #10; VAR 1, #1; END", c.life);
        EXPECT_EQ(world.varStore[319], c.after);
        EXPECT_EQ(world.varStore[1], 1);
    }
    // The DELETE after a skipped write reads its operand, removes nothing and clears the mark.
    World world(3);
    world.varStore[319] = 11;
    // Life 872 in game 3, with v319 at 11, also holds back the write. The log shows no DELETE, yet
    // the VAR 1 after it runs, so the DELETE's operand was read.
    const std::string log = world.run("VAR 319, #10; DELETE obj4.ROOM; VAR 1, #1; END", 872);
    EXPECT_EQ(world.varStore[1], 1);
    EXPECT_EQ(log.find("DELETE"), std::string::npos);
    // skippedVarLife back at -1 means the held-back write leaves no mark once the DELETE has
    // passed.
    EXPECT_EQ(skippedVarLife, -1);
}

TEST(LifeFlow, SmallOpcodes)
{
    World world(1);
    worldObj[0].stageLife = 0;
    const std::string log = world.run("STAGE_LIFE 42; SET_GROUND -120; PROTECT; PLUIE 3; RND_FREQ 5; START_CHRONO; END");
    EXPECT_EQ(worldObj[0].stageLife, 42);
    EXPECT_EQ(groundLevel, -120);
    // Of the six game-1 opcodes, only SET_GROUND and PROTECT write a log line.
    EXPECT_EQ(log, "[LIFE] SET_GROUND -120\n[LIFE] LM_PROTECT\n");
    World first(0);
    // MESSAGE_VALUE has a raw code only in game 0. It reads its two words and logs nothing, so VAR
    // 1 still runs.
    EXPECT_EQ(first.run("MESSAGE_VALUE 3, 4; VAR 1, #1; END"), "");
    EXPECT_EQ(first.varStore[1], 1);
}

} // namespace
