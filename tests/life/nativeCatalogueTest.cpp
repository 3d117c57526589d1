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
#include "life/nativeGenerator.h"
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
// Lives whose generated bodies must match character for character; each member is compared with
// the first life of its group.
const std::vector<std::vector<int>> kIdenticalGroups = {
    {80, 181}, {207, 288, 293, 298}, {208, 209, 269, 270}, {213, 223}, {377, 510}, {432, 434}, {528, 529, 530},
};

// The refused opcodes each refused life of lives 0-2, 10-29 and 100-299
// holds (STOP_BETA, DO_NORMAL_ZV and SPEED aside).
struct RefusedRow {
    // Comma-separated life numbers, parsed one at a time with getline and stoi.
    const char* lives;
    // Comma-separated names in any order; sortedNames puts them in the order refusedOpcodes
    // produces.
    const char* opcodes;
};
const RefusedRow kRefusedRows[] = {
    {"10, 186", "BODY"},
    {"125, 127", "HIT_OBJECT"},
    {"126, 128", "DO_MOVE"},
    {"163", "SPECIAL"},
    {"165", "ANIM_ONCE"},
    {"13, 164, 185, 192, 193", "ANIM_ONCE, BODY"},
    {"19, 122", "ANIM_REPEAT, MOVE"},
    {"100", "SET_BETA, DO_ROT_ZV"},
    {"102, 104, 108, 110, 112, 114, 135, 137, 145, 147, 150, 152, 156, 158, 169, 171, 178, 180, 197, 199", "ANIM_ONCE, SET_BETA"},
    {"124", "SPECIAL, STAGE"},
    {"0, 1", "ANIM_ONCE, BODY, MOVE"},
    {"11", "ANIM_ONCE, BODY, SPECIAL"},
    {"14", "ANIM_ONCE, BODY, PUT"},
    {"15, 119, 120, 121, 140, 160, 161, 162, 173, 174, 175, 183, 191", "ANIM_ONCE, BODY, THROW"},
    {"16", "BODY, ANIM_REPEAT, MOVE"},
    {"101, 105, 111, 133, 143, 148, 154, 167, 176, 195", "ANIM_ONCE, ANIM_REPEAT, MOVE"},
    {"103, 109, 113, 136, 146, 151, 157, 170, 179, 198", "MOVE, SET_BETA, DO_ROT_ZV"},
    {"141", "DO_MOVE, ANIM_REPEAT, MOVE"},
    {"106, 107, 134, 144, 149, 155, 168, 177, 196", "ANIM_REPEAT, MOVE, SET_BETA, DO_ROT_ZV"},
    {"118", "ANIM_ONCE, BODY, MOVE, THROW"},
    {"139", "BODY, ANIM_REPEAT, MOVE, DO_CARRE_ZV"},
    {"184, 190", "ANIM_ONCE, BODY, PUT, THROW"},
    {"194", "ANIM_ONCE, ANIM_ALL_ONCE, BODY, MOVE, THROW"},
    {"12", "ANIM_ONCE, BODY, ANIM_REPEAT, MANUAL_ROT, FIRE, THROW"},
    {"17", "DO_MOVE, ANIM_REPEAT, MOVE, SPECIAL, DO_REAL_ZV, DO_MAX_ZV"},
    {"123", "DO_MOVE, ANIM_REPEAT, HIT, SPECIAL, DO_REAL_ZV, GET_HARD_CLIP"},
    {"130, 187, 188, 189", "ANIM_ONCE, BODY, ANIM_REPEAT, HIT, MANUAL_ROT, THROW"},
    {"166", "DO_MOVE, ANIM_ONCE, ANIM_ALL_ONCE, MOVE, HIT, SPECIAL"},
    {"18, 142", "DO_MOVE, ANIM_ONCE, ANIM_ALL_ONCE, ANIM_REPEAT, MOVE, HIT, SPECIAL, DO_REAL_ZV"},
    {"131", "DO_MOVE, ANIM_ALL_ONCE, ANIM_REPEAT, MOVE, HIT, SPECIAL, DO_REAL_ZV, PUT_AT"},
    {"132", "DO_MOVE, ANIM_ONCE, ANIM_ALL_ONCE, ANIM_REPEAT, HIT, SPECIAL, DO_REAL_ZV, PUT_AT"},
    {"2", "ANIM_ONCE"},
    {"220", "ANIM_REPEAT"},
    {"287, 292, 297", "DO_MOVE"},
    {"261, 262, 263", "SPECIAL"},
    {"212, 213, 222, 223", "SET_BETA, DO_ROT_ZV"},
    {"207, 288, 293, 298", "DO_MOVE, HIT_OBJECT"},
    {"24, 26, 217, 219, 225, 227, 231, 233, 235, 237, 243, 245, 247, 249, 253, 255, 257, 259, 274, 276, 278, 280", "SET_BETA, ANIM_ONCE"},
    {"23, 25, 226, 232, 236, 244, 248, 254, 258, 275, 279", "SET_BETA, DO_ROT_ZV, MOVE"},
    {"215, 216, 229, 230, 241, 242, 251, 252, 272, 273", "SET_BETA, DO_ROT_ZV, MOVE, ANIM_REPEAT"},
    {"218", "SET_BETA, DO_ROT_ZV, MOVE, PICTURE"},
    {"22, 228, 234, 240, 246, 250, 256, 271, 277, 299", "MOVE, ANIM_ONCE, ANIM_REPEAT"},
    {"214, 224", "MOVE, ANIM_ONCE, ANIM_REPEAT, STAGE"},
    {"266, 286, 291, 296", "MOVE, ANIM_REPEAT"},
    {"267", "DO_MOVE, MOVE, ANIM_ONCE, ANIM_REPEAT"},
    {"202", "BODY, ANIM_ONCE, ANIM_REPEAT, MOVE"},
    {"285, 290, 295", "BODY, ANIM_REPEAT, MOVE"},
    {"28, 203, 204, 205, 206, 264, 265, 282", "ANIM_ONCE, BODY, THROW"},
    {"283", "ANIM_ONCE, BODY, THROW, PUT_AT"},
    {"29", "ANIM_ONCE, ANIM_REPEAT, ANIM_SAMPLE, BODY, THROW, MANUAL_ROT"},
    {"20", "DO_MOVE, MOVE, ANIM_REPEAT, ANIM_ALL_ONCE"},
    {"21", "DO_MOVE, MOVE, ANIM_ONCE, ANIM_REPEAT, ANIM_ALL_ONCE, ANIM_SAMPLE, HIT, SPECIAL, DO_REAL_ZV"},
    {"239", "ANIM_REPEAT, ANIM_ALL_ONCE, ANIM_SAMPLE, BODY, HIT, MOVE, SET_BETA, DEF_ZV"},
    {"268", "DO_MOVE, MOVE, ANIM_ONCE, ANIM_REPEAT, ANIM_ALL_ONCE, HIT, SPECIAL, DO_REAL_ZV, PUT_AT"},
};

// Space-separated life numbers in ascending order, for failure messages.
std::string listed(const std::set<int>& lives)
{
    std::string out;
    for (int n : lives)
        out += std::to_string(n) + " ";
    return out;
}

// Whether the entry holds STOP_BETA, DO_NORMAL_ZV or SPEED, refused opcodes
// the catalogue leaves to the data, or a prefix the safety walk refuses
// (an opcode without a target block, an object below 0): its body would act
// on the owner or read operands the interpreter skips.
bool holdsDataDependentRefusal(int lifeNum)
{
    size_t size = 0;
    const uint8_t* data = fetchLifeEntry(lifeNum, size);
    // The cursor starts out usable only when the entry was found, so a missing entry yields false.
    LifeCursor c{data, size, 0, data != nullptr};
    // At least two bytes must remain to read the next instruction word.
    while (c.ok && c.size - c.pos >= 2) {
        const int16_t word = readLifeCursorWord(c);
        // A negative word carries a target-object word after it; without one, the object is taken
        // as 0.
        const int16_t object = word < 0 ? readLifeCursorWord(c) : 0;
        // The top bit is only the target marker, so it is masked off before mapping, with game 0.
        const int32_t op = mapLifeOpcode(0, word & 0x7FFF);
        if (op == LIFE_STOP_BETA || op == LIFE_DO_NORMAL_ZV || op == LIFE_SPEED)
            return true;
        if (word < 0 && (object < 0 || !hasNativeLifeTargetForm(op)))
            return true;
        // Skipping the operands leaves the cursor on the next instruction word.
        skipLifeOperands(c, 0, op);
    }
    return false;
}

// Whether the entry holds a difference the native form states: GAME_OVER
// (the native call runs on after it).
bool holdsStatedDifference(int lifeNum)
{
    size_t size = 0;
    const uint8_t* data = fetchLifeEntry(lifeNum, size);
    LifeCursor c{data, size, 0, data != nullptr};
    while (c.ok && c.size - c.pos >= 2) {
        const int16_t word = readLifeCursorWord(c);
        // The target-object word is read only to step past it.
        if (word < 0)
            readLifeCursorWord(c);
        const int32_t op = mapLifeOpcode(0, word & 0x7FFF);
        if (op == LIFE_GAME_OVER)
            return true;
        skipLifeOperands(c, 0, op);
    }
    return false;
}

// The refused opcodes in the entry, by name, sorted, joined by ", ".
std::string refusedOpcodes(int lifeNum)
{
    // A set removes duplicate names and keeps them sorted, so the joined text can be compared with
    // sortedNames.
    std::set<std::string> names;
    size_t size = 0;
    const uint8_t* data = fetchLifeEntry(lifeNum, size);
    LifeCursor c{data, size, 0, data != nullptr};
    while (c.ok && c.size - c.pos >= 2) {
        const int16_t word = readLifeCursorWord(c);
        if (word < 0)
            readLifeCursorWord(c);
        const int32_t op = mapLifeOpcode(0, word & 0x7FFF);
        // The same three opcodes left out of kRefusedRows are left out here.
        if (isLifeOpcodeRefusedForNative(op) && op != LIFE_STOP_BETA && op != LIFE_DO_NORMAL_ZV && op != LIFE_SPEED)
            names.insert(getLifeOpcodeName(op));
        skipLifeOperands(c, 0, op);
    }
    std::string out;
    for (const std::string& n : names)
        out += (out.empty() ? "" : ", ") + n;
    return out;
}

// Splits on commas, trims leading spaces and sorts, so "SET_BETA, ANIM_ONCE" becomes "ANIM_ONCE,
// SET_BETA", matching refusedOpcodes.
std::string sortedNames(const std::string& list)
{
    std::set<std::string> names;
    std::istringstream in(list);
    for (std::string name; std::getline(in, name, ',');)
        names.insert(name.substr(name.find_first_not_of(' ')));
    std::string out;
    for (const std::string& n : names)
        out += (out.empty() ? "" : ", ") + n;
    return out;
}

class NativeCatalogue : public testing::Test {
protected:
    // Runs once for the whole suite; the HQR cache and the source text it loads are shared by
    // every test below.
    static void SetUpTestSuite()
    {
        const fs::path path = VREX_LISTLIFE_PATH;
        gameId = 0;
        // A path to LISTLIFE.PAK itself uses its folder. Any other path is passed as a --data
        // argument through the normal folder setup, and then the CD image is opened.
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
        // The generated source is kept whole on the heap, and bodies() cuts it up on each call.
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
        // Captures the life number from each native function signature.
        static const std::regex head("static void nativeLife_(\\d+)\\(int lifeNum, bool callFoundLife\\)\n");
        for (auto it = std::sregex_iterator(source->begin(), source->end(), head); it != std::sregex_iterator(); ++it) {
            const size_t start = static_cast<size_t>(it->position() + it->length());
            // A body ends at the first closing brace at the start of a line after its signature.
            out[std::stoi((*it)[1])] = source->substr(start, source->find("\n}\n", start) - start);
        }
        return out;
    }

    static inline std::string* source = nullptr;
};

TEST_F(NativeCatalogue, TheRegistryTakesTheCataloguedLives)
{
    // Room for every object the scripts name, so none is refused as out of range.
    lifeTest::World world(0, 2000);
    fx::LogCapture capture;
    gameConfig.enableNativeLifeScripts = true;
    initNativeLifeScripts();
    std::set<int> expected;
    // Lives that hold a data-dependent refusal are expected to be left out of the registry.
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
    // Both directions are checked, so a life registered beyond the catalogue fails as well as a
    // catalogued one that is missing.
    EXPECT_TRUE(missing.empty() && extra.empty())
        << "not registered: " << listed(missing) << "\nregistered beyond the catalogue: " << listed(extra);
    // The initialization log must report no life disabled for a bytecode mismatch.
    EXPECT_NE(capture.text().find(" 0 disabled (bytecode mismatch)\n"), std::string::npos) << capture.text();
}

TEST_F(NativeCatalogue, RefusedLivesHoldTheirRefusedOpcodes)
{
    std::set<int> differing;
    for (const RefusedRow& row : kRefusedRows) {
        std::istringstream lives(row.lives);
        for (std::string n; std::getline(lives, n, ',');) {
            const int lifeNum = std::stoi(n);
            const std::string found = refusedOpcodes(lifeNum);
            // Each life's sorted refused opcodes must equal its row's list, sorted the same way.
            if (found != sortedNames(row.opcodes)) {
                differing.insert(lifeNum);
                ADD_FAILURE() << "life " << lifeNum << ": " << found << " (catalogued: " << row.opcodes << ")";
            }
        }
    }
    EXPECT_TRUE(differing.empty()) << "lives: " << listed(differing);
}

TEST_F(NativeCatalogue, IdenticalBodiesAndRefusedBodies)
{
    const std::map<int, std::string> all = bodies();
    // One generated function per life, 562 in all.
    ASSERT_EQ(all.size(), 562u);
    for (const std::vector<int>& group : kIdenticalGroups)
        for (int n : group)
            EXPECT_EQ(all.at(n), all.at(group.front())) << "life " << n;
    // A body counts as refused once any life sharing it is refused; the || keeps true once it is
    // set.
    std::map<std::string, bool> distinct;   // body -> some life of it refused
    for (const auto& [n, body] : all)
        distinct[body] = distinct[body] || !isLifeScriptSafeForNative(n);
    // The groups hold 19 lives, 12 beyond their first members, and 562 minus 12 gives 550 distinct
    // bodies.
    EXPECT_EQ(distinct.size(), 550u);
    int refused = 0;
    for (const auto& entry : distinct)
        refused += entry.second ? 1 : 0;
    // At least 461 of the 550 distinct bodies belong to a refused life.
    EXPECT_GE(refused, 461);
}

TEST_F(NativeCatalogue, NoBodyJumpsBackward)
{
    std::set<int> backward;
    static const std::regex jump("goto (L_[0-9A-F]+);");
    for (const auto& [n, body] : bodies())
        for (auto it = std::sregex_iterator(body.begin(), body.end(), jump); it != std::sregex_iterator(); ++it) {
            // The label is looked up as a line start followed by a colon. A label that is missing,
            // or that lies before the goto, counts as a backward jump.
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
