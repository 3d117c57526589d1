// The engine shell in a real X window while the window is resized and the
// mouse moves over it (injected with xdotool): every SDL window, mouse and
// cursor call, ImGui's SDL back end's among them, must run on the main
// thread, which test builds check at each call.
#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

#include "games.h"
#include "support.h"
#include "kestoRun.h"

// Last: Xlib defines None, Status, Bool, True and False as macros.
#include <X11/Xatom.h>
#include <X11/Xlib.h>

namespace fs = std::filesystem;

namespace {

std::string commandOutput(const std::string& command)
{
    std::string out;
    if (FILE* p = popen(command.c_str(), "r")) {
        char buf[256];
        while (fgets(buf, sizeof buf, p)) out += buf;
        pclose(p);
    }
    return out;
}

bool waitForLine(const fs::path& log, const std::string& line)
{
    for (int i = 0; i < 500; ++i) {
        if (fx::readText(log).find(line) != std::string::npos) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return false;
}

// Starts the shell probe running frames on the X display, in a game folder
// that holds its log; returns its process id.
pid_t startProbe(int display, const fx::DataFolder& dir)
{
    const std::string displayName = ":" + std::to_string(display);
    const std::string probe = fx::builtProgram("shellProbe");
    fflush(nullptr);
    const pid_t pid = fork();
    if (pid == 0) {
        if (chdir(dir.str().c_str()) != 0) _exit(126);
        setenv("DISPLAY", displayName.c_str(), 1);
        setenv("SDL_VIDEO_DRIVER", "x11", 1);
        setenv("VREX_NO_MESSAGE_BOX", "1", 1);
        setenv("PROBE_MODE", "frames", 1);
        setenv("PROBE_FRAMES", "20", 1);
        execl(probe.c_str(), probe.c_str(), "--data", dir.str().c_str(), static_cast<char*>(nullptr));
        _exit(127);
    }
    return pid;
}

TEST(WindowUnderXvfb, ResizesAndMouseMovesKeepSdlOnTheMainThread)
{
    if (!fs::exists("/usr/bin/Xvfb") || !fs::exists("/usr/bin/xdotool"))
        GTEST_SKIP() << "Xvfb or xdotool is not installed";
    fx::Xvfb xvfb;
    ASSERT_TRUE(xvfb.started()) << "Xvfb did not start";
    const int display = xvfb.display;
    const std::string displayName = ":" + std::to_string(display);

    fx::DataFolder dir;
    fx::makeGameFolder(dir.path(), {.game = fx::kQuenmar});   // logs stay in this folder
    const fs::path log = dir.path() / "kesto.log";
    const pid_t pid = startProbe(display, dir);
    ASSERT_TRUE(waitForLine(log, "[MAIN] probe: 20 frames")) << fx::readText(log);

    const std::string xdotool = "DISPLAY=" + displayName + " timeout 10 /usr/bin/xdotool ";
    std::string window = commandOutput(xdotool + "search --sync --pid " + std::to_string(pid));
    window = window.substr(0, window.find('\n'));
    ASSERT_FALSE(window.empty());
    const int sizes[][2] = {{900, 600}, {640, 400}, {1200, 750}};
    for (const auto& size : sizes) {
        commandOutput(xdotool + "windowsize " + window + " " + std::to_string(size[0]) + " " + std::to_string(size[1]));
        for (int step = 0; step < 5; ++step)
            commandOutput(xdotool + "mousemove --window " + window + " " + std::to_string(40 + step * 90) + " " +
                          std::to_string(30 + step * 60));
        std::this_thread::sleep_for(std::chrono::milliseconds(150));
    }
    // The X server took the last size, so the frames above ran through resizes.
    EXPECT_NE(commandOutput(xdotool + "getwindowgeometry " + window).find("Geometry: 1200x750"), std::string::npos);

    kill(pid, SIGTERM);
    int status = 0;
    waitpid(pid, &status, 0);

    const std::string text = fx::readText(log);
    ASSERT_TRUE(WIFEXITED(status)) << text;
    EXPECT_EQ(WEXITSTATUS(status), 0) << text;
    EXPECT_EQ(text.find("called off the main thread"), std::string::npos) << text;
    EXPECT_NE(text.find("[BGFX] BGFX initialized successfully with renderer: OpenGL\n"), std::string::npos) << text;
}

// Runs the probe's 20 frames on the display, in a game folder that keeps its
// log, and returns xdotool's geometry of the probe's window.
std::string probeWindowGeometry(int display, const fx::DataFolder& dir)
{
    fx::makeGameFolder(dir.path(), {.game = fx::kQuenmar});
    const fs::path log = dir.path() / "kesto.log";
    const pid_t pid = startProbe(display, dir);
    EXPECT_TRUE(waitForLine(log, "[MAIN] probe: 20 frames")) << fx::readText(log);
    const std::string xdotool = "DISPLAY=:" + std::to_string(display) + " timeout 10 /usr/bin/xdotool ";
    std::string window = commandOutput(xdotool + "search --sync --pid " + std::to_string(pid));
    window = window.substr(0, window.find('\n'));
    const std::string geometry = commandOutput(xdotool + "getwindowgeometry " + window);
    kill(pid, SIGTERM);
    waitpid(pid, nullptr, 0);
    return geometry;
}

// On a 1280 x 800 screen the window opens at the largest size of its shape
// that fits (1267 x 800), and the 4:3 of the first pass keeps that height.
TEST(WindowUnderXvfb, TheWindowFitsASmallScreen)
{
    if (!fs::exists("/usr/bin/Xvfb") || !fs::exists("/usr/bin/xdotool"))
        GTEST_SKIP() << "Xvfb or xdotool is not installed";
    fx::Xvfb xvfb(1280, 800);
    ASSERT_TRUE(xvfb.started()) << "Xvfb did not start";
    fx::DataFolder dir;
    const std::string geometry = probeWindowGeometry(xvfb.display, dir);
    const std::string log = fx::readText(dir.path() / "kesto.log");
    EXPECT_NE(geometry.find("Geometry: 1067x800"), std::string::npos) << geometry;
    EXPECT_NE(log.find("[SDL] The screen has 1280x800 pixels of room: the window opens at 1267x800"),
              std::string::npos)
        << log;
}

// A desktop whose work area is another monitor's rectangle (1920,0 1920x1040
// beside this 1280 x 800 screen): SDL reports a usable area of 0 x 0, and the
// window takes the screen's bounds as its room instead of opening at 1 x 1.
TEST(WindowUnderXvfb, AWorkAreaOffTheScreenLeavesTheScreenAsRoom)
{
    if (!fs::exists("/usr/bin/Xvfb") || !fs::exists("/usr/bin/xdotool"))
        GTEST_SKIP() << "Xvfb or xdotool is not installed";
    fx::Xvfb xvfb(1280, 800);
    ASSERT_TRUE(xvfb.started()) << "Xvfb did not start";
    // Held open through the run: the server drops the root window's
    // properties when its last client leaves.
    Display* x = XOpenDisplay((":" + std::to_string(xvfb.display)).c_str());
    ASSERT_NE(x, nullptr);
    const long workArea[4] = {1920, 0, 1920, 1040};
    XChangeProperty(x, DefaultRootWindow(x), XInternAtom(x, "_NET_WORKAREA", False), XA_CARDINAL, 32,
                    PropModeReplace, reinterpret_cast<const unsigned char*>(workArea), 4);
    XSync(x, False);

    fx::DataFolder dir;
    const std::string geometry = probeWindowGeometry(xvfb.display, dir);
    XCloseDisplay(x);
    const std::string log = fx::readText(dir.path() / "kesto.log");
    EXPECT_NE(geometry.find("Geometry: 1067x800"), std::string::npos) << geometry;
    EXPECT_NE(log.find("[SDL] The display's usable area has no room for a window: its whole 1280x800 is taken "
                       "instead\n[SDL] The screen has 1280x800 pixels of room: the window opens at 1267x800\n"),
              std::string::npos)
        << log;
}

} // namespace
