#pragma once
// The game options file "nctv_remaster.cfg" as the launcher reads it into its
// copy of the options and rewrites only the lines it knows.
#include <filesystem>
#include <string>
#include <vector>

struct LauncherState;
struct LauncherGameConfig;

extern const char* const launcherActionNames[10];

std::filesystem::path getGameConfigPath(const std::string& dataFolder);
std::string getGameConfigPathUtf8(const std::string& dataFolder);

void resetLauncherBindings(LauncherState& state);
void loadLauncherGameConfig(const std::string& dataFolder, LauncherState& state);
bool saveLauncherGameConfig(const std::string& dataFolder, LauncherState& state);

// The advanced options (frameLimit to renderer) back to their defaults.
void restoreAdvancedOptions(LauncherGameConfig& options);
bool advancedOptionsAtDefaults(const LauncherGameConfig& options);

// The key and full line of every option the launcher writes, in file order.
std::vector<std::pair<std::string, std::string>> buildGameConfigEntries(const LauncherGameConfig& options);
// The file's lines with every known key replaced and the missing ones appended.
std::vector<std::string> mergeGameConfigLines(const std::vector<std::string>& existing,
                                              const std::vector<std::pair<std::string, std::string>>& entries);
