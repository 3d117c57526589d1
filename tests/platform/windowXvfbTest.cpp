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
#include <unistd.h>

#include "games.h"
#include "kestoRun.h"
#include "startedProgram.h"
#include "support.h"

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

bool waitForLine(fx::StartedProgram& probe, const fs::path& log, const std::string& line)
{
    return probe.waitUntil([&] { return fx::readText(log).find(line) != std::string::npos; }, fx::kSlowMachineWait);
}

// xdotool on the display, ended after seconds (a limit on a hang: an X
// server on a loaded machine answers late, never this late).
std::string xdotool(int display, const std::string& args, int seconds = 20)
{
    return commandOutput("DISPLAY=:" + std::to_string(display) + " timeout " + std::to_string(seconds) +
                         " /usr/bin/xdotool " + args);
}

// Starts the shell probe running frames on the X display, in a game folder
// that holds its log.
fx::StartedProgram startProbe(int display, const fx::DataFolder& dir)
{
    const std::string displayName = ":" + std::to_string(display);
    const std::string probe = fx::builtProgram("shellProbe");
    return fx::StartedProgram([&] {
        if (chdir(dir.str().c_str()) != 0) _exit(126);
        setenv("DISPLAY", displayName.c_str(), 1);
        setenv("SDL_VIDEO_DRIVER", "x11", 1);
        setenv("VREX_NO_MESSAGE_BOX", "1", 1);
        setenv("PROBE_MODE", "frames", 1);
        setenv("PROBE_FRAMES", "20", 1);
        execl(probe.c_str(), probe.c_str(), "--data", dir.str().c_str(), static_cast<char*>(nullptr));
    });
}

// The probe's window, once the probe ran its 20 frames.
std::string probeWindow(int display, fx::StartedProgram& probe, const fs::path& log)
{
    if (!waitForLine(probe, log, "[MAIN] probe: 20 frames")) return "";
    const std::string window = xdotool(display, "search --sync --pid " + std::to_string(probe.pid()));
    return window.substr(0, window.find('\n'));
}

TEST(WindowUnderXvfb, ResizesAndMouseMovesKeepSdlOnTheMainThread)
{
    if (!fs::exists("/usr/bin/Xvfb") || !fs::exists("/usr/bin/xdotool"))
        GTEST_SKIP() << "Xvfb or xdotool is not installed";
    fx::Xvfb xvfb;
    ASSERT_TRUE(xvfb.started()) << "Xvfb did not start";
    const int display = xvfb.display;

    fx::DataFolder dir;
    fx::makeGameFolder(dir.path(), {.game = fx::kQuenmar});   // logs stay in this folder
    const fs::path log = dir.path() / "kesto.log";
    fx::StartedProgram probe = startProbe(display, dir);
    const std::string window = probeWindow(display, probe, log);
    ASSERT_FALSE(window.empty()) << fx::readText(log);
    // One xdotool run: the resizes and moves, with a pause after each size.
    std::string moves;
    const int sizes[][2] = {{900, 600}, {640, 400}, {1200, 750}};
    for (const auto& size : sizes) {
        moves += " windowsize " + window + " " + std::to_string(size[0]) + " " + std::to_string(size[1]);
        for (int step = 0; step < 5; ++step)
            moves += " mousemove --window " + window + " " + std::to_string(40 + step * 90) + " " +
                     std::to_string(30 + step * 60) + " sleep 0.03";
        moves += " sleep 0.15";
    }
    xdotool(display, moves);
    // The X server took the last size, so the frames above ran through resizes.
    EXPECT_NE(xdotool(display, "getwindowgeometry " + window, 10).find("Geometry: 1200x750"), std::string::npos);

    probe.signal(SIGTERM);
    ASSERT_TRUE(probe.waitFor(std::chrono::seconds(30))) << "still running 30 s after SIGTERM";
    const std::string text = fx::readText(log);
    ASSERT_TRUE(probe.exited()) << text;
    EXPECT_EQ(probe.exitCode(), 0) << text;
    EXPECT_EQ(text.find("called off the main thread"), std::string::npos) << text;
    EXPECT_NE(text.find("[BGFX] BGFX initialized successfully with renderer: OpenGL\n"), std::string::npos) << text;
}

// Runs the probe's 20 frames on the display, in a game folder that keeps its
// log, and returns xdotool's geometry of the probe's window.
std::string probeWindowGeometry(int display, const fx::DataFolder& dir)
{
    fx::makeGameFolder(dir.path(), {.game = fx::kQuenmar});
    const fs::path log = dir.path() / "kesto.log";
    fx::StartedProgram probe = startProbe(display, dir);
    const std::string window = probeWindow(display, probe, log);
    EXPECT_FALSE(window.empty()) << fx::readText(log);
    return window.empty() ? "" : xdotool(display, "getwindowgeometry " + window, 10);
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
