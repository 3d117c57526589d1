// The catalogue of the first game's native scripts, checked against the
// player's own data (VREX_LISTLIFE) and the scripts generated from it: which
// lives the registry takes, the identical bodies, the refused bodies, the
// jumps, and every registered life natively beside the interpreter. The
// catalogue holds for the edition it was written from: a mismatch lists the
// lives.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "data/detect.h"
#include "data/folders.h"
#include "data/gameFile.h"
#include "data/hqr.h"
#include "data/pak.h"
#include "data/playerCdImage.h"
#include "life/lifeDump.h"
#include "life/lifeOpcodes.h"
#include "life/nativeRegistry.h"
#include "lifeWorld.h"
#include "nativeDifferential.h"
#include "platform/config.h"

namespace {

namespace fs = std::filesystem;

// Lives whose bodies hold only admitted instructions, as catalogued.
const std::set<int> kCatalogued = {
    80, 115, 116, 117, 129, 138, 153, 159, 172, 181, 182,
    27, 200, 201, 208, 209, 210, 211, 221, 238, 260, 269, 270, 281, 284, 289, 294,
    30, 31, 32, 336, 337, 350, 361,
    377, 378, 428, 432, 434, 436, 449, 450, 451, 452, 453, 454, 455, 456, 457, 463, 464, 466, 510,
    4, 46, 468, 473, 477, 482, 498, 502, 504, 506, 509, 511, 513, 524, 526, 528, 529, 530, 531, 532, 533, 534, 536,
    7, 8, 66, 90, 541, 548,
};
const std::vector<std::vector<int>> kIdenticalGroups = {
    {80, 181}, {207, 288, 293, 298}, {208, 209, 269, 270}, {213, 223}, {377, 510}, {432, 434}, {528, 529, 530},
};

std::string listed(const std::set<int>& lives)
{
    std::string out;
    for (int n : lives)
        out += std::to_string(n) + " ";
    return out;
}

// Whether the entry holds STOP_BETA, DO_NORMAL_ZV or SPEED, refused opcodes
// the catalogue leaves to the data.
bool holdsDataDependentRefusal(int lifeNum)
{
    size_t size = 0;
    const uint8_t* data = fetchLifeEntry(lifeNum, size);
    LifeCursor c{data, size, 0, data != nullptr};
    while (c.ok && c.size - c.pos >= 2) {
        const int16_t word = readLifeCursorWord(c);
        if (word < 0)
            readLifeCursorWord(c);
        const int32_t op = mapLifeOpcode(0, word & 0x7FFF);
        if (op == LIFE_STOP_BETA || op == LIFE_DO_NORMAL_ZV || op == LIFE_SPEED)
            return true;
        skipLifeOperands(c, 0, op);
    }
    return false;
}

// Whether the entry holds a difference the native form states: a prefixed
// opcode without a target form (native acts on the owner, the interpreter
// skips it for an object without an actor) or GAME_OVER (the native call
// runs on after it).
bool holdsStatedDifference(int lifeNum)
{
    size_t size = 0;
    const uint8_t* data = fetchLifeEntry(lifeNum, size);
    LifeCursor c{data, size, 0, data != nullptr};
    while (c.ok && c.size - c.pos >= 2) {
        const int16_t word = readLifeCursorWord(c);
        if (word < 0)
            readLifeCursorWord(c);
        const int32_t op = mapLifeOpcode(0, word & 0x7FFF);
        switch (op) {
        case LIFE_ANIM_ONCE: case LIFE_ANIM_ALL_ONCE: case LIFE_BODY: case LIFE_ANIM_REPEAT: case LIFE_MOVE:
        case LIFE_LIFE_MODE: case LIFE_LIFE: case LIFE_TYPE: case LIFE_STAGE: case LIFE_FOUND_NAME:
        case LIFE_FOUND_FLAG: case LIFE_FOUND_LIFE: case LIFE_TEST_COL: case LIFE_FOUND_BODY:
        case LIFE_FOUND_WEIGHT: case LIFE_ANGLE:
            break;
        case LIFE_GAME_OVER:
            return true;
        default:
            if (word < 0)
                return true;
        }
        skipLifeOperands(c, 0, op);
    }
    return false;
}

class NativeCatalogue : public testing::Test {
protected:
    static void SetUpTestSuite()
    {
        const fs::path path = VREX_LISTLIFE_PATH;
        gameId = 0;
        if (path.filename() == "LISTLIFE.PAK") {
            setDataFolderPath(path.parent_path());
        } else {
            std::string data = path.string();
            char arg0[] = "nativeCatalogueTests", arg1[] = "--data";
            char* argv[] = {arg0, arg1, data.data()};
            setupDataFolders(3, argv);
            openPlayerCdImage();
        }
        lifeHqrCache = createHqrCache("LISTLIFE", 65000);
        std::ifstream in(VREX_NATIVE_SOURCE);
        std::stringstream text;
        text << in.rdbuf();
        source = new std::string(text.str());
    }
    static void TearDownTestSuite()
    {
        delete lifeHqrCache;
        lifeHqrCache = nullptr;
        delete source;
    }

    // Life number -> the function's body (the text after its signature).
    static std::map<int, std::string> bodies()
    {
        std::map<int, std::string> out;
        static const std::regex head("static void nativeLife_(\\d+)\\(int lifeNum, bool callFoundLife\\)\n");
        for (auto it = std::sregex_iterator(source->begin(), source->end(), head); it != std::sregex_iterator(); ++it) {
            const size_t start = static_cast<size_t>(it->position() + it->length());
            out[std::stoi((*it)[1])] = source->substr(start, source->find("\n}\n", start) - start);
        }
        return out;
    }

    static inline std::string* source = nullptr;
};

TEST_F(NativeCatalogue, TheRegistryTakesTheCataloguedLives)
{
    lifeTest::World world;
    fx::LogCapture capture;
    gameConfig.enableNativeLifeScripts = true;
    initNativeLifeScripts();
    std::set<int> expected;
    for (int n : kCatalogued)
        if (!holdsDataDependentRefusal(n))
            expected.insert(n);
    std::set<int> registered;
    for (const auto& entry : nativeLifeScripts)
        registered.insert(entry.first);
    std::set<int> missing, extra;
    for (int n : expected)
        if (!registered.count(n))
            missing.insert(n);
    for (int n : registered)
        if (!expected.count(n))
            extra.insert(n);
    EXPECT_TRUE(missing.empty() && extra.empty())
        << "not registered: " << listed(missing) << "\nregistered beyond the catalogue: " << listed(extra);
    EXPECT_NE(capture.text().find(" 0 disabled (bytecode mismatch)\n"), std::string::npos) << capture.text();
}

TEST_F(NativeCatalogue, IdenticalBodiesAndRefusedBodies)
{
    const std::map<int, std::string> all = bodies();
    ASSERT_EQ(all.size(), 562u);
    for (const std::vector<int>& group : kIdenticalGroups)
        for (int n : group)
            EXPECT_EQ(all.at(n), all.at(group.front())) << "life " << n;
    std::map<std::string, bool> distinct;   // body -> some life of it refused
    for (const auto& [n, body] : all)
        distinct[body] = distinct[body] || !isLifeScriptSafeForNative(n);
    EXPECT_EQ(distinct.size(), 550u);
    int refused = 0;
    for (const auto& entry : distinct)
        refused += entry.second ? 1 : 0;
    EXPECT_GE(refused, 461);
}

TEST_F(NativeCatalogue, NoBodyJumpsBackward)
{
    std::set<int> backward;
    static const std::regex jump("goto (L_[0-9A-F]+);");
    for (const auto& [n, body] : bodies())
        for (auto it = std::sregex_iterator(body.begin(), body.end(), jump); it != std::sregex_iterator(); ++it) {
            const size_t label = body.find("\n" + (*it)[1].str() + ":");
            if (label == std::string::npos || label < static_cast<size_t>(it->position()))
                backward.insert(n);
        }
    EXPECT_TRUE(backward.empty()) << "lives: " << listed(backward);
}

TEST_F(NativeCatalogue, EveryRegisteredLifeLeavesTheInterpreterState)
{
    std::map<int, NativeLifeScript> registry;
    {
        lifeTest::World world;
        fx::LogCapture capture;
        gameConfig.enableNativeLifeScripts = true;
        initNativeLifeScripts();
        registry = nativeLifeScripts;
    }
    std::set<int> differing;
    for (const auto& entry : registry)
        if (!holdsStatedDifference(entry.first))
            for (uint32_t seed : {1u, 77u, 4242u})
                if (!differences(runFrames(entry.first, seed, &registry), runFrames(entry.first, seed, nullptr)).empty())
                    differing.insert(entry.first);
    EXPECT_TRUE(differing.empty()) << "lives: " << listed(differing);
}

} // namespace
