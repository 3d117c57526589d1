/*
 * Provides the game-file check and updater calls in a form that reports nothing: no check sources,
 * an empty cache path, zero progress, update state 0 and a fixed version string. Only
 * logGameFileCheckResult has an effect: it ends a running check at once and starts the game whose
 * key was waiting.
 */
#include "pendingParts.h"

#include <imgui.h>

#include "launcherTexts.h"
#include "startGame.h"

// --- Game-file check ---

std::vector<FileCheckSource> buildFileCheckSources(const std::string&)
{
    return {};
}

std::filesystem::path getFileCheckCachePath(int32_t)
{
    return {};
}

void startLauncherFileCheck(std::vector<FileCheckSource>, const std::filesystem::path&) {}

void stopLauncherFileCheck() {}

void logGameFileCheckResult(LauncherState& state)
{
    // No check runs yet: a started check ends at once with nothing found.
    if (!state.checkRunning) return;
    state.checkRunning = false;
    if (state.pendingGameKey.empty()) return;
    const std::string key = state.pendingGameKey;
    // The key is copied and cleared before the start, so a later call finds nothing waiting and
    // cannot launch the game twice.
    state.pendingGameKey.clear();
    playSelectedGame(state, key);
}

void getFileCheckProgress(int32_t& filesDone, int32_t& filesTotal)
{
    filesDone = filesTotal = 0;
}

void acceptFileCheckResult(LauncherState&) {}

// --- Updater ---

const char* getCurrentVersion()
{
    return "1.7.4";
}

void removeUpdateLeftovers() {}
void startUpdateCheck() {}
void waitForUpdateInstall() {}

int32_t getUpdateState()
{
    return 0;
}

void drawUpdatePopup(LauncherState&, const LauncherMetrics&, const LauncherFonts&) {}
