/*
 * Checks how the life interpreter evaluates operands. Each case assembles a SWITCH with one
 * operand for a given game and drops the opcode word. It then feeds the remaining words to
 * evalWords and compares the value, the words consumed and any expected log line. setUpWorld seeds
 * the owner, an actor for object 3, objects 4 and 5 without actors, and the globals the selectors
 * read; it runs after each World is built. The other tests cover the chrono in whole seconds,
 * getPosRel's side codes, MATRIX lookups bounded by their pak entry, and the refusal of deeply
 * nested operands.
 */
#include <gtest/gtest.h>

#include "audio/music.h"
#include "data/engineData.h"
#include "data/gameFile.h"
#include "data/hqr.h"
#include "fixtures/pak.h"
#include "fixtures/lifeAsm.h"
#include "life/life.h"
#include "lifeWorld.h"
#include "world/actors.h"
#include "world/gameTime.h"
#include "world/inventory.h"
#include "world/mainLoop.h"
#include "world/room.h"
#include "world/world.h"

namespace {

using lifeTest::evalWords;
using lifeTest::World;

// One operand case. game goes both to World and to the assembler, value and consumed are what
// evalWords must return, and log, when not null, must appear somewhere in the captured text.
struct Case {
    const char* name;
    int game;
    const char* operand;   // assembler syntax
    int32_t value;
    int consumed;          // words
    const char* log;       // a line that must be printed, or null
};

// Owner: object 0 / actor 0; object 3 has actor 2; objects 4.. have none.
void setUpWorld(World& world)
{
    // The owner's fields are what the bare selectors return. Its world position (100, 0, 100) is
    // the origin of every DIST case below.
    Actor& self = actorTable[0];
    self.ANIM = 7;
    self.END_ANIM = 1;
    self.ROOM = 2;
    self.ROOM_Y = -40;
    self.STAGE = 6;
    self.LIFE = 11;
    self.BETA = 200;
    self.worldX = 100;
    self.worldY = 0;
    self.worldZ = 100;
    // COL holds actor 2, which addActor(3, 2) ties to object 3, so the COL case expects 3: the
    // world object, not the actor index.
    self.COL[0] = 2;
    self.HIT_BY = -1;
    self.hardMat = 2;
    // Object 3's actor sits at (130, -20, 90), so DIST(3) is the sum of the axis gaps from the
    // owner: 30 + 20 + 10 = 60, as is obj3.DIST(0) seen from the other side.
    Actor& other = world.addActor(3, 2);
    other.worldX = 130;
    other.worldY = -20;
    other.worldZ = 90;
    // Object 4 has no actor and lies in room 8, so a later game's DIST(4) gives 32000, while its
    // ROOM, STAGE and LIFE are read straight from worldObj.
    worldObj[4].ROOM = 8;
    worldObj[4].STAGE = 9;
    worldObj[4].LIFE = 13;
    // 0x8000 makes FOUND(#4) give 1. Object 5 carries 0x4000, which OBJ_FOUND also accepts, and
    // 0x1000, the flag THROW sets and the THROWN cases read.
    worldObj[4].foundFlags = 0x8000;
    worldObj[5].foundFlags = 0x4000 | 0x1000;
    // Object 5 is in room 0, the current room, at (110, 0, 100), so a later game's DIST(5) gives
    // the x gap 10 instead of 32000.
    worldObj[5].ROOM = 0;
    worldObj[5].x = 110;
    worldObj[5].y = 0;
    worldObj[5].z = 100;
    world.varStore[12] = -321;
    CVars[3] = 55;
    currentMusic = 4;
    // Both bits are set, and KEYBOARD expects 8: the right bit is reported over the up bit.
    frameJoyD = 8 | 1;
    // BUTTON reads this as a signed byte, so 0xFF gives -1.
    frameClick = 0xFF;
    action = 0x2000;
    inHand[0] = 17;
    currentRoom = 0;
    currentInventory = 0;
}

TEST(EvalVar, OperandsPerGame)
{
    // consumed counts words. A bare selector takes 1, a parameter adds 1, a nested operand adds
    // its own length, and an object prefix adds the object word, so obj4.FOUND(obj3.DIST(0)) is 2
    // + 3 = 5. Cases that log and give 0 still consume their full width, which keeps the rest of
    // the script aligned.
    const Case cases[] = {
        {"constant", 0, "#5", 5, 2, nullptr},
        {"variable", 0, "v12", -321, 2, nullptr},
        {"ANIM", 0, "ANIM", 7, 1, nullptr},
        {"COL gives the world object", 0, "COL", 3, 1, nullptr},
        {"HIT_BY none", 0, "HIT_BY", -1, 1, nullptr},
        {"DIST to an actor", 0, "DIST(3)", 30 + 20 + 10, 2, nullptr},
        {"DIST to no actor first game", 0, "DIST(5)", 32000, 2, nullptr},
        {"DIST to an object out of range", 0, "DIST(70)", 32000, 2, "[EVAL] DIST: object 70 out of range (10 objects)\n"},
        {"POSREL to an object out of range", 2, "POSREL(-4)", 0, 2, "[EVAL] POSREL: object -4 out of range"},
        {"DIST to no actor, later game, current room", 1, "DIST(5)", 10, 2, nullptr},
        {"DIST to no actor, later game, other room", 1, "DIST(4)", 32000, 2, nullptr},
        {"FOUND nests an operand", 0, "FOUND(#4)", 1, 3, nullptr},
        {"FOUND of a variable", 0, "FOUND(v12)", 0, 3, "[EVAL] FOUND: object -321 out of range"},
        {"OBJ_FOUND takes 0x4000 too", 0, "OBJ_FOUND(5)", 1, 2, nullptr},
        {"THROWN first game gives 1", 0, "THROWN(5)", 1, 2, nullptr},
        {"THROWN later game gives 1", 1, "THROWN(5)", 1, 2, nullptr},
        {"KEYBOARD right before up", 0, "KEYBOARD", 8, 1, nullptr},
        {"BUTTON as a signed byte", 0, "BUTTON", -1, 1, nullptr},
        {"ACTION", 0, "ACTION", 0x2000, 1, nullptr},
        {"IN_HAND", 0, "IN_HAND", 17, 1, nullptr},
        {"ROOM_Y is 34 in the first game", 0, "ROOM_Y", -40, 1, nullptr},
        {"34 is CURRENT_MUSIC later", 2, "CURRENT_MUSIC", 4, 1, nullptr},
        {"CVAR first game", 0, "CVAR(3)", 55, 2, nullptr},
        {"CVAR later game", 3, "CVAR(3)", 55, 2, nullptr},
        {"CVAR out of range", 0, "CVAR(300)", 0, 2, "[LIFE] Define 300 out of range (20 defines), 0 used"},
        {"STAGE first game", 0, "STAGE", 6, 1, nullptr},
        {"STAGE later game", 1, "STAGE", 6, 1, nullptr},
        {"HARD_MAT", 1, "HARD_MAT", 2, 1, nullptr},
        {"field 40 later game", 1, "FIELD_40", 1, 1, nullptr},
        {"field 43 later game", 1, "FIELD_43", 1, 1, nullptr},
        {"field 41 later game", 1, "FIELD_41", 0, 1, "[EVAL] Unhandled test type 28 in evalVar"},
        {"field 40 first game", 0, "FIELD_40", 0, 1, "[EVAL] Unhandled test type 27 in evalVar"},
        {"RANDOM(1)", 0, "RANDOM(1)", 0, 2, nullptr},
        {"RANDOM(0) gives 0", 0, "RANDOM(0)", 0, 2, nullptr},
        {"RANDOM(-3) gives 0", 0, "RANDOM(-3)", 0, 2, nullptr},
        {"object's ROOM without actor", 0, "obj4.ROOM", 8, 2, nullptr},
        {"object's STAGE without actor, first game", 0, "obj4.STAGE", 9, 2, nullptr},
        {"object's STAGE without actor, later game", 2, "obj4.STAGE", 9, 2, nullptr},
        {"object's LIFE without actor, third game", 3, "obj4.LIFE", 13, 2, nullptr},
        {"object's LIFE without actor, second game", 2, "obj4.LIFE", 0, 2, "[EVAL] Unsupported evalVar2 20 when actor not in room !"},
        {"object's DIST without actor keeps its place", 0, "obj4.DIST(3)", 0, 3, "[EVAL] Unsupported evalVar F when actor not in room !"},
        {"object's FOUND without actor keeps its place", 1, "obj4.FOUND(obj3.DIST(0))", 0, 5, nullptr},
        {"object out of range", 0, "obj99.DIST(3)", 0, 3, "[EVAL] evalVar: objectNumber 99 out of bounds (size 10)"},
        {"object out of range later", 1, "obj-2.ANIM", 0, 2, "[EVAL] evalVar2: objectNumber -2 out of bounds (size 10)"},
        {"object's field with actor", 0, "obj3.DIST(0)", 60, 3, nullptr},
        {"END_ANIM", 0, "END_ANIM", 1, 1, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A World per case, built with the case's game before setUpWorld writes into its state.
        World world(c.game);
        setUpWorld(world);
        // Capture starts before evaluation so that the evaluator's lines can be searched below.
        fx::LogCapture log;
        // Assembled after a SWITCH opcode word, which is dropped.
        const fx::Bytes words = [&] {
            fx::Bytes b = fx::assembleLife(std::string("SWITCH ") + c.operand, c.game);
            // begin() + 2 skips one 16-bit word, the opcode, leaving the operand alone.
            return fx::Bytes(b.begin() + 2, b.end());
        }();
        const lifeTest::Eval got = evalWords(words);
        EXPECT_EQ(got.value, c.value);
        EXPECT_EQ(got.consumed, c.consumed);
        // No case may leave the evaluator broken, even those that log and give 0.
        EXPECT_FALSE(got.broken);
        if (c.log) {
            // find, not equality, since other lines may be logged around the expected one.
            EXPECT_NE(log.text().find(c.log), std::string::npos) << log.text();
        }
    }
}

TEST(EvalVar, ChronoCountsWholeSeconds)
{
    World world;
    // A bare operand word 13, which this test reads as the chrono in whole seconds since
    // START_CHRONO.
    const fx::Bytes chrono = fx::lifeWords({13});
    struct Tick { uint32_t ticks; int32_t seconds; };
    for (const Tick t : {Tick{0, 0}, Tick{59, 0}, Tick{60, 1}, Tick{119, 1}, Tick{120, 2}}) {
        // The chrono restarts at 1000 each round, and the ticks after it are cut down to whole
        // seconds by 60: 59 gives 0, 119 gives 1, 120 gives 2.
        gameTimer = 1000;
        world.run("START_CHRONO; END");
        gameTimer = 1000 + t.ticks;
        EXPECT_EQ(evalWords(chrono).value, t.seconds) << t.ticks;
    }
}

TEST(EvalVar, PosRelQuadrants)
{
    World world;
    Actor& self = actorTable[0];
    // The subject's box spans 0 to 100 on x and z, so a centre at 50, 50 is inside on both axes
    // and gives 0.
    self.ZV = {0, 100, 0, 100, 0, 100};
    Actor& target = world.addActor(3, 2);
    struct Case { int beta; int cx, cz; int32_t code; };
    // Box centres around the subject's box; BETA picks the quadrant.
    const Case cases[] = {
        {0, 50, 50, 0},        // inside on both axes
        {0, 300, 50, 4},       // q 3, right: code[4]
        {0, -300, 50, 8},      // left: code[6]
        {0, 50, 300, 1},       // beyond: code[5]
        {0, 50, -300, 2},      // before: code[3]
        {500, 300, 50, 8},     // q 1, right: code[2]
        {1000, 50, 300, 1},    // 896 and above: q 3
    };
    for (const Case& c : cases) {
        // Only BETA changes between cases. 1000 falls in the same quadrant as 0, so it yields the
        // same code as BETA 0 for the same point.
        self.BETA = static_cast<int16_t>(c.beta);
        // A box 20 wide around (cx, cz), so the target's centre is exactly the case's point.
        target.ZV = {c.cx - 10, c.cx + 10, 0, 10, c.cz - 10, c.cz + 10};
        EXPECT_EQ(getPosRel(&self, &target), c.code) << c.beta << " " << c.cx << "," << c.cz;
    }
}

TEST(EvalVar, PosRelThirdGameTurnsByTheFacing)
{
    World world(3);
    Actor& self = actorTable[0];
    // In the third game the subject's box is centred on the origin, and the code follows where the
    // target lies relative to BETA.
    self.ZV = {-50, 50, 0, 100, -50, 50};
    self.BETA = 0;
    Actor& target = world.addActor(3, 2);
    struct Case { int cx, cz; int32_t code; };
    const Case cases[] = {{200, 0, 4}, {-200, 0, 8}, {0, 200, 1}, {0, -200, 2}};
    for (const Case& c : cases) {
        target.ZV = {c.cx - 10, c.cx + 10, 0, 10, c.cz - 10, c.cz + 10};
        EXPECT_EQ(getPosRel(&self, &target), c.code) << c.cx << "," << c.cz;
    }
    self.BETA = 512;   // facing the other way swaps the sides
    // A target on +x gave 4 with BETA 0; turned by 512, the same place gives 8.
    target.ZV = {190, 210, 0, 10, -10, 10};
    EXPECT_EQ(getPosRel(&self, &target), 8);
}

TEST(EvalVar, MatrixStaysInsideItsEntry)
{
    fx::DataFolder data;
    dataFolderPath = data.str() + "/";
    // Entry 0: 2 columns, 2 rows. Entry 1 claims 3 x 3 but holds 4 cells.
    std::vector<fx::PakEntry> entries(2);
    // The cells follow the two size bytes, and (e - 1) * 2 + (f - 1) picks 10, 20, 30 or 0xFB. The
    // game 1 case reads 0xFB as -5, the game 3 case as 251.
    entries[0].bytes = fx::Bytes{2, 2, 10, 20, 30, 0xFB};
    // 3 x 3 needs 9 cells but only 4 are stored, so cell (3, 3) lies past the entry and gives 0.
    entries[1].bytes = fx::Bytes{3, 3, 1, 2, 3, 4};
    data.write("LISTMAT.PAK", fx::makePak(entries));
    matHqrCache = createHqrCache("LISTMAT", 64000);
    struct Case {
        int game, matrix, e, f;
        int32_t value;
    };
    // hardMat 0 or 3 on a 2 x 2 entry is out of range, and matrix 7 names no entry; all of these
    // give 0 and a log line.
    const Case cases[] = {
        {1, 0, 1, 1, 10}, {1, 0, 1, 2, 20}, {1, 0, 2, 1, 30}, {1, 0, 2, 2, -5}, {3, 0, 2, 2, 251},
        {1, 0, 0, 1, 0}, {1, 0, 3, 1, 0}, {1, 0, 1, 3, 0}, {1, 1, 3, 3, 0}, {1, 7, 1, 1, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.matrix) + ": " + std::to_string(c.e) + "," + std::to_string(c.f));
        World world(c.game);
        // e is the owner's hardMat and f that of object 3's actor; both count from 1.
        actorTable[0].hardMat = static_cast<int16_t>(c.e);
        world.addActor(3, 2).hardMat = static_cast<int16_t>(c.f);
        fx::LogCapture log;
        // Words: selector 38, the matrix number and object 3. All three are consumed whether or
        // not the lookup succeeds.
        const lifeTest::Eval got = evalWords(fx::lifeWords({38, c.matrix, 3}));
        EXPECT_EQ(got.value, c.value);
        EXPECT_EQ(got.consumed, 3);
        if (c.value == 0) {
            EXPECT_NE(log.text().find("[LIFE] MATRIX " + std::to_string(c.matrix) + ": object 0 (hardMat "), std::string::npos);
        }
    }
    // The cache and the data path are globals, so they are reset for the tests after this one.
    delete matHqrCache;
    matHqrCache = nullptr;
    dataFolderPath.clear();
}

TEST(EvalVar, DeepNestingIsRefused)
{
    World world;
    fx::Bytes deep;
    for (int i = 0; i < 100; ++i)
        deep.insert(deep.end(), {17, 0});
    deep.insert(deep.end(), {0xFF, 0xFF, 1, 0});
    fx::LogCapture log;
    const lifeTest::Eval e = evalWords(deep);
    // The evaluator stops at its nesting limit instead of recursing through all 100 levels, flags
    // the result broken and gives 0.
    EXPECT_TRUE(e.broken);
    EXPECT_EQ(e.value, 0);
    EXPECT_NE(log.text().find("nests operands too deeply"), std::string::npos);
}

} // namespace
