#include "pendingParts.h"

#include <imgui.h>

#include "launcherTexts.h"

// --- Pictures ---

void loadCoverTextures(SDL_Renderer*, int32_t, CoverTextures& out)
{
    out = CoverTextures();
}

void releaseCoverTextures(CoverTextures& textures)
{
    textures = CoverTextures();
}

SDL_Texture* loadControllerDrawingTexture(SDL_Renderer*, float& aspect)
{
    aspect = 1.0f;
    return nullptr;
}

// --- Folder picker ---

std::string pickFolder(SDL_Window*, const std::string&, const char*)
{
    return {};
}

// --- Screens and popups ---

void openLauncherPopup(const char* id)
{
    if (ImGui::GetCurrentContext() && ImGui::GetFrameCount() > 0) ImGui::OpenPopup(id);
}

LauncherActions drawLauncherWindow(const LauncherView& view, const LauncherMetrics& metrics, const LauncherFonts& fonts)
{
    LauncherActions actions;
    ImGui::SetNextWindowPos(ImVec2(0, 0));
    ImGui::SetNextWindowSize(ImVec2(metrics.windowWidth, metrics.windowHeight));
    ImGui::Begin("##launcher", nullptr,
                 ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoMove | ImGuiWindowFlags_NoSavedSettings);
    ImGui::PushFont(fonts.semibold34, fonts.semibold34->LegacySize);
    ImGui::TextUnformatted(gameTitles[view.selectedGame]);
    ImGui::PopFont();
    ImGui::PushFont(fonts.regular15, fonts.regular15->LegacySize);
    ImGui::TextUnformatted(view.dataFolder.empty() ? launcherText(81) : view.dataFolder.c_str());
    if (!view.statusText.empty())
        ImGui::TextColored(ImGui::ColorConvertU32ToFloat4(view.statusColour), "%s", view.statusText.c_str());
    ImGui::PopFont();
    ImGui::End();
    return actions;
}

bool beginLauncherPopup(const char* id, const LauncherMetrics&)
{
    return ImGui::BeginPopupModal(id, nullptr, ImGuiWindowFlags_AlwaysAutoResize | ImGuiWindowFlags_NoTitleBar);
}

void drawAdvancedOptionsPopup(LauncherState&, const LauncherMetrics&, const LauncherFonts&) {}
void openLauncherControlsWindow() {}
void openLauncherAudioWindow(const std::vector<std::string>&) {}

bool controlsBindingCaptureActive()
{
    return false;
}

void drawLauncherOptionWindows(LauncherState&, const LauncherMetrics&, const LauncherFonts&) {}
void drawAboutPopup(const LauncherMetrics&, const LauncherFonts&) {}
void drawFilesPopup(LauncherState&, const LauncherMetrics&, const LauncherFonts&) {}
void drawOptionsNotSavedPopup(LauncherState&, const LauncherMetrics&, const LauncherFonts&) {}
