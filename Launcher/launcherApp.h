#pragma once
// Services of the launcher's entry that every other part uses: its folder, the
// log, the interface language, the fonts, metrics and theme, the open gamepad,
// the picked-folder slot and the gamepad back requests. Main thread unless noted.
#include <cstdint>
#include <string>

#include <imgui.h>

#include "platform/optionsStyle.h"

struct SDL_Gamepad;
struct SDL_Mutex;

// The program folder (SDL_GetBasePath) with its trailing separator; "" when none.
std::string getAppFolder();

void openLauncherLog();
// One line, flushed at once; nothing when the log is not open. Any thread.
void launcherLog(const char* format, ...) __attribute__((format(printf, 1, 2)));
void closeLauncherLogForTests();

extern int32_t uiLanguageIndex;   // 0 en, 1 es, 2 fr, 3 it, 4 de
extern const char* const uiLanguageCodes[5];
int32_t uiLanguageIndexOf(const std::string& code);   // 0 for an unknown code

extern SDL_Gamepad* openGamepad;

struct PickedFolder {
    std::string folder;
    int32_t game = -1;   // the game the dialog was opened for; -1: the selected one
    bool pending = false;
};
extern PickedFolder pickedFolder;   // guarded by pickedFolderMutex
extern SDL_Mutex* pickedFolderMutex;

struct LauncherFonts {
    ImFont* regular15 = nullptr;
    ImFont* semibold16 = nullptr;
    ImFont* semibold20 = nullptr;
    ImFont* semibold34 = nullptr;
    ImFont* regular13 = nullptr;
};

struct LauncherMetrics {
    float scale = 1.0f;
    int32_t narrow = 0;
    float windowWidth = 0, windowHeight = 0;
    float width = 0, height = 0;   // in design units
    bool touch = false;
};

// The same slots as the options windows' theme.
inline ImU32* const launcherTheme = optionsTheme;
extern const ImU32 launcherAccents[3][2];   // light, dark per game
void rebuildLauncherTheme(int32_t game);

// Window w x h in pixels, display scale d (1 when not above 0.1).
LauncherMetrics computeLauncherMetrics(int w, int h, float displayScale, bool touch);
// Fonts are rebuilt when none exist or the scale moved by more than 10%.
bool fontsNeedRebuild(float fontScale, float scale);
LauncherFonts buildLauncherFonts(float scale);

struct WindowSize {
    int width, height;
};
// Saved size (below 1: automatic) against the usable area and content scale.
WindowSize computeWindowSize(int32_t savedWidth, int32_t savedHeight, int usableWidth, int usableHeight,
                             float contentScale);

enum BackRequestTarget : int32_t {
    kBackUpdatePopup,
    kBackAboutPopup,
    kBackControlsWindow,
    kBackAudioWindow,
    kBackAdvancedPopup,
    kBackRequestCount,
};
extern bool backRequest[kBackRequestCount];
