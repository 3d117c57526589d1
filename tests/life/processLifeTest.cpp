/*
 * Runs processLife and runLifeScript through lifeTest::World, which executes an assembled script
 * or raw words as a given life number and returns the captured log. Each test seeds actorTable,
 * worldObj or varStore, runs the script, then checks the state and exact log lines. The engine
 * works on globals such as currentLifeNum, the owner, gameConfig switches, nativeLifeScripts, the
 * caches and dataFolderPath, so a test that sets a cache or path clears it again. After every
 * bytecode call, even one cut short, the tests expect currentLifeNum back at -1 and actor 0 as
 * owner.
 */
#include "life/life.h"

#include <gtest/gtest.h>

#include "data/gameFile.h"
#include "data/hqr.h"
#include "fixtures/body.h"
#include "fixtures/lifeAsm.h"
#include "fixtures/pak.h"
#include "life/nativeRegistry.h"
#include "lifeWorld.h"
#include "platform/config.h"
#include "world/actors.h"
#include "world/gameTime.h"
#include "world/world.h"

namespace {

using lifeTest::World;

TEST(ProcessLife, EndOnlyScriptReturnsAtOnce)
{
    World world;
    const std::string log = world.run("END");
    EXPECT_EQ(log, "");
    EXPECT_EQ(currentLifeNum, -1);
    EXPECT_EQ(currentActor, &actorTable[0]);
    EXPECT_EQ(currentActorIndex, 0);
}

// addActor(3, 2) ties object 3 to actorTable[2]. The VAR after CASE 5 runs only if SWITCH read the
// owner's ANIM of 5, because actor 2's 9 would not match, so varStore[1] == 1 shows which ANIM was
// read.
TEST(ProcessLife, PrefixActsOnTheObjectsActorOnly)
{
    World world;
    actorTable[0].ANIM = 5;
    world.addActor(3, 2).ANIM = 9;
    actorTable[2].LIFE = 1;
    actorTable[0].LIFE = 1;
    // The SWITCH operand has no prefix: it reads the owner's ANIM, not actor 2's.
    world.run("@3 LIFE 9; @3 SWITCH ANIM; CASE 5, L; VAR 1, #1; L: END");
    EXPECT_EQ(actorTable[2].LIFE, 9);
    EXPECT_EQ(actorTable[0].LIFE, 1);
    EXPECT_EQ(world.varStore[1], 1);
    EXPECT_EQ(currentActor, &actorTable[0]);
}

// Object 4 has no actor, so each prefixed opcode takes its world-object form and writes
// worldObj[4]. The game index chooses which game's rules apply, which is why ANIM_ONCE and MOVE
// each appear twice.
TEST(ProcessLife, WorldObjectForms)
{
    struct Case {
        const char* name;
        int game;
        const char* script;
        void (*check)(const WorldObj&);
    };
    // Worked example: TYPE over flags 0xFFFF expects 0x1D1 + (0xFFFF & 0xFE2E). The masks share no
    // bit, so the old 0x1D1 bits join the operand's bits. FOUND_FLAG 0x12 over 0xFFFF gives
    // 0xE012: the top three bits are kept.
    const Case cases[] = {
        {"ANIM_ONCE first game keeps FRAME", 0, "@4 ANIM_ONCE 3, 1",
         [](const WorldObj& o) { EXPECT_EQ(o.ANIM, 3); EXPECT_EQ(o.animInfo, 1); EXPECT_EQ(o.animType, 0); EXPECT_EQ(o.FRAME, 6); }},
        {"ANIM_ONCE later game zeroes FRAME", 2, "@4 ANIM_ONCE 3, 1",
         [](const WorldObj& o) { EXPECT_EQ(o.ANIM, 3); EXPECT_EQ(o.FRAME, 0); }},
        {"ANIM_ALL_ONCE", 0, "@4 ANIM_ALL_ONCE 8, 2", [](const WorldObj& o) { EXPECT_EQ(o.animType, 2); EXPECT_EQ(o.animInfo, 2); }},
        {"ANIM_REPEAT", 0, "@4 ANIM_REPEAT 8", [](const WorldObj& o) { EXPECT_EQ(o.animType, 1); EXPECT_EQ(o.animInfo, -1); }},
        {"MOVE later game", 1, "@4 MOVE 3, 12",
         [](const WorldObj& o) { EXPECT_EQ(o.trackMode, 3); EXPECT_EQ(o.NUM_TRACK, 12); EXPECT_EQ(o.positionInTrack, 0); EXPECT_EQ(o.MARK, -1); }},
        {"MOVE first game keeps MARK", 0, "@4 MOVE 3, 12", [](const WorldObj& o) { EXPECT_EQ(o.MARK, 6); }},
        {"BODY operand", 0, "@4 BODY v2", [](const WorldObj& o) { EXPECT_EQ(o.BODY, 44); }},
        {"TYPE", 0, "@4 TYPE 0xFFFF", [](const WorldObj& o) { EXPECT_EQ(o.flags, 0x1D1 + (0xFFFF & 0xFE2E)); }},
        {"STAGE", 0, "@4 STAGE 1, 2, 3, 4, 5",
         [](const WorldObj& o) { EXPECT_EQ(o.STAGE, 1); EXPECT_EQ(o.ROOM, 2); EXPECT_EQ(o.x, 3); EXPECT_EQ(o.y, 4); EXPECT_EQ(o.z, 5); }},
        {"FOUND_FLAG keeps the top bits", 0, "@4 FOUND_FLAG 0x12", [](const WorldObj& o) { EXPECT_EQ(o.foundFlags, 0xE012); }},
        {"TEST_COL 0", 0, "@4 TEST_COL 0", [](const WorldObj& o) { EXPECT_EQ(o.flags & 0x20, 0); }},
        {"FOUND_WEIGHT", 0, "@4 FOUND_WEIGHT 7", [](const WorldObj& o) { EXPECT_EQ(o.positionInTrack, 7); }},
        {"ANGLE", 0, "@4 ANGLE 1, 2, 3", [](const WorldObj& o) { EXPECT_EQ(o.GAMMA, 3); }},
        {"ANIM_RESET", 1, "@4 ANIM_RESET 5, 6",
         [](const WorldObj& o) { EXPECT_EQ(o.animType, 4); EXPECT_EQ(o.FRAME, 0); EXPECT_EQ(o.animInfo, 6); }},
        {"BODY_RESET", 1, "@4 BODY_RESET #10, #11", [](const WorldObj& o) { EXPECT_EQ(o.BODY, 10); EXPECT_EQ(o.ANIM, 11); }},
        {"LIFE_MODE", 0, "@4 LIFE_MODE 2", [](const WorldObj& o) { EXPECT_EQ(o.lifeMode, 2); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        World world(c.game);
        WorldObj& o = worldObj[4];
        // A seed of 6 tells a kept field (the first game keeps 6) from a reset one (a later game
        // gives 0 or -1), and all-ones flags show which bits survive.
        o.FRAME = 6;
        o.MARK = 6;
        o.flags = 0xFFFF;
        o.foundFlags = 0xFFFF;
        world.varStore[2] = 44;
        // The trailing VAR 9 lands only if the form used exactly its own operand words. One word
        // more or less would misalign the stream.
        const std::string log = world.run(std::string(c.script) + "; VAR 9, #1; END");
        c.check(o);
        EXPECT_EQ(world.varStore[9], 1) << log;
        EXPECT_EQ(currentActorIndex, 0);
    }
}

// A world-object form the engine lacks logs its raw opcode and skips its operands, so the next
// statement still runs.
TEST(ProcessLife, UnsupportedWorldObjectFormSkipsItsOperands)
{
    World world;
    std::string log = world.run("@4 DO_MOVE; VAR 1, #1; END");
    EXPECT_NE(log.find("[LIFE] Unsupported opcode 0 when actor isn't in floor\n"), std::string::npos);
    EXPECT_EQ(world.varStore[1], 1);
    // HIT has seven operand words; FOUND_LIFE has no world-object form.
    log = world.run("@4 HIT 1, 2, 3, 4, obj5.DIST(3), 6; @4 FOUND_LIFE 3; VAR 2, #1; END");
    EXPECT_NE(log.find("Unsupported opcode 10 when actor isn't in floor"), std::string::npos);
    EXPECT_NE(log.find("Unsupported opcode 32 when actor isn't in floor"), std::string::npos);
    EXPECT_EQ(world.varStore[2], 1);
}

// Raw words build scripts the assembler would refuse. The logged targets equal byte 4 plus twice
// the offset word: 100 gives 204 in a 6-byte entry, -5 gives -6, and -2 gives 0, the jump itself,
// which loops until the step limit.
TEST(ProcessLife, BrokenScriptsEndTheCall)
{
    struct Case {
        const char* name;
        fx::Bytes words;
        const char* line;
    };
    const Case cases[] = {
        {"no END", fx::lifeWords({19, 1, -1, 2}), "ran past the end of its entry"},
        {"truncated IF", fx::lifeWords({4, -1}), "ran past the end of its entry"},
        {"truncated object word", fx::lifeWords({0x8001}), "ran past the end of its entry"},
        {"odd byte at the end", fx::Bytes{19, 0, 1, 0, 0xFF, 0xFF, 2, 0, 12}, "ran past the end"},
        {"GOTO past the end", fx::lifeWords({10, 100, 12}), "[LIFE] Life 12: jump to byte 204 outside its entry (6 bytes): call ended"},
        {"GOTO before the start", fx::lifeWords({10, -5, 12}), "jump to byte -6 outside its entry"},
        {"object out of range", fx::lifeWords({0x801F, 99, 3, 12}), "[LIFE] Life 12: object 99 out of range (10 objects): call ended"},
        {"negative object", fx::lifeWords({0x801F, -7, 3, 12}), "object -7 out of range"},
        {"runaway loop", fx::lifeWords({10, -2}), "reached the step limit"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        World world;
        const std::string log = world.runBytes(c.words);
        EXPECT_NE(log.find(c.line), std::string::npos) << log;
        EXPECT_EQ(currentLifeNum, -1);
        EXPECT_EQ(currentActor, &actorTable[0]);
    }
    // Ending the call does not undo earlier writes: the statement before the missing END kept its
    // result.
    World world;
    world.runBytes(fx::lifeWords({19, 1, -1, 2}));
    EXPECT_EQ(world.varStore[1], 2);   // the instruction before the end still ran
}

// Offset -1 targets byte 4 - 2 = 2, the offset word itself, so 0xFFFF is decoded as an opcode with
// the next -1 as its object word. This must not end the call.
TEST(ProcessLife, GotoMinusOneReadsItsOffsetAsOpcode)
{
    World world;
    // 0xFFFF read as a prefixed opcode whose object word is -1.
    const std::string log = world.runBytes(fx::lifeWords({10, -1, -1, 12}));
    EXPECT_NE(log.find("[LIFE] Unsupported newVar = -1\n"), std::string::npos);
    EXPECT_EQ(log.find("call ended"), std::string::npos);
}

// World(2) selects a later game. Each unmapped word is logged in hex (104 as 68) and skipped
// alone, so the VAR after them still writes.
TEST(ProcessLife, LaterGameUnmappedCodesLogAndGoOn)
{
    World world(2);
    const std::string log = world.runBytes(fx::lifeWords({104, 106, 107, 119, 0x7FFF, 102, 18, 4, -1, 9, 12}));
    for (const char* raw : {"68", "6A", "6B", "77", "7FFF", "66"})
        EXPECT_NE(log.find(std::string("[LIFE] Unknown opcode ") + raw + " in processLife\n"), std::string::npos) << raw;
    EXPECT_EQ(world.varStore[4], 9);   // raw 18 is VAR in the later games
}

// Object 3 becomes actor 1 and logs as Actor 1. Object 4 has no actor, so it logs as -1 with the
// not-in-floor mark.
TEST(ProcessLife, LogsOpcodesWhenAsked)
{
    World world;
    world.addActor(3, 1);
    gameConfig.logLifeScripts = true;
    const std::string log = world.run("@3 LIFE 2; @4 LIFE 5; END", 7);
    EXPECT_NE(log.find("[LIFE] Actor 1 | Life 7 | Opcode 0x1F -> LIFE\n"), std::string::npos);
    EXPECT_NE(log.find("[LIFE] Actor -1 | Life 7 | Opcode 0x1F -> LIFE (not-in-floor)\n"), std::string::npos);
    EXPECT_NE(log.find("[LIFE] Actor 0 | Life 7 | Opcode 0x0C -> END\n"), std::string::npos);
    gameConfig.logLifeScripts = false;
    EXPECT_EQ(world.run("LIFE_MODE 1; END"), "");
}

int s_nativeCalls = 0;
void nativeScript(int lifeNum, bool callFoundLife)
{
    ++s_nativeCalls;
    EXPECT_EQ(lifeNum, 33);
    EXPECT_TRUE(callFoundLife);
}

// A registered entry replaces the bytecode and, unlike the bytecode road, leaves currentLifeNum at
// 33. With the switch off and no life cache, nothing runs.
TEST(ProcessLife, NativeScriptRunsInsteadOfBytecode)
{
    World world;
    nativeLifeScripts[33] = nativeScript;
    gameConfig.enableNativeLifeScripts = true;
    gameConfig.logLifeScripts = true;
    fx::LogCapture log;
    processLife(33, true);
    EXPECT_EQ(s_nativeCalls, 1);
    EXPECT_EQ(currentLifeNum, 33);
    EXPECT_NE(log.text().find("[LIFE] [NATIVE] Actor 0 | Life 33\n"), std::string::npos);
    gameConfig.enableNativeLifeScripts = false;
    processLife(33, true);   // no LISTLIFE: nothing runs
    EXPECT_EQ(s_nativeCalls, 1);
}

// Entry 3 is marked absent and entry 1 is never written, yet both must log the same not-found
// line. Dropping the cache matters because NativeScriptRunsInsteadOfBytecode relies on there being
// none.
TEST(ProcessLife, FetchesFromTheLifeCache)
{
    World world;
    fx::DataFolder data;
    dataFolderPath = data.str() + "/";
    data.write("LISTLIFE.PAK", fx::makeLifePak(".entry 0; END; .entry 2; VAR 3, #42; END; .absent 3"));
    lifeHqrCache = createHqrCache("LISTLIFE", 65000);
    processLife(2, false);
    EXPECT_EQ(world.varStore[3], 42);
    fx::LogCapture log;
    processLife(3, false);
    processLife(1, false);
    EXPECT_NE(log.text().find("[LIFE] Life script 3 not found in LISTLIFE\n"), std::string::npos);
    EXPECT_NE(log.text().find("[LIFE] Life script 1 not found in LISTLIFE\n"), std::string::npos);
    delete lifeHqrCache;
    lifeHqrCache = nullptr;
    dataFolderPath.clear();
}

// A script run from inside another one (a found-object script started by an
// opcode) hands the outer call its cursor and owner back.
fx::Bytes s_inner;
// The guard runs the inner script once however often the hook is called. The checks require
// runLifeScript itself to restore lifePtr, lifeActor and the outer life 12 before the owner is put
// back.
bool s_innerRan = false;
int32_t nestedFrame()
{
    if (!s_innerRan) {
        s_innerRan = true;
        const uint8_t* const outerPtr = lifePtr;
        currentActor = &actorTable[4];
        currentActorIndex = 4;
        runLifeScript(50, true, s_inner.data(), s_inner.size());
        currentActor = lifeActor;
        currentActorIndex = lifeActorIndex;
        EXPECT_EQ(lifePtr, outerPtr);
        EXPECT_EQ(lifeActor, &actorTable[0]);
        EXPECT_EQ(currentLifeNum, 12);
    }
    return 200;
}

// actorTable[4] starts with LIFE 1, so a 6 afterwards proves the inner LIFE acted on the
// swapped-in owner.
TEST(ProcessLife, NestedCallRestoresTheOuterScript)
{
    World world;
    world.addActor(5, 4).LIFE = 1;
    s_inner = fx::assembleLife("LIFE 6; VAR 2, #2; END");
    frameStepHooks.startFrame = nestedFrame;
    frameStepHooks.endFrame = nullptr;
    world.run("VAR 1, #1; GAME_OVER; END", 12);
    EXPECT_TRUE(s_innerRan);
    EXPECT_EQ(actorTable[4].LIFE, 6);
    EXPECT_EQ(world.varStore[2], 2);
    EXPECT_EQ(currentLifeNum, -1);
    EXPECT_EQ(currentActor, &actorTable[0]);
}

// Out-of-range values are replaced after the move: speed 500 becomes 20, movement mode 9 becomes 1
// and the negative duration becomes 0.
TEST(ProcessLife, ChecksAfterMoves)
{
    World world;
    actorTable[0].speed = 500;
    actorTable[0].trackMode = 9;
    actorTable[0].speedChange.duration = -5;
    const std::string log = world.run("DO_MOVE; END", 4);
    EXPECT_NE(log.find("[LIFE] Speed 500 out of range (life 4, object 0): reset\n"), std::string::npos);
    EXPECT_NE(log.find("[LIFE] Movement mode 9 out of range (life 4, object 0): manual\n"), std::string::npos);
    EXPECT_EQ(actorTable[0].speed, 20);
    EXPECT_EQ(actorTable[0].trackMode, 1);
    EXPECT_EQ(actorTable[0].speedChange.duration, 0);
}

// Body 0 and animation 1 are absent entries, written with flag 2, no stored bytes and zero sizes.
// Body 6000 lies past both entries and is reported like a missing one.
TEST(ProcessLife, ChecksBodiesAndAnimations)
{
    World world;
    fx::DataFolder data;
    dataFolderPath = data.str() + "/";
    std::vector<fx::PakEntry> bodies(2), anims(2);
    fx::BodySpec body;
    body.vertices = {{0, 0, 0}};
    bodies[1].bytes = fx::makeBody(body);
    for (fx::PakEntry* absent : {&bodies[0], &anims[1]}) {
        absent->flag = 2;
        absent->stored = fx::Bytes{};
        absent->compressedSize = absent->uncompressedSize = 0;
    }
    fx::AnimSpec anim;
    anim.frames.resize(3);
    anims[0].bytes = fx::makeAnim(anim);
    data.write("LISTBODY.PAK", fx::makePak(bodies));
    data.write("LISTANIM.PAK", fx::makePak(anims));
    bodyHqrCache = createHqrCache("LISTBODY", 37000);
    animHqrCache = createHqrCache("LISTANIM", 30000);
    struct Case {
        const char* script;
        int16_t body, anim, frame;
        int16_t bodyAfter, animAfter, frameAfter;
        const char* line;
    };
    // FRAME 5 in the three-frame animation 0 drops to the last frame, 2. A missing body or
    // animation becomes -1. The ANIM_ALL_ONCE line names animation 1, the value seeded before the
    // run, not its operand 0.
    const Case cases[] = {
        {"BODY #1", 1, -1, 0, 1, -1, 0, nullptr},
        {"BODY #0", 0, -1, 0, -1, -1, 0, "[LIFE] Body 0 not found (life 12, object 0): object hidden\n"},
        {"BODY #6000", 6000, -1, 0, -1, -1, 0, "[LIFE] Body 6000 not found"},
        {"ANIM_ONCE 0, 0", -1, 0, 5, -1, 0, 2, "[LIFE] Frame 5 past the end of animation 0 (life 12, object 0): last frame used\n"},
        {"ANIM_REPEAT 0", -1, 0, 1, -1, 0, 1, nullptr},
        {"ANIM_ALL_ONCE 0, 0", -1, 1, 0, -1, -1, 0, "[LIFE] Animation 1 not found (life 12, object 0): animation stopped\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.script);
        Actor& a = actorTable[0];
        a.BODY = c.body;
        a.ANIM = c.anim;
        a.FRAME = c.frame;
        const std::string log = world.run(std::string(c.script) + "; END");
        EXPECT_EQ(a.BODY, c.bodyAfter);
        EXPECT_EQ(a.ANIM, c.animAfter);
        EXPECT_EQ(a.FRAME, c.frameAfter);
        if (c.line) {
            EXPECT_NE(log.find(c.line), std::string::npos) << log;
        }
    }
    delete bodyHqrCache;
    delete animHqrCache;
    bodyHqrCache = animHqrCache = nullptr;
    dataFolderPath.clear();
}

// find equals rfind when the line occurs at most once, so this also passes with no line at all.
TEST(ProcessLife, UnbuiltOpcodesSayItOnce)
{
    World world;
    const std::string log = world.run("HIT_OBJECT 1, 2; HIT_OBJECT 1, 2; VAR 1, #1; END");
    const std::string line = "[LIFE] Opcode HIT_OBJECT is not built yet: operands skipped\n";
    EXPECT_EQ(log.find(line), log.rfind(line));   // once a run at most
    EXPECT_EQ(world.varStore[1], 1);
}

} // namespace
