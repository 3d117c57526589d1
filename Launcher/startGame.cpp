/*
 * Checks a game key, saves the launcher's settings, and starts the engine program from the app
 * folder as a detached process, working in that game's data folder. playSelectedGame saves the
 * game configuration first. If that save fails, it only records the key and the config path and
 * does not launch. launchGameProgram validates the key, builds the engine arguments with
 * buildEngineArguments, and chooses the working folder with gameIndexOfKey and classifyDataFolder.
 * It returns 0, 1 or 2, which playSelectedGame turns into the quit flags or an error text.
 */
#include "startGame.h"

#include <cstring>

#include "data/paths.h"
#include "dataFolders.h"
#include "gameConfig.h"
#include "launcherApp.h"
#include "launcherConfig.h"
#include "launcherState.h"
#include "launcherTexts.h"
#include "os/spawn.h"

namespace fs = std::filesystem;

const char* const kEngineProgramName = "Kesto";

int gameIndexOfKey(const std::string& key)
{
    // Keys "nctv1", "veth" and any other key all map to index 0.
    if (key == "nctv3") return 2;
    if (key == "nctv2") return 1;
    return 0;
}

std::vector<std::string> buildEngineArguments(const LauncherState& state, const std::string& key)
{
    // For example, key nctv2 with debug off and language "de" gives: --game nctv2 --final --lang
    // de.
    std::vector<std::string> args = {"--game", key, state.debugMode ? "--debug" : "--final"};
    if (!state.gameOptions.language.empty()) {
        args.push_back("--lang");
        args.push_back(state.gameOptions.language);
    }
    return args;
}

int launchGameProgram(LauncherState& state, const std::string& key)
{
    // Safety: the engine given no game would start the first one, whatever was
    // asked (StartGame.NoGameKeyStartsNothing).
    if (key != "nctv1" && key != "nctv2" && key != "nctv3" && key != "veth") {
        launcherLog("ERROR: no game to start ('%s')", key.c_str());
        return 2;
    }
    const std::string appFolder = getAppFolder();
    // The name is appended with no separator, so the folder string must already end in one.
    const fs::path program = fs::path(appFolder + kEngineProgramName);
    if (!pathExists(program)) {
        launcherLog("ERROR: %s not found in %s", kEngineProgramName, appFolder.c_str());
        return 1;
    }
    const std::vector<std::string> args = buildEngineArguments(state, key);
    std::string joined;
    for (const std::string& arg : args) {
        if (!joined.empty()) joined += ' ';
        joined += arg;
    }
    // The index comes from the key, not from state.selectedGame.
    const std::string& dataFolder = state.dataFolder[gameIndexOfKey(key)];
    const DataFolderInfo info = classifyDataFolder(dataFolder, gameIndexOfKey(key));
    // When classification finds no folder, the configured folder string is used as it stands.
    const std::string workDir = info.found ? info.folder.string() : dataFolder;
    const char* kind = info.isGog ? ", GOG installation" : info.hasPlayerCdImage ? ", the player's CD image" : "";
    launcherLog("Starting %s %s (working folder %s%s)", kEngineProgramName, joined.c_str(), workDir.c_str(), kind);

    // argv[0] is the program path, followed by the engine arguments.
    std::vector<std::string> argv = {program.string()};
    argv.insert(argv.end(), args.begin(), args.end());
    const int error = os::spawnDetached(program.string(), argv, workDir);
    if (error != 0) {
        // The spawn result is an errno-style code, so strerror can describe it.
        launcherLog("ERROR: posix_spawn failed (error %d: %s)", error, strerror(error));
        return 2;
    }
    launcherLog("%s started", kEngineProgramName);
    return 0;
}

void playSelectedGame(LauncherState& state, const std::string& key)
{
    // The configuration is saved in the folder of the selected game.
    const std::string& folder = state.dataFolder[state.selectedGame];
    if (!saveLauncherGameConfig(folder, state)) {
        state.pendingGameKey = key;
        state.unsavedOptionsPath = getGameConfigPathUtf8(folder);
        return;
    }
    saveLauncherConfig(state);
    const int result = launchGameProgram(state, key);
    if (result == 0) {
        state.quitRequested = true;
        state.gameStarted = true;
    } else {
        // A missing engine (1) selects text 18; every other failure selects text 19.
        state.playError = launcherText(result == 1 ? 18 : 19);
    }
}
