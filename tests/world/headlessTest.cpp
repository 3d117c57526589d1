#include "headless.h"

#include <gtest/gtest.h>

#include <string>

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

}   // namespace
