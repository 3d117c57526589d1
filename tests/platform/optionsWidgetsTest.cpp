// The help marker on a bare ImGui context: hover shows the help with a
// mouse, a tap opens it as a popup and never as a hover tooltip.
#include <gtest/gtest.h>

#include <imgui.h>
#include <imgui_internal.h>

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
    void frame()
    {
        ImGui::GetIO().DeltaTime = 1.0f / 60.0f;
        ImGui::NewFrame();
        ImGui::SetNextWindowPos(ImVec2(0, 0));
        ImGui::Begin("rows", nullptr, ImGuiWindowFlags_NoSavedSettings);
        bool value = false;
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

}   // namespace
