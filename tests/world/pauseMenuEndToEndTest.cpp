// The pause menu of the engine program: Kesto under Xvfb on Vethra's small
// world, whose hero never ends the game, with keys sent by xdotool. Escape
// opens the menu; up (quit) and return end the program with exit code 0.
#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

#include "games.h"
#include "startWorld.h"
#include "support.h"
#include "kestoRun.h"

namespace fs = std::filesystem;

namespace {

// xdotool with the arguments on the display; its exit status.
int xdotool(int display, const std::string& args)
{
    const std::string command = "DISPLAY=:" + std::to_string(display) + " xdotool " + args + " >/dev/null 2>&1";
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

bool waitForLog(const fs::path& log, const std::string& line, pid_t kesto, int seconds)
{
    const auto start = std::chrono::steady_clock::now();
    while (std::chrono::steady_clock::now() - start < std::chrono::seconds(seconds)) {
        if (fx::readText(log).find(line) != std::string::npos)
            return true;
        int status = 0;
        if (waitpid(kesto, &status, WNOHANG) == kesto)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return false;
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
    const std::string kesto = fx::builtProgram("../../Kesto/Kesto");
    const std::string folder = data.str();
    const pid_t pid = fork();
    if (pid == 0) {
        if (chdir(folder.c_str()) != 0)
            _exit(126);
        setenv("DISPLAY", (":" + std::to_string(display)).c_str(), 1);
        setenv("SDL_VIDEO_DRIVER", "x11", 1);
        setenv("SDL_AUDIO_DRIVER", "dummy", 1);
        setenv("VREX_NO_MESSAGE_BOX", "1", 1);
        const std::string out = (data.path() / "stdout.txt").string();
        if (!freopen(out.c_str(), "w", stdout) || !freopen(out.c_str(), "a", stderr))
            _exit(125);
        execl(kesto.c_str(), kesto.c_str(), "--data", folder.c_str(), static_cast<char*>(nullptr));
        _exit(127);
    }
    const fs::path log = data.path() / "kesto.log";
    const bool playing = waitForLog(log, "[MAIN] Start sequence: new game at floor 16, room 1 (mode 1)", pid, 60);
    bool opened = false;
    if (playing) {
        std::this_thread::sleep_for(std::chrono::milliseconds(500));
        xdotool(display, "search --sync --onlyvisible --name . windowfocus --sync");
        // The window may take the focus late on a loaded machine: ask again.
        for (int attempt = 0; attempt < 5 && !opened; ++attempt) {
            press(display, "Escape");
            opened = waitForLog(log, "[MLOOP] Pause menu opened", pid, 4);
        }
        if (opened) {
            press(display, "Up");
            press(display, "Return");
        }
    }
    int status = -1;
    bool ended = false;
    for (int wait = 0; wait < 400 && !ended; ++wait) {
        ended = waitpid(pid, &status, WNOHANG) == pid;
        if (!ended)
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    if (!ended) {
        kill(pid, SIGKILL);
        waitpid(pid, &status, 0);
    }

    const std::string text = fx::readText(log);
    EXPECT_TRUE(playing) << text << fx::readText(data.path() / "stdout.txt");
    EXPECT_TRUE(opened) << text;
    ASSERT_TRUE(ended) << "still running after quit\n" << text;
    ASSERT_TRUE(WIFEXITED(status)) << text;
    EXPECT_EQ(WEXITSTATUS(status), 0) << text;
}

}   // namespace
