// The controls window's binding edits and part captions.
#include <gtest/gtest.h>

#include <SDL3/SDL_keyboard.h>
#include <SDL3/SDL_scancode.h>

#include <imgui.h>
#include <imgui_internal.h>

#include <cstring>

#include "platform/controlsWindow.h"

namespace {

// Builds one default list per action, indexed 0 to kActionCount-1. Tests edit this copy, and only
// drawControlsWindow or the assign calls change it.
std::vector<BindingList> defaults()
{
    std::vector<BindingList> b;
    for (int32_t a = 0; a < kActionCount; ++a) b.push_back(getDefaultBindings(a));
    return b;
}

// Compares whole lists, order included, as one comma-separated string.
std::string text(const BindingList& list) { return formatBindingList(list); }

TEST(PadParts, CaptionsFollowTheControllerFamily)
{
    // Parts are picked by index into the shared table. For example, index 4 is the part captioned
    // Create, Share, View or "-", and 6 is RT or ZR.
    const PadElement* parts = padElementTable();
    // Each case gives a part index, a controller type, a language index and the expected caption.
    // Language 0 gives English, and other indices give translations such as "Croix" and "Menü".
    const struct {
        int32_t part;
        SDL_GamepadType type;
        int32_t language;
        const char* caption;
    } cases[] = {
        {4, SDL_GAMEPAD_TYPE_PS5, 0, "Create"},   {4, SDL_GAMEPAD_TYPE_PS4, 0, "Share"},
        {4, SDL_GAMEPAD_TYPE_PS3, 0, "Share"},    {4, SDL_GAMEPAD_TYPE_XBOXONE, 0, "View"},
        {4, SDL_GAMEPAD_TYPE_NINTENDO_SWITCH_PRO, 0, "-"},
        {6, SDL_GAMEPAD_TYPE_NINTENDO_SWITCH_PRO, 0, "ZR"},
        {6, SDL_GAMEPAD_TYPE_NINTENDO_SWITCH_JOYCON_PAIR, 0, "ZR"},
        {0, SDL_GAMEPAD_TYPE_PS4, 0, "L2"},       {6, SDL_GAMEPAD_TYPE_UNKNOWN, 0, "RT"},
        {11, SDL_GAMEPAD_TYPE_PS5, 2, "Croix"},   {9, SDL_GAMEPAD_TYPE_PS5, 0, "Circle"},
        {11, SDL_GAMEPAD_TYPE_NINTENDO_SWITCH_PRO, 0, "B"}, {11, SDL_GAMEPAD_TYPE_XBOX360, 0, "A"},
        {12, SDL_GAMEPAD_TYPE_PS4, 0, "Options"}, {12, SDL_GAMEPAD_TYPE_STANDARD, 4, "Menü"},
        {1, SDL_GAMEPAD_TYPE_PS4, 0, "L1"},       {7, SDL_GAMEPAD_TYPE_NINTENDO_SWITCH_PRO, 0, "R"},
        {5, SDL_GAMEPAD_TYPE_PS5, 0, "D-pad"},    {3, SDL_GAMEPAD_TYPE_PS5, 0, "Left stick (press)"},
    };
    // The caption takes both the family and the exact type, so types in one family can still
    // differ, as the PS5's "Create" does against the PS4's "Share". The streamed part and type
    // identify a failing case.
    for (const auto& c : cases)
        EXPECT_EQ(padButtonCaption(parts[c.part], c.language, padFamilyOf(c.type), c.type), c.caption)
            << c.part << " type " << c.type;
}

TEST(PadParts, DpadNotUsedThenMoveAgain)
{
    std::vector<BindingList> b = defaults();
    const PadElement& dpad = padElementTable()[5];
    // The default direction lists carry pad:dpup and the other D-pad buttons, so the D-pad starts
    // bound.
    ASSERT_TRUE(isDirectionalElementBound(b, dpad));
    // Unbinding removes the four D-pad buttons from the four direction lists (0 up, 1 down, 2
    // left, 3 right), and keys and stick axes stay.
    assignPadElement(b, dpad, -1);
    EXPECT_FALSE(isDirectionalElementBound(b, dpad));
    EXPECT_EQ(text(b[0]), "key:Up, key:W, axis:lefty-");
    EXPECT_EQ(text(b[3]), "key:Right, key:D, axis:leftx+");
    // Assigning it again puts each D-pad button back into its own direction's list, not into list
    // 0. Each goes at the end, after the axis, whereas the defaults have it before.
    assignPadElement(b, dpad, 0);
    EXPECT_TRUE(isDirectionalElementBound(b, dpad));
    EXPECT_EQ(text(b[0]), "key:Up, key:W, axis:lefty-, pad:dpup");
    EXPECT_EQ(text(b[1]), "key:Down, key:S, axis:lefty+, pad:dpdown");
    EXPECT_EQ(text(b[2]), "key:Left, key:A, axis:leftx-, pad:dpleft");
    EXPECT_EQ(text(b[3]), "key:Right, key:D, axis:leftx+, pad:dpright");
}

TEST(PadParts, ChoosingAnActionMovesTheButton)
{
    std::vector<BindingList> b = defaults();
    // Index 11 is the face button bound to pad:a by default; its caption is "A" on an Xbox 360 pad
    // and "B" on a Switch Pro.
    const PadElement& a = padElementTable()[11];
    EXPECT_EQ(findActionOfBinding(b, a.main), kActionAction);
    // Moving a button removes it from its old action's list and appends it to the end of the new
    // one.
    assignPadElement(b, a, kActionRun);
    EXPECT_EQ(text(b[kActionAction]), "key:Space");
    EXPECT_EQ(text(b[kActionRun]), "key:Left Shift, pad:leftstick, axis:righttrigger+, pad:a");
    EXPECT_EQ(findActionOfBinding(b, a.main), kActionRun);
    // A button bound twice by hand leaves both lists when chosen again.
    b[kActionCancel].push_back(a.main);
    // Unbinding strips the button from every list that holds it, not just the first one found.
    assignPadElement(b, a, -1);
    EXPECT_EQ(findActionOfBinding(b, a.main), -1);
    EXPECT_EQ(text(b[kActionCancel]), "key:Escape, pad:b");
    // The trigger matches on its direction too.
    EXPECT_EQ(findActionOfBinding(b, Binding{2, SDL_GAMEPAD_AXIS_RIGHT_TRIGGER, false}), -1);
    EXPECT_EQ(findActionOfBinding(b, Binding{2, SDL_GAMEPAD_AXIS_RIGHT_TRIGGER, true}), kActionRun);
}

TEST(PadParts, FunctionRowsAndFamilies)
{
    const int32_t rows[] = {72, 73, 74, 75, 108, 109, 110, 79, 80, 111};
    // The exact row value for each of the ten actions is pinned, and -1 (no action) gets its own.
    for (int32_t a = 0; a < kActionCount; ++a) EXPECT_EQ(padFunctionRow(a), rows[a]);
    EXPECT_EQ(padFunctionRow(-1), 106);
    // The family numbers the caption lookup uses are 1 and 2 for the two families checked, with 0
    // also the fallback for unknown types.
    EXPECT_EQ(padFamilyOf(SDL_GAMEPAD_TYPE_PS3), 1);
    EXPECT_EQ(padFamilyOf(SDL_GAMEPAD_TYPE_PS5), 1);
    EXPECT_EQ(padFamilyOf(SDL_GAMEPAD_TYPE_NINTENDO_SWITCH_PRO), 2);
    EXPECT_EQ(padFamilyOf(SDL_GAMEPAD_TYPE_NINTENDO_SWITCH_JOYCON_PAIR), 2);
    EXPECT_EQ(padFamilyOf(SDL_GAMEPAD_TYPE_XBOXONE), 0);
    EXPECT_EQ(padFamilyOf(SDL_GAMEPAD_TYPE_UNKNOWN), 0);
}

TEST(PadParts, KeyNamesComeFromSdl)
{
    EXPECT_EQ(describeBinding(Binding{0, SDL_SCANCODE_SPACE, true}), "Space");
    EXPECT_EQ(describeBinding(Binding{0, SDL_SCANCODE_LSHIFT, true}), "Left Shift");
    // Key bindings show SDL's key name, and scancode 0, which has none, shows "?".
    EXPECT_EQ(describeBinding(Binding{0, 0, true}), "?");
}

}   // namespace

// --- Key capture, on a bare ImGui context ---

namespace {

// A fake keyboard array that tests write directly. It is shared by every test, so SetUp clears it.
bool s_keys[SDL_SCANCODE_COUNT] = {};
// Has the same shape as SDL_GetKeyboardState (count out-parameter, array pointer), so it can stand
// in through controlsKeyboardState.
const bool* testKeyboard(int* count)
{
    *count = SDL_SCANCODE_COUNT;
    return s_keys;
}

class KeyCapture : public ::testing::Test {
protected:
    void SetUp() override
    {
        ImGui::CreateContext();
        ImGuiIO& io = ImGui::GetIO();
        io.DisplaySize = ImVec2(1280, 800);
        // Turned on here so tests can see the window turn keyboard navigation off during a capture
        // and back on afterwards.
        io.ConfigFlags |= ImGuiConfigFlags_NavEnableKeyboard;
        unsigned char* pixels = nullptr;
        int w = 0, h = 0;
        // The font atlas must be built before ImGui::NewFrame can run on a bare context.
        io.Fonts->GetTexDataAsRGBA32(&pixels, &w, &h);
        controlsKeyboardState = testKeyboard;
        std::fill(std::begin(s_keys), std::end(s_keys), false);
        bindings = defaults();
        state.open = state.justOpened = true;
    }
    void TearDown() override
    {
        // Puts the real keyboard back so later tests and suites do not read the fake array.
        controlsKeyboardState = SDL_GetKeyboardState;
        ImGui::DestroyContext();
    }
    // Runs one full ImGui frame around drawControlsWindow and returns its changed flag.
    bool frame()
    {
        ImGui::GetIO().DeltaTime = 1.0f / 60.0f;
        ImGui::NewFrame();
        const bool changed =
            drawControlsWindow(state, bindings, &modern, &vibration, 0, nullptr, false, OptionsUiContext());
        ImGui::EndFrame();
        return changed;
    }
    // "+ Add" for the action, as the button does it.
    void startCapture(int32_t action)
    {
        // previousKeys snapshots every key down now, so a key already held when capture starts is
        // not taken as the new binding.
        state.captureAction = action;
        state.previousKeys.assign(std::begin(s_keys), std::end(s_keys));
    }
    ControlsWindowState state;
    std::vector<BindingList> bindings;
    // drawControlsWindow writes these through pointers; restoring the defaults sets both to true.
    bool modern = true, vibration = true;
};

TEST_F(KeyCapture, NewKeyIsAppendedOnceAndSharedWithOtherActions)
{
    // The first frame creates the window before any capture starts.
    frame();
    startCapture(kActionAction);
    // E is down now but was not in the snapshot, so it is captured and appended after the existing
    // bindings.
    s_keys[SDL_SCANCODE_E] = true;
    EXPECT_TRUE(frame());
    EXPECT_EQ(text(bindings[kActionAction]), "key:Space, pad:a, key:E");
    EXPECT_TRUE(state.waitRelease);
    EXPECT_FALSE(ImGui::GetIO().ConfigFlags & ImGuiConfigFlags_NavEnableKeyboard) << "kept until released";
    s_keys[SDL_SCANCODE_E] = false;
    // Releasing E clears waitRelease, and keyboard navigation returns one frame later.
    frame();
    EXPECT_FALSE(state.waitRelease);
    frame();
    EXPECT_TRUE(ImGui::GetIO().ConfigFlags & ImGuiConfigFlags_NavEnableKeyboard);

    // A key the action has: unchanged, no change reported.
    startCapture(kActionAction);
    s_keys[SDL_SCANCODE_SPACE] = true;
    // Space is already in this action's list, so no duplicate is added and the frame reports no
    // change.
    EXPECT_FALSE(frame());
    EXPECT_EQ(text(bindings[kActionAction]), "key:Space, pad:a, key:E");
    s_keys[SDL_SCANCODE_SPACE] = false;
    frame();

    // Another action's key: both have it.
    startCapture(kActionRun);
    s_keys[SDL_SCANCODE_SPACE] = true;
    EXPECT_TRUE(frame());
    EXPECT_EQ(text(bindings[kActionRun]), "key:Left Shift, pad:leftstick, axis:righttrigger+, key:Space");
    // Space is now in two lists, and the lookup reports the lower-indexed action.
    EXPECT_EQ(findActionOfBinding(bindings, Binding{0, SDL_SCANCODE_SPACE, true}), kActionAction);
}

TEST_F(KeyCapture, KeysHeldWhenTheCaptureStartsDoNotCount)
{
    s_keys[SDL_SCANCODE_W] = true;
    frame();
    startCapture(kActionMap);
    // W was held at the snapshot, so it is ignored and the capture stays pending.
    EXPECT_FALSE(frame());
    EXPECT_EQ(state.captureAction, kActionMap);
    EXPECT_FALSE(ImGui::GetIO().ConfigFlags & ImGuiConfigFlags_NavEnableKeyboard) << "navigation taken meanwhile";
    // M is newly pressed, so it becomes the binding.
    s_keys[SDL_SCANCODE_M] = true;
    EXPECT_TRUE(frame());
    EXPECT_EQ(text(bindings[kActionMap]), "key:Tab, pad:y, key:M");
}

TEST_F(KeyCapture, EscapeCancelsAndTheWindowStaysOpen)
{
    frame();
    startCapture(kActionCancel);
    // Escape goes both to the fake SDL array and to ImGui's key events, as a real press would.
    s_keys[SDL_SCANCODE_ESCAPE] = true;
    ImGui::GetIO().AddKeyEvent(ImGuiKey_Escape, true);
    // Escape cancels the capture instead of being bound, and the window stays open.
    EXPECT_FALSE(frame());
    EXPECT_EQ(state.captureAction, -1);
    EXPECT_TRUE(state.open);
    EXPECT_EQ(text(bindings[kActionCancel]), "key:Escape, pad:b");
    frame();   // still held: waiting for the release
    EXPECT_TRUE(state.waitRelease);
    EXPECT_TRUE(state.open);
    s_keys[SDL_SCANCODE_ESCAPE] = false;
    ImGui::GetIO().AddKeyEvent(ImGuiKey_Escape, false);
    frame();
    EXPECT_TRUE(state.open);
    // Released, then pressed anew: now it closes the window.
    ImGui::GetIO().AddKeyEvent(ImGuiKey_Escape, true);
    frame();
    EXPECT_FALSE(state.open);
    EXPECT_TRUE(ImGui::GetIO().ConfigFlags & ImGuiConfigFlags_NavEnableKeyboard);
}

// A gamepad player on the Controller tab moves up from the buttons to the
// drawing, enters it and picks a part by its label: its choice popup opens.
TEST_F(KeyCapture, AGamepadChoosesAPartByItsLabel)
{
    ImGuiIO& io = ImGui::GetIO();
    io.ConfigFlags |= ImGuiConfigFlags_NavEnableGamepad;
    io.BackendFlags |= ImGuiBackendFlags_HasGamepad;
    // One frame down and one up, so ImGui sees a full press and release.
    const auto press = [&](ImGuiKey key) {
        io.AddKeyEvent(key, true);
        frame();
        io.AddKeyEvent(key, false);
        frame();
    };
    // Finds the drawing's child window by the "##padArea" part of its name.
    const auto drawing = []() -> ImGuiWindow* {
        for (ImGuiWindow* w : GImGui->Windows)
            if (strstr(w->Name, "##padArea")) return w;
        return nullptr;
    };
    const auto inDrawing = [&] { return GImGui->NavWindow && GImGui->NavWindow == drawing(); };
    state.tabRequest = 1;
    frame();
    frame();
    ASSERT_NE(drawing(), nullptr);
    // Up to six presses: if the drawing's child item has nav focus, face-down enters it; otherwise
    // the D-pad moves up toward it.
    for (int i = 0; i < 6 && !inDrawing(); ++i)
        press(GImGui->NavId == drawing()->ChildId ? ImGuiKey_GamepadFaceDown : ImGuiKey_GamepadDpadUp);
    ASSERT_TRUE(inDrawing()) << "the labels of the drawing cannot be reached";
    // A negative choiceElement means no part has been picked yet.
    EXPECT_LT(state.choiceElement, 0);
    press(ImGuiKey_GamepadFaceDown);
    EXPECT_GE(state.choiceElement, 0);
    EXPECT_TRUE(ImGui::IsPopupOpen("##padChoice", ImGuiPopupFlags_AnyPopupId));
}

TEST_F(KeyCapture, RestoreDefaultsAlsoTurnsBothOptionsOn)
{
    bindings[kActionAction].clear();
    modern = vibration = false;
    // This frame creates the window, so it can be found and its button ID hashed under the
    // window's ID.
    frame();
    ImGuiWindow* window = ImGui::FindWindowByName("##controlsWindow");
    ASSERT_NE(window, nullptr);
    ImGui::NewFrame();
    // The ID is hashed from the button's label with the window's ID as seed, the same way ImGui
    // makes it, so activating it acts like a click.
    ImGui::ActivateItemByID(ImHashStr("RESTORE DEFAULT CONTROLS", 0, window->ID));
    drawControlsWindow(state, bindings, &modern, &vibration, 0, nullptr, false, OptionsUiContext());
    ImGui::EndFrame();
    // The test expects the frame after the activation to report the change, with the defaults and
    // both options restored.
    EXPECT_TRUE(frame());
    EXPECT_EQ(text(bindings[kActionAction]), "key:Space, pad:a");
    EXPECT_TRUE(modern);
    EXPECT_TRUE(vibration);
}

}   // namespace
