#pragma once
// The launcher's modal popups over the page: their common frame and button
// row, about, game files, options not saved, and the engine's controls and
// audio windows in their modal form. Main thread, inside the ImGui frame.
#include <string>
#include <vector>

#include "launcherApp.h"
#include "launcherState.h"

struct SDL_Texture;

// When true the caller draws the content and ends with endLauncherPopup.
bool beginLauncherPopup(const char* id, const LauncherMetrics& metrics);
void endLauncherPopup(const LauncherMetrics& metrics);
// A wrapped title in semibold20 and the highlight colour.
void drawPopupTitle(const LauncherFonts& fonts, const char* text);

struct PopupButtons {
    bool primary = false;
    bool secondary = false;
};
// Primary and secondary buttons side by side, then a 4-pixel gap.
PopupButtons drawPopupButtonRow(const char* primaryId, const char* primaryText, const char* secondaryId,
                                const char* secondaryText, const LauncherMetrics& metrics, const LauncherFonts& fonts,
                                bool primaryEnabled = true);
bool drawSecondaryButton(const char* id, const char* text, ImVec2 pos, ImVec2 size, ImFont* font);

// The project page the about popup opens (a build setting); empty: none.
extern const char* const projectPageAddress;
extern const char* const makerName;

void drawAboutPopup(const LauncherMetrics& metrics, const LauncherFonts& fonts);
// The first six names joined by ", ", and ", ..." when there are more.
std::string listMissingFileNames(const std::vector<std::string>& names);
void drawFilesPopup(LauncherState& state, const LauncherMetrics& metrics, const LauncherFonts& fonts);
void drawOptionsNotSavedPopup(LauncherState& state, const LauncherMetrics& metrics, const LauncherFonts& fonts);

// Opens an ImGui popup when a frame is being built (no-op without a context).
void openLauncherPopup(const char* id);
// The engine's advanced option rows as the modal "##advancedPopup"; closing
// it writes the game's options file.
void drawAdvancedOptionsPopup(LauncherState& state, const LauncherMetrics& metrics, const LauncherFonts& fonts);

// The controller drawing the controls window shows; set once at start.
void setLauncherControllerDrawing(SDL_Texture* texture, float aspect);
void openLauncherControlsWindow();
void openLauncherAudioWindow(const std::vector<std::string>& narratorSets);
bool controlsBindingCaptureActive();
void drawLauncherOptionWindows(LauncherState& state, const LauncherMetrics& metrics, const LauncherFonts& fonts);
