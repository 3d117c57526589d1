#include "headless.h"

#include <gtest/gtest.h>

#include <string>

#include "games.h"
#include "support.h"
#include "world/gameFlow.h"
#include "world/mainLoop.h"
#include "worldTestSupport.h"

namespace {

// One in-process run of the first-game small world: its dump.
std::string dumpRun(const fx::DataFolder& data, const std::string& script, int frames)
{
    const std::filesystem::path out = data.path() / "dump.jsonl";
    HeadlessRun run;
    run.script = parseHeadlessScript(script);
    run.maxFrames = frames;
    run.dump = fopen(out.c_str(), "wb");
    installHeadless(run);
    gameOver = 0;
    startGame(0, 0, 1);
    removeHeadless();
    fclose(run.dump);
    return fx::readText(out);
}

TEST(HeadlessScript, LinesCommentsRepeatsAndBadLines)
{
    fx::LogCapture log;
    const std::vector<HeadlessFrame> f = parseHeadlessScript("2 28 0 1 # confirm\n\nrepeat 2\n99\n1 0 1 0 10.5 4\n");
    ASSERT_EQ(f.size(), 4u);
    EXPECT_EQ(f[0].ticks, 2);
    EXPECT_EQ(f[0].key, 28);
    EXPECT_EQ(f[2].joyD, 1);
    EXPECT_EQ(f[3].click, 1);
    EXPECT_FLOAT_EQ(f[3].mouseX, 10.5f);
    EXPECT_TRUE(log.contains("[HEADLESS] Script line 4: bad ticks, skipped"));
}

class Headless : public WorldTest {};

TEST_F(Headless, TwoRunsOnOneScriptGiveIdenticalDumps)
{
    fx::writeSmallWorld(data, 0);
    const std::string script = "1\n2 0 0 1\nrepeat 30\n3 0 0 8\nrepeat 30\n";
    const std::string a = dumpRun(data, script, 120);
    const std::string b = dumpRun(data, script, 120);
    EXPECT_EQ(std::count(a.begin(), a.end(), '\n'), 120);
    EXPECT_TRUE(a == b) << "the dumps differ";
    EXPECT_NE(a.find("\"frame\":1,"), std::string::npos) << a.substr(0, 300);
}

TEST(HeadlessProgram, QuenmarRunsItsNewGameToItsEnd)
{
    fx::DataFolder data;
    fx::makeGameFolder(data.path(), {.game = fx::kQuenmar});
    fx::writeSmallWorld(data, fx::kQuenmar);   // the hero's life ends the game
    const std::string dump = (data.path() / "dump.jsonl").string();
    const std::string out = (data.path() / "out.txt").string();
    const int status = fx::runProgram({fx::builtProgram("../../tools/headless/kesto_headless"), "--data",
                                       data.str(), "--dump", dump, "--frames", "1000"},
                                      data.str(), out);
    const std::string log = fx::readText(out);
    ASSERT_TRUE(WIFEXITED(status)) << log;
    EXPECT_EQ(WEXITSTATUS(status), 0) << log;
    EXPECT_NE(log.find("[MAIN] Start sequence: new game at floor 0, room 5 (mode 1)"), std::string::npos) << log;
    EXPECT_EQ(log.find("[FILE] Error"), std::string::npos) << log;
    EXPECT_EQ(log.find("frames run: asking the game to end"), std::string::npos) << "ended by itself";
    const std::string frames = fx::readText(dump);
    const long lines = std::count(frames.begin(), frames.end(), '\n');
    EXPECT_GE(lines, 120);
    EXPECT_NE(log.find("[HEADLESS] Game ended (result 0) after " + std::to_string(lines) + " frames"),
              std::string::npos)
        << log;
}

}   // namespace
