// The engine program from its start to the end of a game: Kesto under Xvfb
// with SDL's dummy audio on the small world laid out where the game's new
// game begins; the hero's life follows the hero and ends the game two seconds
// (120 ticks) after it entered the room.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>

#include "games.h"
#include "kestoRun.h"
#include "startWorld.h"
#include "support.h"

namespace fs = std::filesystem;

namespace {

// True when the text holds the line (a trailing CR is not part of it).
bool hasLine(const std::string& text, const std::string& line)
{
    size_t from = 0;
    while (from < text.size()) {
        size_t end = text.find('\n', from);
        if (end == std::string::npos)
            end = text.size();
        size_t last = end;
        if (last > from && text[last - 1] == '\r')
            --last;
        if (text.compare(from, last - from, line) == 0)
            return true;
        from = end + 1;
    }
    return false;
}

class EndToEnd : public ::testing::Test {
protected:
    void SetUp() override
    {
        FX_NEED_TOOL(fs::exists("/usr/bin/Xvfb"), "Xvfb");
        ASSERT_TRUE(xvfb.started()) << "Xvfb did not start";
    }

    // The game runs from the engine's start to its end by itself.
    void playsToItsEnd(const char* title, const char* startLine)
    {
        fx::KestoOptions options{.kesto = fx::builtProgram("../../Kesto/Kesto"), .dataFolder = data.path()};
        options.logFile = data.path() / "kesto.log";
        options.display = xvfb.display;
        const fx::KestoResult run = fx::runKesto(options);
        const std::string& log = run.log;
        ASSERT_FALSE(run.timedOut) << log << fx::readText(data.path() / "kesto.out");
        ASSERT_EQ(run.signal, 0) << log;
        EXPECT_EQ(run.exitCode, 0) << log;
        EXPECT_TRUE(hasLine(log, std::string("[MAIN] ") + title)) << log;
        EXPECT_TRUE(hasLine(log, startLine)) << log;
        EXPECT_TRUE(hasLine(log, "[SDL] The game thread ended (result 0): closing the window")) << log;
        EXPECT_EQ(log.find("[FILE] Error"), std::string::npos) << log;
        EXPECT_EQ(log.find("CRITICAL"), std::string::npos) << log;
        // Game time runs on the real clock: 120 ticks are two seconds.
        EXPECT_GE(run.seconds, 2.0);
        // The crash log is emptied at every start and holds its header only
        // unless something crashed.
        const std::string crash = fx::readText(data.path() / "crash_log.txt");
        EXPECT_EQ(crash.find("=== Application Started"), 0u) << crash;
        EXPECT_EQ(crash.find("UNHANDLED"), std::string::npos) << crash;
        EXPECT_EQ(crash.find("Stack"), std::string::npos) << crash;
        EXPECT_EQ(std::count(crash.begin(), crash.end(), '\n'), 4) << crash;
    }

    fx::Xvfb xvfb;
    fx::DataFolder data;
};

TEST_F(EndToEnd, VethraFromItsStartToGameOver)
{
    // Vethra's marker "PERE.PAK" beside its files; the new game starts at
    // floor 16, room 1.
    fx::writeStartWorld(data, fx::kVethra);
    playsToItsEnd("Vethra", "[MAIN] Start sequence: new game at floor 16, room 1 (mode 1)");
}

TEST_F(EndToEnd, QuenmarFromItsStartToGameOver)
{
    fx::makeGameFolder(data.path(), {.game = fx::kQuenmar});
    fx::writeStartWorld(data, fx::kQuenmar);
    playsToItsEnd("Quenmar", "[MAIN] Start sequence: new game at floor 0, room 5 (mode 1)");
}

}   // namespace
