// The pause menu of the engine program: Kesto under Xvfb on Vethra's small
// world, whose hero never ends the game, with keys sent by xdotool. Escape
// opens the menu; up (quit) and return end the program with exit code 0.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>

#include "games.h"
#include "kestoRun.h"
#include "startWorld.h"
#include "startedProgram.h"
#include "support.h"

namespace fs = std::filesystem;

namespace {

// xdotool with the arguments on the display; its exit status. Ended after
// 20 s: a limit on a hang (a search for a window that never shows).
int xdotool(int display, const std::string& args)
{
    const std::string command =
        "DISPLAY=:" + std::to_string(display) + " timeout 20 xdotool " + args + " >/dev/null 2>&1";
    return std::system(command.c_str());
}

// A key held for a few frames, as a player presses it; long enough that a
// frame slowed by a loaded machine still sees it down.
void press(int display, const char* keyName)
{
    xdotool(display, std::string("keydown ") + keyName);
    std::this_thread::sleep_for(std::chrono::milliseconds(600));
    xdotool(display, std::string("keyup ") + keyName);
    std::this_thread::sleep_for(std::chrono::milliseconds(600));
}

bool waitForLog(fx::StartedProgram& kesto, const fs::path& log, const std::string& line,
                std::chrono::milliseconds limit)
{
    return kesto.waitUntil([&] { return fx::readText(log).find(line) != std::string::npos; }, limit);
}

TEST(PauseMenuEndToEnd, EscapeOpensItAndQuitEndsTheProgram)
{
    if (!fs::exists("/usr/bin/Xvfb") || std::system("command -v xdotool >/dev/null 2>&1") != 0)
        GTEST_SKIP() << "Xvfb or xdotool is not installed";
    fx::Xvfb xvfb;
    ASSERT_TRUE(xvfb.started()) << "Xvfb did not start";
    const int display = xvfb.display;

    fx::DataFolder data;
    fx::writeStartWorld(data, fx::kVethra, "CAMERA_TARGET 0; END");
    fx::KestoOptions options{.kesto = fx::builtProgram("../../Kesto/Kesto"), .dataFolder = data.path()};
    options.display = display;
    fx::StartedProgram program = fx::startKesto(options);
    const fs::path log = data.path() / "kesto.log";
    const bool playing =
        waitForLog(program, log, "[MAIN] Start sequence: new game at floor 16, room 1 (mode 1)", fx::kSlowMachineWait);
    bool opened = false;
    if (playing) {
        std::this_thread::sleep_for(std::chrono::milliseconds(500));
        xdotool(display, "search --sync --onlyvisible --name . windowfocus --sync");
        // The window may take the focus late on a loaded machine: ask again.
        for (int attempt = 0; attempt < 5 && !opened; ++attempt) {
            press(display, "Escape");
            opened = waitForLog(program, log, "[MLOOP] Pause menu opened", std::chrono::seconds(6));
        }
        if (opened) {
            press(display, "Up");
            press(display, "Return");
        }
    }
    // Quit was chosen only once the menu opened; its owner ends it otherwise.
    const bool ended = program.waitFor(std::chrono::seconds(opened ? 30 : 0));

    const std::string text = fx::readText(log);
    EXPECT_TRUE(playing) << text << fx::readText(fx::kestoOutput(options));
    EXPECT_TRUE(opened) << text;
    ASSERT_TRUE(ended) << "still running\n" << text;
    ASSERT_TRUE(program.exited()) << text;
    EXPECT_EQ(program.exitCode(), 0) << text;
}

}   // namespace
