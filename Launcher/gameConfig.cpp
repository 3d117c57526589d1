/*
 * Reads and writes "nctv_remaster.cfg" for one data folder, kept in `LauncherState::gameOptions`.
 * Loading resets the options and key bindings to defaults, then applies each `key = value` line
 * that `parseConfigLine` accepts; keys it does not know are ignored. Saving re-reads the current
 * file, builds one full line per known option, replaces lines whose key matches and appends the
 * rest. Lines that do not parse, and keys the launcher does not write, stay where they were. The
 * file lives in the user data folder when `classifyDataFolder` finds the folder, otherwise in the
 * data folder itself.
 */
#include "gameConfig.h"

#include <algorithm>
#include <fstream>
#include <system_error>

#include "dataFolders.h"
#include "launcherApp.h"
#include "launcherConfig.h"
#include "launcherState.h"
#include "platform/bindings.h"

namespace fs = std::filesystem;

// The position of each name is its binding slot. Reading, writing and `getDefaultBindings(i)` all
// use that index, so reordering the list moves stored bindings to other actions.
const char* const launcherActionNames[10] = {"up",     "down", "left", "right", "action",
                                             "confirm", "cancel", "run", "map", "options"};

// When the folder is classified, the user data folder is created first. A failure there is only
// held in `ec`; it shows up later when the file is opened or written.
fs::path getGameConfigPath(const std::string& dataFolder)
{
    const DataFolderInfo info = classifyDataFolder(dataFolder);
    if (!info.found) return fs::path(dataFolder) / "nctv_remaster.cfg";
    std::error_code ec;
    fs::create_directories(info.userDataFolder, ec);
    return info.userDataFolder / "nctv_remaster.cfg";
}

std::string getGameConfigPathUtf8(const std::string& dataFolder)
{
    return getGameConfigPath(dataFolder).string();
}

void resetLauncherBindings(LauncherState& state)
{
    // `assign` makes exactly 10 empty slots before they are indexed, whatever size the vector had
    // before.
    state.gameOptions.bindings.assign(10, {});
    for (int32_t i = 0; i < 10; ++i) state.gameOptions.bindings[i] = getDefaultBindings(i);
}

// A default-constructed config is the only source of the defaults here. Language, audio,
// controller options and bindings are left untouched.
void restoreAdvancedOptions(LauncherGameConfig& o)
{
    const LauncherGameConfig d;
    o.frameLimit = d.frameLimit;
    o.vsync = d.vsync;
    o.aspect = d.aspect;
    o.resolution = d.resolution;
    o.integerScale = d.integerScale;
    o.integerResolution = d.integerResolution;
    o.fullscreen = d.fullscreen;
    o.filmGrain = d.filmGrain;
    o.scanlines = d.scanlines;
    o.scanlineLevel = d.scanlineLevel;
    o.bloom = d.bloom;
    o.ssao = d.ssao;
    o.antialiasing = d.antialiasing;
    o.poseSmoothing = d.poseSmoothing;
    o.customBackgrounds = d.customBackgrounds;
    o.enhancedText = d.enhancedText;
    o.renderer = d.renderer;
}

// These literals must match the `LauncherGameConfig` defaults that `restoreAdvancedOptions`
// copies. If the two disagree, options just restored would not count as being at their defaults.
bool advancedOptionsAtDefaults(const LauncherGameConfig& o)
{
    return o.frameLimit == 60 && o.vsync && o.aspect == 0 && o.resolution == 0 && o.integerScale == 0 &&
           o.integerResolution == 0 && o.antialiasing == 0 && o.scanlineLevel == 2 && !o.fullscreen &&
           !o.filmGrain && !o.scanlines && !o.bloom && !o.ssao && !o.poseSmoothing && !o.customBackgrounds &&
           !o.enhancedText && o.renderer == "auto";
}

// --- Reading ---

static void applyBindingsLine(LauncherGameConfig& o, const std::string& action, const std::string& value)
{
    // A linear search over the 10 names; the matched pointer's distance from the start becomes the
    // slot index further down.
    const auto* name = std::find_if(std::begin(launcherActionNames), std::end(launcherActionNames),
                                    [&](const char* n) { return action == n; });
    // An unknown action after "controls." is dropped, and no slot changes.
    if (name == std::end(launcherActionNames)) return;
    std::vector<Binding> list;
    // Splits on commas. For "a, b" the items are "a" and " b"; the leading space that
    // `buildGameConfigEntries` writes reaches `parseBinding` unchanged. Items that `parseBinding`
    // rejects are skipped, so a line with no valid items clears that action.
    size_t start = 0;
    while (true) {
        const size_t comma = value.find(',', start);
        const std::string item = value.substr(start, comma == std::string::npos ? std::string::npos : comma - start);
        Binding binding;
        if (parseBinding(item.c_str(), binding)) list.push_back(binding);
        if (comma == std::string::npos) break;
        start = comma + 1;
    }
    // Guards callers whose bindings are not already the 10 slots that `loadLauncherGameConfig`
    // sets up.
    if (o.bindings.size() != 10) o.bindings.resize(10);
    // If an action appears on two lines, the later line replaces the earlier list.
    o.bindings[name - std::begin(launcherActionNames)] = std::move(list);
}

static void applyGameConfigValue(LauncherGameConfig& o, const std::string& key, const std::string& value)
{
    // These lambdas parse lazily, so only the branch whose key matches reads the value as a number
    // or flag.
    auto number = [&] { return readConfigNumber(value); };
    auto flag = [&] { return readConfigBool(value); };
    // Only the scanline level (1 to 4) and the two volumes (0 to 100) are clamped. Other numbers
    // are stored as read.
    if (key == "gamedata.language") o.language = value;
    else if (key == "graphics.frameLimit") o.frameLimit = number();
    else if (key == "graphics.vsync") o.vsync = flag();
    else if (key == "graphics.aspect") o.aspect = number();
    else if (key == "graphics.resolution") o.resolution = number();
    else if (key == "graphics.integerScale") o.integerScale = number();
    else if (key == "graphics.integerResolution") o.integerResolution = number();
    else if (key == "graphics.fullscreen") o.fullscreen = flag();
    else if (key == "postprocessing.filmGrain") o.filmGrain = flag();
    else if (key == "postprocessing.scanlines") o.scanlines = flag();
    else if (key == "postprocessing.scanlineLevel") o.scanlineLevel = std::clamp(number(), 1, 4);
    else if (key == "postprocessing.bloom") o.bloom = flag();
    else if (key == "postprocessing.ssao") o.ssao = flag();
    else if (key == "postprocessing.antialiasing") o.antialiasing = number();
    else if (key == "animation.poseSmoothing") o.poseSmoothing = flag();
    else if (key == "graphics.customBackgrounds") o.customBackgrounds = flag();
    else if (key == "graphics.enhancedText") o.enhancedText = flag();
    else if (key == "graphics.renderer") o.renderer = value;
    else if (key == "audio.musicVolume") o.musicVolume = std::clamp(number(), 0, 100);
    else if (key == "audio.soundVolume") o.soundVolume = std::clamp(number(), 0, 100);
    else if (key == "audio.voices") o.voices = value;
    else if (key == "audio.music") o.musicAdlib = value == "adlib";
    else if (key == "controller.modernStick") o.modernStick = flag();
    else if (key == "controller.vibration") o.vibration = flag();
    else if (key.size() > 9 && key.compare(0, 9, "controls.") == 0) applyBindingsLine(o, key.substr(9), value);
}

void loadLauncherGameConfig(const std::string& dataFolder, LauncherState& state)
{
    // The reset runs before any reading. Keys missing from the file keep their defaults, and
    // values from a previously loaded folder do not carry over.
    state.gameOptions = LauncherGameConfig();
    resetLauncherBindings(state);
    std::ifstream file(getGameConfigPath(dataFolder), std::ios::binary);
    // A missing or unreadable file is not an error: the defaults set above stay in place.
    if (!file) {
        launcherLog("No nctv_remaster.cfg in the data folder yet (default settings, first language)");
        return;
    }
    std::string line, key, value;
    // Lines are applied in file order, so a key that appears twice ends with its last value.
    while (std::getline(file, line))
        if (parseConfigLine(line, key, value)) applyGameConfigValue(state.gameOptions, key, value);
    const LauncherGameConfig& o = state.gameOptions;
    launcherLog("Game config: language=%s frameLimit=%d vsync=%d filmGrain=%d scanlines=%d bloom=%d ssao=%d "
                "animationSmoothing=%d",
                o.language.empty() ? "(first available)" : o.language.c_str(), o.frameLimit, o.vsync ? 1 : 0,
                o.filmGrain ? 1 : 0, o.scanlines ? 1 : 0, o.bloom ? 1 : 0, o.ssao ? 1 : 0, o.poseSmoothing ? 1 : 0);
}

// --- Writing ---

std::vector<std::pair<std::string, std::string>> buildGameConfigEntries(const LauncherGameConfig& o)
{
    // Each entry pairs a key with its complete output line. The order here is also the order in
    // which keys missing from the file get appended. Language and voices are written in quotes;
    // the renderer is not.
    std::vector<std::pair<std::string, std::string>> entries;
    auto add = [&](const char* key, const std::string& value) {
        entries.emplace_back(key, std::string(key) + " = " + value);
    };
    auto b = [](bool v) { return std::string(v ? "true" : "false"); };
    auto n = [](int32_t v) { return std::to_string(v); };
    add("gamedata.language", "\"" + o.language + "\"");
    add("graphics.frameLimit", n(o.frameLimit));
    add("graphics.vsync", b(o.vsync));
    add("graphics.aspect", n(o.aspect));
    add("graphics.resolution", n(o.resolution));
    add("graphics.integerScale", n(o.integerScale));
    add("graphics.integerResolution", n(o.integerResolution));
    add("graphics.fullscreen", b(o.fullscreen));
    add("postprocessing.filmGrain", b(o.filmGrain));
    add("postprocessing.scanlines", b(o.scanlines));
    add("postprocessing.scanlineLevel", n(o.scanlineLevel));
    add("postprocessing.bloom", b(o.bloom));
    add("postprocessing.ssao", b(o.ssao));
    add("postprocessing.antialiasing", n(o.antialiasing));
    add("animation.poseSmoothing", b(o.poseSmoothing));
    add("graphics.customBackgrounds", b(o.customBackgrounds));
    add("graphics.enhancedText", b(o.enhancedText));
    add("graphics.renderer", o.renderer);
    add("audio.musicVolume", n(o.musicVolume));
    add("audio.soundVolume", n(o.soundVolume));
    add("audio.music", o.musicAdlib ? "adlib" : "cd");
    add("audio.voices", "\"" + o.voices + "\"");
    add("controller.modernStick", b(o.modernStick));
    add("controller.vibration", b(o.vibration));
    // Bindings are written only when there are exactly 10 slots. Otherwise no controls lines are
    // produced, and any already in the file are kept as they are.
    if (o.bindings.size() == 10) {
        for (int32_t i = 0; i < 10; ++i) {
            std::string value;
            for (const Binding& binding : o.bindings[i]) {
                // Slots are joined with ", ". An empty slot writes "controls.<name> = " with
                // nothing after it.
                if (!value.empty()) value += ", ";
                value += formatBinding(binding);
            }
            const std::string key = std::string("controls.") + launcherActionNames[i];
            entries.emplace_back(key, key + " = " + value);
        }
    }
    return entries;
}

std::vector<std::string> mergeGameConfigLines(const std::vector<std::string>& existing,
                                              const std::vector<std::pair<std::string, std::string>>& entries)
{
    // Every parsed line whose key matches an entry is replaced, so duplicate keys in the file all
    // get the new line. For example, ["# c", "graphics.vsync = false", "foo = 1"] merged with
    // vsync=true and fullscreen=false gives ["# c", "graphics.vsync = true", "foo = 1",
    // "graphics.fullscreen = false"].
    std::vector<std::string> lines = existing;
    std::vector<bool> written(entries.size(), false);
    std::string key, value;
    for (std::string& line : lines) {
        if (!parseConfigLine(line, key, value)) continue;
        for (size_t i = 0; i < entries.size(); ++i) {
            if (entries[i].first != key) continue;
            line = entries[i].second;
            written[i] = true;
            break;
        }
    }
    // Entries never found in the file are appended in entry order.
    for (size_t i = 0; i < entries.size(); ++i)
        if (!written[i]) lines.push_back(entries[i].second);
    return lines;
}

bool saveLauncherGameConfig(const std::string& dataFolder, LauncherState& state)
{
    const fs::path path = getGameConfigPath(dataFolder);
    std::vector<std::string> existing;
    {
        std::ifstream file(path, std::ios::binary);
        std::string line;
        while (file && std::getline(file, line)) {
            // A trailing '\r' from CRLF files is removed, so it is not carried into kept or
            // replaced lines.
            if (!line.empty() && line.back() == '\r') line.pop_back();
            existing.push_back(line);
        }
    }
    const auto entries = buildGameConfigEntries(state.gameOptions);
    // On failure, `gameOptions` keep the new values but the file does not, and the caller gets
    // false.
    if (!writeLinesAtomically(path, mergeGameConfigLines(existing, entries))) {
        launcherLog("ERROR: could not write %s (read-only, or a protected folder)", path.string().c_str());
        return false;
    }
    for (const auto& entry : entries) launcherLog("Wrote to nctv_remaster.cfg: %s", entry.second.c_str());
    return true;
}
