#pragma once
// Stand-ins for the launcher parts still to come: the game page and popups,
// the game-file check, the pictures, the folder picker and the updater. Each
// keeps the final name and signature and does the least: no requests, no
// folder, no check.
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "data/folders.h"
#include "launcherApp.h"
#include "launcherState.h"

struct SDL_Renderer;
struct SDL_Texture;
struct SDL_Window;

// --- Game-file check ---
std::vector<FileCheckSource> buildFileCheckSources(const std::string& dataFolder);
std::filesystem::path getFileCheckCachePath(int32_t game);
void startLauncherFileCheck(std::vector<FileCheckSource> sources, const std::filesystem::path& cachePath);
void stopLauncherFileCheck();
// Takes a published result; a waiting start goes ahead when nothing blocks it.
void logGameFileCheckResult(LauncherState& state);
void getFileCheckProgress(int32_t& filesDone, int32_t& filesTotal);

// --- Updater ---
const char* getCurrentVersion();
void removeUpdateLeftovers();
void startUpdateCheck();
void waitForUpdateInstall();
int32_t getUpdateState();   // 0..7; 3 = newer version available
void drawUpdatePopup(LauncherState& state, const LauncherMetrics& metrics, const LauncherFonts& fonts);

// --- Pictures ---
#include "covers.h"

// --- Folder picker ---
// Blocks until the dialog closes; "" when cancelled.
std::string pickFolder(SDL_Window* window, const std::string& startFolder, const char* title);

// --- Screens and popups ---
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
