// The help marker on a bare ImGui context: hover shows the help with a
// mouse, a tap opens it as a popup and never as a hover tooltip, a gamepad
// reaches it.
#include <gtest/gtest.h>

#include <cstring>

#include <imgui.h>
#include <imgui_internal.h>

#include "platform/optionsStyle.h"
#include "platform/optionsWindows.h"

namespace {

class HelpMarker : public ::testing::Test {
protected:
    void SetUp() override
    {
        ImGui::CreateContext();
        ImGuiIO& io = ImGui::GetIO();
        io.DisplaySize = ImVec2(800, 600);
        unsigned char* pixels = nullptr;
        int w = 0, h = 0;
        io.Fonts->GetTexDataAsRGBA32(&pixels, &w, &h);
        frame();
    }
    void TearDown() override { ImGui::DestroyContext(); }
    void frame(bool focusCheckbox = false)
    {
        ImGui::GetIO().DeltaTime = 1.0f / 60.0f;
        ImGui::NewFrame();
        ImGui::SetNextWindowPos(ImVec2(0, 0));
        ImGui::Begin("rows", nullptr, ImGuiWindowFlags_NoSavedSettings);
        bool value = false;
        if (focusCheckbox) ImGui::SetKeyboardFocusHere();
        ImGui::Checkbox("VSync", &value);
        drawHelpMarker("Avoids tearing.");
        marker = ImRect(ImGui::GetItemRectMin(), ImGui::GetItemRectMax());
        ImGui::End();
        ImGui::EndFrame();
    }
    static bool tooltipShown()
    {
        ImGuiWindow* w = ImGui::FindWindowByName("##Tooltip_00");
        return w && w->Active;
    }
    static bool popupOpen() { return !GImGui->OpenPopupStack.empty(); }
    void pointAt(ImGuiMouseSource source)
    {
        ImGuiIO& io = ImGui::GetIO();
        io.AddMouseSourceEvent(source);
        io.AddMousePosEvent(marker.GetCenter().x, marker.GetCenter().y);
        frame();
        frame();
    }
    void click(ImGuiMouseSource source)
    {
        ImGuiIO& io = ImGui::GetIO();
        for (bool down : {true, false}) {
            io.AddMouseSourceEvent(source);
            io.AddMouseButtonEvent(0, down);
            frame();
        }
        frame();
    }
    ImRect marker;
};

TEST_F(HelpMarker, MouseHoverShowsTheHelp)
{
    ASSERT_GT(marker.GetWidth(), 0.0f);
    pointAt(ImGuiMouseSource_Mouse);
    EXPECT_TRUE(tooltipShown());
    EXPECT_FALSE(popupOpen());
}

TEST_F(HelpMarker, TapOpensThePopupAndNeverATooltip)
{
    pointAt(ImGuiMouseSource_TouchScreen);
    EXPECT_FALSE(tooltipShown());
    click(ImGuiMouseSource_TouchScreen);
    EXPECT_TRUE(popupOpen());
    EXPECT_FALSE(tooltipShown());
}

// A gamepad player moves from the check box to its marker: the marker shows
// its focus frame in the theme's light accent, resting there shows the help,
// and the confirm button opens it.
TEST_F(HelpMarker, AGamepadReachesTheMarker)
{
    ImGuiIO& io = ImGui::GetIO();
    io.ConfigFlags |= ImGuiConfigFlags_NavEnableGamepad;
    io.BackendFlags |= ImGuiBackendFlags_HasGamepad;
    themePalette = makeThemePalette(2);
    memset(optionsTheme, 0, sizeof optionsTheme);   // the engine leaves the launcher's theme empty
    const auto press = [&](ImGuiKey key) {
        io.AddKeyEvent(key, true);
        frame();
        io.AddKeyEvent(key, false);
        frame();
    };
    // Vertices in the accent around the marker, outside the "(?)" itself.
    const auto focusFrameVertices = [&] {
        int count = 0;
        for (const ImDrawVert& v : ImGui::FindWindowByName("rows")->DrawList->VtxBuffer)
            count += v.col == themePalette.accentLight && (v.pos.x < marker.Min.x - 1 || v.pos.x > marker.Max.x + 1);
        return count;
    };
    frame(true);
    frame();
    EXPECT_EQ(focusFrameVertices(), 0);
    press(ImGuiKey_GamepadDpadRight);
    EXPECT_GT(focusFrameVertices(), 0) << "the marker has no visible focus";
    for (int i = 0; i < 4 * 60 + 10 && !tooltipShown(); ++i) frame();
    EXPECT_TRUE(tooltipShown()) << "resting on the marker shows no help";
    press(ImGuiKey_GamepadFaceDown);
    EXPECT_TRUE(popupOpen());
}

}   // namespace

namespace {

// A combo row with its delayed help, focused from the keyboard.
class DelayedHelp : public ::testing::Test {
protected:
    void SetUp() override
    {
        ImGui::CreateContext();
        ImGuiIO& io = ImGui::GetIO();
        io.DisplaySize = ImVec2(800, 600);
        io.ConfigFlags |= ImGuiConfigFlags_NavEnableKeyboard;
        unsigned char* pixels = nullptr;
        int w = 0, h = 0;
        io.Fonts->GetTexDataAsRGBA32(&pixels, &w, &h);
    }
    void TearDown() override { ImGui::DestroyContext(); }
    // One frame of dt seconds; focus: 0 none, 1 the combo, 2 the other button.
    void frame(float dt, int focus = 0)
    {
        ImGui::GetIO().DeltaTime = dt;
        ImGui::NewFrame();
        ImGui::SetNextWindowPos(ImVec2(0, 0));
        ImGui::Begin("rows", nullptr, ImGuiWindowFlags_NoSavedSettings);
        if (focus != 0) ImGui::SetNavCursorVisible(true);   // as a key or pad move makes it
        if (focus == 1) ImGui::SetKeyboardFocusHere();
        if (ImGui::BeginCombo("##framelimit", "60")) ImGui::EndCombo();
        drawDelayedHelp("Frames per second.");
        if (focus == 2) ImGui::SetKeyboardFocusHere();
        ImGui::Button("other");
        ImGui::End();
        ImGui::EndFrame();
    }
    static bool tooltipShown()
    {
        ImGuiWindow* w = ImGui::FindWindowByName("##Tooltip_00");
        return w && w->Active;
    }
};

TEST_F(DelayedHelp, ShownAfterFourSecondsOfRestingFocus)
{
    frame(0.1f);
    frame(0.1f, 1);
    for (int i = 0; i < 7; ++i) frame(0.5f);   // 3.5 s
    EXPECT_FALSE(tooltipShown());
    frame(0.5f);
    frame(0.1f);
    EXPECT_TRUE(tooltipShown());

    // Moving the focus away and back starts the count again.
    frame(0.1f, 2);
    frame(0.1f, 1);
    frame(0.5f);
    frame(0.5f);
    EXPECT_FALSE(tooltipShown());
}

}   // namespace
