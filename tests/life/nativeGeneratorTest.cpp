#include "life/nativeGenerator.h"

#include <gtest/gtest.h>

#include "fixtures/lifeAsm.h"

namespace {

const char* const kHead =
    "static void nativeLife_7(int lifeNum, bool callFoundLife)\n{\n"
    "    int switchVal = 0;\n"
    "    (void)switchVal; (void)lifeNum; (void)callFoundLife;\n\n";

std::string generate(const fx::Bytes& bytes, int game = 0, bool* okOut = nullptr)
{
    bool ok = false;
    const std::string text = generateNativeLifeFunction(7, bytes.data(), bytes.size(), game, ok);
    if (okOut)
        *okOut = ok;
    return text;
}

// The statements between the head and the closing brace.
std::string body(const fx::Bytes& bytes, int game = 0)
{
    const std::string text = generate(bytes, game);
    const size_t start = text.find("(void)callFoundLife;\n\n") + 22;
    return text.substr(start, text.rfind("}\n\n") - start);
}

TEST(NativeGenerator, EighteenByteScript)
{
    bool ok = false;
    EXPECT_EQ(generate(fx::assembleLife("IF_EGAL v3, #1, L; MESSAGE 5; L: END"), 0, &ok),
              std::string("// Life script 7 - auto-generated from bytecode\n") + kHead
                  + "    if (vars[3] != 1) goto L_0010;\n"
                    "    life_Message(5);\n"
                    "L_0010:\n"
                    "    return;\n"
                    "}\n\n");
    EXPECT_TRUE(ok);
}

struct BodyCase {
    const char* script;
    int game;
    const char* expected;
};

TEST(NativeGenerator, Statements)
{
    const BodyCase cases[] = {
        {".raw 7, 0, 1, 0, 2, 0; .raw 8, 0, 1, 0, 2, 0", 0,
         "    if (vars[1] <= vars[2]) goto L_000C;\nL_000C:\n    if (vars[1] > vars[2]) goto L_0018;\nL_0018: ;\n"},
        {"@7 ANIM_ONCE 3, 1", 0,
         "    LIFE_TARGET_BEGIN(7)\n        life_AnimOnce(3, 1);\n    LIFE_TARGET_ELSE\n"
         "        life_WorldObj_AnimOnce(7, 3, 1);\n    LIFE_TARGET_END\n"},
        {".raw 0x8000, 4", 0, "    life_DoMove();\n"},
        {"@2 MESSAGE 9", 0, "    life_Message(9);\n"},   // no target form: acts on the owner
        {"@3 ANIM_RESET 1, 2", 2,
         "    LIFE_TARGET_BEGIN(3)\n        life_AnimReset(1, 2);\n    LIFE_TARGET_ELSE\n"
         "        // AnimReset not supported when not loaded\n    LIFE_TARGET_END\n"},
        {"TYPE 0x1A3; TYPE 0xFE01", 0, "    life_Type(419);\n    life_Type(1025);\n"},
        {"FOUND_FLAG 0x8000", 0, "    life_FoundFlag(-32768);\n"},
        {"SWITCH v1; .raw 29, 2, 2, 5, 0; .raw 29, 0, 0; .raw 29, -2, 0; END", 0,
         "    switchVal = vars[1];\n"
         "    if (switchVal != 2 && switchVal != 5) goto L_0010;\n"
         "L_0010:\n    goto L_0016;\n"
         "L_0016:\n    goto L_001C;\n"
         "L_001C:\n    return;\n"},
        {"CASE 4, A; A: INC 2; DEC 3; ADD 1, #2; SUB 1, RANDOM(3)", 0,
         "    if (switchVal != 4) goto L_0006;\nL_0006:\n    vars[2]++;\n    vars[3]--;\n"
         "    vars[1] += 2;\n    vars[1] -= life_GetRANDOM(3);\n"},
        // The routine takes the object last; the bytecode gives it first.
        {"PUT 1, 2, 3, 4, 5, 6, 7, 8, 9", 0, "    life_Put(2, 3, 4, 5, 6, 7, 8, 9, 1);\n"},
        {"C_VAR 2, obj4.ANIM", 0, "    CVars[2] = life_ObjGetField(4, 0x05);\n"},
        {"READ 1, 2, 3", 0, "    life_Read(1, 2, 3);\n"},
        {"READ 1, 2", 1, "    life_Read(1, 2, -1);\n"},
        {"REP_SAMPLE #4, 100", 0, "    life_RepSample(4);\n"},
        {".raw 69, -1, 3", 0, "    life_Speed(3);\n"},
        {"DEF_SEQUENCE_SAMPLE 2, 10, 20, 30, 40", 1,
         "    { int _seqPairs[] = { 10, 20, 30, 40 };\n    life_DefSequenceSample(2, _seqPairs); }\n"},
        {"DEF_SEQUENCE_SAMPLE 0", 1, "    life_DefSequenceSample(0, nullptr);\n"},
        {".raw 0x1A3; RETURN", 0, "    /* UNHANDLED: UNKNOWN (opcode=0x1A3) */\n    return;\n"},
        // Two operands that draw random numbers run left to right.
        {"IF_EGAL RANDOM(2), RANDOM(3), A; A: RETURN", 0,
         "    { const int _e0 = life_GetRANDOM(2); const int _e1 = life_GetRANDOM(3);\n"
         "    if (_e0 != _e1) goto L_000C;\n    }\nL_000C:\n    return;\n"},
        {"SAMPLE_THEN RANDOM(2), v1", 0, "    life_SampleThen(life_GetRANDOM(2), vars[1]);\n"},
        // A jump to the trailing zero word reaches the final label.
        {"GOTO A; MESSAGE 1; A: .raw 0", 0, "    goto L_0008;\n    life_Message(1);\nL_0008: ;\n"},
    };
    for (const BodyCase& t : cases)
        EXPECT_EQ(body(fx::assembleLife(t.script, t.game), t.game), t.expected) << t.script;
}

TEST(NativeGenerator, BrokenEntriesOnlyReturn)
{
    const char* const cases[][2] = {
        {".raw 10, 5", "    // Not generated: a jump leaves the entry.\n    return;\n"},
        {".raw 10, -3", "    // Not generated: a jump leaves the entry.\n    return;\n"},
        {".raw 10, 1; VAR 1, #2", "    // Not generated: a jump lands inside an instruction.\n    return;\n"},
        {".raw 19, 1, -1", "    // Not generated: operands run past the end of the entry.\n    return;\n"},
    };
    for (const auto& t : cases) {
        bool ok = true;
        const std::string text = generate(fx::assembleLife(t[0]), 0, &ok);
        EXPECT_FALSE(ok) << t[0];
        EXPECT_EQ(text.substr(text.find("(void)callFoundLife;\n\n") + 22), std::string(t[1]) + "}\n\n") << t[0];
    }
}

TEST(NativeGenerator, JumpTargets)
{
    // IF at 0 to 0x0C, GOTO at 0x0C back to 0, CASE to the end (0x14).
    const fx::Bytes bytes = fx::assembleLife("A: IF_EGAL v1, #1, B; B: GOTO A; CASE 1, C; C:");
    EXPECT_EQ(collectLifeJumpTargets(bytes.data(), bytes.size(), 0), (std::set<int>{0, 0x0C, 0x16}));
    const fx::Bytes out = fx::lifeWords({10, 40, 10, -9});
    EXPECT_TRUE(collectLifeJumpTargets(out.data(), out.size(), 0).empty());
}

TEST(NativeGenerator, InstructionLimitKeepsLabels)
{
    // 10003 MESSAGE words after a jump to the last one: the cut body still
    // has the jump's label.
    std::vector<int> words = {10, 2 * 10002};
    for (int i = 0; i < 10003; ++i) {
        words.push_back(17);
        words.push_back(i);
    }
    fx::Bytes bytes;
    for (int w : words) {
        bytes.push_back(static_cast<uint8_t>(w & 0xFF));
        bytes.push_back(static_cast<uint8_t>((w >> 8) & 0xFF));
    }
    bool ok = false;
    const std::string text = generate(bytes, 0, &ok);
    EXPECT_TRUE(ok);
    EXPECT_NE(text.find("    goto L_9C4C;\n"), std::string::npos);
    EXPECT_NE(text.find("    life_Message(9999);\nL_9C4C: ;\n}\n\n"), std::string::npos);
}

} // namespace

#include "data/detect.h"
#include "data/gameFile.h"
#include "data/hqr.h"
#include "fixtures/support.h"
#include "life/nativeRegistry.h"
#include "platform/config.h"

namespace {

TEST(NativeGenerator, RunWritesSourceAndReference)
{
    fx::DataFolder data;
    dataFolderPath = data.str() + "/";
    data.write("LISTLIFE.PAK", fx::makeLifePak(".entry 0; END; .entry 2; MESSAGE 4; END; .entry 3; .raw 10, 9"));
    lifeHqrCache = createHqrCache("LISTLIFE", 65000);
    const int savedGame = gameId;
    gameId = 0;
    int count = 0;
    std::string log;
    {
        fx::LogCapture capture;
        count = generateNativeLifeScripts(data.str() + "/");
        log = capture.text();
    }
    delete lifeHqrCache;
    lifeHqrCache = nullptr;
    dataFolderPath.clear();
    gameId = savedGame;

    EXPECT_EQ(count, 3);
    EXPECT_EQ(log, "[LIFE] Generated 3 native life scripts to " + data.str() + "/nativeLifeScripts_generated.cpp\n");
    const std::string source = fx::readText(data.path() / "nativeLifeScripts_generated.cpp");
    EXPECT_EQ(source.substr(0, 80), std::string(79, '/') + "\n");
    EXPECT_NE(source.find("// DO NOT EDIT - this file is regenerated from LISTLIFE bytecode\n" + std::string(79, '/')
                          + "\n\n#include \"life/nativeLife.h\"\n#include \"life/nativeLifeHelpers.h\"\n\n"
                            "// Life script 0 - auto-generated from bytecode\n"),
              std::string::npos);
    EXPECT_NE(source.find("void registerGeneratedNativeLifeScripts()\n{\n"
                          "    registerNativeLifeScriptIfSafe(0, nativeLife_0);\n"
                          "    registerNativeLifeScriptIfSafe(2, nativeLife_2);\n"
                          "    registerNativeLifeScriptIfSafe(3, nativeLife_3);\n}\n"),
              std::string::npos);
    const std::string reference = fx::readText(data.path() / "nativeLifeReference_generated.cpp");
    EXPECT_NE(reference.find("const char* const kLife2[] = {\n"
                             "    \"[LIFE] ========== LIFE SCRIPT 2 (size: 6 bytes) ==========\\n\",\n"
                             "    \"// Decompiled from LISTLIFE entry 2\\n\",\n"),
              std::string::npos);
    EXPECT_NE(reference.find("    {0, kLife0},\n    {2, kLife2},\n};"), std::string::npos);   // none for 3
    EXPECT_NE(reference.find("const size_t generatedNativeLifeReferenceCount = 2;\n"), std::string::npos);
}

} // namespace

namespace {

TEST(NativeGenerator, LongLinesAreWrittenWhole)
{
    // MULTI_CASE with 1,000 values: one line of about 17,000 characters.
    std::vector<int> words = {29, 1000};
    for (int i = 0; i < 1000; ++i)
        words.push_back(i);
    words.push_back(0);
    words.push_back(12);
    fx::Bytes bytes;
    for (int w : words) {
        bytes.push_back(static_cast<uint8_t>(w & 0xFF));
        bytes.push_back(static_cast<uint8_t>((w >> 8) & 0xFF));
    }
    bool ok = false;
    const std::string text = generateNativeLifeFunction(7, bytes.data(), bytes.size(), 0, ok);
    EXPECT_TRUE(ok);
    EXPECT_NE(text.find("switchVal != 998 && switchVal != 999) goto L_07D6;\nL_07D6:\n    return;\n"), std::string::npos);
}

} // namespace
