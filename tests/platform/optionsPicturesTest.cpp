// The options windows, touch controls and controller help drawn by GL
// (SDL's offscreen driver), checked by sampled pixels. The pictures go to
// $VREX_TEST_TMP (or the system's temporary folder) for a look by eye.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <functional>

#include <imgui.h>
#include <imgui_internal.h>

#include "data/detect.h"
#include "fixtures/image.h"
#include "platform/advancedOptions.h"
#include "platform/config.h"
#include "platform/imguiBgfx.h"
#include "platform/input.h"
#include "platform/menuFonts.h"
#include "platform/optionsStyle.h"
#include "platform/touchControls.h"
#include "platform/window.h"

namespace {

constexpr uint16_t kWidth = 1280, kHeight = 800;
constexpr bgfx::ViewId kView = 200;   // read back by a later view

// Fixture that draws with GL through SDL's offscreen driver into an offscreen target. Each test
// starts from default config and bindings, game 0, fresh fonts and a cleared black view. TearDown
// closes every window state the tests open and resets the touch controls and pad flag, so one
// test's windows never show in the next.
class OptionsPictures : public ::testing::Test {
protected:
    fx::HeadlessRenderer renderer{bgfx::RendererType::OpenGL, kWidth, kHeight};
    fx::RenderTarget target;

    void SetUp() override
    {
        // ASSERT inside SetUp stops the test before its body runs, so a machine without GL 3.3
        // fails here instead of on blank pictures.
        ASSERT_TRUE(renderer.ok()) << "no GL 3.3 through SDL's offscreen driver";
        resetConfigToDefaults();
        resetBindingsToDefaults();
        gameId = 0;
        imguiBGFX_init(18.0f);
        makeMenuFonts(1.0f);
        forgetPictureTextures();
        // The view renders into this offscreen target instead of the window, so its colour texture
        // can be read back after the frames.
        target = fx::makeRenderTarget(kWidth, kHeight);
        bgfx::setViewFrameBuffer(kView, target.frameBuffer);
        bgfx::setViewRect(kView, 0, 0, kWidth, kHeight);
        // Opaque black clear: every expected colour in these tests is a window colour blended over
        // black.
        bgfx::setViewClear(kView, BGFX_CLEAR_COLOR, 0x000000ff);
    }
    void TearDown() override
    {
        // The tests set these globals directly, so they are put back before the next test.
        optionsWindowOpen = optionsWasOpen = false;
        controlsWindowState = ControlsWindowState();
        audioWindowState = cheatsWindowState = SubWindowState();
        touchControls = TouchControls();
        gamepadOpen = false;
        ImGui::DestroyContext();
        bgfx::destroy(target.frameBuffer);
        resetConfigToDefaults();
        resetBindingsToDefaults();
        gameId = 0;
    }
    // Draws `ui` for `frames` frames (3 by default) so auto-sized windows settle before the
    // picture is taken. The last frame is left unsubmitted here, and readBack is given view 250,
    // above kView, so in bgfx's view order the copy comes after the drawing.
    fx::Image draw(const std::function<void()>& ui, int frames = 3)
    {
        for (int i = 0; i < frames; ++i) {
            ImGui::GetIO().DisplaySize = ImVec2(kWidth, kHeight);
            ImGui::GetIO().DeltaTime = 1.0f / 60.0f;
            imguiBGFX_beginFrame(kWidth, kHeight, kView);
            ui();
            imguiBGFX_endFrame();
            // Touching the view keeps it submitted, and so cleared, even on a frame where `ui`
            // draws nothing.
            bgfx::touch(kView);
            if (i + 1 < frames) bgfx::frame();
        }
        return fx::readBack(target.colour, kWidth, kHeight, 250);
    }
    // Returns the PNG's path so the failed expectations can print where to look.
    static std::string save(const std::string& name, const fx::Image& image)
    {
        const char* tmp = getenv("VREX_TEST_TMP");
        const std::filesystem::path dir =
            std::filesystem::path(tmp ? tmp : std::filesystem::temp_directory_path().string()) / "options-pictures";
        std::filesystem::create_directories(dir);
        const std::string path = (dir / (name + ".png")).string();
        fx::writePng(path, image);
        return path;
    }
    // An unknown window gives an empty rectangle of width 0, which fails the width checks that
    // follow.
    static ImRect windowRect(const char* name)
    {
        ImGuiWindow* w = ImGui::FindWindowByName(name);
        return w ? w->Rect() : ImRect();
    }
    // Pixels of the rectangle within tolerance of (r, g, b).
    static int32_t countColour(const fx::Image& image, ImRect rect, int r, int g, int b, int tolerance)
    {
        int32_t n = 0;
        // Bounds are cut to whole pixels. Pixels are packed with red in the top byte, then green
        // and blue; the lowest byte is ignored.
        for (int y = static_cast<int>(rect.Min.y); y < static_cast<int>(rect.Max.y); ++y)
            for (int x = static_cast<int>(rect.Min.x); x < static_cast<int>(rect.Max.x); ++x) {
                const uint32_t p = image.pixel(x, y);
                if (std::abs(static_cast<int>(p >> 24) - r) <= tolerance &&
                    std::abs(static_cast<int>(p >> 16 & 0xFF) - g) <= tolerance &&
                    std::abs(static_cast<int>(p >> 8 & 0xFF) - b) <= tolerance)
                    ++n;
            }
        return n;
    }
    // Allows 1 per channel for rounding in blending; `where` (the saved picture's path) is printed
    // on a mismatch.
    static void expectPixel(const fx::Image& image, int x, int y, int r, int g, int b, const std::string& where)
    {
        const uint32_t p = image.pixel(x, y);
        EXPECT_NEAR(static_cast<int>(p >> 24), r, 1) << where;
        EXPECT_NEAR(static_cast<int>(p >> 16 & 0xFF), g, 1) << where;
        EXPECT_NEAR(static_cast<int>(p >> 8 & 0xFF), b, 1) << where;
    }
};

TEST_F(OptionsPictures, OptionsWindowPaddingOverBlack)
{
    optionsWindowOpen = true;
    const fx::Image image = draw(drawOptionsWindow);
    const ImRect r = windowRect("##advancedOptions");
    ASSERT_GT(r.GetWidth(), 100.0f);
    const std::string path = save("options", image);
    // windowBg (20, 21, 27) at 0.97 over black.
    expectPixel(image, static_cast<int>(r.Min.x) + 6, static_cast<int>(r.GetCenter().y), 19, 20, 26, path);
    expectPixel(image, static_cast<int>(r.GetCenter().x), static_cast<int>(r.Min.y) + 6, 19, 20, 26, path);
    // Body text at 15 x the UI scale (1280 x 800: 800 / 900), the fonts being made at 1;
    // ImGui rounds a font size to whole pixels.
    EXPECT_NEAR(ImGui::FindWindowByName("##advancedOptions")->FontRefSize, 15.0f * 800.0f / 900.0f, 0.5f);
    // The style came back whole after the frame.
    EXPECT_EQ(ImGui::GetStyle().WindowPadding.x, ImGuiStyle().WindowPadding.x);
}

TEST_F(OptionsPictures, SecondGameAudioSlidersInItsAccent)
{
    gameId = 2;
    optionsWindowOpen = true;
    audioWindowState.open = audioWindowState.justOpened = true;
    const fx::Image image = draw(drawOptionsWindow);
    const ImRect r = windowRect("##audioWindow");
    ASSERT_GT(r.GetWidth(), 100.0f);
    const std::string path = save("audio-second-game", image);
    // Two slider grabs at full volume, the accent's only use in this window.
    EXPECT_GT(countColour(image, r, 74, 156, 240, 1), 2 * 100) << path;
    EXPECT_EQ(countColour(image, r, 143, 209, 106, 1), 0) << path;
}

TEST_F(OptionsPictures, EveryOtherWindowForALook)
{
    optionsWindowOpen = true;
    cheatsWindowState.open = cheatsWindowState.justOpened = true;
    gameConfig.cheatsEnabled = true;
    fx::Image image = draw(drawOptionsWindow);
    EXPECT_GT(windowRect("##cheatsWindow").GetWidth(), 100.0f);
    save("cheats", image);
    cheatsWindowState.open = false;

    gameId = 3;
    for (int32_t game : {0, 3}) {
        gameId = game;
        audioWindowState.open = audioWindowState.justOpened = true;
        save("audio-game" + std::to_string(game), draw(drawOptionsWindow));
        audioWindowState.open = false;
    }
    gameId = 0;

    controlsWindowState.open = controlsWindowState.justOpened = true;
    // The controls window draws from editedBindings, so it is filled with the current bindings for
    // every action first.
    editedBindings.assign(kActionCount, BindingList());
    for (int32_t a = 0; a < kActionCount; ++a) editedBindings[a] = getActionBindings(a);
    image = draw(drawOptionsWindow);
    const ImRect controls = windowRect("##controlsWindow");
    EXPECT_GT(controls.GetWidth(), 500.0f);
    save("controls-keyboard", image);

    // Asks the controls window for its second tab, the controller tab, on the next draw.
    controlsWindowState.tabRequest = 1;
    image = draw(drawOptionsWindow);
    const std::string withDrawing = save("controls-controller", image);
    // The drawing's red east button shows inside the window.
    EXPECT_GT(countColour(image, controls, 0xb8, 0x3c, 0x3c, 2), 500) << withDrawing;

    // Without the drawing: the lines and labels alone.
    image = draw([] {
        applyGameTheme();
        const ImGuiStyle saved = ImGui::GetStyle();
        applyOptionsStyle({1.0f, false}, 0.97f);
        OptionsUiContext context;
        context.fontScale = 1.0f;
        context.titleColour = themePalette.titleColour;
        context.titleFont = getMenuFonts().title;
        controlsWindowState.tabRequest = 1;
        bool modern = true, vibration = true;
        drawControlsWindow(controlsWindowState, editedBindings, &modern, &vibration, 2, nullptr, false, context);
        ImGui::GetStyle() = saved;
    });
    const std::string without = save("controls-controller-no-drawing", image);
    EXPECT_EQ(countColour(image, controls, 0xb8, 0x3c, 0x3c, 2), 0) << without;
}

TEST_F(OptionsPictures, TouchControlsAndControllerHelp)
{
    // A 960 × 800 game picture centred in the 1280-wide frame: 160 + 960 + 160 = 1280.
    gameViewport = GameViewport{160, 0, 960, 800};
    {
        // The touch state is written under touchMutex.
        std::lock_guard<std::mutex> lock(touchMutex);
        layoutTouchControls(touchControls, kWidth, kHeight, 1.0f, gameViewport);
        // Base and knob at the home point: the stick at rest.
        touchControls.stickBase = touchControls.stickKnob = touchControls.stickHome;
        touchControls.touchMode = true;
        // Two d-pad bits and the first button held, so pressed drawing shows.
        touchControls.dpadBits = 1 | 4;
        touchControls.buttonPressed[0] = true;
    }
    fx::Image image = draw(drawTouchControls);
    const std::string touch = save("touch-controls", image);
    // The pressed A button: its green at alpha 170 over black.
    const TouchPoint a = touchControls.buttonPos[0];
    expectPixel(image, static_cast<int>(a.x), static_cast<int>(a.y) + 14, 11, 83, 11, touch);

    gamepadOpen = true;
    image = draw([] { drawControllerHelp(); });
    const std::string help = save("controller-help", image);
    // Centred at the bottom of the game picture: the green action button.
    EXPECT_GT(countColour(image, ImRect(480, 600, 800, 800), 0x2f, 0x8a, 0x3a, 2), 100) << help;
}

}   // namespace
