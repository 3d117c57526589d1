// The native scripts generated at build time from the fixture kit's
// synthetic first-game LISTLIFE: their registration, the registry's choice
// and validation, and each admitted life run natively beside the
// interpreter on seeded world states over several frames.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <map>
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
#include "nativeDifferential.h"
#include "platform/config.h"
#include "world/actors.h"
#include "world/gameTime.h"
#include "world/mainLoop.h"
#include "world/world.h"

namespace {

// Reads the whole file; a file that cannot be opened gives an empty string, and the registration
// test's find then fails.
std::string readFile(const char* path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// A LISTLIFE loaded for the test's runs.
struct LoadedListlife {
    // A temporary data folder that holds only the LISTLIFE pak for the test's lifetime.
    fx::DataFolder data;
    explicit LoadedListlife(const fx::Bytes& pak)
    {
        // Writes the pak and points the engine's data path at the folder, with the trailing slash.
        // gameId 0 selects the first game before the LISTLIFE cache is opened.
        data.write("LISTLIFE.PAK", pak);
        dataFolderPath = data.str() + "/";
        gameId = 0;
        lifeHqrCache = createHqrCache("LISTLIFE", 65000);
    }
    // Undoes the global state in reverse. It also clears nativeLifeScripts, so no registry carries
    // over into the next test.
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
    // The option is on only around initNativeLifeScripts, so runs after it start with it off. The
    // World keeps the engine state in place during the call.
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
    // 562 entries with 81 admitted. The generated source, the registry and the differential suite
    // all rely on these counts.
    ASSERT_EQ(lives.size(), 562u);
    EXPECT_EQ(admittedLives(lives).size(), 81u);   // of this seed
    // Every life in an identical group must have exactly the text of the group's first member.
    for (const std::vector<int>& group : fx::firstGameIdenticalGroups())
        for (int n : group)
            EXPECT_EQ(lives[static_cast<size_t>(n)].text, lives[static_cast<size_t>(group.front())].text) << n;
    // Refusals after a RETURN, target opcodes on both kinds of object.
    const std::string all = fx::firstGameLivesText(lives);
    // Each form must occur somewhere in the lives, so that the generator and the validation meet
    // it.
    for (const char* form : {"RETURN\nDO_", "@2 LIFE ", "@3 LIFE ", "@3 INC ", "@2 START_CHRONO", "MULTI_CASE 2, ", "obj3.DIST(0)",
                             "TEST_ZV_END_ANIM(0, 0)", "THROWN(3)"})
        EXPECT_NE(all.find(form), std::string::npos) << form;
}

TEST(FirstGameNative, RegistrationOffersEveryLifeInAscendingOrder)
{
    const std::string source = readFile(FIRST_GAME_NATIVE_SOURCE);
    // Finds the generated registration function and checks that its body registers life n with
    // nativeLife_n, from 0 upward, up to the closing brace.
    const size_t start = source.find("void registerGeneratedNativeLifeScripts()\n{\n");
    ASSERT_NE(start, std::string::npos);
    std::istringstream body(source.substr(start));
    std::string line;
    // Skips the signature line and the opening brace before the registration lines.
    std::getline(body, line);
    std::getline(body, line);
    int expected = 0;
    while (std::getline(body, line) && line != "}") {
        EXPECT_EQ(line, "    registerNativeLifeScriptIfSafe(" + std::to_string(expected) + ", nativeLife_"
                            + std::to_string(expected) + ");");
        ++expected;
    }
    EXPECT_EQ(expected, 562);
    // The last generated function must exist with the lifeNum and callFoundLife signature.
    EXPECT_NE(source.find("static void nativeLife_561(int lifeNum, bool callFoundLife)\n"), std::string::npos);
}

TEST(FirstGameNative, TheRegistryKeepsTheAdmittedLivesAndVerifiesThem)
{
    const std::vector<fx::SyntheticLife> lives = fx::makeFirstGameLives();
    LoadedListlife listlife(fx::makeFirstGameListlife(lives));
    const std::string log = initWithNativeOn();
    // Validation against the synthetic pak leaves exactly the admitted lives registered.
    EXPECT_EQ(registeredLives(), admittedLives(lives));
    EXPECT_NE(log.find("[LIFE] Native script validation: 81 verified, 0 disabled (bytecode mismatch)\n"),
              std::string::npos)
        << log;
    EXPECT_NE(log.find("[LIFE] Native life scripts initialized: 81 overrides registered\n"), std::string::npos);
    EXPECT_EQ(log.find("No generated native life scripts"), std::string::npos);
}

TEST(FirstGameNative, AChangedEntryLosesOnlyItsOwnScript)
{
    std::vector<fx::SyntheticLife> lives = fx::makeFirstGameLives();
    // Changes the highest admitted life. INC before its END keeps it admitted, but its bytecode no
    // longer matches the dump.
    const int changed = *admittedLives(lives).rbegin();
    std::string& text = lives[static_cast<size_t>(changed)].text;
    text.insert(text.rfind("END"), "INC 19\n");   // still admitted, no longer the same bytecode
    LoadedListlife listlife(fx::makeFirstGameListlife(lives));
    const std::string log = initWithNativeOn();
    const std::string line = "[LIFE] Life " + std::to_string(changed) + ": bytecode differs from dump, disabling native script\n";
    EXPECT_NE(log.find(line), std::string::npos) << log;
    // No mismatch line follows the changed life's, and the counts drop by exactly one.
    EXPECT_EQ(log.find("bytecode differs", log.find(line) + line.size()), std::string::npos);
    EXPECT_NE(log.find("[LIFE] Native script validation: 80 verified, 1 disabled (bytecode mismatch)\n"),
              std::string::npos);
    EXPECT_NE(log.find("[LIFE] Native life scripts initialized: 80 overrides registered\n"), std::string::npos);
}

class FirstGameDifferential : public testing::Test {
protected:
    // Takes two snapshots. The first is every generated function, registered over a pak whose 562
    // entries only END, so none is refused. The second is the registry that validation leaves
    // against the real synthetic pak. The live registry is then emptied, so runs use only the map
    // they are passed.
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
        // Stays loaded for the whole suite, so runFrames reads the synthetic bytecode.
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

// Seeds for the world states runFrames builds. Each life runs once per seed, natively and on
// bytecode.
constexpr uint32_t kSeeds[] = {1, 77, 4242, 90001};

TEST_F(FirstGameDifferential, EveryRegisteredLifeLeavesTheInterpreterState)
{
    ASSERT_EQ(registry->size(), 81u);
    // For each registered life and seed, the run through the registry must match the bytecode-only
    // run; differences gives empty text when they agree.
    for (const auto& [lifeNum, fn] : *registry) {
        for (uint32_t seed : kSeeds)
            EXPECT_EQ(differences(runFrames(lifeNum, seed, registry), runFrames(lifeNum, seed, nullptr)), "")
                << "life " << lifeNum << ", seed " << seed << " (native | bytecode)\n"
                << (*lives)[static_cast<size_t>(lifeNum)].text;
    }
}

TEST_F(FirstGameDifferential, EveryFunctionCalledDirectly)
{
    ASSERT_EQ(everyFunction->size(), 562u);
    for (const auto& [lifeNum, fn] : *everyFunction) {
        const bool admitted = (*lives)[static_cast<size_t>(lifeNum)].admitted;
        for (uint32_t seed : kSeeds) {
            // Calls the generated function directly, past the registry. Only admitted lives are
            // compared; the others are only run.
            const std::string native = runFrames(lifeNum, seed, nullptr, fn);
            if (admitted)
                EXPECT_EQ(differences(native, runFrames(lifeNum, seed, nullptr, nullptr)), "")
                    << "life " << lifeNum << ", seed " << seed << " (native | bytecode)";
        }
    }
}

TEST_F(FirstGameDifferential, APrefixWithoutTargetBlockKeepsItsLifeOnBytecode)
{
    // Its body would run the statement on the owner: START_CHRONO on object
    // 2's actor restarts the owner's chrono instead, INC on object 3 (no
    // actor) counts where the interpreter skips it. Such lives stay bytecode.
    int withChrono = 0, differing = 0;
    // Looks at lives with an @2 START_CHRONO or @3 INC statement. None may be registered, and at
    // least one chrono life must differ when its body is called directly, which shows that the
    // harness detects such a change.
    for (size_t n = 0; n < lives->size(); ++n) {
        const std::string& text = (*lives)[n].text;
        const bool chrono = text.find("@2 START_CHRONO") != std::string::npos;
        if (!chrono && text.find("@3 INC ") == std::string::npos)
            continue;
        const int lifeNum = static_cast<int>(n);
        EXPECT_EQ(registry->count(lifeNum), 0u) << "life " << lifeNum;
        withChrono += chrono;
        if (chrono && differences(runFrames(lifeNum, 1, nullptr, everyFunction->at(lifeNum)),
                                  runFrames(lifeNum, 1, nullptr)) != "")
            ++differing;
    }
    EXPECT_GT(withChrono, 0);
    EXPECT_GT(differing, 0);   // the harness sees what the body would do
}

} // namespace
