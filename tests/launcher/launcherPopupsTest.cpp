// The launcher's popups on a bare ImGui context.
#include <imgui.h>

#include "launcherState.h"
#include "launcherTestSupport.h"
#include "popups.h"

namespace {

class LauncherPopups : public GameConfigFile {
protected:
    LauncherState state;
    LauncherFonts fonts;
    LauncherMetrics metrics;
    void SetUp() override
    {
        GameConfigFile::SetUp();
        ImGui::CreateContext();
        ImGuiIO& io = ImGui::GetIO();
        io.DisplaySize = ImVec2(980, 610);
        fonts = buildLauncherFonts(1.0f);
        unsigned char* pixels = nullptr;
        int w = 0, h = 0;
        io.Fonts->GetTexDataAsRGBA32(&pixels, &w, &h);
        metrics = computeLauncherMetrics(980, 610, 1.0f, false);
        state.dataFolder[0] = folder;
        state.folderValid = true;
    }
    void TearDown() override
    {
        ImGui::DestroyContext();
        GameConfigFile::TearDown();
    }
    void frame(const char* open = nullptr)
    {
        ImGui::GetIO().DeltaTime = 1.0f / 60.0f;
        ImGui::NewFrame();
        if (open) openLauncherPopup(open);
        drawAdvancedOptionsPopup(state, metrics, fonts);
        drawAboutPopup(metrics, fonts);
        ImGui::EndFrame();
    }
};

TEST_F(LauncherPopups, BackRequestClosesTheAdvancedPopupAndWritesTheOptions)
{
    frame("##advancedPopup");
    frame();
    EXPECT_TRUE(ImGui::IsPopupOpen("##advancedPopup", ImGuiPopupFlags_AnyPopupId));
    EXPECT_FALSE(std::filesystem::exists(cfg));
    state.gameOptions.bloom = true;
    backRequest[kBackAdvancedPopup] = true;
    frame();
    frame();
    EXPECT_FALSE(backRequest[kBackAdvancedPopup]);
    EXPECT_FALSE(ImGui::IsPopupOpen("##advancedPopup", ImGuiPopupFlags_AnyPopupId));
    bool bloom = false;
    for (const std::string& line : lines()) bloom = bloom || line == "postprocessing.bloom = true";
    EXPECT_TRUE(bloom) << fx::readText(cfg);
}

TEST_F(LauncherPopups, BackRequestClosesTheAboutPopupWithoutWriting)
{
    frame("##aboutPopup");
    frame();
    backRequest[kBackAboutPopup] = true;
    frame();
    frame();
    EXPECT_FALSE(backRequest[kBackAboutPopup]);
    EXPECT_FALSE(ImGui::IsPopupOpen("", ImGuiPopupFlags_AnyPopupId));
    EXPECT_FALSE(std::filesystem::exists(cfg));
}

}  // namespace
