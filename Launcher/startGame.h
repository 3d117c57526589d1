#pragma once
// Saving what the engine reads, then starting it in the game's data folder.
#include <string>
#include <vector>

struct LauncherState;

extern const char* const kEngineProgramName;   // "Kesto"

void playSelectedGame(LauncherState& state, const std::string& key);
// 0 started, 1 the engine program is missing, 2 it could not be started.
int launchGameProgram(LauncherState& state, const std::string& key);

// The engine's arguments after the program path.
std::vector<std::string> buildEngineArguments(const LauncherState& state, const std::string& key);
// dataFolder index used by a game key: nctv2 -> 1, nctv3 -> 2, else 0.
int gameIndexOfKey(const std::string& key);
