// The engine shell in a real X window: frameProbe under Xvfb runs its frames
// through the GL executor, and a screenshot (kept in the test's temporary
// folder, for a look by eye) shows the known picture.
#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstdio>
#include <filesystem>
#include <string>
#include <thread>

#define STB_IMAGE_STATIC
#define STB_IMAGE_IMPLEMENTATION
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#pragma GCC diagnostic ignored "-Wunused-function"
#pragma GCC diagnostic ignored "-Wsign-compare"
#include <stb_image.h>
#pragma GCC diagnostic pop

#include "kestoRun.h"
#include "startedProgram.h"
#include "support.h"

namespace fs = std::filesystem;

namespace {

TEST(WindowedSmoke, EngineShellShowsItsFrameUnderXvfb)
{
    // Both tools must exist at these paths: Xvfb for the display and ImageMagick's import for
    // screenshots.
    FX_NEED_TOOL(fs::exists("/usr/bin/Xvfb"), "Xvfb");
    FX_NEED_TOOL(fs::exists("/usr/bin/import"), "ImageMagick's import");
    fx::Xvfb xvfb;
    ASSERT_TRUE(xvfb.started()) << "Xvfb did not start";
    const int display = xvfb.display;

    fx::DataFolder dir;
    std::string probe = fx::builtProgram("frameProbe");
    // The probe writes kesto.log under UserData/NCTV1 next to its binary; removing it first keeps
    // earlier runs out of the checks below.
    fs::path userLog = fs::path(probe).parent_path() / "UserData" / "NCTV1" / "kesto.log";
    fs::remove(userLog);
    // SDL is sent to the Xvfb display through its x11 driver.
    setenv("DISPLAY", (":" + std::to_string(display)).c_str(), 1);
    setenv("SDL_VIDEO_DRIVER", "x11", 1);
    setenv("PROBE_FRAMES", "0", 1);   // until ended from outside

    fx::StartedProgram program({probe});
    // Screenshots while the frames run, until one shows the probe's palette:
    // index 255 white, index 1 (2, 5, 254).
    fs::path shot = fs::path(getenv("VREX_TEST_TMP") ? getenv("VREX_TEST_TMP") : dir.str()) / "xvfbFrame.png";
    bool tried = false, shown = false;
    long white = 0, band = 0;
    const auto deadline = std::chrono::steady_clock::now() + fx::kSlowMachineWait;
    // Polls every 250 ms until the picture shows, the probe exits, or the slow-machine deadline
    // passes.
    while (!shown && program.running() && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(250));
        if (fx::runProgram({"/usr/bin/import", "-window", "root", shot.string()}) != 0) continue;
        tried = true;
        int w = 0, h = 0, n = 0;
        // Loaded with three channels forced, so each pixel is three bytes, starting at i × 3.
        stbi_uc* pixels = stbi_load(shot.string().c_str(), &w, &h, &n, 3);
        if (!pixels) continue;
        white = band = 0;
        for (long i = 0; i < long(w) * h; ++i) {
            const stbi_uc* p = pixels + i * 3;
            if (p[0] == 255 && p[1] == 255 && p[2] == 255) ++white;
            if (p[0] == 2 && p[1] == 5 && p[2] == 254) ++band;
        }
        stbi_image_free(pixels);
        // More than 1000 white pixels and more than 100 band pixels count as the probe's picture.
        shown = white > 1000 && band > 100;
    }
    // SIGTERM ends the probe, which then has a minute to exit with code 0.
    program.signal(SIGTERM);
    const bool ended = program.waitFor(std::chrono::seconds(60));

    std::string log = fx::readText(userLog);
    ASSERT_TRUE(ended) << "still running a minute after SIGTERM\n" << log;
    ASSERT_TRUE(program.exited()) << log;
    EXPECT_EQ(program.exitCode(), 0) << log;
    EXPECT_NE(log.find("[BGFX] BGFX initialized successfully with renderer: OpenGL\n"), std::string::npos) << log;
    // Any occurrence of "failed" in the log fails the test.
    EXPECT_EQ(log.find("failed"), std::string::npos) << log;
    EXPECT_TRUE(tried) << "no screenshot could be taken";
    EXPECT_TRUE(shown) << white << " white and " << band << " band pixels; see " << shot;
}

} // namespace
