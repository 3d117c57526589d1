#pragma once
// The engine's F1 options window and the cheats window, with the hooks that
// plug them into the shell. Game thread, inside the frame, except where said.
#include <cstdint>
#include <string>
#include <vector>

#include "platform/advancedRows.h"
#include "platform/bindings.h"
#include "platform/controlsWindow.h"
#include "platform/optionsWindows.h"

// The picture exports and the narrator listing live with the renderer and
// the audio; they fill these slots when they start. An empty slot reads as
// idle, nothing written, no sequences, no voice set.
struct PictureExportServices {
    bool (*isExportRunning)() = nullptr;
    void (*startBackgroundExport)() = nullptr;
    int32_t (*getBackgroundExportState)() = nullptr;   // 0 idle, 1 running, 2 done, 3 failed
    int32_t (*getBackgroundExportCount)() = nullptr;   // files written so far
    void (*startMaskExport)() = nullptr;
    int32_t (*getMaskExportState)() = nullptr;
    int32_t (*getMaskExportCount)() = nullptr;
    bool (*gameHasSequences)() = nullptr;
    void (*startSequenceExport)() = nullptr;
    int32_t (*getSequenceExportState)() = nullptr;
    int32_t (*getSequenceExportCount)() = nullptr;
};
extern PictureExportServices pictureExports;
extern std::vector<std::string> (*listNarratorVoices)();

// 0..4 from the chosen language PAK, asked anew for every text.
int32_t getUiLanguageIndex();
// themePalette for the running game.
void applyGameTheme();

void drawOptionsWindow();
bool isOptionsWindowOpen();
// Main thread, between two game frames.
bool toggleOptionsWindow();
bool uiHookOptionsActive();
bool isBindingCaptureActive();
void drawCheatsWindow(float scale);

// Main thread, while the game thread waits: the quit path writes the options
// file when the window is open or has just closed, as closing it would.
void saveOptionsBeforeQuit();

// The window's state, for the tests.
extern bool optionsWindowOpen;
extern bool optionsWasOpen;
extern ControlsWindowState controlsWindowState;
extern SubWindowState audioWindowState;
extern SubWindowState cheatsWindowState;
extern std::vector<BindingList> editedBindings;

// The hooks of the shell and the engine (installUiHooks).
void installOptionsUiHooks();
