// The main thread's event pump and the mapping of keyboard, gamepad and touch
// onto the game actions and the input bytes JoyD, Click and key.
//
// Index: --- Actions --- / --- Gamepads --- / --- Event pump ---
#include "platform/input.h"

#include <imgui.h>
#include <imgui_impl_sdl3.h>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "platform/bindings.h"
#include "platform/hooks.h"
#include "platform/osystem.h"
#include "platform/touchControls.h"
#include "platform/window.h"

// Cleared at the start of each processEvents. updateGameInput ORs in bits 1 up, 2 down, 4 left, 8
// right and 0x40 run.
uint8_t JoyD = 0;
uint8_t Click = 0;
// Set by updateGameInput to 15, 27 or 28; 0 when none of those actions is held.
uint8_t key = 0;

// Set by window events and cleared only by osystem_clearWindowResized.
uint8_t windowResized = 0;
bool uiTookInput = false;
// Changed through exchange, so SDL is asked to show or hide the cursor only when the state
// actually changes.
std::atomic<bool> cursorHidden{false};
// Whether the current touch-made mouse press began on a touch control, so that its motion and its
// release are also kept from ImGui.
bool touchPressOnControl = false;
// The options state from the last processEvents, so onOptionsAction fires only on the frame the
// action goes down.
bool optionsWasDown = false;
// Set whenever the UI takes input; it clears only on a frame with every bound input and every
// mouse button released.
bool inputSuppressed = false;
SDL_Gamepad* openGamepad = nullptr;
bool gamepadOpen = false;

static AnalogSettings s_analogSettings;
static AnalogStickState s_analogStickState;
// Set by openFirstGamepad off the main thread and served at the next processEvents.
static std::atomic<bool> s_gamepadStartRequested{false};
// Static, so entries that SDL never reports stay false.
static bool s_keyboardSnapshot[SDL_SCANCODE_COUNT];

AnalogSettings& getAnalogSettings() { return s_analogSettings; }
AnalogStickState& getAnalogStickState() { return s_analogStickState; }

bool osystem_isCursorHidden() { return cursorHidden.load(); }
bool osystem_isInputTakenByUi() { return uiTookInput; }
void osystem_clearWindowResized() { windowResized = 0; }

const bool* getKeyboardSnapshot(int32_t* keyCount)
{
    if (keyCount) *keyCount = SDL_SCANCODE_COUNT;
    return s_keyboardSnapshot;
}

// --- Actions ---

float readAxis(SDL_Gamepad* pad, int32_t axis)
{
    // Scales the pad to about -1..1, and a touch axis of larger magnitude replaces it. With dead
    // zone 0.2, sensitivity 1 and v 0.6: (0.6 - 0.2) / 0.8 = 0.5. The result is clamped to ±1, and
    // inversion flips only the stick Y axes.
    float v = pad ? SDL_GetGamepadAxis(pad, static_cast<SDL_GamepadAxis>(axis)) / 32768.0f : 0.0f;
    float t = getTouchAxis(axis);
    if (std::fabs(t) > std::fabs(v)) v = t;
    const AnalogSettings& s = s_analogSettings;
    if (std::fabs(v) < s.deadZone) return 0.0f;
    float r = (v > 0 ? 1.0f : -1.0f) * (std::fabs(v) - s.deadZone) / (1.0f - s.deadZone) * s.sensitivity;
    r = r < -1.0f ? -1.0f : r > 1.0f ? 1.0f : r;
    if (s.invertY && (axis == SDL_GAMEPAD_AXIS_LEFTY || axis == SDL_GAMEPAD_AXIS_RIGHTY)) return -r;
    return r;
}

static bool isStickAxis(int32_t axis)
{
    return axis == SDL_GAMEPAD_AXIS_LEFTX || axis == SDL_GAMEPAD_AXIS_LEFTY ||
           axis == SDL_GAMEPAD_AXIS_RIGHTX || axis == SDL_GAMEPAD_AXIS_RIGHTY;
}

// Kind 0 is a keyboard scancode checked against keyCount; kind 1 is a pad button or touch button;
// kind 2 is an axis. Any other kind is never held.
static bool isBindingHeld(const Binding& b, const bool* keyboardState, int32_t keyCount, SDL_Gamepad* pad)
{
    switch (b.kind) {
    case 0:
        return keyboardState && b.code >= 0 && b.code < keyCount && keyboardState[b.code];
    case 1:
        return (pad && SDL_GetGamepadButton(pad, static_cast<SDL_GamepadButton>(b.code))) ||
               getTouchButton(b.code);
    case 2: {
        if (isStickAxis(b.code)) {
            float a = readAxis(pad, b.code);
            // The 0.3 threshold applies after the dead zone and sensitivity that readAxis uses.
            return b.positive ? a > 0.3f : a < -0.3f;
        }
        // Triggers give 0 to 1, so a trigger bound negative is never held.
        float raw = pad ? SDL_GetGamepadAxis(pad, static_cast<SDL_GamepadAxis>(b.code)) / 32767.0f : 0.0f;
        float a = std::fmax(getTouchAxis(b.code), raw);
        return b.positive ? a > 0.5f : a < -0.5f;
    }
    default:
        return false;
    }
}

bool isActionDown(int32_t action, const bool* keyboardState, int32_t keyCount, SDL_Gamepad* pad)
{
    // True on the first held binding; an action with no bindings is never down.
    for (const Binding& b : getActionBindings(action))
        if (isBindingHeld(b, keyboardState, keyCount, pad)) return true;
    return false;
}

bool actionDown(int32_t action, const bool* keyboardState, int32_t keyCount, SDL_Gamepad* pad)
{
    return isActionDown(action, keyboardState, keyCount, pad);
}

void updateAnalogStick(const bool* keyboardState, int32_t keyCount, SDL_Gamepad* pad)
{
    AnalogStickState& st = s_analogStickState;
    // Reset on every call, so the stick is active only on frames where it is pushed out past 0.3.
    // For example, x 0.25 and y 0.25 give 0.354.
    st = AnalogStickState{};
    if (!s_analogSettings.modernStick) return;
    float x = readAxis(pad, SDL_GAMEPAD_AXIS_LEFTX);
    float y = readAxis(pad, SDL_GAMEPAD_AXIS_LEFTY);
    if (std::sqrt(x * x + y * y) <= 0.3f) return;
    st.active = true;
    st.x = x;
    st.y = y;
    // Bit i is set when a direction action is held through a binding other than the left stick.
    // The loop relies on kActionUp..kActionRight being consecutive.
    for (int32_t i = kActionUp; i <= kActionRight; ++i)
        for (const Binding& b : getActionBindings(i)) {
            // The stick's own axes are the vector itself, not a direction key.
            if (b.kind == 2 && (b.code == SDL_GAMEPAD_AXIS_LEFTX || b.code == SDL_GAMEPAD_AXIS_LEFTY)) continue;
            if (isBindingHeld(b, keyboardState, keyCount, pad)) {
                st.actionBits |= 1 << i;
                break;
            }
        }
}

void updateGameInput(const bool* keyboardState, int32_t keyCount, SDL_Gamepad* pad)
{
    // Only ORs and sets values; processEvents clears the bytes beforehand.
    updateAnalogStick(keyboardState, keyCount, pad);
    auto held = [&](int32_t action) { return isActionDown(action, keyboardState, keyCount, pad); };
    if (held(kActionUp)) JoyD |= 1;
    if (held(kActionDown)) JoyD |= 2;
    if (held(kActionLeft)) JoyD |= 4;
    if (held(kActionRight)) JoyD |= 8;
    if (held(kActionRun)) JoyD |= 0x40;
    if (held(kActionAction)) Click = 1;
    // The last one wins: confirm beats cancel, cancel beats map.
    if (held(kActionMap)) key = 15;
    if (held(kActionCancel)) key = 27;
    if (held(kActionConfirm)) key = 28;
}

// --- Gamepads ---

static void openGamepadById(SDL_JoystickID id)
{
    SDL_Gamepad* pad = SDL_OpenGamepad(id);
    // A failed open leaves gamepadOpen false.
    if (!pad) return;   // the next added gamepad is tried
    openGamepad = pad;
    gamepadOpen = true;
    const char* name = SDL_GetGamepadName(pad);
    printf("[INP] Controller connected: %s\n", name ? name : "");
}

static void startGamepads()
{
    if (!SDL_InitSubSystem(SDL_INIT_GAMEPAD)) {
        printf("[INP] Couldn't start the gamepad subsystem: %s\n", SDL_GetError());
        return;
    }
    int count = 0;
    SDL_JoystickID* ids = SDL_GetGamepads(&count);
    // Opens only the first listed pad, and only when none is open. The id list is freed in every
    // case.
    if (ids && count > 0 && !gamepadOpen) openGamepadById(ids[0]);
    SDL_free(ids);
}

void openFirstGamepad()
{
    // Gamepad start-up runs only on the main thread; from any other thread it is deferred to the
    // next processEvents.
    if (SDL_IsMainThread()) startGamepads();
    else s_gamepadStartRequested.store(true);
}

void closeGamepad()
{
    // Does nothing when no pad is open.
    if (!gamepadOpen) return;
    SDL_CloseGamepad(openGamepad);
    openGamepad = nullptr;
    gamepadOpen = false;
}

// --- Event pump ---

static void passToImGui(const SDL_Event& event)
{
    // Before the renderer has set up ImGui (and in tests) there is no back end.
    if (!ImGui::GetCurrentContext() || !ImGui::GetIO().BackendPlatformUserData) return;
    ImGui_ImplSDL3_ProcessEvent(&event);
}

// Mouse events that SDL made from touches reach ImGui only off the touch
// controls, so a press on a virtual button does not click the window below.
static void forwardEvent(const SDL_Event& event)
{
    // A touch press on a control is recorded and dropped. Touch motion is dropped while such a
    // press lasts or over a control. A touch release is dropped when its press was, and the flag
    // is cleared either way.
    switch (event.type) {
    case SDL_EVENT_MOUSE_BUTTON_DOWN:
        if (event.button.which == SDL_TOUCH_MOUSEID) {
            touchPressOnControl = isPointOnTouchControl(event.button.x, event.button.y);
            if (touchPressOnControl) return;
        }
        break;
    case SDL_EVENT_MOUSE_MOTION:
        if (event.motion.which == SDL_TOUCH_MOUSEID &&
            (touchPressOnControl || isPointOnTouchControl(event.motion.x, event.motion.y)))
            return;
        break;
    case SDL_EVENT_MOUSE_BUTTON_UP:
        if (event.button.which == SDL_TOUCH_MOUSEID) {
            bool onControl = touchPressOnControl;
            touchPressOnControl = false;
            if (onControl) return;
        }
        break;
    default:
        break;
    }
    passToImGui(event);
}

static void showCursorAgain()
{
    // exchange returns the previous value, so SDL_ShowCursor runs only when the cursor was hidden.
    if (cursorHidden.exchange(false)) SDL_ShowCursor();
}

static void hideCursorForGamepad()
{
    // Hiding the cursor also clears the touch-active state, but only on the change from shown to
    // hidden.
    if (!cursorHidden.exchange(true)) {
        SDL_HideCursor();
        clearTouchActive();
    }
}

static void handleEvent(const SDL_Event& event)
{
    switch (event.type) {
    case SDL_EVENT_QUIT:
    case SDL_EVENT_WINDOW_CLOSE_REQUESTED:
        osystem_quit();
    case SDL_EVENT_WINDOW_RESIZED:
    case SDL_EVENT_WINDOW_MAXIMIZED:
    case SDL_EVENT_WINDOW_RESTORED:
        windowResized = 1;
        break;
    case SDL_EVENT_KEY_DOWN: {
        SDL_Scancode code = event.key.scancode;
        // The back key is handed to the touch code; any other key clears touch-active.
        if (code == SDL_SCANCODE_AC_BACK) onTouchEvent(event);
        else clearTouchActive();
        // Repeats are filtered only after the touch handling above.
        if (event.key.repeat) break;
        bool alt = (event.key.mod & SDL_KMOD_ALT) != 0;
        // Alt+Enter and F11 toggle fullscreen. Enter, with or without Alt, never reaches onKey.
        if ((code == SDL_SCANCODE_RETURN && alt) || code == SDL_SCANCODE_F11) toggleFullscreen();
        else if (code != SDL_SCANCODE_RETURN && platformHooks.onKey) platformHooks.onKey(code);
        break;
    }
    case SDL_EVENT_KEY_UP:
        if (event.key.scancode == SDL_SCANCODE_AC_BACK) onTouchEvent(event);
        break;
    case SDL_EVENT_MOUSE_MOTION:
        showCursorAgain();
        break;
    case SDL_EVENT_GAMEPAD_AXIS_MOTION:
        // Only axis moves beyond ±8000 of the ±32767 range count as gamepad use, so small stick
        // drift leaves the cursor shown.
        if (event.gaxis.value > 8000 || event.gaxis.value < -8000) hideCursorForGamepad();
        break;
    case SDL_EVENT_GAMEPAD_BUTTON_DOWN:
        hideCursorForGamepad();
        break;
    case SDL_EVENT_GAMEPAD_ADDED:
        // One pad at a time: a pad added while another is open is not opened.
        if (!gamepadOpen) openGamepadById(event.gdevice.which);
        break;
    case SDL_EVENT_GAMEPAD_REMOVED:
        // Only the removal of the open gamepad closes it; another one going
        // away leaves it alone.
        if (gamepadOpen && SDL_GetGamepadID(openGamepad) == event.gdevice.which) {
            closeGamepad();
            printf("[INP] Controller disconnected\n");
        }
        break;
    case SDL_EVENT_FINGER_DOWN:
    case SDL_EVENT_FINGER_UP:
    case SDL_EVENT_FINGER_MOTION:
    case SDL_EVENT_FINGER_CANCELED:
        onTouchEvent(event);
        break;
    default:
        break;
    }
}

static bool uiWantsInput()
{
    // A null hook counts as the UI not wanting input.
    return platformHooks.uiWantsInput && platformHooks.uiWantsInput();
}

void processEvents()
{
    // Served before polling, so a pad that opens here is read on this same frame.
    if (s_gamepadStartRequested.exchange(false)) startGamepads();

    JoyD = 0;
    Click = 0;
    key = 0;
    // Touch controls are updated before the events are polled.
    updateTouchControls(uiWantsInput());

    SDL_Event event;
    while (SDL_PollEvent(&event)) {
        // Every event is offered to ImGui through forwardEvent's filter and is also handled for
        // the game.
        forwardEvent(event);
        handleEvent(event);
    }

    int keyCount = 0;
    const bool* keyboard = SDL_GetKeyboardState(&keyCount);
    // Clamped so the copy stays within the snapshot.
    if (keyCount > SDL_SCANCODE_COUNT) keyCount = SDL_SCANCODE_COUNT;
    if (keyboard && keyCount > 0) memcpy(s_keyboardSnapshot, keyboard, static_cast<size_t>(keyCount) * sizeof(bool));
    SDL_Gamepad* pad = gamepadOpen ? openGamepad : nullptr;

    // Options is read before the UI check, so its press edge fires onOptionsAction whether or not
    // the UI wants input.
    bool optionsHeld = actionDown(kActionOptions, keyboard, keyCount, pad);
    if (optionsHeld && !optionsWasDown && platformHooks.onOptionsAction) platformHooks.onOptionsAction();
    optionsWasDown = optionsHeld;

    // While the UI wants input, the game bytes stay zero, and inputSuppressed makes the game wait
    // for every input to be released afterwards.
    if (uiWantsInput()) {
        JoyD = 0;
        Click = 0;
        key = 0;
        inputSuppressed = true;
        uiTookInput = true;
        return;
    }

    updateGameInput(keyboard, keyCount, pad);

    // After the options window closes, nothing reaches the game until every
    // bound input and every mouse button is released.
    if (inputSuppressed) {
        // For example, if confirm is still held when the UI lets go, key is 28 here, so everything
        // is zeroed until it is released.
        if (JoyD || key || Click || SDL_GetMouseState(nullptr, nullptr) != 0) {
            JoyD = 0;
            Click = 0;
            key = 0;
            return;
        }
        inputSuppressed = false;
    }
    // The early return keeps uiTookInput true during suppression; it clears only once input
    // reaches the game.
    uiTookInput = false;
}
