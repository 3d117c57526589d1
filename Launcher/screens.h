#pragma once
// The launcher's screen: one ImGui window over the program window, drawn from
// the frame's view; every press lands in the returned LauncherActions and
// nothing else changes. Main thread, inside the ImGui frame.
#include <string>
#include <vector>

#include <imgui.h>

#include "covers.h"
#include "launcherApp.h"
#include "launcherState.h"

// Fixed colours of the screens.
constexpr ImU32 kTextColour = IM_COL32(233, 230, 223, 255);
constexpr ImU32 kDimText = IM_COL32(119, 115, 107, 255);
constexpr ImU32 kGreyBlueText = IM_COL32(180, 176, 167, 255);
constexpr ImU32 kPageBase = IM_COL32(11, 12, 16, 255);
constexpr ImU32 kGold = IM_COL32(232, 193, 90, 255);
constexpr ImU32 kStatusGreen = IM_COL32(111, 207, 111, 255);

LauncherActions drawLauncherWindow(const LauncherView& view, const LauncherMetrics& metrics,
                                   const LauncherFonts& fonts);

struct LauncherDrawContext {
    const LauncherView& view;
    const LauncherMetrics& metrics;
    const LauncherFonts& fonts;
    LauncherActions& actions;
    ImDrawList* drawList = nullptr;
    bool folderValid = false;
    ImU32 accentLight = 0;
    ImU32 accentDark = 0;

    float s(float v) const { return v * metrics.scale; }
    float touchHeight(float normal) const { return s(metrics.touch ? 44.0f : normal); }

    // Layout and library.
    void drawWidePage(ImVec2 origin, ImVec2 avail);
    void drawNarrowPage(ImVec2 origin, ImVec2 avail);
    void drawLibrarySidebar(ImVec2 topLeft, ImVec2 bottomRight);
    void drawGameEntry(int32_t game, ImVec2 pos, float width, float sidebarLeft);
    void drawTitleBlock(ImVec2 pos);
    void drawUiLanguageCombo(ImVec2 pos, float width);
    float drawBottomButtons(float x, float y, float width);
    float drawUpdateButton(ImVec2 pos, float width);
    float drawTextButton(const char* id, const char* text, ImVec2 pos, bool& flag);
    void drawCoverBackground(ImVec2 min, ImVec2 max);
    void drawCoverImage(ImVec2 min, ImVec2 max);

    // Game page.
    float drawGameHeader(float x, float y, float width, bool narrow);
    float measureGameHeader(float width, bool narrow);
    float fitGameTitle(float width);
    float drawStatusChip(ImVec2 pos, const char* text, ImU32 dotColour);
    float drawPlayRow(float x, float y, float width, bool narrow);
    void drawPlayButton(ImVec2 pos, ImVec2 size);
    float measurePlayButton();
    std::vector<float> measurePlayRowItems(float width, bool narrow);
    bool drawDropdownButton(const char* id, const char* mainText, const char* label, ImVec2 pos, ImVec2 size,
                            bool enabled, bool arrow);
    float measureDropdownButton(const char* mainText, const char* label, bool arrow);
    float drawSettingsSection(float x, float y, float width, bool narrow);
    bool drawSettingCard(int32_t kind, const char* title, const char* subtitle, ImVec2 pos, ImVec2 size);
    void drawSettingIcon(int32_t kind, ImVec2 centre, ImU32 colour);
    float drawDataFolderSection(float x, float y, float width, bool narrow);
    float drawChoiceButton(const char* id, const char* text, ImVec2 pos, float height, bool& flag);

private:
    float blurbHeight(float width);
    const char* languageMainText();
};

// Width of text in a font drawn at a size other than its own.
float textWidth(ImFont* font, float size, const char* text);
// The picture centre-cropped into the rectangle, without distortion.
void drawImageRect(ImDrawList* drawList, SDL_Texture* texture, int32_t width, int32_t height, ImVec2 min, ImVec2 max,
                   float rounding);
void drawCentredText(ImDrawList* drawList, ImFont* font, float centreX, float y, ImU32 colour, const char* text);
bool drawFrameButton(const char* id, const char* text, ImVec2 pos, ImVec2 size, ImFont* font, bool enabled);
void scrollWithTouchDrag();
// One line at the cursor in the current font, shortened in the middle with
// "..." on whole UTF-8 characters; the full text as tooltip.
void drawPathField(ImU32 colour, const std::string& text, float maxWidth);
// The text drawPathField shows for a width measure (bytes in, bytes out).
std::string shortenPathText(const std::string& text, float maxWidth, float (*measure)(const std::string&, void*),
                            void* user);
