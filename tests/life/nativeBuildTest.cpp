// The build's side of the native life scripts: lifegen refuses another
// game's data for the first game's scripts, and a build without them says so.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <string>
#include <vector>

#include "data/detect.h"
#include "fixtures/folders.h"
#include "fixtures/lifeAsm.h"
#include "fixtures/support.h"
#include "life/nativeRegistry.h"
#include "platform/config.h"

namespace {

TEST(NativeBuild, LifegenForTheFirstGameRefusesAnotherGamesData)
{
    struct Case {
        int series;
        bool vethra;
        int status;
        bool image = false;   // the game's CD image instead of a plain copy
    };
    const Case cases[] = {
        {0, false, 0}, {1, false, 2}, {2, false, 2},
        {0, true, 0},   // the first game's folder also holding Vethra
        // The folder setup looks in an image for the first game (no --game):
        // a third game's image shows no game at all.
        {0, false, 0, true}, {2, false, 1, true},
    };
    for (const Case& c : cases) {
        const fx::GameLayout game{c.series, c.vethra, {{"LISTLIFE.PAK", fx::makeLifePak(".entry 0; MESSAGE 3; END")}}};
        fx::DataFolder data;
        const std::filesystem::path plain = c.image ? fx::makeImageFolder(data.path() / "image", game)
                                                    : fx::makePlainCopy(data.path() / "plain", game);
        std::vector<std::string> args = {LIFEGEN_PATH, "--first-game", "--data", plain.string(), "--out",
                                         data.str() + "/out"};
        const int status = fx::runProgram(args, data.str(), data.str() + "/log.txt");
        const std::string log = fx::readText(data.path() / "log.txt");
        ASSERT_TRUE(WIFEXITED(status));
        EXPECT_EQ(WEXITSTATUS(status), c.status) << "series " << c.series << (c.image ? " image" : "") << "\n" << log;
        EXPECT_EQ(log.find(plain.string() + " holds the data of ") != std::string::npos, c.status == 2) << log;
        EXPECT_EQ(std::filesystem::exists(data.path() / "out/nativeLifeScripts_generated.cpp"), c.status == 0);
    }
}

TEST(NativeBuild, WithoutGeneratedScriptsEveryLifeRunsAsBytecode)
{
    fx::LogCapture capture;
    const bool saved = gameConfig.enableNativeLifeScripts;
    gameConfig.enableNativeLifeScripts = true;
    gameId = 0;
    initNativeLifeScripts();
    gameConfig.enableNativeLifeScripts = saved;
    const std::string log = capture.text();
    const size_t none = log.find("[LIFE] No generated native life scripts in this build: every life runs as bytecode\n");
    const size_t count = log.find("[LIFE] Native life scripts initialized: 0 overrides registered\n");
    ASSERT_NE(none, std::string::npos) << log;
    ASSERT_NE(count, std::string::npos) << log;
    EXPECT_LT(none, count);
    EXPECT_EQ(getNativeLifeScriptCount(), 0);
}

} // namespace
