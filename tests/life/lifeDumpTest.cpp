#include "life/lifeDump.h"
#include "life/lifeExprText.h"

#include <gtest/gtest.h>

#include "data/detect.h"
#include "data/gameFile.h"
#include "data/hqr.h"
#include "fixtures/lifeAsm.h"
#include "fixtures/support.h"

namespace {

// The listed block of one script.
std::string dump(const fx::Bytes& bytes, int game = 0, int lifeNum = 7)
{
    // printLifeDump writes into this string while lifeDumpCapture points at it. The pointer must
    // be reset before `text` goes out of scope, or later output would land in a dead object.
    std::string text;
    lifeDumpCapture = &text;
    decompileLifeBytes(lifeNum, bytes.data(), bytes.size(), game);
    lifeDumpCapture = nullptr;
    return text;
}

// The instruction lines only (between the header and the end banner).
std::string lines(const fx::Bytes& bytes, int game = 0)
{
    const std::string text = dump(bytes, game);
    // The header ends with the `void life_N(...)` line and a blank line, so the first "\n\n" marks
    // where the instruction lines begin.
    const size_t start = text.find("\n\n") + 2;
    return text.substr(start, text.find("[LIFE] ========== END") - start);
}

fx::Bytes words(const std::vector<int>& values)
{
    fx::Bytes out;
    for (int v : values) {
        // Words are stored little-endian and negative values wrap to two's complement, so -5
        // becomes the bytes 0xFB, 0xFF.
        out.push_back(static_cast<uint8_t>(v & 0xFF));
        out.push_back(static_cast<uint8_t>((v >> 8) & 0xFF));
    }
    return out;
}

struct ExprCase {
    std::vector<int> words;
    const char* dumpText;
    const char* generated;
    // Counted in words, so it is doubled before being compared with a cursor's byte position.
    size_t consumed;   // words
};

void expectOperand(const ExprCase& t, int game)
{
    const fx::Bytes bytes = words(t.words);
    // The cursor starts at byte 0 with its ok flag set. Copies are taken before any walk, so each
    // of the three walkers reads the same words from the start.
    LifeCursor a{bytes.data(), bytes.size(), 0, true};
    LifeCursor b = a, s = a;
    EXPECT_EQ(decompileLifeExpression(a, game), t.dumpText);
    EXPECT_EQ(generateLifeExpression(b, game), t.generated);
    skipLifeExpression(s, game);
    EXPECT_EQ(a.pos, t.consumed * 2) << t.dumpText;
    EXPECT_EQ(b.pos, t.consumed * 2) << t.dumpText;
    EXPECT_EQ(s.pos, t.consumed * 2) << t.dumpText;
}

TEST(LifeExprText, OperandForms)
{
    // A leading -1 marks a constant and 0 marks a variable. Bit 0x8000 marks a field of another
    // object, whose index follows. Fields with arguments take more words: for example, {0x800F, 3,
    // 7} is field 15 (DIST) of object 3 with argument 7, which is three words. The generic getter
    // prints the field number minus one, so 0x8006 gives 0x05 and 0x8028 gives 0x27.
    const ExprCase cases[] = {
        {{-1, -5}, "-5", "-5", 2},
        {{0, 12}, "vars[12]", "vars[12]", 2},
        {{0x800F, 3, 7}, "worldObj[3].DIST(7)", "life_ObjGetDIST(3, 7)", 3},
        {{0x8006, 4}, "worldObj[4].ANIM", "life_ObjGetField(4, 0x05)", 2},
        {{6}, "self.ANIM", "life_GetANIM()", 1},
        {{15, 2}, "self.DIST(2)", "life_GetDIST(2)", 2},
        {{17, -1, 9}, "FOUND(9)", "life_GetFOUND(9)", 3},
        {{17, 17, 0, 3}, "FOUND(FOUND(vars[3]))", "life_GetFOUND(life_GetFOUND(vars[3]))", 4},
        {{40}, "self.UNKNOWN_FIELD_0x27", "/* UNKNOWN_FIELD_0x27 */ 0", 1},
        {{0x8028, 2}, "worldObj[2].UNKNOWN_FIELD_0x27", "life_ObjGetField(2, 0x27)", 2},
        // A global field prints no object, but reads only when it has an actor.
        {{0x8012, 4}, "ACTION", "(life_ObjHasActor(4) ? life_GetACTION() : 0)", 2},
        {{0x8011, 3, 29, 7}, "FOUND(RANDOM(7))", "(life_ObjHasActor(3) ? life_GetFOUND(life_GetRANDOM(7)) : 0)", 4},
        {{29, 100}, "RANDOM(100)", "life_GetRANDOM(100)", 2},
        {{35, 4, -8}, "TEST_ZV_END_ANIM(4, -8)", "life_GetTEST_ZV_END_ANIM(4, -8)", 3},
        {{0x8023, 6, 4, -8}, "TEST_ZV_END_ANIM(4, -8)", "life_ObjGetTEST_ZV_END_ANIM(6, 4, -8)", 4},
        {{37, 4}, "CVars[4]", "life_GetCVAR(4)", 2},
        {{39, 1}, "THROWN(1)", "life_GetTHROWN(1)", 2},
        {{0x8013, 1, 2}, "worldObj[1].POSREL(2)", "life_ObjGetPOSREL(1, 2)", 3},
        {{38}, "self.STAGE", "life_GetSTAGE()", 1},
    };
    for (const ExprCase& t : cases)
        expectOperand(t, 0);
    // At least two hex digits are printed, and wider values keep all their digits.
    EXPECT_EQ(formatOpcodeHex(5), "0x05");
    EXPECT_EQ(formatOpcodeHex(0x1A3), "0x1A3");
}

TEST(LifeExprText, LaterGamesNameTheirFieldsByTheFirstGamesNumbers)
{
    // The later games number their fields from 34 on otherwise: CURRENT_MUSIC
    // 34, CVAR 35, STAGE 36, THROWN 37, then fields of their own (MATRIX 38
    // with two words, HARD_MAT 39, constants 40 and 43).
    const ExprCase cases[] = {
        {{34}, "CURRENT_MUSIC", "life_GetCURRENT_MUSIC()", 1},
        {{35, 7}, "CVars[7]", "life_GetCVAR(7)", 2},
        {{36}, "self.STAGE", "life_GetSTAGE()", 1},
        {{0x8024, 2}, "worldObj[2].STAGE", "life_ObjGetField(2, 0x25)", 2},
        {{37, 3}, "THROWN(3)", "life_GetTHROWN(3)", 2},
        {{0x8025, 2, 3}, "THROWN(3)", "(life_ObjHasActor(2) ? life_GetTHROWN(3) : 0)", 3},
        {{38, 1, 2}, "self.UNKNOWN_FIELD_0x25", "/* UNKNOWN_FIELD_0x25 */ 0", 3},
        {{0x8026, 4, 1, 2}, "worldObj[4].UNKNOWN_FIELD_0x25", "/* UNKNOWN_FIELD_0x25 */ 0", 4},
        {{0x8027, 4}, "worldObj[4].UNKNOWN_FIELD_0x26", "/* UNKNOWN_FIELD_0x26 */ 0", 2},
        {{40}, "self.UNKNOWN_FIELD_0x27", "/* UNKNOWN_FIELD_0x27 */ 0", 1},
        {{0x802C, 4}, "worldObj[4].UNKNOWN_FIELD_0x2B", "life_ObjGetField(4, 0x2B)", 2},   // no field of any game
        {{17, 35, 9}, "FOUND(CVars[9])", "life_GetFOUND(life_GetCVAR(9))", 3},
        {{0x8006, 4}, "worldObj[4].ANIM", "life_ObjGetField(4, 0x05)", 2},
    };
    // The same table holds for games 1 through 4, so all four share one numbering.
    for (int game = 1; game <= 4; ++game)
        for (const ExprCase& t : cases)
            expectOperand(t, game);
}

TEST(LifeExprText, PrefixedReadsOfEveryGameTakeTheFirstGamesForms)
{
    // A prefixed read in a later game is written as the prefixed read of the
    // same field in the first game's numbering, whose forms the native road
    // runs beside the interpreter. A field the first game lacks gives 0 for
    // any object: no getter of the owner or of a global.
    for (int game = 1; game <= 4; ++game) {
        for (int field = 1; field <= 48; ++field) {
            // Object 5 is followed by two spare words, 11 and 12, so a field that takes up to two
            // arguments still has input to read.
            const fx::Bytes later = words({0x8000 | field, 5, 11, 12});
            LifeCursor c{later.data(), later.size(), 0, true};
            const std::string text = generateLifeExpression(c, game);
            // A result of 0 means the first game has no field matching this one.
            const int first = firstGameLifeField(game, field);
            if (first != 0) {
                const fx::Bytes own = words({0x8000 | first, 5, 11, 12});
                LifeCursor f{own.data(), own.size(), 0, true};
                EXPECT_EQ(text, generateLifeExpression(f, 0)) << "game " << game << ", field " << field;
                continue;
            }
            // Without a first-game counterpart, no life_Get getter of any kind may appear.
            EXPECT_EQ(text.find("life_Get"), std::string::npos) << "game " << game << ", field " << field;
            // The first 20 characters are "life_ObjGetField(5, ". stoi with base 16 reads the
            // "0x.." number and stops at the ')'. Adding one undoes the minus-one printing, so the
            // field must lie beyond FIELD_THROWN.
            if (text.rfind("life_ObjGetField(5, ", 0) == 0)
                EXPECT_GT(std::stoi(text.substr(20), nullptr, 16) + 1, FIELD_THROWN) << text;
        }
    }
}

TEST(LifeExprText, CutOperandStopsAtTheEnd)
{
    // Two nested FOUND reads lead to a prefixed DIST whose argument word is missing.
    const fx::Bytes bytes = fx::lifeWords({17, 17, 0x800F, 3});
    LifeCursor c{bytes.data(), bytes.size(), 0, true};
    decompileLifeExpression(c, 0);
    EXPECT_FALSE(c.ok);
    // A cut-off operand clears ok and leaves the position at the end of the buffer rather than
    // past it.
    EXPECT_EQ(c.pos, bytes.size());
}

TEST(LifeDump, EighteenByteScript)
{
    const fx::Bytes script = fx::assembleLife("IF_EGAL v3, #1, L; MESSAGE 5; L: END");
    // The `else jump +2` text shows the encoded jump word as it stands. The lines after the `if`
    // are indented one level.
    EXPECT_EQ(dump(script, 0, 7),
              "\n"
              "[LIFE] ========== LIFE SCRIPT 7 (size: 18 bytes) ==========\n"
              "// Decompiled from LISTLIFE entry 7\n"
              "// void life_7(int lifeNum, bool callFoundLife)\n"
              "\n"
              "/* 0000 */ if (vars[3] == 1) { // else jump +2\n"
              "    /* 000C */ MESSAGE(5);\n"
              "    /* 0010 */ end;\n"
              "[LIFE] ========== END LIFE SCRIPT 7 (3 instructions) ==========\n"
              "\n");

    fx::Bytes longer = script;
    const fx::Bytes zeros = fx::lifeWords({0, 0});
    longer.insert(longer.end(), zeros.begin(), zeros.end());
    // The two zero words add a single DO_MOVE line at byte 0x12, and the instruction count goes
    // from 3 to 4.
    EXPECT_EQ(lines(longer),
              "/* 0000 */ if (vars[3] == 1) { // else jump +2\n"
              "    /* 000C */ MESSAGE(5);\n"
              "    /* 0010 */ end;\n"
              "/* 0012 */ DO_MOVE();\n");
    EXPECT_NE(dump(longer).find("(4 instructions)"), std::string::npos);
}

struct LineCase {
    const char* script;
    int game;
    const char* expected;
};

TEST(LifeDump, InstructionLines)
{
    // Among these cases, a prefixed unknown opcode prints without its 0x8000 bit and still takes
    // the object word. The unprefixed FOUND_FLAG 0x8000 prints sign-extended. TYPE 0xFE01 prints
    // as 0x1 while TYPE 0x1A3 keeps all its bits. A case count of 0 or -4 lists no values. A
    // two-argument READ in game 1 prints voc=-1.
    const LineCase cases[] = {
        {"@5 ANIM_ONCE 3, 1", 0, "/* 0000 */ worldObj[5].ANIM_ONCE(3, 1);\n"},
        {".raw 0x8000, 9; MESSAGE 2", 0, "/* 0000 */ DO_MOVE();\n/* 0004 */ MESSAGE(2);\n"},
        {"L: GOTO L", 0, "/* 0000 */ } // end-if (goto -2)\n"},
        {".raw 4, -1, 1, -1, 1, -3", 0, "/* 0000 */ if (1 == 1) { // else jump +-3\n"},
        {".raw 5, 6, 15, 2, 1", 0, "/* 0000 */ if (self.ANIM != self.DIST(2)) { // else jump +1\n"},
        {"FOUND_FLAG 0x8000", 0, "/* 0000 */ FOUND_FLAG(0xFFFF8000);\n"},
        {"@2 FOUND_FLAG 0x10", 0, "/* 0000 */ worldObj[2].FOUND_FLAG(0x10);\n"},
        {"TYPE 0xFE01", 0, "/* 0000 */ TYPE(0x1);\n"},
        {"TYPE 0x1A3", 0, "/* 0000 */ TYPE(0x1A3);\n"},
        {".raw 0x1A3; .raw 0x8057, 3; RETURN", 0,
         "/* 0000 */ UNKNOWN(opcode=0x1A3); // UNHANDLED\n"
         "/* 0002 */ UNKNOWN(opcode=0x57); // UNHANDLED\n"
         "/* 0006 */ return;\n"},
        {".raw 29, 3, 1, -2, 3, 0; .raw 29, 0, 0; .raw 29, -4, 0", 0,
         "/* 0000 */ case 1, -2, 3: // else jump +0\n"
         "    /* 000C */ case : // else jump +0\n"
         "        /* 0012 */ case : // else jump +0\n"},
        {".raw 69, 0, 4; VAR 1, ANIM", 0, "/* 0000 */ SPEED(vars[4]);\n/* 0006 */ vars[1] = self.ANIM;\n"},
        {"READ 1, 2, 3", 0, "/* 0000 */ READ(type=1, index=2, voc=3);\n"},
        {"READ 1, 2", 1, "/* 0000 */ READ(type=1, index=2, voc=-1);\n"},
        {"DEF_SEQUENCE_SAMPLE 2, 10, 20, 30, 40", 1,
         "/* 0000 */ DEF_SEQUENCE_SAMPLE({frame=10, sample=20}, {frame=30, sample=40});\n"},
        {"DEF_SEQUENCE_SAMPLE 0", 1, "/* 0000 */ DEF_SEQUENCE_SAMPLE();\n"},
        {"HIT 1, 2, 3, 4, #50, 6", 0, "/* 0000 */ HIT(anim=1, frame=2, group=3, hitbox=4, force=50, next=6);\n"},
        {"C_VAR 2, obj1.ROOM", 0, "/* 0000 */ CVars[2] = worldObj[1].ROOM;\n"},
        {"PUT 1, 2, 3, 4, 5, 6, 7, 8, 9", 0, "/* 0000 */ PUT(1, x=2, y=3, z=4, room=5, stage=6, a=7, b=8, g=9);\n"},
        {"GET_MATRICE", 1, "/* 0000 */ GET_MATRICE(opcode=0x4F); // UNHANDLED\n"},
        {"MESSAGE_VALUE 1", 0, "/* 0000 */ MESSAGE_VALUE(opcode=0x12); // TRUNCATED\n"},
    };
    for (const LineCase& t : cases)
        EXPECT_EQ(lines(fx::assembleLife(t.script, t.game), t.game), t.expected) << t.script;
}

TEST(LifeDump, DepthFollowsBlocks)
{
    // A `case` sits one level inside its `switch` and its body one level deeper still. A forward
    // GOTO prints as `goto +N`.
    EXPECT_EQ(lines(fx::assembleLife("SWITCH v1; CASE 1, A; VAR 2, #3; GOTO B; A: RETURN; B: END")),
              "/* 0000 */ switch (vars[1]) {\n"
              "    /* 0006 */ case 1: // else jump +6\n"
              "        /* 000C */ vars[2] = 3;\n"
              "        /* 0014 */ goto +1;\n"
              "        /* 0018 */ return;\n"
              "    /* 001A */ end;\n");
    // A backward goto closes a block before its line.
    EXPECT_EQ(lines(fx::assembleLife("A: IF_EGAL v1, #1, B; GOTO A; B: END")),
              "/* 0000 */ if (vars[1] == 1) { // else jump +2\n"
              "/* 000C */ } // end-if (goto -8)\n"
              "/* 0010 */ end;\n");
}

TEST(LifeDump, InstructionLimit)
{
    // With 10005 words, the listing stops after 10001 instructions. The last one listed sits at
    // byte 0x4E20, which is word 10000.
    std::vector<uint8_t> words(2 * 10005, 0);
    words.back() = 1;   // last word 0x0100: not a trailing zero
    const std::string text = dump(words);
    EXPECT_NE(text.find("/* 4E20 */ DO_MOVE();\n[LIFE] Decompiler safety limit reached for Life 7\n"
                        "[LIFE] ========== END LIFE SCRIPT 7 (10001 instructions) =========="),
              std::string::npos);
}

TEST(LifeDump, OutputRoutes)
{
    // An escape sequence is removed through its final letter. One with no final letter removes the
    // rest of the string.
    EXPECT_EQ(stripAnsiEscapes("a\x1B[31mred\x1B[0m b"), "ared b");
    EXPECT_EQ(stripAnsiEscapes("keep\x1B[31"), "keep");

    fx::LogCapture log;
    std::string captured;
    lifeDumpCapture = &captured;
    printLifeDump("x\x1B[1mbold %d\n", 3);
    lifeDumpCapture = nullptr;
    // With no capture set, the text goes to the log with its escape codes kept.
    printLifeDump("out\x1B[2m %s\n", "y");
    EXPECT_EQ(captured, "xbold 3\n");
    EXPECT_EQ(log.text(), "out\x1B[2m y\n");

    // One call's text stops at 4095 characters.
    std::string big(5000, 'z');
    lifeDumpCapture = &captured;
    captured.clear();
    printLifeDump("%s\n", big.c_str());
    lifeDumpCapture = nullptr;
    // The 5000 'z' characters and the newline are cut to 4095 characters, so the newline is lost
    // too.
    EXPECT_EQ(captured, std::string(4095, 'z'));
}

TEST(LifeDump, RunOverTheLoadedArchive)
{
    fx::DataFolder data;
    dataFolderPath = data.str() + "/";
    // Entry 1 is a gap and entry 3 is marked absent, so only entries 0 and 2 are dumped.
    data.write("LISTLIFE.PAK", fx::makeLifePak(".entry 0; END; .entry 2; MESSAGE 4; END; .absent 3"));
    lifeHqrCache = createHqrCache("LISTLIFE", 65000);
    const std::filesystem::path cwd = std::filesystem::current_path();
    // dumpLifeScripts writes LISTLIFE_dump.txt into the current directory, so the working
    // directory is moved into the temporary folder for the call and restored right after.
    std::filesystem::current_path(data.path());
    int32_t count = 0;
    std::string out;
    {
        // The log capture is scoped so that it ends before the later calls and the checks.
        fx::LogCapture log;
        count = dumpLifeScripts();
        out = log.text();
    }
    const std::string file = fx::readText(data.path() / "LISTLIFE_dump.txt");
    std::filesystem::current_path(cwd);
    const std::string two = decompileLifeToString(2);
    const std::string none = decompileLifeToString(1);
    // The cache and data path are globals, so they are released and cleared here for the tests
    // that follow.
    delete lifeHqrCache;
    lifeHqrCache = nullptr;
    dataFolderPath.clear();

    EXPECT_EQ(count, 2);
    EXPECT_EQ(file,
              "// LISTLIFE Bytecode Dump - Decompiled to pseudo-C\n"
              "// Auto-generated by NCTV Mirewatch native life script system\n\n"
              "\n[LIFE] ========== LIFE SCRIPT 0 (size: 2 bytes) ==========\n"
              "// Decompiled from LISTLIFE entry 0\n// void life_0(int lifeNum, bool callFoundLife)\n\n"
              "/* 0000 */ end;\n"
              "[LIFE] ========== END LIFE SCRIPT 0 (1 instructions) ==========\n\n"
              "\n[LIFE] ========== LIFE SCRIPT 2 (size: 6 bytes) ==========\n"
              "// Decompiled from LISTLIFE entry 2\n// void life_2(int lifeNum, bool callFoundLife)\n\n"
              "/* 0000 */ MESSAGE(4);\n/* 0004 */ end;\n"
              "[LIFE] ========== END LIFE SCRIPT 2 (2 instructions) ==========\n\n"
              "\n// Total: 2 life scripts dumped\n");
    // The log repeats the whole file text, followed by one summary line.
    EXPECT_EQ(out, file + "[LIFE] Dumped 2 life scripts to LISTLIFE_dump.txt\n");
    // A single entry's string is the same block that appears in the archive dump.
    EXPECT_NE(file.find(two), std::string::npos);
    EXPECT_EQ(none, "[LIFE] Life script 1 not found in LISTLIFE\n");
}

} // namespace
