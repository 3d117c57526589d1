// The engine program from its start to the end of a game: Kesto under Xvfb
// with SDL's dummy audio on the small world laid out where the game's new
// game begins; the hero's life follows the hero and ends the game two seconds
// (120 ticks) after it entered the room.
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

namespace fs = std::filesystem;

namespace {

// Starts Xvfb on a display of its own; returns its pid and the display
// number. Other test runs may start servers at the same time, so a clash
// moves on to another number.
pid_t startXvfb(int& display)
{
    for (int attempt = 0; attempt < 8; ++attempt) {
        display = 100 + (getpid() * 11 + attempt * 137) % 800;
        const std::string name = ":" + std::to_string(display);
        const pid_t pid = fork();
        if (pid == 0) {
            execl("/usr/bin/Xvfb", "Xvfb", name.c_str(), "-screen", "0", "1600x1000x24", "-nolisten", "tcp",
                  static_cast<char*>(nullptr));
            _exit(127);
        }
        const fs::path socket = "/tmp/.X11-unix/X" + std::to_string(display);
        for (int wait = 0; wait < 100; ++wait) {
            int status = 0;
            if (waitpid(pid, &status, WNOHANG) == pid)
                break;   // it gave up on this display
            if (fs::exists(socket))
                return pid;
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        kill(pid, SIGTERM);
        waitpid(pid, nullptr, 0);
    }
    return -1;
}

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

struct KestoRun {
    int status = -1;
    bool timedOut = false;
    double seconds = 0;
};

// Kesto --data folder, in the folder, on the display; ended after the limit.
KestoRun runKesto(const fs::path& folder, int display, int limitSeconds)
{
    const std::string kesto = fx::builtProgram("../../Kesto/Kesto");
    const std::string data = folder.string();
    const std::string displayName = ":" + std::to_string(display);
    const auto start = std::chrono::steady_clock::now();
    const pid_t pid = fork();
    if (pid == 0) {
        if (chdir(data.c_str()) != 0)
            _exit(126);
        setenv("DISPLAY", displayName.c_str(), 1);
        setenv("SDL_VIDEO_DRIVER", "x11", 1);
        setenv("SDL_AUDIO_DRIVER", "dummy", 1);
        setenv("VREX_NO_MESSAGE_BOX", "1", 1);
        const std::string out = (folder / "stdout.txt").string();
        if (!freopen(out.c_str(), "w", stdout) || !freopen(out.c_str(), "a", stderr))
            _exit(125);
        execl(kesto.c_str(), kesto.c_str(), "--data", data.c_str(), static_cast<char*>(nullptr));
        _exit(127);
    }
    KestoRun run;
    for (;;) {
        int status = 0;
        if (waitpid(pid, &status, WNOHANG) == pid) {
            run.status = status;
            break;
        }
        if (std::chrono::steady_clock::now() - start > std::chrono::seconds(limitSeconds)) {
            kill(pid, SIGKILL);
            waitpid(pid, &run.status, 0);
            run.timedOut = true;
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    run.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    return run;
}

class EndToEnd : public ::testing::Test {
protected:
    void SetUp() override
    {
        FX_NEED_TOOL(fs::exists("/usr/bin/Xvfb"), "Xvfb");
        xvfb = startXvfb(display);
        ASSERT_GT(xvfb, 0) << "Xvfb did not start";
    }
    void TearDown() override
    {
        if (xvfb > 0) {
            kill(xvfb, SIGTERM);
            waitpid(xvfb, nullptr, 0);
        }
    }

    // The game runs from the engine's start to its end by itself.
    void playsToItsEnd(const char* title, const char* startLine)
    {
        const KestoRun run = runKesto(data.path(), display, 90);
        const std::string log = fx::readText(data.path() / "kesto.log");
        ASSERT_FALSE(run.timedOut) << log << fx::readText(data.path() / "stdout.txt");
        ASSERT_TRUE(WIFEXITED(run.status)) << log;
        EXPECT_EQ(WEXITSTATUS(run.status), 0) << log;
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

    pid_t xvfb = -1;
    int display = -1;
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
