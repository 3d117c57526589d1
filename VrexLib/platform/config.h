#pragma once
// The engine's settings, read from and written to "nctv_remaster.cfg".
#include <cstdint>
#include <string>
#include <string_view>

struct GameConfig {
    bool fullscreen = false;
    int32_t frameLimit = 60;          // frames per second, 0 = no limit
    bool vsync = true;
    int32_t aspect = 0;               // 0 = 4:3, 1 = 16:10, 2 = stretched
    int32_t resolution = 0;           // internal render width, 0 = automatic
    int32_t integerScale = 0;
    int32_t integerResolution = 0;
    bool enhancedText = false;
    bool customBackgrounds = false;
    char renderer[32] = "auto";
    bool bloom = false;
    bool filmGrain = false;
    bool scanlines = false;
    int32_t scanlineLevel = 2;
    bool ssao = false;
    int32_t antialiasing = 0;         // 0 off, 1 FXAA
    bool poseSmoothing = false;
    int32_t musicVolume = 100;        // percent
    int32_t soundVolume = 100;        // percent
    std::string voices;               // narrator voice-set folder, empty = the default one; any length
    bool musicAdlib = false;
    bool cheatsEnabled = false;
    bool infiniteLife = false;
    char language[16] = "";           // language PAK name, empty = none chosen
    bool graphicsValidation = false;
    bool logLifeScripts = false;
    bool logDrawOrder = false;
    bool dumpLifeScripts = false;
    bool generateNativeLifeScripts = false;
    bool enableNativeLifeScripts = false;
};

// Game thread (and the main thread at start-up, before the game thread runs);
// no lock: every writer and reader is on one side of the frame hand-off.
extern GameConfig gameConfig;

// The configuration folder followed by "nctv_remaster.cfg".
std::string getConfigFilePath();

// Sets every default, then reads the file; never fails.
void loadConfig();
// Writes every setting in the fixed layout (comments and unknown keys are lost).
void saveConfig();

// One "controls." line: replaces that action's bindings.
void parseControlsLine(const char* line);

// The steps of loadConfig, for the reader tests and the fuzz target.
void resetConfigToDefaults();
void applyConfigLine(std::string_view line);
void applyConfigChecks();
// The file's text with the current settings.
std::string formatConfigText();
