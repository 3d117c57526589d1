// Renderer start and the platform frame: the renderer choice, the frame
// start's reset and view 0, the ImGui gamepad navigation's stick rules.
#include "platform/renderer.h"

#include <gtest/gtest.h>

#include <imgui.h>
#include <imgui_impl_sdl3.h>
#include <string>
#include <vector>

#include "gfx/noop/recorder.h"
#include "image.h"
#include "platform/config.h"
#include "platform/imguiBgfx.h"
#include "platform/imguiSdl.h"
#include "platform/platformMain.h"
#include "platform/window.h"
#include "platform/hooks.h"
#include "render/frame.h"
#include "render/screenEffects.h"
#include "support.h"

namespace {

// One renderer choice: the extra command-line switches after the program name, the renderer named
// in the options file, the type chooseRenderer must return and the exact log lines it must print,
// in order.
struct ChoiceCase {
    std::vector<std::string> args;
    const char* configured;
    bgfx::RendererType::Enum type;
    std::vector<std::string> lines;
};

TEST(RendererChoice, SwitchesThenTheOptionsFile)
{
    // A later switch wins over an earlier one while each is still logged (Vulkan then Direct3D 12
    // gives Direct3D12), and one or two dashes both work. A switch beats the options file, but
    // -OpenGL in other letter case is not taken, so the file's opengles applies. Auto or Direct3D
    // in the file give Direct3D11.
    const ChoiceCase cases[] = {
        {{"-vulkan", "--d3d12"}, "opengl", bgfx::RendererType::Direct3D12,
         {"[BGFX] Forcing Vulkan renderer\n", "[BGFX] Forcing DirectX 12 renderer\n"}},
        {{"--opengl"}, "auto", bgfx::RendererType::OpenGL, {"[BGFX] Forcing OpenGL renderer\n"}},
        {{"-d3d11"}, "auto", bgfx::RendererType::Direct3D11, {"[BGFX] Forcing DirectX 11 renderer\n"}},
        {{}, "auto", bgfx::RendererType::Direct3D11, {"[BGFX] Using auto renderer (from config)\n"}},
        {{"-OpenGL"}, "opengles", bgfx::RendererType::OpenGLES, {"[BGFX] Using opengles renderer (from config)\n"}},
        {{}, "vulkan", bgfx::RendererType::Vulkan, {"[BGFX] Using vulkan renderer (from config)\n"}},
        {{}, "metal", bgfx::RendererType::Metal, {"[BGFX] Using metal renderer (from config)\n"}},
        {{}, "Direct3D", bgfx::RendererType::Direct3D11, {"[BGFX] Using Direct3D renderer (from config)\n"}},
    };
    for (const ChoiceCase& c : cases) {
        SCOPED_TRACE(c.configured);
        std::vector<std::string> args = {"Kesto"};
        args.insert(args.end(), c.args.begin(), c.args.end());
        std::vector<char*> argv;
        // The char pointers point into args, which must stay alive and unchanged until
        // chooseRenderer returns.
        for (std::string& a : args) argv.push_back(a.data());
        snprintf(gameConfig.renderer, sizeof gameConfig.renderer, "%s", c.configured);
        fx::LogCapture log;
        EXPECT_EQ(chooseRenderer(static_cast<int>(argv.size()), argv.data()), c.type);
        std::string expected;
        for (const std::string& l : c.lines) expected += l;
        // The captured log must equal the joined lines exactly, so any extra or missing line fails
        // the case.
        EXPECT_EQ(log.text(), expected);
    }
    // gameConfig is global, and restoring the defaults keeps the last case's renderer from leaking
    // into later tests.
    gameConfig = GameConfig{};
}

TEST(GamepadNavigation, LeftStickHysteresis)
{
    // Pushed past 0.55, held at 0.5, released at 0.35.
    const float steps[] = {0.5f, 0.56f, 0.5f, 0.36f, 0.35f, 0.5f, 0.551f};
    // Trace: 0.5 from rest stays off, 0.56 turns it on, 0.5 and 0.36 keep it on, 0.35 turns it
    // off, 0.5 stays off and 0.551 turns it on again. The same 0.5 gives either answer depending
    // on the previous state.
    const bool held[] = {false, true, true, true, false, false, true};
    bool state = false;
    for (size_t i = 0; i < std::size(steps); ++i) {
        state = stickDirectionHeld(state, steps[i]);
        EXPECT_EQ(state, held[i]) << "step " << i;
    }
}

TEST(GamepadNavigation, RightStickAnalogValue)
{
    // A value of 0.25 and any negative value give 0, 1.0 gives 1 and 0.625 gives 0.5. That is
    // where a straight ramp from 0.25 to 1.0 lands: (0.625 − 0.25) / 0.75 = 0.5.
    EXPECT_EQ(stickAnalogValue(0.25f), 0.0f);
    EXPECT_EQ(stickAnalogValue(-1.0f), 0.0f);
    EXPECT_FLOAT_EQ(stickAnalogValue(1.0f), 1.0f);
    EXPECT_FLOAT_EQ(stickAnalogValue(0.625f), 0.5f);
}

// --- The platform frame on the recording executor ---

class PlatformFrameTest : public ::testing::Test {
protected:
    // Each test gets a headless Noop renderer of 1280 by 800 whose calls are recorded as events by
    // the noop recorder.
    fx::HeadlessRenderer renderer{bgfx::RendererType::Noop, 1280, 800};

    void SetUp() override
    {
        ASSERT_TRUE(renderer.ok());
        mainWindow = renderer.window();
        gameConfig = GameConfig{};
        imguiBGFX_init(18.0f);
        requestImGuiSdlBackend(false);
        // Draining the events that start-up recorded makes runFrame return only what one frame
        // produced.
        bgfx::noop::takeEvents();
    }
    void TearDown() override
    {
        stopImGuiSdlBackend();
        ImGui::DestroyContext();
        mainWindow = nullptr;
        gameConfig = GameConfig{};
    }

    std::vector<bgfx::noop::Event> runFrame()
    {
        // The main thread's share of the hand-off, then the game thread's frame.
        snapshotWindowSize();
        serveImGuiSdlFrame();
        beginPlatformFrame();
        beginRenderFrame();
        composeUiLayer();
        finishFrame();
        return bgfx::noop::takeEvents();
    }
};

TEST_F(PlatformFrameTest, ResetFollowsSizeAndVsyncAndViewZeroCoversTheViewport)
{
    gameConfig.frameLimit = 0;
    gameConfig.vsync = true;
    std::vector<bgfx::noop::Event> events = runFrame();
    ASSERT_FALSE(events.empty());
    EXPECT_EQ(events[0].kind, bgfx::noop::Event::Frame);
    EXPECT_EQ(events[0].width, 1280);
    EXPECT_EQ(events[0].height, 800);
    EXPECT_EQ(events[0].flags, BGFX_RESET_VSYNC);
    EXPECT_EQ(backbufferSize.width, 1280);
    EXPECT_EQ(renderSize.width, 1066);   // automatic: 4 x 800 / 3
    EXPECT_EQ(renderSize.height, 800);

    // Switching vsync resets at the next frame start with the same size.
    gameConfig.vsync = false;
    events = runFrame();
    EXPECT_EQ(events[0].flags, BGFX_RESET_NONE);

    // The frame must clear exactly once, on the game view, with a rectangle the size of
    // gameViewport.
    int clears = 0;
    for (const auto& e : events)
        if (e.kind == bgfx::noop::Event::Clear) {
            ++clears;
            EXPECT_EQ(e.view, kViewGame);
            EXPECT_EQ(e.viewWidth, gameViewport.width);
            EXPECT_EQ(e.viewHeight, gameViewport.height);
        }
    EXPECT_EQ(clears, 1);
}

TEST_F(PlatformFrameTest, OverlayUiIsDrawnByImGuiInViewTwoFiftyFive)
{
    gameConfig.frameLimit = 0;
    platformHooks.drawOverlayUi = [] {
        ImGui::SetNextWindowPos(ImVec2(10, 10));
        ImGui::Begin("Options");
        ImGui::Text("Hello");
        ImGui::End();
    };
    runFrame();   // ImGui places windows on their second frame
    std::vector<bgfx::noop::Event> events = runFrame();
    // platformHooks is global, and clearing the hook keeps later tests from drawing this window.
    platformHooks.drawOverlayUi = nullptr;

    int drawn = 0;
    bool gameViewFirst = false, seenImGui = false;
    for (const auto& e : events) {
        if (e.kind != bgfx::noop::Event::Draw) continue;
        // gameViewFirst records that a game-view draw came before the first ImGui draw, so the UI
        // is laid over the game picture.
        if (e.view == kViewGame && !seenImGui) gameViewFirst = true;
        if (e.view != kViewImGui) continue;
        seenImGui = true;
        ++drawn;
        EXPECT_EQ(e.state, 0x010000000656500fu);
        EXPECT_TRUE(e.scissor);
        EXPECT_GT(e.numIndices, 0u);
        // 20 bytes is ImGui's default ImDrawVert: two floats of position, two of texture
        // coordinates and one packed 32-bit colour.
        EXPECT_EQ(e.stride, 20);
        ASSERT_EQ(e.textures.size(), 1u);
        EXPECT_EQ(e.textures[0].sampler, "s_tex");
    }
    EXPECT_GT(drawn, 0);
    EXPECT_TRUE(gameViewFirst);
}

// --- The real start on GL ---

TEST(RendererStart, StartsGlLogsWhatWasAskedAndRunsAFrame)
{
    ASSERT_TRUE(SDL_Init(SDL_INIT_VIDEO));
    mainWindow = SDL_CreateWindow("test", 800, 500, static_cast<SDL_WindowFlags>(mainWindowFlags()));
    ASSERT_NE(mainWindow, nullptr);
    snapshotWindowSize();
    gameConfig = GameConfig{};
    gameConfig.frameLimit = 0;
    bool uiInitRan = false;
    // The hook lambda captures nothing, so it reaches the local flag through this static pointer.
    static bool* flag = &uiInitRan;
    platformHooks.uiInit = [] { *flag = true; };

    fx::LogCapture log;
    char arg0[] = "Kesto";
    char* argv[] = {arg0};
    ASSERT_TRUE(initRenderer(1, argv));
    // With auto in the options file and no Direct3D 11 here, the start must fall back to OpenGL,
    // and the screen effects start with bloom, film grain and SSAO all off.
    for (const char* line : {"[BGFX] Using auto renderer (from config)\n",
                             "[BGFX] Initializing BGFX with resolution: 800x500\n",
                             "[BGFX] Direct3D 11 is not available on this platform: using OpenGL\n",
                             "[BGFX] BGFX initialized successfully with renderer: OpenGL\n",
                             "[BGFX] Screen effects initialized (bloom off, film grain off, SSAO off)\n"})
        EXPECT_TRUE(log.contains(line)) << line << log.text();
    EXPECT_TRUE(uiInitRan);
    EXPECT_TRUE(ImGui::GetIO().ConfigFlags & ImGuiConfigFlags_NavEnableGamepad);

    // Screen-effect accessors.
    ASSERT_TRUE(hasScreenEffects());
    setScreenEffectsFade(0.25f);
    EXPECT_EQ(getScreenEffectsFade(), 0.25f);
    uint8_t palette[768] = {};
    uploadPaletteTexture(palette);
    // Uploading a palette sets the fade back to 1, so the 0.25 set just before does not survive
    // it.
    EXPECT_EQ(getScreenEffectsFade(), 1.0f);
    suspendScreenEffects(true);
    suspendScreenEffects(false);
    suspendScreenEffects(false);
    // One suspend and then two resumes leave the count at 0, because the extra resume does not
    // drive it below zero.
    EXPECT_EQ(screenEffects->suspendCount, 0);

    // ImGui's SDL back end is left to the main thread's next hand-off.
    EXPECT_FALSE(imguiSdlBackendStarted());
    // A background of two palette colours, left half and right half: each
    // frame draws it into the scene target, read back after the frames.
    palette[3 * 7 + 0] = 200, palette[3 * 7 + 1] = 40, palette[3 * 7 + 2] = 10;
    palette[3 * 9 + 0] = 10, palette[3 * 9 + 1] = 90, palette[3 * 9 + 2] = 250;
    uploadPaletteTexture(palette);
    static uint8_t picture[320 * 200];
    for (int i = 0; i < 320 * 200; ++i)
        picture[i] = i % 320 < 160 ? 7 : 9;
    osystem_copyToBackground(picture, 0, 0, 320, 200);
    for (int i = 0; i < 3; ++i) {
        snapshotWindowSize();
        serveImGuiSdlFrame();
        EXPECT_TRUE(imguiSdlBackendStarted());
        beginPlatformFrame();
        beginRenderFrame();
        composeUiLayer();
        finishFrame();
    }
    EXPECT_EQ(log.text().find("failed"), std::string::npos) << log.text();
    ASSERT_GT(screenEffects->width, 8);
    ASSERT_GT(screenEffects->height, 8);
    const int w = screenEffects->width, h = screenEffects->height;
    // The scene target is read back through kViewSnapshot after the third frame, at the screen
    // effects' own size.
    const fx::Image scene = fx::readBack(screenEffects->sceneColour, uint16_t(w), uint16_t(h), kViewSnapshot);
    for (int y : {h / 4, h / 2, 3 * h / 4}) {
        SCOPED_TRACE(y);
        // At three heights, the samples at one and three eighths of the width fall in the left
        // half and those at five and seven eighths in the right. 0xC8280AFF packs entry 7's bytes
        // 200, 40 and 10 with an alpha of 255, and 0x0A5AFAFF packs entry 9's 10, 90 and 250.
        EXPECT_EQ(scene.pixel(w / 8, y), 0xC8280AFFu);
        EXPECT_EQ(scene.pixel(3 * w / 8, y), 0xC8280AFFu);
        EXPECT_EQ(scene.pixel(5 * w / 8, y), 0x0A5AFAFFu);
        EXPECT_EQ(scene.pixel(7 * w / 8, y), 0x0A5AFAFFu);
    }

    platformHooks.uiInit = nullptr;
    stopImGuiSdlBackend();
    ImGui::DestroyContext();
    bgfx::shutdown();
    SDL_DestroyWindow(mainWindow);
    mainWindow = nullptr;
    SDL_Quit();
}

} // namespace
