// The plain composite against ImageMagick: with every effect off, a 320x200
// scene magnified 3 times into a 960x600 viewport of a 1200x600 window is
// `convert -sample 300%` of the scene with black bars beside it.
#include "render/screenEffects.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <unistd.h>
#include <vector>

#include "image.h"
#include "platform/config.h"
#include "platform/window.h"
#include "render/frame.h"

namespace fs = std::filesystem;

namespace {

// std::system returns 0 only when the shell ran convert and it exited with 0. Its output is
// discarded.
bool haveConvert() { return std::system("convert -version > /dev/null 2>&1") == 0; }

TEST(ScreenEffectsCrosscheck, PlainCompositeIsImageMagicksPixelReplication)
{
    // Skipped rather than failed, so machines without ImageMagick still pass.
    if (!haveConvert()) GTEST_SKIP() << "ImageMagick's convert is not installed";
    fx::HeadlessRenderer renderer{bgfx::RendererType::OpenGL, 1200, 600};
    ASSERT_TRUE(renderer.ok()) << "no GL 3.3 through SDL's offscreen driver";
    // With every effect off, the composite should be plain pixel scaling.
    gameConfig.bloom = gameConfig.filmGrain = gameConfig.scanlines = gameConfig.ssao = false;
    gameConfig.antialiasing = 0;
    ScreenEffects effects;
    fx::useSceneTargets(effects, 320, 200, true);
    // 960 x 600 is the scene times 3. It starts at (1200 - 960) / 2 = 120, centred as -gravity
    // center places it.
    effects.viewportX = 120;
    effects.viewportWidth = 960;
    effects.viewportHeight = 600;
    effects.backBufferWidth = 1200;
    effects.backBufferHeight = 600;

    uint8_t palette[768];
    for (int i = 0; i < 256; ++i) {
        palette[i * 3] = static_cast<uint8_t>(i);
        // Red is i, green (i*37+11)&255 and blue 255-i. Index 0 becomes (0, 11, 255), the corner
        // value checked at the end.
        palette[i * 3 + 1] = static_cast<uint8_t>((i * 37 + 11) & 255);
        palette[i * 3 + 2] = static_cast<uint8_t>(255 - i);
    }
    uploadPaletteTexture(palette);
    static uint8_t picture[320 * 200];
    for (int y = 0; y < 200; ++y)
        for (int x = 0; x < 320; ++x) picture[y * 320 + x] = static_cast<uint8_t>(x * 7 + y * 13 + (x * y) % 5);
    osystem_copyToBackground(picture, 0, 0, 320, 200);

    beginRenderFrame();
    applyScreenEffects(&effects, false, false);
    std::vector<uint8_t> window(1200 * 600 * 4);
    bgfx::readBackBuffer(window.data());
    const fx::Image scene = fx::readBack(effects.sceneColour, 320, 200, kViewSnapshot);

    // The directory name includes the process id, so parallel test runs do not share files.
    const fs::path dir = fs::path(std::getenv("VREX_TEST_TMP")) / ("crosscheck-" + std::to_string(getpid()));
    fs::create_directories(dir);
    ASSERT_TRUE(fx::writePng((dir / "scene.png").string(), scene));
    // -sample replicates pixels without filtering, and -extent pads to the window size with black.
    // The raw RGBA output can then be compared byte for byte.
    const std::string command = "convert " + (dir / "scene.png").string()
                                + " -sample 300% -background black -gravity center -extent 1200x600 -depth 8 rgba:"
                                + (dir / "expected.rgba").string();
    ASSERT_EQ(std::system(command.c_str()), 0) << command;
    std::ifstream in(dir / "expected.rgba", std::ios::binary);
    fx::Image expected;
    expected.width = 1200;
    expected.height = 600;
    expected.rgba.assign(std::istreambuf_iterator<char>(in), {});
    ASSERT_EQ(expected.rgba.size(), window.size());

    // The GL back buffer's row 0 is its bottom.
    fx::Image actual = expected;
    // 4800 bytes is one 1200-pixel RGBA row. Rows are reversed into top-down order.
    for (int y = 0; y < 600; ++y) memcpy(&actual.rgba[size_t(y) * 4800], &window[size_t(599 - y) * 4800], 4800);
    const fx::ImageDiff diff = fx::compareImages(expected, actual);
    EXPECT_TRUE(diff.same()) << diff.mismatched << " pixels differ, first at " << diff.firstX << ", " << diff.firstY
                             << ": " << fx::saveForInspection("compositeCrosscheck", expected, actual);
    // Column 119 lies just left of the viewport, in the black bar.
    EXPECT_EQ(actual.pixel(119, 300), 0x000000FFu) << "a black bar";
    // Column 120 is the viewport's first column, showing scene pixel (0, 0), index 0.
    EXPECT_EQ(actual.pixel(120, 0), 0x000BFFFFu) << "index 0 in the corner";
    fs::remove_all(dir);
    screenEffects = nullptr;
}

} // namespace
