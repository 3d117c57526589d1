/*
 * Converts bindings between their in-memory form and text made of a prefix, a colon and an SDL
 * name, and keeps one table of bindings per action. parseBinding and formatBinding use SDL's own
 * name lookups in both directions, so text written for a named input reads back as the same
 * Binding. The table is built from getDefaultBindings on the first call to getBindings, and every
 * getter and setter goes through that function. Out-of-range action numbers are ignored by the
 * setter and answered with an empty list by the getter.
 */
#include "platform/bindings.h"

#include <SDL3/SDL.h>
#include <cstring>

// Listed in GameAction order, so the index is the action number. These names are the "<action>"
// part of the options file's "controls." keys.
static const char* const s_actionNames[kActionCount] = {
    "up", "down", "left", "right", "action", "confirm", "cancel", "run", "map", "options",
};

const char* getActionName(int32_t action)
{
    if (action < 0 || action >= kActionCount) return nullptr;
    return s_actionNames[action];
}

// --- Text form ---

static bool isBlank(char c) { return c == ' ' || c == '\t'; }

// Blanks are trimmed at both ends only, then the text is split at its first colon into a prefix
// and an SDL name. For example, "axis:lefty-" gives prefix "axis" and rest "lefty-"; the trailing
// sign is taken off and sets positive to false. The result is built in a local and copied to out
// only on success.
bool parseBinding(const char* text, Binding& out)
{
    if (!text) return false;
    std::string s(text);
    size_t begin = 0, end = s.size();
    while (begin < end && isBlank(s[begin])) ++begin;
    while (end > begin && isBlank(s[end - 1])) --end;
    s = s.substr(begin, end - begin);

    size_t colon = s.find(':');
    if (s.empty() || colon == std::string::npos) return false;
    std::string prefix = s.substr(0, colon);
    std::string rest = s.substr(colon + 1);

    Binding b;
    if (prefix == "key") {
        SDL_Scancode code = SDL_GetScancodeFromName(rest.c_str());
        if (code == SDL_SCANCODE_UNKNOWN) return false;
        b.kind = 0;
        b.code = code;
    } else if (prefix == "pad") {
        SDL_GamepadButton button = SDL_GetGamepadButtonFromString(rest.c_str());
        if (button == SDL_GAMEPAD_BUTTON_INVALID) return false;
        b.kind = 1;
        b.code = button;
    } else if (prefix == "axis") {
        if (rest.empty()) return false;
        bool positive = true;
        // Without a sign the direction stays positive, so "axis:lefty" equals "axis:lefty+".
        if (rest.back() == '+' || rest.back() == '-') {
            positive = rest.back() == '+';
            rest.pop_back();
        }
        SDL_GamepadAxis axis = SDL_GetGamepadAxisFromString(rest.c_str());
        if (axis == SDL_GAMEPAD_AXIS_INVALID) return false;
        b.kind = 2;
        b.code = axis;
        b.positive = positive;
    } else {
        return false;
    }
    out = b;
    return true;
}

std::string formatBinding(const Binding& binding)
{
    const char* name = nullptr;
    std::string text;
    // Any kind other than 0, 1 or 2 gives empty text, which has no colon and so is skipped when
    // read back.
    switch (binding.kind) {
    case 0:
        text = "key:";
        name = SDL_GetScancodeName(static_cast<SDL_Scancode>(binding.code));
        break;
    case 1:
        text = "pad:";
        name = SDL_GetGamepadStringForButton(static_cast<SDL_GamepadButton>(binding.code));
        break;
    case 2:
        text = "axis:";
        name = SDL_GetGamepadStringForAxis(static_cast<SDL_GamepadAxis>(binding.code));
        break;
    default:
        return {};
    }
    // Quirk: a code without a name is written as a number, which the reader
    // does not take back; the binding is dropped at the next read.
    if (name && name[0]) text += name;
    else text += std::to_string(binding.code);
    // Only axis bindings carry a sign, matching the suffix that parseBinding accepts.
    if (binding.kind == 2) text += binding.positive ? "+" : "-";
    return text;
}

// Adds no trailing separator. An empty list gives an empty string, which the reader turns into an
// empty list for that action.
std::string formatBindingList(const BindingList& list)
{
    std::string text;
    for (size_t i = 0; i < list.size(); ++i) {
        if (i) text += ", ";
        text += formatBinding(list[i]);
    }
    return text;
}

// --- Defaults and the table ---

static Binding keyBinding(SDL_Scancode code) { return {0, code, true}; }
// positive is true for keys and buttons, the value parseBinding leaves there, so a default
// compares equal to the same binding read from the file.
static Binding padBinding(SDL_GamepadButton button) { return {1, button, true}; }
static Binding axisBinding(SDL_GamepadAxis axis, bool positive) { return {2, axis, positive}; }

BindingList getDefaultBindings(int32_t action)
{
    // Up takes the left stick's negative Y direction and Down its positive one, and likewise on X
    // for Left and Right; each direction also has two keys and a d-pad button.
    switch (action) {
    case kActionUp:
        return {keyBinding(SDL_SCANCODE_UP), keyBinding(SDL_SCANCODE_W),
                padBinding(SDL_GAMEPAD_BUTTON_DPAD_UP), axisBinding(SDL_GAMEPAD_AXIS_LEFTY, false)};
    case kActionDown:
        return {keyBinding(SDL_SCANCODE_DOWN), keyBinding(SDL_SCANCODE_S),
                padBinding(SDL_GAMEPAD_BUTTON_DPAD_DOWN), axisBinding(SDL_GAMEPAD_AXIS_LEFTY, true)};
    case kActionLeft:
        return {keyBinding(SDL_SCANCODE_LEFT), keyBinding(SDL_SCANCODE_A),
                padBinding(SDL_GAMEPAD_BUTTON_DPAD_LEFT), axisBinding(SDL_GAMEPAD_AXIS_LEFTX, false)};
    case kActionRight:
        return {keyBinding(SDL_SCANCODE_RIGHT), keyBinding(SDL_SCANCODE_D),
                padBinding(SDL_GAMEPAD_BUTTON_DPAD_RIGHT), axisBinding(SDL_GAMEPAD_AXIS_LEFTX, true)};
    case kActionAction:
        return {keyBinding(SDL_SCANCODE_SPACE), padBinding(SDL_GAMEPAD_BUTTON_SOUTH)};
    case kActionConfirm:
        return {keyBinding(SDL_SCANCODE_RETURN), padBinding(SDL_GAMEPAD_BUTTON_START)};
    case kActionCancel:
        return {keyBinding(SDL_SCANCODE_ESCAPE), padBinding(SDL_GAMEPAD_BUTTON_EAST)};
    case kActionRun:
        return {keyBinding(SDL_SCANCODE_LSHIFT), padBinding(SDL_GAMEPAD_BUTTON_LEFT_STICK),
                axisBinding(SDL_GAMEPAD_AXIS_RIGHT_TRIGGER, true)};
    case kActionMap:
        return {keyBinding(SDL_SCANCODE_TAB), padBinding(SDL_GAMEPAD_BUTTON_NORTH)};
    case kActionOptions:
        return {keyBinding(SDL_SCANCODE_F1), keyBinding(SDL_SCANCODE_HOME),
                padBinding(SDL_GAMEPAD_BUTTON_BACK)};
    default:
        return {};
    }
}

BindingTable& getBindings()
{
    // Filled once, on the first call, by a lambda that stores the defaults for every action. C++
    // runs this one-time set-up only once even if two threads make the first call together.
    static BindingTable table = [] {
        BindingTable t;
        for (int32_t i = 0; i < kActionCount; ++i) t[i] = getDefaultBindings(i);
        return t;
    }();
    return table;
}

const BindingList& getActionBindings(int32_t action)
{
    // A static empty list, so an out-of-range action still gets a reference that stays valid.
    static const BindingList empty;
    if (action < 0 || action >= kActionCount) return empty;
    return getBindings()[action];
}

void setActionBindings(int32_t action, const BindingList& list)
{
    if (action < 0 || action >= kActionCount) return;
    // Replaces the whole list; an empty list leaves the action unbound.
    getBindings()[action] = list;
}

void resetBindingsToDefaults()
{
    // Overwrites every action, including those the file set.
    for (int32_t i = 0; i < kActionCount; ++i) getBindings()[i] = getDefaultBindings(i);
}
