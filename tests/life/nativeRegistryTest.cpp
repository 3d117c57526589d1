#include "life/nativeRegistry.h"

#include <gtest/gtest.h>

#include "data/detect.h"
#include "data/gameFile.h"
#include "data/hqr.h"
#include "fixtures/lifeAsm.h"
#include "fixtures/support.h"
#include "life/lifeDump.h"
#include "platform/config.h"

namespace {

int s_calls = 0;
void nativeStub(int, bool)
{
    ++s_calls;
}

// A loaded LISTLIFE of one game, with the registry's source swapped for the
// test's and the options restored afterwards.
struct LoadedLife {
    LoadedLife(const char* text, int game)
    {
        savedGame = gameId;
        savedConfig = gameConfig;
        savedSet = nativeLifeScriptSet;
        gameId = game;
        dataFolderPath = data.str() + "/";
        data.write("LISTLIFE.PAK", fx::makeLifePak(text, game));
        lifeHqrCache = createHqrCache("LISTLIFE", 65000);
        nativeLifeScripts.clear();
    }
    ~LoadedLife()
    {
        delete lifeHqrCache;
        lifeHqrCache = nullptr;
        dataFolderPath.clear();
        nativeLifeScripts.clear();
        gameId = savedGame;
        gameConfig = savedConfig;
        nativeLifeScriptSet = savedSet;
    }
    fx::DataFolder data;
    int savedGame;
    GameConfig savedConfig;
    NativeLifeScriptSet savedSet;
};

struct SafetyCase {
    const char* script;
    int game;
    bool safe;
};

TEST(NativeRegistry, SafetyWalk)
{
    const SafetyCase cases[] = {
        {"ANIM_ONCE 1, 2", 0, false},
        {"A: IF_EGAL v1, #2, B; VAR 3, obj2.DIST(4); GOTO A; B: END", 0, true},
        {"@4 ANIM_ONCE 1, 2", 0, false},
        {"MESSAGE 2; .raw 0x8000, 3", 0, false},   // prefixed DO_MOVE
        {"MESSAGE 2; .raw 0", 0, true},            // trailing zero word
        {"MESSAGE 2; .raw 0, 0", 0, false},        // a zero word before the last is DO_MOVE
        // Operand words that look like refused opcodes are stepped over.
        {"VAR 1, #1; MESSAGE 1; READ 1, 2, 3; FOUND_FLAG 0; END", 0, true},
        {"SWITCH v1; .raw 29, 2, 1, 1, 0; END", 0, true},
        {"SWITCH v1; .raw 29, -3, 0; END", 0, true},   // a negative count lists nothing
        {"SWITCH v1; .raw 29, -3, 0, 1", 0, false},     // so the next word is an opcode
        {"SPEED", 0, false},
        {"DEF_SEQUENCE_SAMPLE 0", 1, false},
        {"READ 1, 2; ANIM_ONCE 1, 2", 1, false},
        {"READ 1, 2; MESSAGE 1", 1, true},
        {".raw 0x1A3; END", 0, true},   // unmapped: no operands
        {"MESSAGE", 0, true},           // cut operand ends the walk
        // A prefix passes only on an opcode with a target block and an
        // object of the world (ten here): the body would run any other on
        // the owner, and the interpreter skips the operands after object -1
        // and ends the call over one out of range.
        {"@2 LIFE 40; @9 FOUND_LIFE 3; @0 TYPE 1; END", 0, true},
        {"@2 START_CHRONO; END", 0, false},
        {"@3 INC 4; END", 0, false},
        {"@2 IF_EGAL v1, #2, A; A: END", 0, false},
        {"END; @2 MESSAGE 1", 0, false},   // also where no call reaches
        {"@-1 LIFE 40; END", 0, false},
        {"@10 LIFE 40; END", 0, false},
        {"@-3 LIFE 40; END", 0, false},
        {"@2 LIFE", 0, true},   // cut operand ends the walk
    };
    for (const SafetyCase& t : cases) {
        const fx::Bytes bytes = fx::assembleLife(t.script, t.game);
        EXPECT_EQ(isLifeBytecodeSafeForNative(bytes.data(), bytes.size(), t.game, 10), t.safe) << t.script;
    }
}

TEST(NativeRegistry, RegistersOnlySafeLoadedEntries)
{
    LoadedLife life(".entry 0; END; .entry 1; ANIM_ONCE 1, 2; .absent 2; .entry 4; MESSAGE 3; END", 0);
    for (int n = 0; n < 6; ++n)
        registerNativeLifeScriptIfSafe(n, nativeStub);
    EXPECT_EQ(getNativeLifeScriptCount(), 2);
    EXPECT_EQ(findNativeLifeScript(0), &nativeStub);
    EXPECT_EQ(findNativeLifeScript(4), &nativeStub);
    EXPECT_EQ(findNativeLifeScript(1), nullptr);
    EXPECT_EQ(findNativeLifeScript(2), nullptr);
}

// Reference blocks as the generation run would have listed them.
std::string blockOf(int lifeNum)
{
    return nativeLifeReferenceText(lifeNum);
}

// A block as its lines, the way the generated source holds it.
struct Lines {
    explicit Lines(const std::string& block)
    {
        size_t start = 0;
        while (start < block.size()) {
            const size_t end = block.find('\n', start);
            texts.push_back(block.substr(start, end - start + 1));
            start = end + 1;
        }
        for (const std::string& t : texts)
            pointers.push_back(t.c_str());
        pointers.push_back(nullptr);
    }
    const char* const* get() const { return pointers.data(); }
    std::vector<std::string> texts;
    std::vector<const char*> pointers;
};

const char* const kScripts = ".entry 3; END; .entry 12; IF_EGAL v1, #2, A; MESSAGE 4; A: END; .entry 20; ANIM_ONCE 1, 2";

NativeLifeReference s_refs[3];
std::string s_blocks[3];
void registerTwo()
{
    registerNativeLifeScriptIfSafe(3, nativeStub);
    registerNativeLifeScriptIfSafe(12, nativeStub);
    registerNativeLifeScriptIfSafe(20, nativeStub);   // refused
}

TEST(NativeRegistry, ValidatesAgainstTheBuiltInReference)
{
    LoadedLife life(kScripts, 0);
    s_blocks[0] = blockOf(3);
    s_blocks[1] = blockOf(12);
    EXPECT_EQ(s_blocks[1].substr(0, 45), "[LIFE] ========== LIFE SCRIPT 12 (size: 18 by");
    // The listing through its end banner, then the body's fingerprint.
    const size_t end = s_blocks[1].find("[LIFE] ========== END LIFE SCRIPT 12 ");
    ASSERT_NE(end, std::string::npos);
    EXPECT_EQ(s_blocks[1].substr(s_blocks[1].find('\n', end) + 1, 8), "// body ");
    EXPECT_EQ(s_blocks[1].size() - s_blocks[1].find('\n', end), 1 + 8 + 16 + 1);
    const Lines three(s_blocks[0]), twelve(s_blocks[1]);
    s_refs[0] = {3, three.get()};
    s_refs[1] = {12, twelve.get()};
    gameConfig.enableNativeLifeScripts = true;

    {   // A matching reference verifies every registered script.
        nativeLifeScriptSet = {"refs", registerTwo, s_refs, 2};
        fx::LogCapture log;
        initNativeLifeScripts();
        EXPECT_EQ(log.text(),
                  "[LIFE] Native script validation: 2 verified, 0 disabled (bytecode mismatch)\n"
                  "Native Life scripts loaded: 2 - native code execution and bug fixes applied \xE2\x9D\xA4\xEF\xB8\x8F\n"
                  "[LIFE] Native life scripts initialized: 2 overrides registered\n");
    }
    {   // One changed character disables that life only.
        std::string changed = s_blocks[1];
        changed[changed.find("MESSAGE(4)") + 8] = '5';
        const Lines changedLines(changed);
        NativeLifeReference refs[2] = {{3, three.get()}, {12, changedLines.get()}};
        nativeLifeScriptSet = {"refs", registerTwo, refs, 2};
        fx::LogCapture log;
        initNativeLifeScripts();
        EXPECT_EQ(log.text(),
                  "[LIFE] Life 12: bytecode differs from dump, disabling native script\n"
                  "[LIFE] Native script validation: 1 verified, 1 disabled (bytecode mismatch)\n"
                  "Native Life scripts loaded: 1 - native code execution and bug fixes applied \xE2\x9D\xA4\xEF\xB8\x8F\n"
                  "[LIFE] Native life scripts initialized: 1 overrides registered\n");
        EXPECT_NE(findNativeLifeScript(3), nullptr);
        EXPECT_EQ(findNativeLifeScript(12), nullptr);
    }
    {   // No reference block, no registration.
        nativeLifeScriptSet = {"refs", registerTwo, s_refs, 1};
        fx::LogCapture log;
        initNativeLifeScripts();
        EXPECT_TRUE(log.contains("[LIFE] Life 12: not found in 'refs', disabling native script\n"));
        EXPECT_TRUE(log.contains("[LIFE] Native script validation: 1 verified, 1 disabled (bytecode mismatch)\n"));
        nativeLifeScriptSet = {"refs", registerTwo, nullptr, 0};
        initNativeLifeScripts();
        EXPECT_EQ(getNativeLifeScriptCount(), 0);
    }
    {   // A dump file in the working folder is never the reference.
        life.data.write("LISTLIFE_dump.txt", s_blocks[0] + s_blocks[1]);
        const std::filesystem::path cwd = std::filesystem::current_path();
        std::filesystem::current_path(life.data.path());
        nativeLifeScriptSet = {"refs", registerTwo, nullptr, 0};
        initNativeLifeScripts();
        std::filesystem::current_path(cwd);
        EXPECT_EQ(getNativeLifeScriptCount(), 0);
    }
}

TEST(NativeRegistry, TheReferenceCarriesEveryBitTheBodyKeeps)
{
    // TYPE lists the low 9 bits of its word, while the body keeps 0x400 as
    // the interpreter does: data changed only in that bit lists the same.
    std::string listed, reference;
    {
        LoadedLife generatedFrom(".entry 12; TYPE 0x1A3; END", 0);
        listed = decompileLifeToString(12);
        reference = nativeLifeReferenceText(12);
    }
    const Lines lines(reference);
    static NativeLifeReference refs[1];
    refs[0] = {12, lines.get()};
    for (const char* type : {"0x1A3", "0x5A3"}) {
        LoadedLife life((std::string(".entry 12; TYPE ") + type + "; END").c_str(), 0);
        EXPECT_EQ(decompileLifeToString(12), listed);
        nativeLifeScriptSet = {"refs", [] { registerNativeLifeScriptIfSafe(12, nativeStub); }, refs, 1};
        gameConfig.enableNativeLifeScripts = true;
        std::string log;
        {
            fx::LogCapture capture;
            initNativeLifeScripts();
            log = capture.text();
        }
        const bool same = std::string(type) == "0x1A3";
        EXPECT_EQ(getNativeLifeScriptCount(), same ? 1 : 0) << type;
        EXPECT_EQ(log.find("[LIFE] Life 12: bytecode differs from dump, disabling native script\n") != std::string::npos,
                  !same)
            << log;
    }
}

TEST(NativeRegistry, OnlyTheFirstGameRegisters)
{
    LoadedLife life(".entry 0; END", 2);
    nativeLifeScriptSet = {"refs", [] { registerNativeLifeScriptIfSafe(0, nativeStub); }, nullptr, 0};
    gameConfig.enableNativeLifeScripts = true;
    fx::LogCapture log;
    initNativeLifeScripts();
    EXPECT_EQ(log.text(), "[LIFE] Native life scripts initialized: 0 overrides registered\n");
    gameConfig.enableNativeLifeScripts = false;
    initNativeLifeScripts();
    EXPECT_EQ(log.text(), "[LIFE] Native life scripts initialized: 0 overrides registered\n");
}

TEST(NativeRegistry, DumpOptionWritesTheFile)
{
    LoadedLife life(".entry 0; END", 1);
    gameConfig.dumpLifeScripts = true;
    const std::filesystem::path cwd = std::filesystem::current_path();
    std::filesystem::current_path(life.data.path());
    {
        fx::LogCapture log;
        initNativeLifeScripts();
    }
    std::filesystem::current_path(cwd);
    EXPECT_NE(fx::readText(life.data.path() / "LISTLIFE_dump.txt").find("/* 0000 */ end;\n"), std::string::npos);
}

} // namespace
