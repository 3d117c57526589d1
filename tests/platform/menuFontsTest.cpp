// Embedded files, menu fonts, picture textures and the controller help, with
// Debian's tools as independent checks of the embedded bytes.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <imgui.h>

#include "fixtures/image.h"
#include "fixtures/support.h"
#include "platform/embeddedFiles.h"
#include "platform/imguiBgfx.h"
#include "platform/menuFonts.h"
#include "platform/optionsStyle.h"

namespace {

// A path matches on the part after its last / or \, compared without case, and only on the whole
// name. A missing extension, an extra suffix, a trailing slash, an empty path and null all fail.
TEST(EmbeddedFiles, FoundByTheirNameInAnyCaseAfterAnyFolder)
{
    const struct {
        const char* path;
        bool found;
    } cases[] = {
        {"ControllerHint.png", true},      {"controllerhint.png", true}, {"x/y\\ControllerHint.PNG", true},
        {"C:\\a\\b/CONTROLLERHINT.png", true}, {"ControllerHint", false},  {"ControllerHint.png.bak", false},
        {"ControllerHint.png/", false},    {"", false},                  {nullptr, false},
    };
    for (const auto& c : cases) {
        const uint8_t* data = nullptr;
        uint64_t size = 0;
        EXPECT_EQ(findEmbeddedFile(c.path, &data, &size), c.found) << (c.path ? c.path : "null");
        if (c.found) {
            EXPECT_EQ(data, controllerHintData);
            EXPECT_EQ(size, controllerHintSize);
        }
    }
    // Both output pointers may be null when only presence is asked.
    EXPECT_TRUE(findEmbeddedFile("ControllerHint.png", nullptr, nullptr));
}

// The desktop term grows with height: 2160 gives 2.4 and 1080 gives 1.2. Height 800 falls below 1,
// so the scale is 1. With height 0 the content scale wins, 1.25. Negative content is ignored.
TEST(MenuFonts, ScaleIsTheLargestOfOneDesktopAndContent)
{
    const struct {
        int32_t height;
        float content, scale;
    } cases[] = {{2160, 1.5f, 2.4f}, {1080, 1.0f, 1.2f}, {800, 0.0f, 1.0f},
                 {0, 1.25f, 1.25f},  {600, -1.0f, 1.0f}, {1080, 2.0f, 2.0f}};
    for (const auto& c : cases)
        EXPECT_FLOAT_EQ(computeMenuFontScale(c.height, c.content), c.scale) << c.height << " " << c.content;
}

TEST(ControllerHelp, SitsCentredAboveTheBottomOfTheGamePicture)
{
    // The picture is at x 160, y 0, 960 by 720, and the drawing is 421 by 144. The width is 960 ×
    // 0.28 = 268.8, and x is 160 + (960 − 268.8) / 2 = 505.6.
    const HelpPlacement p = placeControllerHelp(160, 0, 960, 720, 421, 144);
    EXPECT_FLOAT_EQ(p.width, 268.8f);
    EXPECT_NEAR(p.height, 91.94f, 0.01f);   // 144 x 268.8 / 421
    EXPECT_FLOAT_EQ(p.x, 505.6f);
    // The gap of 14.4 is 2% of the picture's 720 height.
    EXPECT_NEAR(p.y, 613.66f, 0.01f);       // 720 - 91.94 - 14.4
}

// --- On the recording renderer ---

class MenuFontsTest : public ::testing::Test {
protected:
    // The Noop backend lets bgfx create textures with no window or GPU.
    fx::HeadlessRenderer renderer{bgfx::RendererType::Noop, 1280, 800};
    void SetUp() override
    {
        ASSERT_TRUE(renderer.ok());
        imguiBGFX_init(18.0f);
        // Clearing cached picture textures makes each test start with none, which the load-once
        // test relies on.
        forgetPictureTextures();
    }
    // Each test gets a fresh ImGui context, so fonts made in one test do not carry into the next.
    void TearDown() override { ImGui::DestroyContext(); }
};

TEST_F(MenuFontsTest, FontsAreMadeAtTheScaleAndLogged)
{
    fx::LogCapture log;
    makeMenuFonts(computeMenuFontScale(2160, 1.5f));
    EXPECT_TRUE(log.contains("[MAIN] Menu fonts (Inter) made at scale 2.40\n")) << log.text();
    ASSERT_NE(getMenuFonts().body, nullptr);
    ASSERT_NE(getMenuFonts().title, nullptr);
    // At scale 2.4 the body is 15 × 2.4 = 36 and the title is 20 × 2.4 = 48.
    EXPECT_FLOAT_EQ(getMenuFonts().body->LegacySize, 36.0f);
    EXPECT_FLOAT_EQ(getMenuFonts().title->LegacySize, 48.0f);
    EXPECT_FLOAT_EQ(getMenuFontScale(), 2.4f);
    EXPECT_TRUE(bgfx::isValid(imguiBGFX_handles().fontTexture));
}

TEST_F(MenuFontsTest, ControllerDrawingBecomesATextureOnce)
{
    ImTextureID first = 0, again = 0;
    float aspect = 0.0f;
    ASSERT_TRUE(loadControllerDrawing(&first, &aspect));
    // The aspect is height over width of the 1400 × 862 drawing.
    EXPECT_FLOAT_EQ(aspect, 862.0f / 1400.0f);
    // The second call returns the cached texture, and the aspect pointer may be null.
    ASSERT_TRUE(loadControllerDrawing(&again, nullptr));
    EXPECT_EQ(again, first);
    // Bits 16 to 23 of the texture id carry the draw flags.
    EXPECT_EQ(first >> 16 & 0xFF, 1u);   // alpha blending on, mip level 0
}

// --- Cross-checks of the embedded bytes ---

class EmbeddedAssets : public ::testing::Test {
protected:
    void requireTool(const char* tool)
    {
        // A missing tool is a failure where fx::missingToolFails says so, and a skip elsewhere.
        if (fx::hasTool(tool)) return;
        if (fx::missingToolFails()) FAIL() << tool << " is missing";
        GTEST_SKIP() << tool << " is not installed";
    }
    std::string run(const std::vector<std::string>& argv)
    {
        const std::string out = (folder.path() / "out.txt").string();
        // Output goes to out.txt in the test's folder, and argv[1] names the tool in the message
        // because argv[0] is env.
        const int status = fx::runProgram(argv, "", out);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << argv[1];
        return fx::readText(out);
    }
    fx::DataFolder folder;
};

TEST_F(EmbeddedAssets, PicturesAreSoundPngsOfTheirSize)
{
    requireTool("pngcheck");
    requireTool("identify");
    const struct {
        const char* name;
        const unsigned char* data;
        size_t size;
        const char* geometry;
    } pictures[] = {{"drawing.png", padDrawingData, padDrawingSize, "1400 862 RGBA 8"},
                    {"hint.png", controllerHintData, controllerHintSize, "421 144 RGBA 8"}};
    for (const auto& p : pictures) {
        // The embedded bytes are written to a file because the tools read only files.
        const std::string path = folder.write(p.name, fx::Bytes(p.data, p.data + p.size)).string();
        EXPECT_NE(run({"/usr/bin/env", "pngcheck", path}).find("OK:"), std::string::npos) << p.name;
        // %[channels] reads "srgba" for an sRGB picture with alpha.
        std::string id = run({"/usr/bin/env", "identify", "-format", "%w %h %[channels] %z", path});
        // srgba is replaced first, because replacing rgba inside it first would leave "sRGBA".
        for (const char* from : {"srgba", "rgba"})
            if (size_t at = id.find(from); at != std::string::npos) id.replace(at, strlen(from), "RGBA");
        EXPECT_EQ(id, p.geometry) << p.name;
    }
}

TEST_F(EmbeddedAssets, FontsAreInterRegularAndSemiBold)
{
    requireTool("fc-query");
    const struct {
        const char* name;
        const unsigned char* data;
        size_t size;
        const char* expected;
    } fonts[] = {// fontconfig's weights: 80 regular, 180 semi-bold (its "demibold").
                 {"regular.otf", interRegularData, interRegularSize, "Inter|Regular|80\n"},
                 {"semibold.otf", interSemiBoldData, interSemiBoldSize, "Inter|Semi Bold|180\n"}};
    for (const auto& f : fonts) {
        const std::string path = folder.write(f.name, fx::Bytes(f.data, f.data + f.size)).string();
        // Each field takes the first family and style and the numeric weight, joined by |.
        const std::string out = run({"/usr/bin/env", "fc-query", "--format=%{family[0]}|%{style[0]}|%{weight}\n", path});
        EXPECT_EQ(out, f.expected) << f.name;
    }
}

}   // namespace
