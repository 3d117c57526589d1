#pragma once
// The engine's settings, read from and written to "nctv_remaster.cfg".
#include <cstdint>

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
    char voices[64] = "";             // narrator voice set, empty = the default one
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

extern GameConfig gameConfig;

void loadConfig();
void saveConfig();
