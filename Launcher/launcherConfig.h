#pragma once
// "launcher.cfg" next to the launcher, and the line reader of every ".cfg"
// file the launcher reads.
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

struct LauncherState;

std::filesystem::path getLauncherConfigPath();
void loadLauncherConfig(LauncherState& state);
void saveLauncherConfig(LauncherState& state);

// Trims spaces, tabs, CR and LF at both ends.
std::string trimConfigText(const std::string& text);
// False for blank lines, comments and lines without "="; drops one pair of
// quotes around the value.
bool parseConfigLine(const std::string& line, std::string& key, std::string& value);

// Leading decimal integer with an optional sign, saturated to int32; 0 when none.
int32_t readConfigNumber(const std::string& value);
// True exactly for "true" and "1".
bool readConfigBool(const std::string& value);

// Each line with a line feed, through writeFileAtomically: a failure leaves
// the old file whole.
bool writeLinesAtomically(const std::filesystem::path& path, const std::vector<std::string>& lines);
