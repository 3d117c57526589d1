#pragma once
// The controls window: the keyboard table of the ten actions and the
// controller diagram. Shared with the launcher (modal popup); links neither
// the renderer nor the mixer.
#include <cstdint>
#include <string>
#include <vector>

#include <SDL3/SDL_gamepad.h>
#include <imgui.h>

#include "platform/bindings.h"
#include "platform/optionsWindows.h"

struct ControlsWindowState {
    bool open = false;
    bool justOpened = false;
    bool closeRequested = false;
    int32_t captureAction = -1;      // action waiting for a key, -1 none
    bool waitRelease = false;        // a capture ended: wait until every input is let go
    std::vector<bool> previousKeys;  // keyboard state at the last call
    int32_t savedNavFlags = 0;
    bool navTaken = false;
    int32_t choiceElement = -1;      // part whose choice popup is open, -1 none
    int32_t currentTab = 0;          // 0 keyboard, 1 controller
    int32_t tabRequest = -1;
    bool popupWasOpen = false;       // for Escape (windowEscapePressed)
};

struct PadElement {
    int32_t nameRow;         // 106: named by caption
    const char* caption;     // "LT", "A" ... or null
    bool directional;        // stick or D-pad: four direction bindings
    Binding main;
    Binding directions[4];   // up, down, left, right
    float x, y;              // centre, fractions of the drawing's width and height
    float radius;            // fraction of the drawing's width
    bool hotspot;            // clickable on the drawing
};
constexpr int32_t kPadElementCount = 15;
const PadElement* padElementTable();

// Where the window reads the keyboard; the engine points it at the input
// code's snapshot, the launcher keeps SDL's own state.
extern const bool* (*controlsKeyboardState)(int* count);

// 0 the drawing's own letters, 1 PlayStation, 2 Nintendo.
int32_t padFamilyOf(SDL_GamepadType type);

bool drawControlsWindow(ControlsWindowState& state, std::vector<BindingList>& bindings, bool* modernStick,
                        bool* vibration, int32_t language, SDL_Gamepad* gamepad, bool modal,
                        const OptionsUiContext& context);
bool isControlsCaptureRunning(const ControlsWindowState& state);

std::string describeBinding(const Binding& binding);
std::string padButtonCaption(const PadElement& part, int32_t language, int32_t family, SDL_GamepadType type);
// The row of what a part does: an action's function row, "Move" or "Not used".
int32_t padFunctionRow(int32_t action);

int32_t findActionOfBinding(const std::vector<BindingList>& bindings, const Binding& binding);
bool isDirectionalElementBound(const std::vector<BindingList>& bindings, const PadElement& part);
void removeBindingEverywhere(std::vector<BindingList>& bindings, const Binding& binding);
void assignPadElement(std::vector<BindingList>& bindings, const PadElement& part, int32_t action);
