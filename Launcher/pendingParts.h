#pragma once
// Stand-ins for the launcher parts still to come: the game-file check and
// the updater. Each keeps the final name and signature and does the least:
// no check, no update.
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
// "Do not warn again": the files of no known edition are written down as accepted.
void acceptFileCheckResult(LauncherState& state);

// --- Updater ---
const char* getCurrentVersion();
void removeUpdateLeftovers();
void startUpdateCheck();
void waitForUpdateInstall();
int32_t getUpdateState();   // 0..7; 3 = newer version available
void drawUpdatePopup(LauncherState& state, const LauncherMetrics& metrics, const LauncherFonts& fonts);
