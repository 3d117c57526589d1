/*
 * Applies one frame's launcher requests to the shared LauncherState, re-evaluates the selected
 * game's data folder, and derives what the screens draw. handleLauncherActions runs the requests
 * in a fixed order and calls refreshSelectedGame when the selection changes. refreshSelectedGame
 * resets every per-folder result and starts a background file check. A play request made while
 * that check runs, or while files are missing, is held in pendingGameKey instead of starting the
 * game. buildLauncherView only reads the state.
 */
#include "actions.h"

#include <SDL3/SDL_mutex.h>
#include <SDL3/SDL_timer.h>
#include <SDL3/SDL_video.h>

#include <cstdio>

#include "covers.h"
#include "dataFolders.h"
#include "gameConfig.h"
#include "launcherApp.h"
#include "launcherConfig.h"
#include "launcherTexts.h"
#include "folderPicker.h"
#include "covers.h"
#include "folderPicker.h"
#include "launcherFileCheck.h"
#include "popups.h"
#include "screens.h"
#include "updater.h"
#include "popups.h"
#include "startGame.h"

// Out-of-range indices fall back to the first game's key, so a caller always gets a usable string.
const char* gameKeyOf(int32_t game)
{
    static const char* const keys[3] = {"nctv1", "nctv2", "nctv3"};
    return game >= 0 && game < 3 ? keys[game] : "nctv1";
}

// --- Refresh ---

void refreshSelectedGame(LauncherState& state)
{
    // Every game's availability is recomputed, not only the selected one's.
    for (int32_t i = 0; i < 3; ++i)
        state.hasGame[i] = !state.dataFolder[i].empty() && getFolderGameKind(state.dataFolder[i], i) == i;
    const std::string& folder = state.dataFolder[state.selectedGame];
    // The selected index is passed so that a folder holding CD images of several games is judged
    // for this game.
    const DataFolderInfo info = classifyDataFolder(folder, state.selectedGame);
    state.folderValid = !folder.empty() && info.gameKind == state.selectedGame;
    state.hasVethra = state.folderValid && hasVethraData(folder);
    state.folderIsGog = state.folderValid && info.isGog;
    state.folderHasCdImage = state.folderValid && info.hasPlayerCdImage;

    // A queued play request, an accepted check and the file lists of the previous folder must not
    // carry over to the newly classified one.
    state.unknownFiles.clear();
    state.missingFiles.clear();
    state.checkAccepted = false;
    state.pendingGameKey.clear();
    state.languages.clear();

    // A check still running for the old folder is stopped and the flag cleared, so the view shows
    // no check in progress.
    if (!state.folderValid) {
        stopLauncherFileCheck();
        state.checkRunning = false;
        launcherLog("Game %d: data folder not valid: '%s'", state.selectedGame + 1, folder.c_str());
        return;
    }
    // The config is loaded before the languages are listed, so its stored language is checked
    // below against what the folder offers.
    loadLauncherGameConfig(folder, state);
    state.languages = listGameLanguages(folder, state.selectedGame);
    // checkRunning makes play requests wait; checkStartTicks records when the check began.
    startLauncherFileCheck(buildFileCheckSources(folder, state.selectedGame), getFileCheckCachePath(state.selectedGame));
    state.checkRunning = true;
    state.checkStartTicks = SDL_GetTicks();

    std::string& language = state.gameOptions.language;
    bool offered = false;
    // A stored language the folder does not offer becomes the first offered one, or empty when
    // none is offered; e.g. a stored DEUTSCH with only ENGLISH listed becomes ENGLISH.
    for (const GameLanguage& entry : state.languages) offered = offered || entry.pakName == language;
    if (!offered) language = state.languages.empty() ? std::string() : state.languages[0].pakName;

    const char* kind = state.folderIsGog ? "GOG installation"
                       : state.folderHasCdImage ? "the player's CD image"
                                                : "copy of the data";
    launcherLog("Game %d: data folder OK: %s (%s, %d languages, Vethra %s)", state.selectedGame + 1, folder.c_str(),
                kind, static_cast<int>(state.languages.size()), state.hasVethra ? "found" : "not found");
}

// --- Actions ---

void handleLauncherActions(LauncherState& state, const LauncherActions& actions, SDL_Window* window)
{
    // The old game's options are saved into its own folder before the index changes; an invalid
    // folder gets nothing written.
    if (actions.selectGame >= 0 && actions.selectGame <= 2 && actions.selectGame != state.selectedGame) {
        if (state.folderValid) saveLauncherGameConfig(state.dataFolder[state.selectedGame], state);
        state.selectedGame = actions.selectGame;
        state.playError.clear();
        refreshSelectedGame(state);
    }
    if (actions.uiLanguageChoice >= 0 && actions.uiLanguageChoice <= 4) {
        uiLanguageIndex = actions.uiLanguageChoice;
        state.uiLanguage = uiLanguageCodes[uiLanguageIndex];
        saveLauncherConfig(state);
        if (window) SDL_SetWindowTitle(window, launcherText(0));
        launcherLog("Interface language: %s", state.uiLanguage.c_str());
    }
    // The index refers to the languages list as it stands now, after any game switch earlier in
    // this call has rebuilt it.
    if (actions.gameLanguage >= 0 && actions.gameLanguage < static_cast<int32_t>(state.languages.size()))
        state.gameOptions.language = state.languages[actions.gameLanguage].pakName;
    if (actions.restoreDefaults) {
        restoreAdvancedOptions(state.gameOptions);
        launcherLog("Advanced options restored to the defaults");
    }
    if (actions.openAdvanced) openLauncherPopup("##advancedPopup");
    if (actions.openControls) {
        // Any binding count other than ten, including none, is reset before the controls window
        // opens.
        if (state.gameOptions.bindings.size() != 10) resetLauncherBindings(state);
        openLauncherControlsWindow();
    }
    if (actions.openAudio) openLauncherAudioWindow(listNarratorVoiceSets(state.dataFolder[state.selectedGame]));
    if (actions.openUpdate) {
        // No new check starts when the update state is already 3, the value buildLauncherView
        // reports as an update being available.
        if (getUpdateState() != 3) startUpdateCheck();
        openLauncherPopup("##updatePopup");
    }
    if (actions.openAbout) openLauncherPopup("##aboutPopup");
    // The dialog answers later, maybe from another thread, through pickedFolder.
    if (actions.browseFolder)
        pickFolder(window, state.dataFolder[state.selectedGame], launcherText(12), state.selectedGame);
    // play takes precedence over playVethra when both are set in one frame; nullptr means no play
    // request.
    const char* key = actions.play ? gameKeyOf(state.selectedGame) : actions.playVethra ? "veth" : nullptr;
    if (key) {
        // While the check runs the key is only queued; missing files, or unknown files not yet
        // accepted, queue it and open the files popup; otherwise the game starts now.
        if (state.checkRunning) {
            state.pendingGameKey = key;
        } else if (!state.missingFiles.empty() || (!state.unknownFiles.empty() && !state.checkAccepted)) {
            state.pendingGameKey = key;
            openLauncherPopup("##filesPopup");
        } else {
            playSelectedGame(state, key);
        }
    }
    if (actions.exit) state.quitRequested = true;
}

// --- View ---

LauncherView buildLauncherView(const LauncherState& state, const CoverTextures covers[3])
{
    LauncherView view;
    view.selectedGame = state.selectedGame;
    view.folderValid = state.folderValid;
    view.hasVethra = state.hasVethra;
    view.debugMode = state.debugMode;
    view.advancedAtDefaults = advancedOptionsAtDefaults(state.gameOptions);
    view.version = getCurrentVersion();
    view.updateAvailable = getUpdateState() == 3;
    view.dataFolder = state.dataFolder[state.selectedGame];
    // Left at its default for an invalid folder; the text indices follow the same precedence as
    // the log in refreshSelectedGame.
    if (state.folderValid)
        view.folderKindText = launcherText(state.folderIsGog ? 84 : state.folderHasCdImage ? 85 : 86);
    for (size_t i = 0; i < state.languages.size(); ++i) {
        view.languageNames.push_back(state.languages[i].displayName);
        if (state.languages[i].pakName == state.gameOptions.language) view.languageIndex = static_cast<int32_t>(i);
    }
    if (covers) {
        for (int32_t i = 0; i < 3; ++i) view.covers[i] = &covers[i];
        // An out-of-range selection shows the first cover.
        view.selectedCover = &covers[state.selectedGame >= 0 && state.selectedGame < 3 ? state.selectedGame : 0];
    }
    for (int32_t i = 0; i < 3; ++i) view.hasGame[i] = state.hasGame[i];

    view.statusColour = launcherTheme[12];
    // Precedence: a play error, then a set but invalid folder, then no text when no folder is set,
    // then a running check, missing files, a clean check, and last unknown files.
    if (!state.playError.empty()) {
        view.statusText = state.playError;
        view.statusColour = launcherTheme[kThemeError];
    } else if (!view.dataFolder.empty() && !state.folderValid) {
        view.statusText = launcherText(15);
        view.statusColour = launcherTheme[kThemeError];
    } else if (!state.folderValid) {
    } else if (state.checkRunning) {
        view.statusText = launcherText(59);
    } else if (!state.missingFiles.empty()) {
        // snprintf truncates a translation longer than the buffer.
        char buffer[160];
        // The row is a printf format in every language (one %d).
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat-nonliteral"
        snprintf(buffer, sizeof(buffer), launcherText(60), static_cast<int>(state.missingFiles.size()));
#pragma GCC diagnostic pop
        view.statusText = buffer;
        view.statusColour = launcherTheme[kThemeError];
    } else if (state.unknownFiles.empty()) {
        view.statusText = launcherText(83);
        view.statusColour = 0xFF6FCF6F;
    } else {
        view.statusText = launcherText(54);
        // Unknown files keep the error colour until they are accepted.
        view.statusColour = state.checkAccepted ? launcherTheme[12] : launcherTheme[kThemeError];
    }
    return view;
}
