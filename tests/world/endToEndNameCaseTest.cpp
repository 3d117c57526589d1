// The engine program from its start to the end of a game, under Xvfb, on a
// copy whose names were lower-cased or mixed: every game file (marker, start-up
// data, world, floors, rooms, cameras, scripts) is found whatever its case.
#include <gtest/gtest.h>

#include "folders.h"
#include "games.h"
#include "kestoRun.h"
#include "startWorld.h"
#include "support.h"

namespace fs = std::filesystem;

TEST(EndToEndNameCase, VethraAndQuenmarPlayToTheirEnd)
{
    fx::Xvfb xvfb;
    if (!xvfb.started())
        GTEST_SKIP() << "Xvfb is not installed or did not start";
    struct Case {
        int game;
        fx::NameCase nameCase;
        const char* startLine;
    };
    const Case cases[] = {
        {fx::kVethra, fx::NameCase::lower, "[MAIN] Start sequence: new game at floor 16, room 1 (mode 1)"},
        {fx::kQuenmar, fx::NameCase::mixed, "[MAIN] Start sequence: new game at floor 0, room 5 (mode 1)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << fx::gameTitle(c.game) << ", " << fx::nameCaseName(c.nameCase));
        fx::DataFolder data;
        if (c.game == fx::kQuenmar)
            fx::makeGameFolder(data.path(), {.game = fx::kQuenmar});
        fx::writeStartWorld(data, c.game);
        fx::recaseTree(data.path(), c.nameCase);
        ASSERT_FALSE(fs::exists(data.path() / "OBJETS.KVD"));

        fx::KestoOptions options{.kesto = fx::builtProgram("../../Kesto/Kesto"), .dataFolder = data.path()};
        options.logFile = data.path() / "kesto.log";
        options.display = xvfb.display;
        options.limitSeconds = 90;   // two runs and a server start well within ctest's limit
        const fx::KestoResult run = fx::runKesto(options);
        ASSERT_FALSE(run.timedOut) << run.log << fx::readText(data.path() / "kesto.out");
        EXPECT_EQ(run.exitCode, 0) << run.log;
        EXPECT_NE(run.log.find(std::string("[MAIN] ") + fx::gameTitle(c.game) + "\n"), std::string::npos) << run.log;
        EXPECT_NE(run.log.find(c.startLine), std::string::npos) << run.log;
        EXPECT_NE(run.log.find("[SDL] The game thread ended (result 0): closing the window"), std::string::npos)
            << run.log;
        EXPECT_EQ(run.log.find("[FILE] Error"), std::string::npos) << run.log;
    }
}
