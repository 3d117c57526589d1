// The native scripts generated at build time from the fixture kit's
// synthetic first-game LISTLIFE: their registration, the registry's choice
// and validation, and each admitted life run natively beside the
// interpreter on seeded world states over several frames.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "data/detect.h"
#include "data/engineData.h"
#include "data/gameFile.h"
#include "data/hqr.h"
#include "fixtures/firstGameLives.h"
#include "fixtures/lifeAsm.h"
#include "fixtures/support.h"
#include "life/life.h"
#include "life/nativeRegistry.h"
#include "lifeWorld.h"
#include "platform/config.h"
#include "world/actors.h"
#include "world/gameTime.h"
#include "world/mainLoop.h"
#include "world/world.h"

namespace {

std::string readFile(const char* path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// A LISTLIFE loaded for the test's runs.
struct LoadedListlife {
    fx::DataFolder data;
    explicit LoadedListlife(const fx::Bytes& pak)
    {
        data.write("LISTLIFE.PAK", pak);
        dataFolderPath = data.str() + "/";
        gameId = 0;
        lifeHqrCache = createHqrCache("LISTLIFE", 65000);
    }
    ~LoadedListlife()
    {
        delete lifeHqrCache;
        lifeHqrCache = nullptr;
        dataFolderPath.clear();
        nativeLifeScripts.clear();
    }
};

// Registry rebuilt as at a world load with the option on; returns the log.
std::string initWithNativeOn()
{
    lifeTest::World world;
    fx::LogCapture capture;
    gameConfig.enableNativeLifeScripts = true;
    initNativeLifeScripts();
    gameConfig.enableNativeLifeScripts = false;
    return capture.text();
}

std::set<int> admittedLives(const std::vector<fx::SyntheticLife>& lives)
{
    std::set<int> out;
    for (size_t n = 0; n < lives.size(); ++n)
        if (lives[n].admitted)
            out.insert(static_cast<int>(n));
    return out;
}

std::set<int> registeredLives()
{
    std::set<int> out;
    for (const auto& entry : nativeLifeScripts)
        out.insert(entry.first);
    return out;
}

TEST(FirstGameNative, TheFixtureHasItsShape)
{
    const std::vector<fx::SyntheticLife> lives = fx::makeFirstGameLives();
    ASSERT_EQ(lives.size(), 562u);
    EXPECT_EQ(admittedLives(lives).size(), 112u);   // of this seed
    for (const std::vector<int>& group : fx::firstGameIdenticalGroups())
        for (int n : group)
            EXPECT_EQ(lives[static_cast<size_t>(n)].text, lives[static_cast<size_t>(group.front())].text) << n;
    // Refusals after a RETURN, target opcodes on both kinds of object.
    const std::string all = fx::firstGameLivesText(lives);
    for (const char* form : {"RETURN\nDO_", "@2 LIFE ", "@3 LIFE ", "@3 INC ", "MULTI_CASE 2, ", "obj3.DIST(0)",
                             "TEST_ZV_END_ANIM(0, 0)", "THROWN(3)"})
        EXPECT_NE(all.find(form), std::string::npos) << form;
}

TEST(FirstGameNative, RegistrationOffersEveryLifeInAscendingOrder)
{
    const std::string source = readFile(FIRST_GAME_NATIVE_SOURCE);
    const size_t start = source.find("void registerGeneratedNativeLifeScripts()\n{\n");
    ASSERT_NE(start, std::string::npos);
    std::istringstream body(source.substr(start));
    std::string line;
    std::getline(body, line);
    std::getline(body, line);
    int expected = 0;
    while (std::getline(body, line) && line != "}") {
        EXPECT_EQ(line, "    registerNativeLifeScriptIfSafe(" + std::to_string(expected) + ", nativeLife_"
                            + std::to_string(expected) + ");");
        ++expected;
    }
    EXPECT_EQ(expected, 562);
    EXPECT_NE(source.find("static void nativeLife_561(int lifeNum, bool callFoundLife)\n"), std::string::npos);
}

TEST(FirstGameNative, TheRegistryKeepsTheAdmittedLivesAndVerifiesThem)
{
    const std::vector<fx::SyntheticLife> lives = fx::makeFirstGameLives();
    LoadedListlife listlife(fx::makeFirstGameListlife(lives));
    const std::string log = initWithNativeOn();
    EXPECT_EQ(registeredLives(), admittedLives(lives));
    EXPECT_NE(log.find("[LIFE] Native script validation: 112 verified, 0 disabled (bytecode mismatch)\n"),
              std::string::npos)
        << log;
    EXPECT_NE(log.find("[LIFE] Native life scripts initialized: 112 overrides registered\n"), std::string::npos);
    EXPECT_EQ(log.find("No generated native life scripts"), std::string::npos);
}

TEST(FirstGameNative, AChangedEntryLosesOnlyItsOwnScript)
{
    std::vector<fx::SyntheticLife> lives = fx::makeFirstGameLives();
    const int changed = *admittedLives(lives).rbegin();
    std::string& text = lives[static_cast<size_t>(changed)].text;
    text.insert(text.rfind("END"), "INC 19\n");   // still admitted, no longer the same bytecode
    LoadedListlife listlife(fx::makeFirstGameListlife(lives));
    const std::string log = initWithNativeOn();
    const std::string line = "[LIFE] Life " + std::to_string(changed) + ": bytecode differs from dump, disabling native script\n";
    EXPECT_NE(log.find(line), std::string::npos) << log;
    EXPECT_EQ(log.find("bytecode differs", log.find(line) + line.size()), std::string::npos);
    EXPECT_NE(log.find("[LIFE] Native script validation: 111 verified, 1 disabled (bytecode mismatch)\n"),
              std::string::npos);
    EXPECT_NE(log.find("[LIFE] Native life scripts initialized: 111 overrides registered\n"), std::string::npos);
}

// One seeded world: the owner (object 0, slot 0), object 2 with an actor in
// slot 1, object 3 without one.
void seedWorld(lifeTest::World& world, uint32_t seed)
{
    uint32_t s = seed;
    auto next = [&s](int n) {
        s = s * 1103515245u + 12345u;
        return static_cast<int16_t>((s >> 16) % static_cast<uint32_t>(n));
    };
    for (size_t i = 0; i < 20; ++i)
        world.varStore[i] = static_cast<int16_t>(next(9) - 2);
    for (int16_t& c : CVars)
        c = static_cast<int16_t>(next(6));
    Actor& other = world.addActor(2, 1);
    for (Actor* a : {&actorTable[0], &other}) {
        a->ANIM = next(6);
        a->ROOM = next(4);
        a->STAGE = next(2);
        a->BETA = static_cast<int16_t>(next(4) * 256);
        a->worldX = static_cast<int16_t>(next(2000) - 1000);
        a->worldZ = static_cast<int16_t>(next(2000) - 1000);
        a->LIFE = static_cast<int16_t>(40 + next(4));
        a->HIT_BY = static_cast<int16_t>(next(3) - 1);
        a->END_ANIM = next(2);
        a->CHRONO = static_cast<uint32_t>(next(50));
    }
    worldObj[3].ROOM = next(4);
    worldObj[3].STAGE = next(2);
    worldObj[3].foundFlags = static_cast<uint16_t>(next(2) ? 0x9000 : 0);
    worldObj[3].LIFE = 44;
    gameTimer = tickCounter = static_cast<uint32_t>(100 + next(100));
}

// Everything a body may write: vars, CVars, world-object and actor fields,
// engine globals, and the engine's own log lines (the interpreter's
// "[LIFE]" trace is its own).
std::string digest(const lifeTest::World& world, const std::string& log, const std::set<int>& masked)
{
    std::string out;
    for (size_t i = 0; i < 20; ++i)
        if (!masked.count(static_cast<int>(i)))
            out += "v" + std::to_string(i) + "=" + std::to_string(world.varStore[i]) + " ";
    for (size_t i = 0; i < CVars.size(); ++i)
        out += "c" + std::to_string(i) + "=" + std::to_string(CVars[i]) + " ";
    for (size_t o = 0; o < worldObj.size(); ++o)
        for (int f = 0; f < kWorldObjFieldCount; ++f)
            out += "o" + std::to_string(o) + "." + std::to_string(f) + "=" + std::to_string(getWorldObjField(worldObj[o], f)) + " ";
    for (int slot = 0; slot < 2; ++slot) {
        const Actor& a = actorTable[slot];
        for (int v : {int(a.flags), int(a.LIFE), int(a.lifeMode), int(a.testCol), int(a.CHRONO), int(a.ANIM),
                      int(a.ROOM), int(a.STAGE), int(a.BETA), int(a.trackMode), int(a.NUM_TRACK), int(a.worldObjIndex)})
            out += std::to_string(v) + ",";
        out += " ";
    }
    out += "current=" + std::to_string(currentActorIndex) + " gameOver=" + std::to_string(gameOver) + "\n";
    std::istringstream lines(log);
    for (std::string line; std::getline(lines, line);)
        if (line.rfind("[LIFE]", 0) != 0 && line.rfind("[EVAL]", 0) != 0)
            out += line + "\n";
    return out;
}

// The tokens where two digests part, for a readable failure.
std::string differences(const std::string& a, const std::string& b)
{
    std::istringstream sa(a), sb(b);
    std::string ta, tb, out;
    while (true) {
        const bool ha = static_cast<bool>(sa >> ta), hb = static_cast<bool>(sb >> tb);
        if (!ha && !hb)
            break;
        if (!ha || !hb || ta != tb)
            out += (ha ? ta : "-") + " | " + (hb ? tb : "-") + "\n";
    }
    return out;
}

// The stated difference: a prefixed opcode without a target form acts on
// the owner natively, while the interpreter skips it for an object without
// an actor (object 3). The variables such statements change are masked.
std::set<int> maskedVars(const std::string& text)
{
    std::set<int> out;
    static const std::regex form("@3 INC (\\d+)");
    for (auto it = std::sregex_iterator(text.begin(), text.end(), form); it != std::sregex_iterator(); ++it)
        out.insert(std::stoi((*it)[1]));
    return out;
}

// Frames of life lifeNum on the world of seed; fn set: called directly.
std::string runFrames(int lifeNum, uint32_t seed, const std::map<int, NativeLifeScript>* registry,
                      NativeLifeScript fn = nullptr, const std::set<int>& masked = {})
{
    lifeTest::World world;
    seedWorld(world, seed);
    if (registry) {
        nativeLifeScripts = *registry;
        gameConfig.enableNativeLifeScripts = true;
    }
    srand(seed);
    fx::LogCapture capture;
    for (int frame = 0; frame < 3; ++frame) {
        currentActor = &actorTable[0];
        currentActorIndex = 0;
        if (fn)
            fn(lifeNum, false);
        else
            processLife(lifeNum, false);
        gameTimer += 7;
        tickCounter += 7;
    }
    const std::string out = digest(world, capture.text(), masked);
    gameConfig.enableNativeLifeScripts = false;
    nativeLifeScripts.clear();
    return out;
}

class FirstGameDifferential : public testing::Test {
protected:
    static void SetUpTestSuite()
    {
        // Every function, past the safety check: registered over entries
        // that only END.
        {
            std::string ends;
            for (int n = 0; n < 562; ++n)
                ends += ".entry " + std::to_string(n) + "\nEND\n";
            LoadedListlife plain(fx::makeLifePak(ends));
            lifeTest::World world;
            registerGeneratedNativeLifeScripts();
            everyFunction = new std::map<int, NativeLifeScript>(nativeLifeScripts);
        }
        lives = new std::vector<fx::SyntheticLife>(fx::makeFirstGameLives());
        listlife = new LoadedListlife(fx::makeFirstGameListlife(*lives));
        initWithNativeOn();
        registry = new std::map<int, NativeLifeScript>(nativeLifeScripts);
        nativeLifeScripts.clear();
    }
    static void TearDownTestSuite()
    {
        delete registry;
        delete everyFunction;
        delete listlife;
        delete lives;
    }
    static inline std::vector<fx::SyntheticLife>* lives = nullptr;
    static inline LoadedListlife* listlife = nullptr;
    static inline std::map<int, NativeLifeScript>* registry = nullptr;
    static inline std::map<int, NativeLifeScript>* everyFunction = nullptr;
};

constexpr uint32_t kSeeds[] = {1, 77, 4242, 90001};

TEST_F(FirstGameDifferential, EveryRegisteredLifeLeavesTheInterpreterState)
{
    ASSERT_EQ(registry->size(), 112u);
    for (const auto& [lifeNum, fn] : *registry) {
        const std::set<int> masked = maskedVars((*lives)[static_cast<size_t>(lifeNum)].text);
        for (uint32_t seed : kSeeds)
            EXPECT_EQ(differences(runFrames(lifeNum, seed, registry, nullptr, masked),
                                  runFrames(lifeNum, seed, nullptr, nullptr, masked)),
                      "")
                << "life " << lifeNum << ", seed " << seed << " (native | bytecode)\n"
                << (*lives)[static_cast<size_t>(lifeNum)].text;
    }
}

TEST_F(FirstGameDifferential, EveryFunctionCalledDirectly)
{
    ASSERT_EQ(everyFunction->size(), 562u);
    for (const auto& [lifeNum, fn] : *everyFunction) {
        const bool admitted = (*lives)[static_cast<size_t>(lifeNum)].admitted;
        const std::set<int> masked = maskedVars((*lives)[static_cast<size_t>(lifeNum)].text);
        for (uint32_t seed : kSeeds) {
            const std::string native = runFrames(lifeNum, seed, nullptr, fn, masked);
            if (admitted)
                EXPECT_EQ(differences(native, runFrames(lifeNum, seed, nullptr, nullptr, masked)), "")
                    << "life " << lifeNum << ", seed " << seed << " (native | bytecode)";
        }
    }
}

TEST_F(FirstGameDifferential, APrefixedIncOnAnObjectWithoutActorRunsOnlyNatively)
{
    // Life 11 of the fixture ends with "@3 INC 13", reached every frame.
    ASSERT_NE((*lives)[11].text.find("L0:\n@3 INC 13\nEND\n"), std::string::npos);
    const std::string native = runFrames(11, 1, registry);
    const std::string bytecode = runFrames(11, 1, nullptr);
    EXPECT_EQ(differences(native, bytecode), "v13=9 | v13=6\n");
}

} // namespace
