/*
 * Pins the per-game opcode tables of the life interpreter and checks the script walkers against
 * them. mapLifeOpcode turns a game's raw code into a canonical index, and lifeRawOpcode goes back,
 * giving a negative value where the game has no code. kOperands is a hand-written copy of each
 * canonical opcode's operand layout per game. It is compared with lifeOperandLayout, then checked
 * against the running interpreter through filler that appendOperands builds letter by letter. The
 * last tests drive skipLifeExpression, skipLifeOperands and skipLifeInstruction over a LifeCursor
 * holding bytes, size, position and an ok flag.
 */
#include "life/lifeOpcodes.h"

#include <gtest/gtest.h>

#include <string>

#include "fixtures/lifeAsm.h"
#include "lifeWorld.h"
#include "world/actors.h"
#include "world/world.h"

namespace {

TEST(LifeOpcodes, RawMapsPerGame)
{
    struct Case {
        int game, raw;
        const char* name;
    };
    // Game 0 raw codes equal the canonical indexes up to 86 and stop there. Game 1 numbers
    // differently (raw 18 is VAR there but MESSAGE_VALUE in game 0) and has holes such as 104, 106
    // and 107.
    const Case cases[] = {
        {0, 0, "DO_MOVE"}, {0, 18, "MESSAGE_VALUE"}, {0, 19, "VAR"}, {0, 60, "C_VAR"}, {0, 86, "WAIT_GAME_OVER"},
        {0, 87, "UNKNOWN"}, {0, 0x7FFF, "UNKNOWN"},
        {1, 17, "MESSAGE"}, {1, 18, "VAR"}, {1, 25, "CASE"}, {1, 26, "START_CHRONO"}, {1, 29, "LIFE"},
        {1, 35, "SPECIAL"}, {1, 45, "STAGE"}, {1, 54, "SET_ALPHA"}, {1, 55, "DO_MAX_ZV"}, {1, 57, "DO_NORMAL_ZV"},
        {1, 63, "FOUND_WEIGHT"}, {1, 64, "PUT_AT"}, {1, 67, "ANGLE"}, {1, 76, "COPY_ANGLE"},
        {1, 77, "SAMPLE_THEN_REPEAT"}, {1, 81, "CONTINUE_TRACK"}, {1, 103, "IF_OUT"}, {1, 104, "UNKNOWN"},
        {1, 105, "SET_VOLUME_SAMPLE"}, {1, 106, "UNKNOWN"}, {1, 107, "UNKNOWN"}, {1, 108, "FADE_IN_MUSIC"},
        {3, 118, "REP_SAMPLE_N_TIME"}, {4, 119, "UNKNOWN"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.game) + "/" + std::to_string(c.raw));
        EXPECT_STREQ(getLifeOpcodeName(mapLifeOpcode(c.game, c.raw)), c.name);
    }
    // 124 is one past the last row of kOperands, and -1 is below the first, so both are named
    // UNKNOWN.
    EXPECT_STREQ(getLifeOpcodeName(124), "UNKNOWN");
    EXPECT_STREQ(getLifeOpcodeName(-1), "UNKNOWN");
    // An in-range index whose name begins with a digit, looked up directly rather than through a
    // raw code.
    EXPECT_STREQ(getLifeOpcodeName(101), "2D_ANIM_SAMPLE");
}

TEST(LifeOpcodes, LaterGamesLackExactlyEightOpcodes)
{
    // Collects, in index order, the names of the canonical opcodes that game 2 has no raw code
    // for.
    std::string missing;
    for (int c = 0; c < LIFE_OPCODE_COUNT; ++c)
        if (lifeRawOpcode(2, c) < 0)
            missing += std::string(getLifeOpcodeName(c)) + " ";
    EXPECT_EQ(missing, "MESSAGE_VALUE CAMERA STOP_BETA C_VAR UP_COOR_Y SPEED GET_HARD_CLIP END_SEQUENCE ");
    // Game 0 has a raw code for exactly the indexes 0 to 86, and for none after them.
    for (int c = 0; c < LIFE_OPCODE_COUNT; ++c)
        EXPECT_EQ(lifeRawOpcode(0, c) >= 0, c <= 86) << c;
}

// Words of a layout filled with values that end the script when run as an
// opcode: words 12 (END), jump offsets 0, operands DIST(3), counts 2. An
// interpreter that reads a word too few stops before what follows.
void appendOperands(fx::Bytes& out, const char* layout)
{
    // Letters other than w, k, e, n and p append nothing.
    for (const char* s = layout; *s; ++s) {
        fx::Bytes add;
        switch (*s) {
        case 'w': add = fx::lifeWords({12}); break;
        case 'k': add = fx::lifeWords({0}); break;
        // 15 is the field, and 3 is the parameter the field reads.
        case 'e': add = fx::lifeWords({15, 3}); break;   // DIST(3): field with a parameter
        // A count of 2, then the words 7 and 8.
        case 'n': add = fx::lifeWords({2, 7, 8}); break;
        // A count of 2, then the pairs (1, 2) and (3, 4).
        case 'p': add = fx::lifeWords({2, 1, 2, 3, 4}); break;
        }
        out.insert(out.end(), add.begin(), add.end());
    }
}

// What the interpreter reads after each opcode, per game (first game,
// Vethra, second, third, fifth): w word, k jump offset, e evaluator operand,
// n count then that many words, p count then that many word pairs; "-" where
// the game has no raw code for the opcode.
const char* const kOperands[LIFE_OPCODE_COUNT][5] = {
    {"", "", "", "", ""},   // 0 DO_MOVE
    {"ww", "ww", "ww", "ww", "ww"},   // 1 ANIM_ONCE
    {"ww", "ww", "ww", "ww", "ww"},   // 2 ANIM_ALL_ONCE
    {"e", "e", "e", "e", "e"},   // 3 BODY
    {"eek", "eek", "eek", "eek", "eek"},   // 4 IF_EGAL
    {"eek", "eek", "eek", "eek", "eek"},   // 5 IF_DIFFERENT
    {"eek", "eek", "eek", "eek", "eek"},   // 6 IF_SUP_EGAL
    {"eek", "eek", "eek", "eek", "eek"},   // 7 IF_SUP
    {"eek", "eek", "eek", "eek", "eek"},   // 8 IF_INF_EGAL
    {"eek", "eek", "eek", "eek", "eek"},   // 9 IF_INF
    {"k", "k", "k", "k", "k"},   // 10 GOTO
    {"", "", "", "", ""},   // 11 RETURN
    {"", "", "", "", ""},   // 12 END
    {"w", "w", "w", "w", "w"},   // 13 ANIM_REPEAT
    {"wwwwwww", "wwwwwww", "wwwwwww", "wwwwwww", "wwwwwww"},   // 14 ANIM_MOVE
    {"ww", "ww", "ww", "ww", "ww"},   // 15 MOVE
    {"wwwwew", "wwwwew", "wwwwew", "wwwwew", "wwwwew"},   // 16 HIT
    {"w", "w", "w", "w", "w"},   // 17 MESSAGE
    {"ww", "-", "-", "-", "-"},   // 18 MESSAGE_VALUE
    {"we", "we", "we", "we", "we"},   // 19 VAR
    {"w", "w", "w", "w", "w"},   // 20 INC
    {"w", "w", "w", "w", "w"},   // 21 DEC
    {"we", "we", "we", "we", "we"},   // 22 ADD
    {"we", "we", "we", "we", "we"},   // 23 SUB
    {"w", "w", "w", "w", "w"},   // 24 LIFE_MODE
    {"e", "e", "e", "e", "e"},   // 25 SWITCH
    {"wk", "wk", "wk", "wk", "wk"},   // 26 CASE
    {"", "-", "-", "-", "-"},   // 27 CAMERA
    {"", "", "", "", ""},   // 28 START_CHRONO
    {"nk", "nk", "nk", "nk", "nk"},   // 29 MULTI_CASE
    {"w", "w", "w", "w", "w"},   // 30 FOUND
    {"w", "w", "w", "w", "w"},   // 31 LIFE
    {"w", "w", "e", "e", "e"},   // 32 DELETE
    {"w", "w", "w", "w", "ewww"},   // 33 TAKE
    {"w", "w", "e", "e", "e"},   // 34 IN_HAND
    {"www", "ww", "ww", "ww", "ww"},   // 35 READ
    {"eww", "eww", "eww", "eww", "ewww"},   // 36 ANIM_SAMPLE
    {"w", "w", "w", "w", "w"},   // 37 SPECIAL
    {"", "", "", "", ""},   // 38 DO_REAL_ZV
    {"e", "e", "w", "w", "ew"},   // 39 SAMPLE
    {"w", "w", "w", "w", "w"},   // 40 TYPE
    {"", "", "", "", ""},   // 41 GAME_OVER
    {"", "", "", "", ""},   // 42 MANUAL_ROT
    {"w", "w", "w", "w", "w"},   // 43 RND_FREQ
    {"w", "w", "w", "w", "w"},   // 44 MUSIC
    {"ww", "ww", "ww", "ww", "ww"},   // 45 SET_BETA
    {"", "", "", "", ""},   // 46 DO_ROT_ZV
    {"wwwww", "wwwww", "wwwww", "wwwww", "wwwww"},   // 47 STAGE
    {"w", "w", "w", "w", "w"},   // 48 FOUND_NAME
    {"w", "w", "w", "w", "w"},   // 49 FOUND_FLAG
    {"w", "w", "w", "w", "w"},   // 50 FOUND_LIFE
    {"w", "w", "w", "w", "w"},   // 51 CAMERA_TARGET
    {"ew", "ew", "ew", "ew", "ew"},   // 52 DROP
    {"wwwwww", "ewwwwwe", "ewwwwwe", "ewwwwwe", "ewwwwwe"},   // 53 FIRE
    {"w", "w", "w", "w", "w"},   // 54 TEST_COL
    {"w", "w", "w", "w", "w"},   // 55 FOUND_BODY
    {"ww", "ww", "ww", "ww", "ww"},   // 56 SET_ALPHA
    {"", "-", "-", "-", "-"},   // 57 STOP_BETA
    {"", "", "", "", ""},   // 58 DO_MAX_ZV
    {"wwwwwwwww", "wwwwwwwww", "wwwwwwwww", "wwwwwwwww", "wwwwwwwww"},   // 59 PUT
    {"we", "-", "-", "-", "-"},   // 60 C_VAR
    {"", "", "", "", ""},   // 61 DO_NORMAL_ZV
    {"", "", "", "", ""},   // 62 DO_CARRE_ZV
    {"ee", "ee", "ww", "ww", "ww"},   // 63 SAMPLE_THEN
    {"w", "w", "w", "w", "w"},   // 64 LIGHT
    {"w", "w", "w", "w", "w"},   // 65 SHAKING
    {"w", "w", "w", "w", "w"},   // 66 INVENTORY
    {"w", "w", "w", "w", "w"},   // 67 FOUND_WEIGHT
    {"", "-", "-", "-", "-"},   // 68 UP_COOR_Y
    {"", "-", "-", "-", "-"},   // 69 SPEED
    {"ww", "ww", "ww", "ww", "ww"},   // 70 PUT_AT
    {"wwwwww", "wwwwww", "wwwwww", "wwwwww", "wwwwww"},   // 71 DEF_ZV
    {"ww", "ww", "ww", "ww", "ww"},   // 72 HIT_OBJECT
    {"", "-", "-", "-", "-"},   // 73 GET_HARD_CLIP
    {"www", "www", "www", "www", "www"},   // 74 ANGLE
    {"ew", "ww", "ww", "ww", "ew"},   // 75 REP_SAMPLE
    {"wwwwwww", "wwwwwww", "wwwwwww", "wwwwwww", "wwwwwww"},   // 76 THROW
    {"w", "w", "w", "w", "w"},   // 77 WATER
    {"www", "www", "www", "www", "wwew"},   // 78 PICTURE
    {"", "", "", "", "w"},   // 79 STOP_SAMPLE
    {"w", "w", "w", "w", "w"},   // 80 NEXT_MUSIC
    {"w", "w", "w", "w", "w"},   // 81 FADE_MUSIC
    {"", "", "", "", ""},   // 82 STOP_HIT_OBJECT
    {"w", "w", "w", "w", "w"},   // 83 COPY_ANGLE
    {"", "-", "-", "-", "-"},   // 84 END_SEQUENCE
    {"ee", "ee", "ee", "ee", "ee"},   // 85 SAMPLE_THEN_REPEAT
    {"", "", "", "", ""},   // 86 WAIT_GAME_OVER
    {"-", "", "", "", ""},   // 87 GET_MATRICE
    {"-", "w", "w", "w", "w"},   // 88 STAGE_LIFE
    {"-", "", "", "", ""},   // 89 CONTINUE_TRACK
    {"-", "ww", "ww", "ww", "ww"},   // 90 ANIM_RESET
    {"-", "", "", "", ""},   // 91 RESET_MOVE_MANUAL
    {"-", "w", "w", "w", "w"},   // 92 PLUIE
    {"-", "ww", "ww", "ww", "ww"},   // 93 ANIM_HYBRIDE_ONCE
    {"-", "ww", "ww", "ww", "ww"},   // 94 ANIM_HYBRIDE_REPEAT
    {"-", "we", "we", "we", "we"},   // 95 MODIF_C_VAR
    {"-", "", "", "", ""},   // 96 CALL_INVENTORY
    {"-", "ee", "ee", "ee", "ee"},   // 97 BODY_RESET
    {"-", "", "", "", ""},   // 98 DEL_INVENTORY
    {"-", "w", "w", "w", "w"},   // 99 SET_INVENTORY
    {"-", "w", "www", "www", "www"},   // 100 PLAY_SEQUENCE
    {"-", "eww", "eww", "eww", "eww"},   // 101 2D_ANIM_SAMPLE
    {"-", "w", "w", "w", "w"},   // 102 SET_GROUND
    {"-", "", "", "", ""},   // 103 PROTECT
    {"-", "wwwwww", "wwwwww", "wwwwww", "wwwwww"},   // 104 DEF_ABS_ZV
    {"-", "p", "p", "p", "p"},   // 105 DEF_SEQUENCE_SAMPLE
    {"-", "wwwwwwww", "wwwwwwww", "wwwwwwww", "wwwwwwww"},   // 106 READ_ON_PICTURE
    {"-", "ewwwwwwe", "ewwwwwwe", "ewwwwwwe", "ewwwwwwe"},   // 107 FIRE_UP_DOWN
    {"-", "www", "www", "www", "www"},   // 108 DO_ROT_CLUT
    {"-", "", "", "", ""},   // 109 STOP_CLUT
    {"-", "", "", "", ""},   // 110 IF_IN
    {"-", "", "", "", ""},   // 111 IF_OUT
    {"-", "", "", "", ""},   // 112 SET_VOLUME_SAMPLE
    {"-", "", "", "", ""},   // 113 FADE_IN_MUSIC
    {"-", "", "", "", ""},   // 114 SET_MUSIC_VOLUME
    {"-", "", "", "", ""},   // 115 MUSIC_AND_LOOP
    {"-", "", "", "", ""},   // 116 MUSIC_THEN
    {"-", "", "", "", ""},   // 117 MUSIC_THEN_LOOP
    {"-", "", "", "", ""},   // 118 START_FADE_IN_MUSIC
    {"-", "", "", "", ""},   // 119 START_FADE_IN_MUSIC_THEN
    {"-", "wwwww", "wwwww", "wwwww", "wwwww"},   // 120 START_FADE_IN_MUSIC_LOOP
    {"-", "", "", "", ""},   // 121 FADE_OUT_MUSIC_STOP
    {"-", "", "", "", ""},   // 122 MUSIC_ALTER_TEMPO
    {"-", "", "", "", ""},   // 123 REP_SAMPLE_N_TIME
};

TEST(LifeOpcodes, OperandLayoutsPerGame)
{
    // For each game and index, a "-" must match a negative raw code, and any other entry must
    // equal the interpreter's own layout string.
    for (int game = 0; game <= 4; ++game) {
        for (int c = 0; c < LIFE_OPCODE_COUNT; ++c) {
            SCOPED_TRACE("game " + std::to_string(game) + " " + getLifeOpcodeName(c));
            const std::string pinned = kOperands[c][game];
            EXPECT_EQ(lifeRawOpcode(game, c) < 0, pinned == "-");
            if (pinned != "-")
                EXPECT_EQ(lifeOperandLayout(game, c), pinned);
        }
    }
}

// Every opcode of every game, plain, prefixed on an object with an actor and
// prefixed on one without: after it, "VAR 7, #77" must run, so the
// interpreter read exactly the operands of the table above.
TEST(LifeOpcodes, InterpreterReadsWhatTheLayoutSays)
{
    for (int game = 0; game <= 4; ++game) {
        for (int c = 0; c < LIFE_OPCODE_COUNT; ++c) {
            const int raw = lifeRawOpcode(game, c);
            // GAME_OVER and WAIT_GAME_OVER stop the script or wait on frames, and RETURN and END
            // end it. The tail could never show what these read, so they are left out.
            if (raw < 0 || c == LIFE_GAME_OVER || c == LIFE_WAIT_GAME_OVER || c == LIFE_RETURN || c == LIFE_END)
                continue;
            // A prefix of -2 runs the opcode plainly. Prefixes 1 and 2 set bit 0x8000 on the raw
            // code and put that object word before the operands.
            for (int prefix : {-2, 1, 2}) {
                SCOPED_TRACE("game " + std::to_string(game) + " " + getLifeOpcodeName(c) + " prefix "
                             + std::to_string(prefix));
                lifeTest::World world(game);
                // Object 1 gets actor 3, so prefix 1 runs on an actor and prefix 2 on an object
                // without one.
                world.addActor(1, 3);
                fx::Bytes script = prefix == -2 ? fx::lifeWords({raw}) : fx::lifeWords({raw | 0x8000, prefix});
                appendOperands(script, kOperands[c][game]);
                // The tail is assembled for the same game because raw codes differ between games.
                const fx::Bytes tail = fx::assembleLife("VAR 7, #77; END", game);
                script.insert(script.end(), tail.begin(), tail.end());
                const std::string log = world.runBytes(script);
                // v7 at 77 proves that exactly the layout was read. A word too few reaches a
                // filler END first, and a word too many eats into the tail's VAR.
                EXPECT_EQ(world.varStore[7], 77) << log;
                EXPECT_EQ(log.find("call ended"), std::string::npos) << log;
            }
        }
    }
}

TEST(LifeOpcodes, LaterGameLayoutsDifferWhereTheGamesDo)
{
    struct Case {
        int game, canonical;
        const char* layout;
    };
    // Spot checks where games disagree. DELETE reads a plain word in games 0 and 1 but an
    // evaluated operand from game 2 on. In game 4, TAKE reads an evaluated operand and three
    // words.
    const Case cases[] = {
        {0, LIFE_DELETE, "w"}, {1, LIFE_DELETE, "w"}, {2, LIFE_DELETE, "e"}, {4, LIFE_DELETE, "e"},
        {0, LIFE_TAKE, "w"}, {4, LIFE_TAKE, "ewww"}, {0, LIFE_READ, "www"}, {3, LIFE_READ, "ww"},
        {0, LIFE_SAMPLE, "e"}, {1, LIFE_SAMPLE, "e"}, {2, LIFE_SAMPLE, "w"}, {4, LIFE_SAMPLE, "ew"},
        {0, LIFE_FIRE, "wwwwww"}, {1, LIFE_FIRE, "ewwwwwe"}, {1, LIFE_SAMPLE_THEN, "ee"}, {3, LIFE_SAMPLE_THEN, "ww"},
        {0, LIFE_REP_SAMPLE, "ew"}, {2, LIFE_REP_SAMPLE, "ww"}, {4, LIFE_PICTURE, "wwew"},
        {4, LIFE_STOP_SAMPLE, "w"}, {1, LIFE_PLAY_SEQUENCE, "w"}, {3, LIFE_PLAY_SEQUENCE, "www"},
        {2, LIFE_GET_MATRICE, ""}, {2, LIFE_DEL_INVENTORY, ""}, {0, LIFE_SPEED, ""}, {3, LIFE_FIRE_UP_DOWN, "ewwwwwwe"},
    };
    for (const Case& c : cases)
        EXPECT_STREQ(lifeOperandLayout(c.game, c.canonical), c.layout) << c.game << " " << getLifeOpcodeName(c.canonical);
}

TEST(LifeOpcodes, SkipExpressionMatchesFieldParameters)
{
    struct Case {
        const char* name;
        int game;
        fx::Bytes words;
        int consumed;   // words, -1: refused
    };
    // Consumed is counted in words. A constant is -1 then its value, a variable is 0 then its
    // index, and a plain field such as ANIM is one word. Bit 0x8000 on DIST adds an object word,
    // and FOUND wraps a nested expression. Field 35 takes three words in game 0 but two in game 1.
    // A lone DIST lacks its parameter, so it is refused.
    const Case cases[] = {
        {"constant", 0, fx::lifeWords({-1, 5}), 2},
        {"variable", 0, fx::lifeWords({0, 12}), 2},
        {"ANIM", 0, fx::lifeWords({6}), 1},
        {"obj.DIST", 0, fx::lifeWords({0x800F, 3, 7}), 3},
        {"FOUND(FOUND(v3))", 0, fx::lifeWords({17, 17, 0, 3}), 4},
        {"g0 TEST_ZV_END_ANIM", 0, fx::lifeWords({35, 1, 2}), 3},
        {"g1 CVAR", 1, fx::lifeWords({35, 1}), 2},
        {"g1 MATRIX", 1, fx::lifeWords({38, 1, 2}), 3},
        {"g0 field 40 unhandled", 0, fx::lifeWords({40}), 1},
        {"truncated", 0, fx::lifeWords({15}), -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The cursor starts at byte 0 with ok set. pos counts bytes, so it is halved to compare
        // words.
        LifeCursor cursor{c.words.data(), c.words.size(), 0, true};
        const bool ok = skipLifeExpression(cursor, c.game);
        EXPECT_EQ(ok, c.consumed >= 0);
        if (ok) {
            EXPECT_EQ(static_cast<int>(cursor.pos / 2), c.consumed);
        }
    }
    // A chain of 100 FOUND fields with its final operand present is still refused, so the nesting
    // depth is bounded.
    fx::Bytes deep;
    for (int i = 0; i < 100; ++i)
        deep.insert(deep.end(), {17, 0});
    deep.insert(deep.end(), {0xFF, 0xFF, 1, 0});
    LifeCursor cursor{deep.data(), deep.size(), 0, true};
    EXPECT_FALSE(skipLifeExpression(cursor, 0));
}

TEST(LifeOpcodes, WalksWholeInstructions)
{
    // Label L points back at the first instruction, and @4 prefixes ANIM_ONCE with object 4. The
    // .raw line writes a prefixed raw code 0x13 with object -1, which the walk reports as INC in
    // game 2.
    const fx::Bytes script = fx::assembleLife(
        "L: IF_EGAL obj3.DIST(7), FOUND(#2), L; @4 ANIM_ONCE 1, 2; MULTI_CASE 2, 5, 6, L; "
        ".raw 0x8013, -1; FIRE #1, 2, 3, 4, 5, 6, v7; DEF_SEQUENCE_SAMPLE 1, 8, 9; END", 2);
    LifeCursor cursor{script.data(), script.size(), 0, true};
    std::string names;
    int32_t c = -1;
    // Each step passes one whole instruction, prefix and operands included, and reports its
    // canonical index in c. The loop stops at the end or at a refused step.
    while (cursor.pos < cursor.size && skipLifeInstruction(cursor, 2, c))
        names += std::string(getLifeOpcodeName(c)) + " ";
    EXPECT_TRUE(cursor.ok);
    // Ending exactly at the script size shows that no instruction was read short or long.
    EXPECT_EQ(cursor.pos, script.size());
    EXPECT_EQ(names, "IF_EGAL ANIM_ONCE MULTI_CASE INC FIRE DEF_SEQUENCE_SAMPLE END ");
}

TEST(LifeOpcodes, MultiCaseAndSequenceCounts)
{
    // A count of 3, the values 1 to 3 and jump offset 9, for five words in all.
    const fx::Bytes multi = fx::lifeWords({3, 1, 2, 3, 9});
    LifeCursor c1{multi.data(), multi.size(), 0, true};
    EXPECT_TRUE(skipLifeOperands(c1, 0, LIFE_MULTI_CASE));
    EXPECT_EQ(c1.pos, multi.size());
    // A negative count reads no values, only the offset, as in the flow test.
    const fx::Bytes negative = fx::lifeWords({-4, 9});
    LifeCursor c2{negative.data(), negative.size(), 0, true};
    EXPECT_TRUE(skipLifeOperands(c2, 0, LIFE_MULTI_CASE));
    EXPECT_EQ(c2.pos, negative.size());
    const fx::Bytes pairs = fx::lifeWords({2, 10, 11, 20, 21});
    LifeCursor c3{pairs.data(), pairs.size(), 0, true};
    EXPECT_TRUE(skipLifeOperands(c3, 1, LIFE_DEF_SEQUENCE_SAMPLE));
    EXPECT_EQ(c3.pos, pairs.size());
    // Read unsigned, the count is 65535 pairs, far past the two words left, so the skip fails.
    const fx::Bytes unsignedCount = fx::lifeWords({-1, 10, 11});   // 65535 pairs
    LifeCursor c5{unsignedCount.data(), unsignedCount.size(), 0, true};
    EXPECT_FALSE(skipLifeOperands(c5, 1, LIFE_DEF_SEQUENCE_SAMPLE));
    // 30000 values cannot fit in the single word that follows the count.
    const fx::Bytes huge = fx::lifeWords({30000, 1});
    LifeCursor c4{huge.data(), huge.size(), 0, true};
    EXPECT_FALSE(skipLifeOperands(c4, 0, LIFE_MULTI_CASE));
}

} // namespace
