// Options file "nctv_remaster.cfg". One setting a line, "key = value"; lines
// starting with "#" are comments; "controls.<action>" lines hold bindings.
//
// Index: --- Values --- / --- Reading --- / --- Writing ---
#include "platform/config.h"

#include <cstdarg>
#include <climits>
#include <cstdio>
#include <cstring>

#include "data/atomicFile.h"
#include "data/folders.h"
#include "platform/bindings.h"
#include "platform/input.h"

// The one settings object. It starts at GameConfig's defaults, and loadConfig resets it again
// before reading.
GameConfig gameConfig;

static const char kConfigFileName[] = "nctv_remaster.cfg";
// A key longer than this makes its line be ignored. A longer value is cut to this length, except
// the voice set.
static constexpr size_t kMaxToken = 127;   // longest key or value the reader keeps

std::string getConfigFilePath()
{
    // The folder and the file name are joined as they are, with no separator added between them.
    return getConfigFolder() + kConfigFileName;
}

// --- Values ---

static bool isSpace(char c)
{
    // The same six characters that std::isspace accepts in the C locale, without depending on the
    // locale.
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
}

static bool parseBool(std::string_view v)
{
    // Only the exact text "true" or "1" counts as true. "True", "yes", a quoted "\"true\"" and an
    // empty value are all false.
    return v == "true" || v == "1";
}

// Leading blanks, an optional sign, then digits, like atol; saturates at the
// ends of int32 instead of wrapping.
static int32_t parseInt(std::string_view v)
{
    // Digits stop at the first other character: "12abc" gives 12, and "abc" gives 0.
    size_t i = 0;
    while (i < v.size() && isSpace(v[i])) ++i;
    bool negative = false;
    if (i < v.size() && (v[i] == '+' || v[i] == '-')) negative = v[i++] == '-';
    int64_t value = 0;
    for (; i < v.size() && v[i] >= '0' && v[i] <= '9'; ++i) {
        value = value * 10 + (v[i] - '0');
        // Capped at INT32_MAX + 1 rather than INT32_MAX, so "-2147483648" reaches INT32_MIN
        // exactly. The int64 also never overflows, however many digits follow.
        if (value > int64_t(INT32_MAX) + 1) value = int64_t(INT32_MAX) + 1;
    }
    if (negative) value = -value;
    // Only the positive side needs a clamp. "99999999999" holds 2147483648 here and becomes
    // INT32_MAX, while "-99999999999" becomes INT32_MIN.
    if (value > INT32_MAX) value = INT32_MAX;
    return static_cast<int32_t>(value);
}

// Drops one leading and one trailing double quote.
static std::string_view unquote(std::string_view v)
{
    // Each end is checked on its own, so a value with only an opening quote still loses it.
    if (!v.empty() && v.front() == '"') v.remove_prefix(1);
    if (!v.empty() && v.back() == '"') v.remove_suffix(1);
    return v;
}

// Unquoted, keeps size - 1 characters.
template <size_t N>
static void copyString(char (&field)[N], std::string_view v)
{
    v = unquote(v);
    // For renderer[32] at most 31 characters are kept, and the terminator is always written.
    size_t n = v.size() < N - 1 ? v.size() : N - 1;
    memcpy(field, v.data(), n);
    field[n] = '\0';
}

static int32_t clampInt(int32_t v, int32_t lo, int32_t hi)
{
    return v < lo ? lo : v > hi ? hi : v;
}

void resetConfigToDefaults()
{
    // Bindings and stick settings live outside GameConfig, so they are reset separately here.
    gameConfig = GameConfig{};
    resetBindingsToDefaults();
    AnalogSettings& analog = getAnalogSettings();
    analog.modernStick = true;
    analog.vibration = true;
}

void applyConfigChecks()
{
    GameConfig& c = gameConfig;
    // 0 means no limit and is kept. Other values are clamped, so 5 becomes 15 and 5000 becomes
    // 1000.
    if (c.frameLimit != 0) c.frameLimit = clampInt(c.frameLimit, 15, 1000);
    // Enumerated settings that are out of range fall back to 0 rather than being clamped.
    if (c.aspect < 0 || c.aspect > 2) c.aspect = 0;
    // A resolution outside 320 to 3840 becomes 0, automatic, rather than the nearest limit, so 100
    // gives 0.
    if (c.resolution != 0 && (c.resolution < 320 || c.resolution > 3840)) c.resolution = 0;
    // integerScale also accepts -1, which no other integer setting here allows.
    if (c.integerScale < -1 || c.integerScale > 21) c.integerScale = 0;
    if (c.integerResolution < 0 || c.integerResolution > 21) c.integerResolution = 0;
    if (c.antialiasing < 0 || c.antialiasing > 1) c.antialiasing = 0;
    // Volumes are clamped into 0 to 100, so 150 becomes 100.
    c.musicVolume = clampInt(c.musicVolume, 0, 100);
    c.soundVolume = clampInt(c.soundVolume, 0, 100);
}

// --- Reading ---

void parseControlsLine(const char* line)
{
    // The first nine characters are taken as "controls." without being compared; applyConfigLine
    // only calls this for lines that start with it. For "controls.up = key:Up, pad:dpup", the name
    // is "up" once trailing blanks are dropped. The value is everything after "=", and the blanks
    // around each piece are trimmed later by parseBinding.
    if (!line) return;
    std::string_view text(line);
    size_t eq = text.find('=');
    if (eq == std::string_view::npos) return;
    static constexpr size_t kPrefix = sizeof("controls.") - 1;
    // An '=' inside the prefix leaves no name, so the line is dropped.
    if (eq < kPrefix) return;

    std::string_view name = text.substr(kPrefix, eq - kPrefix);
    while (!name.empty() && (name.back() == ' ' || name.back() == '\t')) name.remove_suffix(1);
    std::string_view value = text.substr(eq + 1);
    while (!value.empty() && (value.back() == '\n' || value.back() == '\r')) value.remove_suffix(1);

    int32_t action = -1;
    for (int32_t i = 0; i < kActionCount; ++i)
        if (name == getActionName(i)) action = i;
    if (action < 0) return;

    BindingList list;
    size_t start = 0;
    // Each comma ends a piece, and the text after the last comma is the final piece. Pieces that
    // name no input are dropped, so a line with none leaves the action with an empty list.
    for (;;) {
        size_t comma = value.find(',', start);
        std::string piece(value.substr(start, comma == std::string_view::npos ? std::string_view::npos
                                                                                : comma - start));
        Binding b;
        if (parseBinding(piece.c_str(), b)) list.push_back(b);
        if (comma == std::string_view::npos) break;
        start = comma + 1;
    }
    setActionBindings(action, list);
}

// The "key = value" form: key and value are runs of non-blank characters, so
// "key=value" is one run and is skipped. A value that opens with a double
// quote runs to the line's last quote, blanks and inner quotes included.
static bool splitKeyValue(std::string_view line, std::string_view& key, std::string_view& value)
{
    size_t i = 0, n = line.size();
    while (i < n && isSpace(line[i])) ++i;
    size_t keyStart = i;
    while (i < n && !isSpace(line[i])) ++i;
    // An empty key, or one longer than kMaxToken, rejects the line.
    if (i == keyStart || i - keyStart > kMaxToken) return false;
    key = line.substr(keyStart, i - keyStart);
    while (i < n && isSpace(line[i])) ++i;
    if (i >= n || line[i] != '=') return false;
    ++i;
    while (i < n && isSpace(line[i])) ++i;
    size_t valueStart = i;
    if (i >= n) return false;
    // For audio.voices = "My Voices", the value runs from the first quote to the last and keeps
    // both quotes; unquote removes them later. A lone quote with no later one falls back to the
    // run of non-blank characters.
    size_t closing = line[i] == '"' ? line.rfind('"') : std::string_view::npos;
    if (closing != std::string_view::npos && closing > i) {
        i = closing + 1;
    } else {
        while (i < n && !isSpace(line[i])) ++i;
    }
    // Anything after the value on the line is ignored.
    value = line.substr(valueStart, i - valueStart);
    // A voice set is a folder name: cut, it would name no folder and be cleared.
    if (value.size() > kMaxToken && key != "audio.voices") value = value.substr(0, kMaxToken);
    return true;
}

// Pointers to members let one loop per table set any field by its key.
struct BoolKey { const char* key; bool GameConfig::*field; };
struct IntKey { const char* key; int32_t GameConfig::*field; };

static const BoolKey s_boolKeys[] = {
    {"graphics.fullscreen", &GameConfig::fullscreen},
    {"graphics.vsync", &GameConfig::vsync},
    {"graphics.enhancedText", &GameConfig::enhancedText},
    {"graphics.customBackgrounds", &GameConfig::customBackgrounds},
    {"postprocessing.bloom", &GameConfig::bloom},
    {"postprocessing.filmGrain", &GameConfig::filmGrain},
    {"postprocessing.scanlines", &GameConfig::scanlines},
    {"postprocessing.ssao", &GameConfig::ssao},
    {"animation.poseSmoothing", &GameConfig::poseSmoothing},
    {"cheats.enabled", &GameConfig::cheatsEnabled},
    {"cheats.infiniteLife", &GameConfig::infiniteLife},
    {"debug.graphicsValidation", &GameConfig::graphicsValidation},
    {"debug.logLifeScripts", &GameConfig::logLifeScripts},
    {"debug.logDrawOrder", &GameConfig::logDrawOrder},
    {"debug.dumpLifeScripts", &GameConfig::dumpLifeScripts},
    {"debug.generateNativeLifeScripts", &GameConfig::generateNativeLifeScripts},
    {"debug.enableNativeLifeScripts", &GameConfig::enableNativeLifeScripts},
};

static const IntKey s_intKeys[] = {
    {"graphics.frameLimit", &GameConfig::frameLimit},
    {"graphics.aspect", &GameConfig::aspect},
    {"graphics.resolution", &GameConfig::resolution},
    {"graphics.integerScale", &GameConfig::integerScale},
    {"graphics.integerResolution", &GameConfig::integerResolution},
    {"postprocessing.scanlineLevel", &GameConfig::scanlineLevel},
    {"postprocessing.antialiasing", &GameConfig::antialiasing},
    {"audio.musicVolume", &GameConfig::musicVolume},
    {"audio.soundVolume", &GameConfig::soundVolume},
};

void applyConfigLine(std::string_view line)
{
    // Only a '#' in the first column marks a comment, and blank lines are skipped too. The line
    // may still end in its newline, which splitKeyValue treats as a blank.
    if (line.empty() || line[0] == '\n' || line[0] == '\r' || line[0] == '#') return;
    // The "controls." prefix must begin the line exactly, with no blanks before it.
    if (line.starts_with("controls.")) {
        // Copied so that parseControlsLine gets a null-terminated C string; a string_view need not
        // be one.
        std::string copy(line);
        parseControlsLine(copy.c_str());
        return;
    }
    std::string_view key, value;
    if (!splitKeyValue(line, key, value)) return;

    // Keys are matched case-sensitively, and the first match returns. A later line for the same
    // key overwrites an earlier one.
    for (const BoolKey& k : s_boolKeys)
        if (key == k.key) { gameConfig.*k.field = parseBool(value); return; }
    for (const IntKey& k : s_intKeys)
        if (key == k.key) {
            gameConfig.*k.field = parseInt(value);
            // scanlineLevel is the one integer clamped here, to 1 to 4, since applyConfigChecks
            // does not touch it.
            if (k.field == &GameConfig::scanlineLevel)
                gameConfig.scanlineLevel = clampInt(gameConfig.scanlineLevel, 1, 4);
            return;
        }
    // Renderer and language go into fixed arrays and are cut to fit, while the voice set is kept
    // at any length. audio.music is AdLib only for the exact text "adlib"; any other value means
    // CD. The two controller keys set the stick settings, not gameConfig.
    if (key == "graphics.renderer") copyString(gameConfig.renderer, value);
    else if (key == "audio.voices") gameConfig.voices = std::string(unquote(value));
    else if (key == "gamedata.language") copyString(gameConfig.language, value);
    else if (key == "audio.music") gameConfig.musicAdlib = value == "adlib";
    else if (key == "controller.modernStick") getAnalogSettings().modernStick = parseBool(value);
    else if (key == "controller.vibration") getAnalogSettings().vibration = parseBool(value);
}

void loadConfig()
{
    // Defaults come first, so with no file, or for a key the file lacks, the default stays.
    resetConfigToDefaults();
    std::string path = getConfigFilePath();
    FILE* f = fopen(path.c_str(), "r");
    if (!f) {
        printf("[CFG] No config file found, using defaults\n");
        return;
    }
    // Lines of any length are read whole, so a long "controls." line keeps
    // all of its bindings.
    std::string line;
    int c;
    // Read one character at a time; each line is applied with its newline still attached.
    while ((c = fgetc(f)) != EOF) {
        line += static_cast<char>(c);
        if (c == '\n') {
            applyConfigLine(line);
            line.clear();
        }
    }
    // A last line without a newline is still applied.
    if (!line.empty()) applyConfigLine(line);
    fclose(f);
    // Checks run after every line has been read, so the result does not depend on the order of
    // keys in the file. With no file they are skipped, since the defaults are already in range.
    applyConfigChecks();
    printf("[CFG] Settings loaded\n");
}

// --- Writing ---

static const char* boolText(bool v) { return v ? "true" : "false"; }

static void appendf(std::string& out, const char* format, ...) __attribute__((format(printf, 2, 3)));
static void appendf(std::string& out, const char* format, ...)
{
    va_list args;
    va_start(args, format);
    va_list copy;
    va_copy(copy, args);
    // A second va_list is needed because this measuring call consumes its arguments, and the first
    // is still needed for the real write.
    int n = vsnprintf(nullptr, 0, format, copy);
    va_end(copy);
    if (n > 0) {
        size_t old = out.size();
        // One more byte is reserved for the terminator vsnprintf writes, and the string is then
        // shrunk back to the text's length. A count of zero or less appends nothing.
        out.resize(old + static_cast<size_t>(n) + 1);
        vsnprintf(&out[old], static_cast<size_t>(n) + 1, format, args);
        out.resize(old + static_cast<size_t>(n));
    }
    va_end(args);
}

// Writes every key in the same order and layout, so loading the text gives back the same settings.
// The voice set and language are quoted so that blanks in them survive splitKeyValue's
// quoted-value rule.
std::string formatConfigText()
{
    const GameConfig& c = gameConfig;
    const AnalogSettings& analog = getAnalogSettings();
    std::string out;
    out += "# Noctavel: Ashgrove - options (written by the launcher and the game)\n\n";

    out += "# Screen\n";
    appendf(out, "graphics.fullscreen = %s\n", boolText(c.fullscreen));
    appendf(out, "graphics.frameLimit = %d\n", c.frameLimit);
    appendf(out, "graphics.vsync = %s\n", boolText(c.vsync));
    appendf(out, "graphics.aspect = %d\n", c.aspect);
    appendf(out, "graphics.resolution = %d\n", c.resolution);
    appendf(out, "graphics.integerScale = %d\n", c.integerScale);
    appendf(out, "graphics.integerResolution = %d\n", c.integerResolution);
    appendf(out, "graphics.enhancedText = %s\n", boolText(c.enhancedText));
    appendf(out, "graphics.customBackgrounds = %s\n\n", boolText(c.customBackgrounds));

    out += "# Screen effects and animation\n";
    appendf(out, "postprocessing.bloom = %s\n", boolText(c.bloom));
    appendf(out, "postprocessing.filmGrain = %s\n", boolText(c.filmGrain));
    appendf(out, "postprocessing.scanlines = %s\n", boolText(c.scanlines));
    appendf(out, "postprocessing.scanlineLevel = %d\n", c.scanlineLevel);
    appendf(out, "postprocessing.ssao = %s\n", boolText(c.ssao));
    appendf(out, "postprocessing.antialiasing = %d\n", c.antialiasing);
    appendf(out, "animation.poseSmoothing = %s\n\n", boolText(c.poseSmoothing));

    out += "# Audio (0-100), narrator (a folder of Voices, empty = English) and language\n";
    appendf(out, "audio.musicVolume = %d\n", c.musicVolume);
    appendf(out, "audio.soundVolume = %d\n", c.soundVolume);
    appendf(out, "audio.music = %s\n", c.musicAdlib ? "adlib" : "cd");
    appendf(out, "audio.voices =\"%s\"\n", c.voices.c_str());
    appendf(out, "gamedata.language = \"%s\"\n\n", c.language);

    out += "# Cheats (F1): enabled turns them on\n";
    appendf(out, "cheats.enabled = %s\n", boolText(c.cheatsEnabled));
    appendf(out, "cheats.infiniteLife = %s\n\n", boolText(c.infiniteLife));

    out += "# Controls (modernStick: the left stick walks where it points, seen from the camera;\n";
    out += "# vibration: the controller vibrates when hit, dying or shooting)\n";
    appendf(out, "controller.modernStick = %s\n", boolText(analog.modernStick));
    appendf(out, "controller.vibration = %s\n", boolText(analog.vibration));
    // One line per action, in action order, each in the form parseControlsLine reads.
    for (int32_t i = 0; i < kActionCount; ++i)
        appendf(out, "controls.%s = %s\n", getActionName(i), formatBindingList(getActionBindings(i)).c_str());

    out += "\n# Developer settings (by hand)\n";
    appendf(out, "graphics.renderer = %s\n", c.renderer);
    appendf(out, "debug.graphicsValidation = %s\n", boolText(c.graphicsValidation));
    appendf(out, "debug.logLifeScripts = %s\n", boolText(c.logLifeScripts));
    appendf(out, "debug.logDrawOrder = %s\n", boolText(c.logDrawOrder));
    appendf(out, "debug.dumpLifeScripts = %s\n", boolText(c.dumpLifeScripts));
    appendf(out, "debug.generateNativeLifeScripts = %s\n", boolText(c.generateNativeLifeScripts));
    appendf(out, "debug.enableNativeLifeScripts = %s\n", boolText(c.enableNativeLifeScripts));
    return out;
}

void saveConfig()
{
    // Written beside and renamed over: a full disk or a crash while saving
    // leaves the previous settings whole, and every write counts.
    if (!writeFileAtomically(getConfigFilePath(), formatConfigText())) {
        // On failure the settings in memory are left as they are.
        printf("[CFG] Failed to save config file\n");
        return;
    }
    printf("[CFG] Settings saved\n");
}
