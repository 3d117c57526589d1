#pragma once
// The ten game actions and the inputs bound to them, with their text form
// ("key:Left Shift", "pad:dpup", "axis:lefty-") used by the options file.
#include <array>
#include <cstdint>
#include <string>
#include <vector>

constexpr int32_t kActionCount = 10;
enum GameAction : int32_t {
    kActionUp = 0,
    kActionDown = 1,
    kActionLeft = 2,
    kActionRight = 3,
    kActionAction = 4,
    kActionConfirm = 5,
    kActionCancel = 6,
    kActionRun = 7,
    kActionMap = 8,
    kActionOptions = 9,
};

// "up", "down", ... "options"; null for any other number.
const char* getActionName(int32_t action);

// One input bound to an action.
struct Binding {
    int32_t kind = 0;       // 0 keyboard key, 1 gamepad button, 2 gamepad axis direction
    int32_t code = 0;       // SDL scancode, SDL gamepad button or SDL gamepad axis
    bool positive = true;   // axis direction; true for the other kinds
    bool operator==(const Binding&) const = default;
};

using BindingList = std::vector<Binding>;
using BindingTable = std::array<BindingList, kActionCount>;

// Text to binding; false (out untouched) for text that names no input.
bool parseBinding(const char* text, Binding& out);
std::string formatBinding(const Binding& binding);
// The items joined with ", ", as the options file writes them.
std::string formatBindingList(const BindingList& list);

BindingList getDefaultBindings(int32_t action);   // empty for an unknown action

// The table is created with the defaults on first use. It is edited on the
// game thread and read on the main thread, on either side of the frame hand-off.
BindingTable& getBindings();
const BindingList& getActionBindings(int32_t action);   // empty list for an unknown action
void setActionBindings(int32_t action, const BindingList& list);
void resetBindingsToDefaults();
