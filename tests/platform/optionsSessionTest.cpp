// A scripted session with the F1 options window on the recording renderer:
// widgets are pressed through ImGui's own activation, keys and pad buttons
// go in as ImGui input, the keyboard as the input code's snapshot.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>

#include <imgui.h>
#include <imgui_impl_sdl3.h>
#include <imgui_internal.h>

#include "data/detect.h"
#include "fixtures/image.h"
#include "fixtures/support.h"
#include "platform/advancedOptions.h"
#include "platform/config.h"
#include "platform/hooks.h"
#include "platform/imguiBgfx.h"
#include "platform/input.h"
#include "platform/menuFonts.h"
#include "platform/platformMain.h"
#include "platform/renderer.h"
#include "render/frame.h"

namespace fs = std::filesystem;

namespace {

// Keyboard snapshot handed to the controls code in place of SDL_GetKeyboardState; tests set
// entries to hold keys, and SetUp clears it.
bool s_keys[SDL_SCANCODE_COUNT] = {};
// Same shape as SDL_GetKeyboardState: writes the count and returns the array.
const bool* testKeyboard(int* count)
{
    *count = SDL_SCANCODE_COUNT;
    return s_keys;
}

// One-shot step run at the start of the next overlay draw, then dropped, so it acts in exactly one
// frame.
std::function<void()> s_beforeDraw;
// Installed as the overlay draw, so the step runs inside an ImGui frame just before the options
// window, where ActivateItemByID can take effect.
void drawWithScript()
{
    if (s_beforeDraw) {
        s_beforeDraw();
        s_beforeDraw = nullptr;
    }
    drawOptionsWindow();
}

class OptionsSession : public ::testing::Test {
protected:
    // No pictures are checked here; the Noop renderer is enough for the UI logic, the log and the
    // saved file.
    fx::HeadlessRenderer renderer{bgfx::RendererType::Noop, 1280, 800};

    void SetUp() override
    {
        ASSERT_TRUE(renderer.ok());
        // Working in a temporary data folder, so the config file is written there and read back at
        // folder.path(); TearDown restores the old folder last.
        saved = fs::current_path();
        fs::current_path(folder.path());
        mainWindow = renderer.window();
        resetConfigToDefaults();
        resetBindingsToDefaults();
        gameConfig.frameLimit = 0;
        gameId = 0;
        imguiBGFX_init(18.0f);
        // Keyboard and gamepad navigation let Escape and the pad buttons reach ImGui as they do in
        // the game.
        ImGui::GetIO().ConfigFlags |= ImGuiConfigFlags_NavEnableKeyboard | ImGuiConfigFlags_NavEnableGamepad;
        ImGui_ImplSDL3_InitForOther(mainWindow);
        // Manual mode with no pads: the ImGui backend opens no pad itself.
        ImGui_ImplSDL3_SetGamepadMode(ImGui_ImplSDL3_GamepadMode_Manual, nullptr, 0);
        // A virtual pad, fed to ImGui by the platform frame as a real one is.
        ASSERT_TRUE(SDL_InitSubSystem(SDL_INIT_GAMEPAD)) << SDL_GetError();
        SDL_VirtualJoystickDesc desc;
        SDL_INIT_INTERFACE(&desc);
        desc.type = SDL_JOYSTICK_TYPE_GAMEPAD;
        desc.naxes = SDL_GAMEPAD_AXIS_COUNT;
        desc.nbuttons = SDL_GAMEPAD_BUTTON_COUNT;
        desc.name = "Session Pad";
        padId = SDL_AttachVirtualJoystick(&desc);
        // SDL returns 0 when the virtual joystick can't be attached.
        ASSERT_NE(padId, 0u) << SDL_GetError();
        openFirstGamepad();
        // openFirstGamepad must have picked up the virtual pad, or the pad taps below would do
        // nothing.
        ASSERT_TRUE(gamepadOpen);
        forgetPictureTextures();
        installOptionsUiHooks();
        // Overlay drawing goes through drawWithScript so press() can act inside a frame.
        platformHooks.drawOverlayUi = drawWithScript;
        controlsKeyboardState = testKeyboard;
        std::fill(std::begin(s_keys), std::end(s_keys), false);
    }
    void TearDown() override
    {
        optionsWindowOpen = optionsWasOpen = false;
        controlsWindowState = ControlsWindowState();
        audioWindowState = cheatsWindowState = SubWindowState();
        platformHooks = PlatformHooks();
        hookOptionsActive = nullptr;
        hookControllerHelp = nullptr;
        pictureExports = PictureExportServices();
        listNarratorVoices = nullptr;
        controlsKeyboardState = SDL_GetKeyboardState;
        ImGui_ImplSDL3_Shutdown();
        ImGui::DestroyContext();
        closeGamepad();
        SDL_DetachVirtualJoystick(padId);
        SDL_QuitSubSystem(SDL_INIT_GAMEPAD);
        mainWindow = nullptr;
        resetConfigToDefaults();
        resetBindingsToDefaults();
        fs::current_path(saved);
    }

    // One whole platform frame per count: platform input first, then the render frame, the UI
    // layer and the finish, all in that order.
    void frame(int count = 1)
    {
        for (int i = 0; i < count; ++i) {
            beginPlatformFrame();
            beginRenderFrame();
            composeUiLayer();
            finishFrame();
        }
    }
    // Presses the widget labelled `label` directly in window `window` (or in
    // the id space `seed`) on the next frame, then lets it settle.
    static ImGuiID idIn(ImGuiID seed, const char* label) { return ImHashStr(label, 0, seed); }
    // A missing window is reported without stopping the test, and 0 is returned.
    static ImGuiID windowId(const char* name)
    {
        ImGuiWindow* w = ImGui::FindWindowByName(name);
        EXPECT_NE(w, nullptr) << name;
        return w ? w->ID : 0;
    }
    void press(ImGuiID id)
    {
        // The activation runs during the next frame's draw; three frames let the click register,
        // popups open and the window settle.
        s_beforeDraw = [id] { ImGui::ActivateItemByID(id); };
        frame(3);
    }
    void press(const char* window, const char* label) { press(idIn(windowId(window), label)); }
    // The popup open on top, or null.
    static ImGuiWindow* topPopup()
    {
        // Combo lists open as popups, so the last entry of the popup stack is the list on top.
        ImGuiContext& g = *GImGui;
        return g.OpenPopupStack.empty() ? nullptr : g.OpenPopupStack.back().Window;
    }
    // First active window whose name contains `part`; a child window's name includes its label, so
    // part of it is enough.
    static ImGuiWindow* childNamed(const char* part)
    {
        for (ImGuiWindow* w : GImGui->Windows)
            if (w->Active && strstr(w->Name, part)) return w;
        return nullptr;
    }
    void key(ImGuiKey k, bool down)
    {
        // Each key change gets its own frame, so ImGui sees the down and the up as separate events
        // and a tap as a fresh press.
        ImGui::GetIO().AddKeyEvent(k, down);
        frame();
    }
    void tap(ImGuiKey k)
    {
        key(k, true);
        key(k, false);
    }
    // SDL_UpdateGamepads makes the virtual button's state visible before each frame; down and up
    // are one frame each.
    void padTap(SDL_GamepadButton button)
    {
        for (bool down : {true, false}) {
            SDL_SetJoystickVirtualButton(SDL_GetGamepadJoystick(openGamepad), button, down);
            SDL_UpdateGamepads();
            frame();
        }
    }

    fx::DataFolder folder;
    fs::path saved;
    SDL_JoystickID padId = 0;
};

TEST_F(OptionsSession, ChangesAreLoggedAndSavedOnceWhenTheWindowCloses)
{
    fx::LogCapture log;
    toggleOptionsWindow();
    frame(2);
    ASSERT_NE(ImGui::FindWindowByName("##advancedOptions"), nullptr);
    EXPECT_TRUE(uiHookOptionsActive());

    press("##advancedOptions", "VSync");
    // VSync starts on in the defaults, so one press turns it off.
    EXPECT_FALSE(gameConfig.vsync);

    // Audio: the music type becomes AdLib; the pad's east button closes only this window.
    press("##advancedOptions", "AUDIO");
    ASSERT_TRUE(audioWindowState.open);
    press("##audioWindow", "##musicSource");
    ImGuiWindow* list = topPopup();
    ASSERT_NE(list, nullptr);
    // The AdLib entry's ID inside the popup list.
    press(idIn(list->ID, "AdLib"));
    EXPECT_TRUE(gameConfig.musicAdlib);
    padTap(SDL_GAMEPAD_BUTTON_EAST);
    // One more frame for the close to take effect.
    frame();
    EXPECT_FALSE(audioWindowState.open);
    EXPECT_TRUE(optionsWindowOpen);

    // Cheats, closed by Escape.
    press("##advancedOptions", "CHEATS");
    ASSERT_TRUE(cheatsWindowState.open);
    press("##cheatsWindow", "Enable cheats");
    press("##cheatsWindow", "Infinite life");
    EXPECT_TRUE(gameConfig.cheatsEnabled);
    EXPECT_TRUE(gameConfig.infiniteLife);
    // Escape closes only the cheats window; the options window stays open.
    tap(ImGuiKey_Escape);
    EXPECT_FALSE(cheatsWindowState.open);
    EXPECT_TRUE(optionsWindowOpen);

    // Controls: R1 shows the controller tab; the A button is made to run.
    press("##advancedOptions", "CONTROLS");
    ASSERT_TRUE(controlsWindowState.open);
    padTap(SDL_GAMEPAD_BUTTON_RIGHT_SHOULDER);
    frame();
    EXPECT_EQ(controlsWindowState.currentTab, 1);
    ImGuiWindow* area = childNamed("##padArea");
    ASSERT_NE(area, nullptr);
    const int part = 11;   // A
    // The pad parts are pushed with integer IDs, hashed the way ImGui hashes an int onto the
    // area's ID, then "##padPart" under that.
    press(idIn(ImHashData(&part, sizeof part, area->ID), "##padPart"));
    ImGuiWindow* choice = topPopup();
    ASSERT_NE(choice, nullptr);
    // choiceElement records which pad part the open popup is for.
    EXPECT_EQ(controlsWindowState.choiceElement, 11);
    press(idIn(choice->ID, "Run"));
    // pad:a is appended after the default run bindings.
    EXPECT_EQ(formatBindingList(getActionBindings(kActionRun)), "key:Left Shift, pad:leftstick, axis:righttrigger+, pad:a");
    frame(2);
    EXPECT_EQ(controlsWindowState.choiceElement, -1);   // the popup closed: L1/R1 switch tabs again
    padTap(SDL_GAMEPAD_BUTTON_LEFT_SHOULDER);
    frame();
    EXPECT_EQ(controlsWindowState.currentTab, 0);

    // Escape during a capture only cancels it.
    controlsWindowState.captureAction = kActionAction;
    controlsWindowState.previousKeys.assign(std::begin(s_keys), std::end(s_keys));
    frame();
    EXPECT_TRUE(isBindingCaptureActive());
    // Escape goes to both the snapshot read by the capture code and to ImGui, as a real key press
    // would.
    s_keys[SDL_SCANCODE_ESCAPE] = true;
    key(ImGuiKey_Escape, true);
    frame();
    EXPECT_EQ(controlsWindowState.captureAction, -1);
    EXPECT_TRUE(controlsWindowState.open);
    s_keys[SDL_SCANCODE_ESCAPE] = false;
    key(ImGuiKey_Escape, false);
    frame();
    // Throughout, the Escape press that cancelled the capture never closed the controls window.
    EXPECT_FALSE(isBindingCaptureActive());
    EXPECT_TRUE(controlsWindowState.open);
    // The next Escape closes the controls window, the one after the options window.
    tap(ImGuiKey_Escape);
    EXPECT_FALSE(controlsWindowState.open);
    EXPECT_TRUE(optionsWindowOpen);
    // Nothing is saved while the options window is still open.
    EXPECT_EQ(log.text().find("[CFG] Settings saved"), std::string::npos);
    tap(ImGuiKey_Escape);
    EXPECT_FALSE(optionsWindowOpen);
    // Frames after the close, where the single save happens.
    frame(2);

    const std::string text = log.text();
    for (const char* line :
         {"[CFG] Advanced option (F1): vsync=false\n", "[CFG] Audio: AdLib music\n", "[CFG] Cheats (F1): enabled\n",
          "[CFG] Cheats (F1): infiniteLife=true\n", "[CFG] Controls: modern left stick on, vibration on\n",
          "[CFG] Controls: up = key:Up, key:W, pad:dpup, axis:lefty-\n", "[CFG] Controls: action = key:Space\n",
          "[CFG] Controls: run = key:Left Shift, pad:leftstick, axis:righttrigger+, pad:a\n",
          "[CFG] Controls: options = key:F1, key:Home, pad:back\n"})
        EXPECT_NE(text.find(line), std::string::npos) << line << text;
    size_t actionLines = 0;
    for (size_t at = text.find("[CFG] Controls: "); at != std::string::npos; at = text.find("[CFG] Controls: ", at + 1))
        ++actionLines;
    EXPECT_EQ(actionLines, 11u);   // the options line and ten actions
    size_t saves = 0;
    for (size_t at = text.find("[CFG] Settings saved"); at != std::string::npos;
         at = text.find("[CFG] Settings saved", at + 1))
        ++saves;
    // Exactly one save for the whole session.
    EXPECT_EQ(saves, 1u);

    // Written to the working directory, which is the data folder.
    const std::string file = fx::readText(folder.path() / "nctv_remaster.cfg");
    for (const char* line : {"graphics.vsync = false\n", "audio.music = adlib\n", "cheats.enabled = true\n",
                             "cheats.infiniteLife = true\n", "controls.action = key:Space\n",
                             "controls.run = key:Left Shift, pad:leftstick, axis:righttrigger+, pad:a\n"})
        EXPECT_NE(file.find(line), std::string::npos) << line << file;
}

TEST_F(OptionsSession, BackAndEscapeCloseAnOpenListFirst)
{
    toggleOptionsWindow();
    frame(2);
    press("##advancedOptions", "AUDIO");
    for (bool pad : {false, true}) {
        press("##audioWindow", "##musicSource");
        ASSERT_NE(topPopup(), nullptr);
        if (pad)
            padTap(SDL_GAMEPAD_BUTTON_EAST);
        else
            tap(ImGuiKey_Escape);
        frame();
        EXPECT_EQ(topPopup(), nullptr) << (pad ? "pad" : "Escape");
        EXPECT_TRUE(audioWindowState.open) << (pad ? "pad" : "Escape");
    }
    // The pad's east button held through the opening does nothing until pressed anew.
    audioWindowState.open = false;
    optionsWindowOpen = false;
    frame(2);
    SDL_SetJoystickVirtualButton(SDL_GetGamepadJoystick(openGamepad), SDL_GAMEPAD_BUTTON_EAST, true);
    SDL_UpdateGamepads();
    frame();
    toggleOptionsWindow();
    frame(2);
    SDL_SetJoystickVirtualButton(SDL_GetGamepadJoystick(openGamepad), SDL_GAMEPAD_BUTTON_EAST, false);
    SDL_UpdateGamepads();
    frame(2);
    EXPECT_TRUE(optionsWindowOpen);
    padTap(SDL_GAMEPAD_BUTTON_EAST);
    EXPECT_FALSE(optionsWindowOpen);
}

TEST_F(OptionsSession, MusicTypeRowOnlyInTheFirstAndSecondGames)
{
    const struct {
        int32_t game;
        bool row;
    } cases[] = {{0, true}, {2, true}, {3, false}, {1, false}};
    for (const auto& c : cases) {
        gameId = c.game;
        toggleOptionsWindow();
        frame(2);
        press("##advancedOptions", "AUDIO");
        press("##audioWindow", "##musicSource");
        EXPECT_EQ(topPopup() != nullptr, c.row) << "game " << c.game;
        tap(ImGuiKey_Escape);   // closes the list when there is one
        // Windows are closed directly between cases so each case opens them again from closed.
        audioWindowState.open = false;
        optionsWindowOpen = false;
        frame(2);
    }
}

TEST_F(OptionsSession, ExportStartsAndKeepsTheGameFrozen)
{
    static int32_t s_state = 0;
    static int32_t s_starts = 0;
    pictureExports.getBackgroundExportState = [] { return s_state; };
    pictureExports.getBackgroundExportCount = [] { return 12; };
    pictureExports.startBackgroundExport = [] {
        ++s_starts;
        s_state = 1;
    };
    pictureExports.isExportRunning = [] { return s_state == 1; };
    toggleOptionsWindow();
    frame(2);
    press("##advancedOptions", "Export backgrounds");
    // One press starts exactly one export.
    EXPECT_EQ(s_starts, 1);
    // An export keeps the game frozen after the window closes.
    optionsWindowOpen = false;
    frame(2);
    EXPECT_TRUE(uiHookOptionsActive());
    // Once the state leaves 1, the export no longer counts as running and the freeze ends.
    s_state = 2;
    EXPECT_FALSE(uiHookOptionsActive());
}

TEST_F(OptionsSession, StoredVoiceSetThatIsGoneIsClearedAndLongNamesKept)
{
    static const std::string s_long(90, 'v');
    listNarratorVoices = [] { return std::vector<std::string>{"french", s_long}; };
    gameConfig.voices = "gone";
    toggleOptionsWindow();
    frame(2);
    press("##advancedOptions", "AUDIO");
    EXPECT_EQ(gameConfig.voices, "");
    press("##audioWindow", "##voices");
    ImGuiWindow* list = topPopup();
    ASSERT_NE(list, nullptr);
    const int entry = 1;   // the entries are numbered
    // The second entry's ID: index 1 pushed as an int onto the list's ID, and the entry's label is
    // the name itself.
    const ImGuiID second = ImHashData(&entry, sizeof entry, list->ID);
    press(idIn(second, s_long.c_str()));
    EXPECT_EQ(gameConfig.voices, s_long);
    frame(3);
    EXPECT_EQ(gameConfig.voices, s_long);   // still among the folders: kept
}

TEST_F(OptionsSession, QuittingWithTheWindowOpenSavesTheOptions)
{
    toggleOptionsWindow();
    frame(2);
    press("##advancedOptions", "VSync");
    // The capture starts after the change, so the save it sees comes from saveOptionsBeforeQuit.
    fx::LogCapture log;
    saveOptionsBeforeQuit();
    EXPECT_TRUE(log.contains("[CFG] Settings saved"));
    EXPECT_NE(fx::readText(folder.path() / "nctv_remaster.cfg").find("graphics.vsync = false\n"), std::string::npos);
}

// A finger dragged up the F1 window scrolls it by the distance moved, also
// when the drag starts on a widget; the mouse's drag scrolls nothing.
TEST_F(OptionsSession, TouchDragScrollsTheOptionsWindow)
{
    const struct {
        ImGuiMouseSource source;
        float startX;   // share of the window's width: 0.05 a label, 0.7 a list's box
        float scrolled;
    } cases[] = {
        {ImGuiMouseSource_TouchScreen, 0.05f, 60.0f},
        {ImGuiMouseSource_TouchScreen, 0.7f, 60.0f},
        {ImGuiMouseSource_Mouse, 0.05f, 0.0f},
    };
    // A low display, where the rows overflow the window's 94% of the height.
    ImGui::GetIO().DisplaySize = ImVec2(1280.0f, 500.0f);
    for (const auto& c : cases) {
        ImGuiIO& io = ImGui::GetIO();
        // ImGui tags each queued mouse event with the source set before it, so the source is set
        // again before every event; the off-screen position leaves nothing hovered.
        io.AddMouseSourceEvent(c.source);
        io.AddMousePosEvent(-FLT_MAX, -FLT_MAX);
        toggleOptionsWindow();
        frame(3);
        ImGuiWindow* w = ImGui::FindWindowByName("##advancedOptions");
        ASSERT_NE(w, nullptr);
        // At least 60 pixels of room, so the 60-pixel drag is not clamped.
        ASSERT_GE(w->ScrollMax.y, 60.0f) << "the window must overflow for the drag to show";
        ASSERT_EQ(w->Scroll.y, 0.0f);
        const float x = w->Pos.x + c.startX * w->Size.x;
        float y = w->Pos.y + 0.5f * w->Size.y;
        io.AddMouseSourceEvent(c.source);
        io.AddMousePosEvent(x, y);
        frame();
        io.AddMouseSourceEvent(c.source);
        io.AddMouseButtonEvent(ImGuiMouseButton_Left, true);
        frame();
        // Six steps of 10 pixels: a finger drag scrolls 60, a mouse drag 0.
        for (int step = 0; step < 6; ++step) {
            y -= 10.0f;
            io.AddMouseSourceEvent(c.source);
            io.AddMousePosEvent(x, y);
            frame();
        }
        io.AddMouseSourceEvent(c.source);
        io.AddMouseButtonEvent(ImGuiMouseButton_Left, false);
        frame(2);
        EXPECT_FLOAT_EQ(w->Scroll.y, c.scrolled) << "source " << int(c.source) << " at " << c.startX;
        EXPECT_EQ(topPopup(), nullptr) << "a drag opens no list";
        // Scroll reset and window closed so the next case starts at the top.
        w->Scroll.y = 0.0f;
        optionsWindowOpen = false;
        frame(2);
    }
}

TEST_F(OptionsSession, OptionsActionIsIgnoredDuringACapture)
{
    toggleOptionsWindow();
    frame(2);
    press("##advancedOptions", "CONTROLS");
    controlsWindowState.captureAction = kActionRun;
    frame();
    platformHooks.onOptionsAction();
    EXPECT_TRUE(optionsWindowOpen);
    controlsWindowState.captureAction = -1;
    frame();
    platformHooks.onOptionsAction();
    EXPECT_FALSE(optionsWindowOpen);
    // installOptionsUiHooks also fills these two hooks.
    EXPECT_TRUE(platformHooks.uiWantsInput != nullptr);
    EXPECT_TRUE(hookControllerHelp != nullptr);
}

}   // namespace
