#pragma once
// The launcher's one state record, the requests of one frame of the screens
// and the values the screens show. Everything here lives on the main thread.
#include <cstdint>
#include <string>
#include <vector>

#include <imgui.h>

#include "platform/bindings.h"

struct GameLanguage {
    std::string pakName;       // "FRANCAIS"
    std::string displayName;   // "Français"
};

// The launcher's copy of the game options file; defaults as the engine's.
struct LauncherGameConfig {
    std::string language;   // language PAK name, empty = first available
    int32_t frameLimit = 60;
    bool vsync = true;
    int32_t aspect = 0;
    int32_t resolution = 0;
    int32_t integerScale = 0;
    int32_t integerResolution = 0;
    bool fullscreen = false;
    bool filmGrain = false;
    bool scanlines = false;
    int32_t scanlineLevel = 2;   // 1..4
    bool bloom = false;
    bool ssao = false;
    int32_t antialiasing = 0;
    bool poseSmoothing = false;
    bool customBackgrounds = false;
    bool enhancedText = false;
    std::string renderer = "auto";
    int32_t musicVolume = 100;   // 0..100
    int32_t soundVolume = 100;   // 0..100
    std::string voices;          // narrator voice set, empty = the game's own
    bool musicAdlib = false;
    std::vector<std::vector<Binding>> bindings;   // ten actions once loaded
    bool modernStick = true;
    bool vibration = true;
};

struct LauncherState {
    // Settings of "launcher.cfg".
    std::string uiLanguage = "en";
    std::string dataFolder[3];   // UTF-8, empty = none chosen
    bool debugMode = false;
    int32_t windowWidth = 0;     // below 1: automatic
    int32_t windowHeight = 0;
    bool windowMaximized = false;

    LauncherGameConfig gameOptions;

    // Run time, never stored.
    std::vector<GameLanguage> languages;
    bool folderValid = false;
    bool hasVethra = false;
    bool folderIsGog = false;
    bool folderHasCdImage = false;
    bool checkRunning = false;
    uint64_t checkStartTicks = 0;
    std::vector<std::string> unknownFiles;
    std::vector<std::string> missingFiles;
    bool checkAccepted = false;
    std::string pendingGameKey;
    std::string unsavedOptionsPath;
    std::string playError;
    int32_t selectedGame = 0;
    bool quitRequested = false;
    bool gameStarted = false;
    bool hasGame[3] = {};
};

// What the screens asked for in one frame; the defaults mean "no request".
struct LauncherActions {
    int32_t selectGame = -1;
    int32_t uiLanguageChoice = -1;
    int32_t gameLanguage = -1;
    bool play = false;
    bool playVethra = false;
    bool restoreDefaults = false;
    bool openAdvanced = false;
    bool openControls = false;
    bool openAudio = false;
    bool browseFolder = false;
    bool openUpdate = false;
    bool openAbout = false;
    bool exit = false;
};

struct CoverTextures;

// Rebuilt every frame from the state; never stored.
struct LauncherView {
    int32_t selectedGame = 0;
    bool folderValid = false;
    bool hasVethra = false;
    bool debugMode = false;
    bool advancedAtDefaults = true;
    std::string version;
    bool updateAvailable = false;
    std::string dataFolder;
    std::string statusText;
    ImU32 statusColour = 0;
    std::string folderKindText;
    std::vector<std::string> languageNames;
    int32_t languageIndex = -1;
    const CoverTextures* selectedCover = nullptr;
    const CoverTextures* covers[3] = {};
    bool hasGame[3] = {};
};

// "nctv1", "nctv2", "nctv3" by game index; "veth" for Vethra.
const char* gameKeyOf(int32_t game);
