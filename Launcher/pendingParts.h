#pragma once
// Stand-ins for the launcher parts still to come: the game page and popups,
// the pictures and the folder picker. Each keeps the final name and signature and does the least: no requests, no
// folder, no check.
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "data/folders.h"
#include "launcherApp.h"
#include "launcherFileCheck.h"
#include "updater.h"
#include "launcherState.h"

struct SDL_Renderer;
struct SDL_Texture;
struct SDL_Window;

// --- Pictures ---
struct CoverTextures {
    SDL_Texture* colour = nullptr;
    SDL_Texture* grey = nullptr;
    SDL_Texture* glow = nullptr;
};
void loadCoverTextures(SDL_Renderer* renderer, int32_t game, CoverTextures& out);
void releaseCoverTextures(CoverTextures& textures);
SDL_Texture* loadControllerDrawingTexture(SDL_Renderer* renderer, float& aspect);

// --- Folder picker ---
// Blocks until the dialog closes; "" when cancelled.
std::string pickFolder(SDL_Window* window, const std::string& startFolder, const char* title);

// --- Screens and popups ---
LauncherActions drawLauncherWindow(const LauncherView& view, const LauncherMetrics& metrics,
                                   const LauncherFonts& fonts);
bool beginLauncherPopup(const char* id, const LauncherMetrics& metrics);
void drawAdvancedOptionsPopup(LauncherState& state, const LauncherMetrics& metrics, const LauncherFonts& fonts);
void openLauncherControlsWindow();
void openLauncherAudioWindow(const std::vector<std::string>& narratorSets);
bool controlsBindingCaptureActive();
void drawLauncherOptionWindows(LauncherState& state, const LauncherMetrics& metrics, const LauncherFonts& fonts);
void drawAboutPopup(const LauncherMetrics& metrics, const LauncherFonts& fonts);
void drawFilesPopup(LauncherState& state, const LauncherMetrics& metrics, const LauncherFonts& fonts);
void drawOptionsNotSavedPopup(LauncherState& state, const LauncherMetrics& metrics, const LauncherFonts& fonts);

// Opens an ImGui popup when a frame is being built (no-op without a context).
void openLauncherPopup(const char* id);
