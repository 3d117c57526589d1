/*
 * Reads and writes the launcher's settings file with the key = value line format that the other
 * config readers share. loadLauncherConfig passes each line through parseConfigLine and fills the
 * state by key, so absent or unknown keys leave fields as they were. saveLauncherConfig rebuilds
 * the whole file from the state and writes it atomically, so keys not in its list are not kept.
 * Numbers and flags never fail to parse: bad text yields 0 or false.
 */
#include "launcherConfig.h"

#include <cstdio>
#include <fstream>
#include <limits>
#include <system_error>

#include "data/atomicFile.h"
#include "launcherApp.h"
#include "launcherState.h"

namespace fs = std::filesystem;

// --- Line reader ---

std::string trimConfigText(const std::string& text)
{
    const char* blanks = " \t\r\n";
    const size_t first = text.find_first_not_of(blanks);
    // An all-blank string has no first non-blank character; returning here avoids taking a
    // substring from npos.
    if (first == std::string::npos) return {};
    const size_t last = text.find_last_not_of(blanks);
    return text.substr(first, last - first + 1);
}

bool parseConfigLine(const std::string& line, std::string& key, std::string& value)
{
    const std::string trimmed = trimConfigText(line);
    // A '#' counts as a comment only at the start of the trimmed line, so a '#' after a value
    // stays part of it.
    if (trimmed.empty() || trimmed[0] == '#') return false;
    const size_t eq = trimmed.find('=');
    if (eq == std::string::npos) return false;
    // Only the first '=' splits, so "a = b=c" gives key "a" and value "b=c". An empty key is still
    // accepted.
    std::string k = trimConfigText(trimmed.substr(0, eq));
    std::string v = trimConfigText(trimmed.substr(eq + 1));
    // Quotes come off only as a matched outer pair, after trimming, so a quoted value keeps its
    // inner leading and trailing spaces; nothing inside is unescaped.
    if (v.size() >= 2 && v.front() == '"' && v.back() == '"') v = v.substr(1, v.size() - 2);
    // The outputs are written only on success, so a false return leaves key and value as the last
    // accepted line set them.
    key = std::move(k);
    value = std::move(v);
    return true;
}

int32_t readConfigNumber(const std::string& value)
{
    size_t pos = 0;
    bool negative = false;
    if (pos < value.size() && (value[pos] == '+' || value[pos] == '-')) {
        negative = value[pos] == '-';
        ++pos;
    }
    // Safety: saturates instead of overflowing on a long run of digits.
    int64_t n = 0;
    // The negative limit is one more than the positive one, so "-2147483648" can be read and its
    // negation below still fits int32.
    const int64_t limit = negative ? -static_cast<int64_t>(std::numeric_limits<int32_t>::min())
                                   : std::numeric_limits<int32_t>::max();
    // Parsing stops at the first non-digit: "12px" reads 12, while "px" and "" read 0.
    for (; pos < value.size() && value[pos] >= '0' && value[pos] <= '9'; ++pos) {
        n = n * 10 + (value[pos] - '0');
        // Capping at each step keeps n at or below 2^31, so n * 10 + 9 never nears int64 overflow.
        if (n > limit) n = limit;
    }
    return static_cast<int32_t>(negative ? -n : n);
}

bool readConfigBool(const std::string& value)
{
    // Any other text, including "True" or "yes", reads as false.
    return value == "true" || value == "1";
}

bool writeLinesAtomically(const fs::path& path, const std::vector<std::string>& lines)
{
    std::string text;
    for (const std::string& line : lines) {
        text += line;
        text += '\n';
    }
    // The last line also ends with a line feed.
    return writeFileAtomically(path, text);
}

// --- launcher.cfg ---

fs::path getLauncherConfigPath()
{
    return fs::path(getAppFolder() + "launcher.cfg");
}

void loadLauncherConfig(LauncherState& state)
{
    std::ifstream file(getLauncherConfigPath(), std::ios::binary);
    if (!file) {
        launcherLog("launcher.cfg not found, using defaults");
        return;
    }
    std::string line, key, value;
    while (std::getline(file, line)) {
        if (!parseConfigLine(line, key, value)) continue;
        // A later line with the same key overwrites an earlier one.
        if (key == "ui.language") state.uiLanguage = value;
        else if (key == "nctv1.dataFolder") state.dataFolder[0] = value;
        else if (key == "nctv2.dataFolder") state.dataFolder[1] = value;
        else if (key == "nctv3.dataFolder") state.dataFolder[2] = value;
        else if (key == "debugMode") state.debugMode = readConfigBool(value);
        else if (key == "window.width") state.windowWidth = readConfigNumber(value);
        else if (key == "window.height") state.windowHeight = readConfigNumber(value);
        else if (key == "window.maximized") state.windowMaximized = readConfigBool(value);
    }
    launcherLog("Loaded launcher.cfg: ui.language=%s nctv1.dataFolder=%s nctv2.dataFolder=%s nctv3.dataFolder=%s",
                state.uiLanguage.c_str(), state.dataFolder[0].c_str(), state.dataFolder[1].c_str(),
                state.dataFolder[2].c_str());
}

void saveLauncherConfig(LauncherState& state)
{
    // Folders are written in quotes so that parseConfigLine keeps their leading and trailing
    // spaces. Flags are written as 1 or 0, which readConfigBool reads back as true and false.
    const std::vector<std::string> lines = {
        "# Noctavel: Ashgrove - launcher settings",
        "ui.language = " + state.uiLanguage,
        "nctv1.dataFolder = \"" + state.dataFolder[0] + "\"",
        "nctv2.dataFolder = \"" + state.dataFolder[1] + "\"",
        "nctv3.dataFolder = \"" + state.dataFolder[2] + "\"",
        std::string("debugMode = ") + (state.debugMode ? "1" : "0"),
        "window.width = " + std::to_string(state.windowWidth),
        "window.height = " + std::to_string(state.windowHeight),
        std::string("window.maximized = ") + (state.windowMaximized ? "1" : "0"),
    };
    // On failure only a log line is left; the state is unchanged.
    if (!writeLinesAtomically(getLauncherConfigPath(), lines))
        launcherLog("ERROR: could not write launcher.cfg");
}
