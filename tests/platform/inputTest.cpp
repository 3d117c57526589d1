/*
 * Tests the input layer. It parses and writes binding text, holds the per-action binding table
 * with its defaults, and turns a keyboard array and an open gamepad into the global JoyD, Click
 * and key bytes. processEvents handles hot-plugging, hooks and the UI hand-off. Bindings, analog
 * settings, platform hooks and gamepad globals are shared by all tests, so tests reset bindings
 * and the fixture resets hooks and flags around each test. Pad tests attach an SDL virtual
 * joystick and open it. They write axis or button values, which SDL_UpdateGamepads pushes through,
 * and then run the input step.
 */
#include "platform/input.h"

#include <gtest/gtest.h>

#include <imgui.h>
#include <imgui_impl_sdl3.h>
#include <imgui_internal.h>
#include <thread>
#include <vector>

#include "platform/bindings.h"
#include "platform/hooks.h"
#include "support.h"

namespace {

// --- Binding text ---

struct ParseCase {
    const char* text;
    bool parses;
    // Kind 0 is a key, 1 a pad button and 2 an axis. The flag is the axis direction (true for +)
    // and true for keys and buttons.
    Binding binding;
    const char* written;   // formatBinding of the result
};

TEST(Bindings, ParseAndFormatTable)
{
    // Parsing trims surrounding whitespace and accepts a lowercase key name, which is written back
    // in SDL's form ("key:w" becomes "key:W"). The prefixes are case-sensitive, and an axis
    // without a sign is taken as positive.
    const ParseCase cases[] = {
        {"key:Up", true, {0, SDL_SCANCODE_UP, true}, "key:Up"},
        {"key:Left Shift", true, {0, SDL_SCANCODE_LSHIFT, true}, "key:Left Shift"},
        {"  key:Return\t", true, {0, SDL_SCANCODE_RETURN, true}, "key:Return"},
        {"key:w", true, {0, SDL_SCANCODE_W, true}, "key:W"},
        {"pad:dpup", true, {1, SDL_GAMEPAD_BUTTON_DPAD_UP, true}, "pad:dpup"},
        {"pad:a", true, {1, SDL_GAMEPAD_BUTTON_SOUTH, true}, "pad:a"},
        {"pad:b", true, {1, SDL_GAMEPAD_BUTTON_EAST, true}, "pad:b"},
        {"pad:y", true, {1, SDL_GAMEPAD_BUTTON_NORTH, true}, "pad:y"},
        {"pad:leftstick", true, {1, SDL_GAMEPAD_BUTTON_LEFT_STICK, true}, "pad:leftstick"},
        {"axis:lefty-", true, {2, SDL_GAMEPAD_AXIS_LEFTY, false}, "axis:lefty-"},
        {"axis:leftx+", true, {2, SDL_GAMEPAD_AXIS_LEFTX, true}, "axis:leftx+"},
        {"axis:righttrigger", true, {2, SDL_GAMEPAD_AXIS_RIGHT_TRIGGER, true}, "axis:righttrigger+"},
        {"Key:Up", false, {}, nullptr},
        {"PAD:a", false, {}, nullptr},
        {"key:NoSuchKey", false, {}, nullptr},
        {"key:", false, {}, nullptr},
        {"pad:nothing", false, {}, nullptr},
        {"axis:", false, {}, nullptr},
        {"axis:+", false, {}, nullptr},
        {"axis:sideways-", false, {}, nullptr},
        {"button:a", false, {}, nullptr},
        {"Up", false, {}, nullptr},
        {"", false, {}, nullptr},
        {"   ", false, {}, nullptr},
    };
    for (const ParseCase& c : cases) {
        SCOPED_TRACE(c.text);
        // Sentinel values: a failed parse must leave the output exactly as it was.
        Binding b{7, 7, false};
        ASSERT_EQ(parseBinding(c.text, b), c.parses);
        if (!c.parses) {
            EXPECT_EQ(b, (Binding{7, 7, false}));   // untouched
            continue;
        }
        EXPECT_EQ(b, c.binding);
        EXPECT_EQ(formatBinding(b), c.written);
    }
}

TEST(Bindings, CodesWithoutANameAreWrittenAsNumbersAndDoNotParseBack)
{
    // A code without a name is written as its number, and an unknown kind (3) gives an empty
    // string. Neither form is read back by parseBinding.
    EXPECT_EQ(formatBinding({0, 0, true}), "key:0");
    EXPECT_EQ(formatBinding({1, 200, true}), "pad:200");
    EXPECT_EQ(formatBinding({2, 99, false}), "axis:99-");
    EXPECT_EQ(formatBinding({3, 1, true}), "");
    Binding b;
    EXPECT_FALSE(parseBinding("pad:200", b));
}

TEST(Bindings, DefaultsInTheirTextForm)
{
    // One line per action in index order, ten in all. This is the same order as the bindings
    // vector in the controls window tests.
    const char* expected[kActionCount] = {
        "key:Up, key:W, pad:dpup, axis:lefty-",
        "key:Down, key:S, pad:dpdown, axis:lefty+",
        "key:Left, key:A, pad:dpleft, axis:leftx-",
        "key:Right, key:D, pad:dpright, axis:leftx+",
        "key:Space, pad:a",
        "key:Return, pad:start",
        "key:Escape, pad:b",
        "key:Left Shift, pad:leftstick, axis:righttrigger+",
        "key:Tab, pad:y",
        "key:F1, key:Home, pad:back",
    };
    for (int32_t i = 0; i < kActionCount; ++i) {
        SCOPED_TRACE(getActionName(i));
        EXPECT_EQ(formatBindingList(getDefaultBindings(i)), expected[i]);
        // The live table must equal the defaults here, so any test that changes bindings resets
        // them afterwards.
        EXPECT_EQ(getActionBindings(i), getDefaultBindings(i));
    }
    // Indices outside 0 to kActionCount-1 give empty lists and a null name instead of failing.
    EXPECT_TRUE(getDefaultBindings(10).empty());
    EXPECT_TRUE(getDefaultBindings(-1).empty());
    EXPECT_TRUE(getActionBindings(10).empty());
    EXPECT_EQ(getActionName(10), nullptr);
}

TEST(Bindings, SetAndReset)
{
    setActionBindings(kActionMap, {{0, SDL_SCANCODE_M, true}});
    // An action index out of range is ignored without error and changes nothing.
    setActionBindings(42, {{0, SDL_SCANCODE_M, true}});   // ignored
    EXPECT_EQ(getActionBindings(kActionMap), (BindingList{{0, SDL_SCANCODE_M, true}}));
    resetBindingsToDefaults();
    EXPECT_EQ(getActionBindings(kActionMap), getDefaultBindings(kActionMap));
}

// --- Input bytes from a keyboard state ---

struct Keys {
    bool state[SDL_SCANCODE_COUNT] = {};
    // Indexed by scancode like SDL's keyboard state, so the array can be passed wherever that
    // state is read.
    explicit Keys(std::initializer_list<SDL_Scancode> held)
    {
        for (SDL_Scancode s : held) state[s] = true;
    }
};

struct InputCase {
    const char* name;
    std::initializer_list<SDL_Scancode> held;
    uint8_t joyD, click, key;
};

// Clears the three global output bytes first, so each check sees only what this call produced.
void runGameInput(const bool* keys, SDL_Gamepad* pad)
{
    JoyD = Click = key = 0;
    updateGameInput(keys, SDL_SCANCODE_COUNT, pad);
}

TEST(GameInput, KeyboardGivesTheInputBytes)
{
    resetBindingsToDefaults();
    // key takes 28 for confirm, 27 for cancel and 15 for map. When several are held, confirm wins
    // over cancel and cancel over map. JoyD bits are 1 up, 2 down, 4 left, 8 right and 0x40 run,
    // and Click is 1 for the action. F1, bound to another action, sets none of the three bytes.
    const InputCase cases[] = {
        {"nothing", {}, 0, 0, 0},
        {"confirm and cancel", {SDL_SCANCODE_RETURN, SDL_SCANCODE_ESCAPE}, 0, 0, 28},
        {"cancel and map", {SDL_SCANCODE_ESCAPE, SDL_SCANCODE_TAB}, 0, 0, 27},
        {"all three", {SDL_SCANCODE_TAB, SDL_SCANCODE_ESCAPE, SDL_SCANCODE_RETURN}, 0, 0, 28},
        {"map", {SDL_SCANCODE_TAB}, 0, 0, 15},
        {"run", {SDL_SCANCODE_LSHIFT}, 0x40, 0, 0},
        {"right shift is not run", {SDL_SCANCODE_RSHIFT}, 0, 0, 0},
        {"up and right", {SDL_SCANCODE_W, SDL_SCANCODE_RIGHT}, 1 | 8, 0, 0},
        {"down left running", {SDL_SCANCODE_S, SDL_SCANCODE_A, SDL_SCANCODE_LSHIFT}, 2 | 4 | 0x40, 0, 0},
        {"action", {SDL_SCANCODE_SPACE}, 0, 1, 0},
        {"options key alone", {SDL_SCANCODE_F1}, 0, 0, 0},
    };
    for (const InputCase& c : cases) {
        SCOPED_TRACE(c.name);
        Keys keys(c.held);
        runGameInput(keys.state, nullptr);
        EXPECT_EQ(JoyD, c.joyD);
        EXPECT_EQ(Click, c.click);
        EXPECT_EQ(key, c.key);
    }
}

TEST(GameInput, KeyCodesPastTheKeyCountAreNotHeld)
{
    resetBindingsToDefaults();
    Keys keys({SDL_SCANCODE_SPACE});
    EXPECT_TRUE(isActionDown(kActionAction, keys.state, SDL_SCANCODE_COUNT, nullptr));
    // The third argument is the array length. With a length equal to SDL_SCANCODE_SPACE, Space's
    // index is out of range, so it counts as not held.
    EXPECT_FALSE(isActionDown(kActionAction, keys.state, SDL_SCANCODE_SPACE, nullptr));
    setActionBindings(kActionAction, {{0, -5, true}, {0, 100000, true}});
    // Negative codes and codes far past the array are skipped, and a null array with length 0
    // holds nothing.
    EXPECT_FALSE(isActionDown(kActionAction, keys.state, SDL_SCANCODE_COUNT, nullptr));
    EXPECT_FALSE(isActionDown(kActionAction, nullptr, 0, nullptr));
    resetBindingsToDefaults();
}

TEST(GameInput, RebindingChangesWhatIsHeld)
{
    resetBindingsToDefaults();
    setActionBindings(kActionAction, {{0, SDL_SCANCODE_E, true}});
    Keys space({SDL_SCANCODE_SPACE}), e({SDL_SCANCODE_E});
    runGameInput(space.state, nullptr);
    EXPECT_EQ(Click, 0);
    runGameInput(e.state, nullptr);
    EXPECT_EQ(Click, 1);
    resetBindingsToDefaults();
}

// --- Virtual gamepads ---

class VirtualPadTest : public testing::Test {
protected:
    void SetUp() override
    {
        // Virtual joysticks need the SDL gamepad subsystem, which this test initialises and then
        // quits in TearDown.
        ASSERT_TRUE(SDL_Init(SDL_INIT_VIDEO | SDL_INIT_GAMEPAD)) << SDL_GetError();
        resetBindingsToDefaults();
        getAnalogSettings() = AnalogSettings{};
        platformHooks = PlatformHooks{};
    }
    void TearDown() override
    {
        // The pad is closed before its virtual device is detached. The UI and options flags are
        // cleared so the next test starts with input free.
        closeGamepad();
        for (SDL_JoystickID id : attached) SDL_DetachVirtualJoystick(id);
        platformHooks = PlatformHooks{};
        inputSuppressed = uiTookInput = optionsWasDown = false;
        SDL_Quit();
    }

    // Declares every standard gamepad axis and button, so joystick indices line up with
    // SDL_GamepadAxis and SDL_GamepadButton. An id of 0 means the attach failed.
    SDL_JoystickID attach(const char* name)
    {
        SDL_VirtualJoystickDesc desc;
        SDL_INIT_INTERFACE(&desc);
        desc.type = SDL_JOYSTICK_TYPE_GAMEPAD;
        desc.naxes = SDL_GAMEPAD_AXIS_COUNT;
        desc.nbuttons = SDL_GAMEPAD_BUTTON_COUNT;
        desc.name = name;
        SDL_JoystickID id = SDL_AttachVirtualJoystick(&desc);
        EXPECT_NE(id, 0u) << SDL_GetError();
        attached.push_back(id);
        return id;
    }
    void detach(SDL_JoystickID id)
    {
        SDL_DetachVirtualJoystick(id);
        std::erase(attached, id);
    }

    // Values written on the open pad's joystick reach the gamepad at the next update.
    static void setAxis(SDL_GamepadAxis axis, int16_t value)
    {
        ASSERT_TRUE(gamepadOpen);
        SDL_SetJoystickVirtualAxis(SDL_GetGamepadJoystick(openGamepad), axis, value);
        SDL_UpdateGamepads();
    }
    // A trigger's joystick axis spans the full range for the pad's 0 to 32767.
    static void setTrigger(SDL_GamepadAxis axis, int32_t value)
    {
        // Maps 0..32767 onto the joystick's -32768..32767. For example, 0 gives -32768, 20000
        // gives 7232, and 32767 gives 32766 + 1 = 32767.
        setAxis(axis, static_cast<int16_t>(2 * value - 32768 + (value == 32767)));
    }
    static void setButton(SDL_GamepadButton button, bool down)
    {
        ASSERT_TRUE(gamepadOpen);
        SDL_SetJoystickVirtualButton(SDL_GetGamepadJoystick(openGamepad), button, down);
        SDL_UpdateGamepads();
    }

    std::vector<SDL_JoystickID> attached;
    bool noKeys[SDL_SCANCODE_COUNT] = {};
};

TEST_F(VirtualPadTest, FirstGamepadOpensAndLogs)
{
    attach("Test Pad");
    fx::LogCapture log;
    openFirstGamepad();
    ASSERT_TRUE(gamepadOpen);
    EXPECT_TRUE(log.contains("[INP] Controller connected: Test Pad\n"));
    // The device-added event for a pad that is already open changes nothing and logs nothing more.
    processEvents();   // its added event finds it open: nothing more
    EXPECT_EQ(log.text(), "[INP] Controller connected: Test Pad\n");
}

TEST_F(VirtualPadTest, OpeningFromAnotherThreadWaitsForTheEventPump)
{
    attach("Test Pad");
    std::thread gameThread(openFirstGamepad);
    gameThread.join();
    // A call from another thread does not open the pad itself; it opens at the next processEvents
    // on this thread.
    EXPECT_FALSE(gamepadOpen);
    fx::LogCapture log;
    processEvents();
    EXPECT_TRUE(gamepadOpen);
    EXPECT_TRUE(log.contains("[INP] Controller connected: Test Pad\n"));
}

TEST_F(VirtualPadTest, HotPlugOpensTheAddedPadAndOnlyItsRemovalClosesIt)
{
    processEvents();
    ASSERT_FALSE(gamepadOpen);
    fx::LogCapture log;
    SDL_JoystickID first = attach("First Pad");
    processEvents();
    ASSERT_TRUE(gamepadOpen);
    EXPECT_EQ(SDL_GetGamepadID(openGamepad), first);
    EXPECT_TRUE(log.contains("[INP] Controller connected: First Pad\n"));

    // Only the first pad is opened; a second one is not even logged.
    SDL_JoystickID second = attach("Second Pad");
    processEvents();
    EXPECT_EQ(SDL_GetGamepadID(openGamepad), first);
    EXPECT_FALSE(log.contains("Second Pad"));

    // Removing the pad that is not open leaves the open one alone.
    detach(second);
    processEvents();
    ASSERT_TRUE(gamepadOpen);
    EXPECT_EQ(SDL_GetGamepadID(openGamepad), first);
    EXPECT_FALSE(log.contains("[INP] Controller disconnected"));

    detach(first);
    processEvents();
    EXPECT_FALSE(gamepadOpen);
    EXPECT_EQ(openGamepad, nullptr);
    EXPECT_TRUE(log.contains("[INP] Controller disconnected\n"));

    attach("Third Pad");
    processEvents();
    EXPECT_TRUE(gamepadOpen);
    EXPECT_TRUE(log.contains("[INP] Controller connected: Third Pad\n"));
}

TEST_F(VirtualPadTest, ButtonsAndTriggerGiveTheInputBytes)
{
    attach("Test Pad");
    openFirstGamepad();
    setButton(SDL_GAMEPAD_BUTTON_START, true);
    setButton(SDL_GAMEPAD_BUTTON_EAST, true);
    runGameInput(noKeys, openGamepad);
    // Start (confirm) and east (cancel) are held together, and confirm's 28 wins.
    EXPECT_EQ(key, 28);
    setButton(SDL_GAMEPAD_BUTTON_START, false);
    setButton(SDL_GAMEPAD_BUTTON_NORTH, true);
    runGameInput(noKeys, openGamepad);
    EXPECT_EQ(key, 27);
    setButton(SDL_GAMEPAD_BUTTON_EAST, false);
    setButton(SDL_GAMEPAD_BUTTON_NORTH, false);
    setButton(SDL_GAMEPAD_BUTTON_SOUTH, true);
    setButton(SDL_GAMEPAD_BUTTON_DPAD_LEFT, true);
    runGameInput(noKeys, openGamepad);
    EXPECT_EQ(Click, 1);
    EXPECT_EQ(JoyD, 4);
    EXPECT_EQ(key, 0);
    setButton(SDL_GAMEPAD_BUTTON_SOUTH, false);
    setButton(SDL_GAMEPAD_BUTTON_DPAD_LEFT, false);

    setTrigger(SDL_GAMEPAD_AXIS_RIGHT_TRIGGER, 20000);
    // Small rounding through the joystick-to-gamepad conversion is tolerated.
    EXPECT_NEAR(SDL_GetGamepadAxis(openGamepad, SDL_GAMEPAD_AXIS_RIGHT_TRIGGER), 20000, 2);
    runGameInput(noKeys, openGamepad);
    // 20000 holds run and 15000 does not, so the trigger's threshold lies between them.
    EXPECT_EQ(JoyD, 0x40);
    setTrigger(SDL_GAMEPAD_AXIS_RIGHT_TRIGGER, 15000);
    runGameInput(noKeys, openGamepad);
    EXPECT_EQ(JoyD, 0);

    // Triggers only give 0 to 1: a trigger bound negative is never held.
    setActionBindings(kActionRun, {{2, SDL_GAMEPAD_AXIS_RIGHT_TRIGGER, false}});
    for (int32_t v : {0, 16000, 32767}) {
        setTrigger(SDL_GAMEPAD_AXIS_RIGHT_TRIGGER, v);
        EXPECT_FALSE(isActionDown(kActionRun, noKeys, SDL_SCANCODE_COUNT, openGamepad)) << v;
    }
}

TEST_F(VirtualPadTest, StickThresholdAfterTheDeadZone)
{
    attach("Test Pad");
    openFirstGamepad();
    // raw / 32768 = v; (v - 0.15) / 0.85 is the value tested against 0.3.
    struct StickCase { int16_t raw; uint8_t joyD; };
    const StickCase cases[] = {
        {13400, 8},     // 0.3046: just past the threshold
        {12992, 0},     // 0.29
        {-13400, 4},
        {4000, 0},      // inside the dead zone
        {32767, 8},
        {-32768, 4},
    };
    for (const StickCase& c : cases) {
        SCOPED_TRACE(c.raw);
        setAxis(SDL_GAMEPAD_AXIS_LEFTX, c.raw);
        runGameInput(noKeys, openGamepad);
        EXPECT_EQ(JoyD, c.joyD);
    }
    setAxis(SDL_GAMEPAD_AXIS_LEFTX, 0);
    // readAxis gives -1..1. invertY flips the sign of Y, and a null pad reads 0.
    EXPECT_FLOAT_EQ(readAxis(openGamepad, SDL_GAMEPAD_AXIS_LEFTX), 0.0f);
    setAxis(SDL_GAMEPAD_AXIS_LEFTY, -32768);
    EXPECT_FLOAT_EQ(readAxis(openGamepad, SDL_GAMEPAD_AXIS_LEFTY), -1.0f);
    getAnalogSettings().invertY = true;
    EXPECT_FLOAT_EQ(readAxis(openGamepad, SDL_GAMEPAD_AXIS_LEFTY), 1.0f);
    EXPECT_FLOAT_EQ(readAxis(nullptr, SDL_GAMEPAD_AXIS_LEFTY), 0.0f);
}

TEST_F(VirtualPadTest, AnalogStickState)
{
    attach("Test Pad");
    openFirstGamepad();
    setAxis(SDL_GAMEPAD_AXIS_LEFTX, 32767);
    setAxis(SDL_GAMEPAD_AXIS_LEFTY, 32767);
    setButton(SDL_GAMEPAD_BUTTON_DPAD_UP, true);
    runGameInput(noKeys, openGamepad);
    // A reference to shared state that each runGameInput rewrites in place, so the later checks
    // read fresh values.
    const AnalogStickState& st = getAnalogStickState();
    EXPECT_TRUE(st.active);
    EXPECT_NEAR(st.x, 1.0f, 1e-4);
    EXPECT_NEAR(st.y, 1.0f, 1e-4);
    // Down and right come only from the stick's own axes; up from the D-pad.
    EXPECT_EQ(st.actionBits, 1);
    EXPECT_EQ(JoyD, 1 | 2 | 8);

    // A small push: the stick stays inactive.
    setAxis(SDL_GAMEPAD_AXIS_LEFTX, 13000);
    setAxis(SDL_GAMEPAD_AXIS_LEFTY, 0);
    runGameInput(noKeys, openGamepad);
    EXPECT_FALSE(st.active);
    EXPECT_EQ(st.actionBits, 0);

    // Without the modern stick the state stays inactive, JoyD still follows.
    getAnalogSettings().modernStick = false;
    setButton(SDL_GAMEPAD_BUTTON_DPAD_UP, false);
    setAxis(SDL_GAMEPAD_AXIS_LEFTX, 32767);
    runGameInput(noKeys, openGamepad);
    EXPECT_FALSE(st.active);
    EXPECT_EQ(JoyD, 8);
}

TEST_F(VirtualPadTest, OptionsActionIsEdgeTriggered)
{
    static int calls;
    calls = 0;
    platformHooks.onOptionsAction = [] { ++calls; };
    attach("Test Pad");
    openFirstGamepad();
    setButton(SDL_GAMEPAD_BUTTON_BACK, true);
    processEvents();
    // Holding the button across two event rounds fires the hook once. Only a release followed by a
    // new press fires it again.
    processEvents();
    EXPECT_EQ(calls, 1);
    setButton(SDL_GAMEPAD_BUTTON_BACK, false);
    processEvents();
    setButton(SDL_GAMEPAD_BUTTON_BACK, true);
    processEvents();
    EXPECT_EQ(calls, 2);
}

TEST_F(VirtualPadTest, NothingReachesTheGameUntilReleasedAfterTheUi)
{
    static bool uiOpen;
    uiOpen = true;
    platformHooks.uiWantsInput = [] { return uiOpen; };
    attach("Test Pad");
    openFirstGamepad();
    // While the UI wants input, nothing reaches the game bytes and uiTookInput stays set.
    setButton(SDL_GAMEPAD_BUTTON_EAST, true);   // cancel held to close the window
    processEvents();
    EXPECT_EQ(key, 0);
    EXPECT_TRUE(uiTookInput);
    EXPECT_TRUE(osystem_isInputTakenByUi());

    uiOpen = false;
    // Even after the UI gives input back, the still-held button stays blocked, so it cannot act in
    // the game as well.
    processEvents();
    EXPECT_EQ(key, 0);
    EXPECT_TRUE(uiTookInput);
    processEvents();
    EXPECT_EQ(key, 0);

    setButton(SDL_GAMEPAD_BUTTON_EAST, false);
    // Only after a release is input handed back, and a new press then gives cancel's 27.
    processEvents();
    EXPECT_FALSE(uiTookInput);
    setButton(SDL_GAMEPAD_BUTTON_EAST, true);
    processEvents();
    EXPECT_EQ(key, 27);
}

TEST_F(VirtualPadTest, GamepadUseHidesTheCursorAndTheMouseShowsIt)
{
    attach("Test Pad");
    openFirstGamepad();
    processEvents();
    cursorHidden = false;
    setAxis(SDL_GAMEPAD_AXIS_LEFTX, 7000);   // not beyond 8000
    processEvents();
    EXPECT_FALSE(osystem_isCursorHidden());
    // A button press hides the cursor, and mouse motion shows it again.
    setButton(SDL_GAMEPAD_BUTTON_SOUTH, true);
    processEvents();
    EXPECT_TRUE(osystem_isCursorHidden());

    SDL_Event motion{};
    motion.type = SDL_EVENT_MOUSE_MOTION;
    SDL_PushEvent(&motion);
    processEvents();
    EXPECT_FALSE(osystem_isCursorHidden());
}

TEST_F(VirtualPadTest, KeysReachTheHookExceptReturnAndRepeats)
{
    static std::vector<int32_t> keys;
    keys.clear();
    platformHooks.onKey = [](int32_t code) { keys.push_back(code); };
    auto push = [](SDL_Scancode code, bool repeat) {
        SDL_Event e{};
        e.type = SDL_EVENT_KEY_DOWN;
        e.key.scancode = code;
        e.key.repeat = repeat;
        SDL_PushEvent(&e);
    };
    push(SDL_SCANCODE_F5, false);
    push(SDL_SCANCODE_F5, true);
    push(SDL_SCANCODE_RETURN, false);
    push(SDL_SCANCODE_F6, false);
    processEvents();
    // Auto-repeats and Return are not passed to the hook; each other fresh key press reaches it
    // once, in order.
    EXPECT_EQ(keys, (std::vector<int32_t>{SDL_SCANCODE_F5, SDL_SCANCODE_F6}));
}

TEST_F(VirtualPadTest, WindowEventsAndSnapshot)
{
    SDL_Event e{};
    e.type = SDL_EVENT_WINDOW_RESIZED;
    SDL_PushEvent(&e);
    processEvents();
    // A resize event sets windowResized until osystem_clearWindowResized clears it.
    EXPECT_EQ(windowResized, 1);
    osystem_clearWindowResized();
    EXPECT_EQ(windowResized, 0);

    int32_t count = 0;
    // The snapshot is SDL's full keyboard array; no key is held in the test.
    const bool* keys = getKeyboardSnapshot(&count);
    EXPECT_EQ(count, SDL_SCANCODE_COUNT);
    ASSERT_NE(keys, nullptr);
    EXPECT_FALSE(keys[SDL_SCANCODE_SPACE]);
}

TEST_F(VirtualPadTest, EventsReachImGuiOnceItsBackEndIsUp)
{
    SDL_WindowID windowId = 0;
    auto pushMotion = [&windowId](SDL_MouseID which, float x) {
        SDL_Event e{};
        e.type = SDL_EVENT_MOUSE_MOTION;
        e.motion.windowID = windowId;   // the back end takes only its window's events
        e.motion.which = which;
        e.motion.x = x;
        e.motion.y = 20;
        SDL_PushEvent(&e);
    };
    pushMotion(1, 5);
    // Without an ImGui context, processEvents must skip forwarding events rather than fail.
    processEvents();   // no ImGui yet: nothing to feed, nothing breaks

    SDL_Window* window = SDL_CreateWindow("input test", 320, 200, 0);
    ASSERT_NE(window, nullptr) << SDL_GetError();
    windowId = SDL_GetWindowID(window);
    ImGui::CreateContext();
    ASSERT_TRUE(ImGui_ImplSDL3_InitForOther(window));
    // Events from window creation and back-end setup are dropped, so the queue holds only the two
    // motions pushed next.
    SDL_PumpEvents();
    SDL_FlushEvents(SDL_EVENT_FIRST, SDL_EVENT_LAST);
    GImGui->InputEventsQueue.clear();

    pushMotion(1, 10);
    pushMotion(SDL_TOUCH_MOUSEID, 30);   // off every touch control: passed on too
    processEvents();
    std::vector<ImGuiMouseSource> sources;
    // Only mouse-position events are kept, and each one's source tells mouse input from touch
    // input.
    for (const ImGuiInputEvent& e : GImGui->InputEventsQueue)
        if (e.Type == ImGuiInputEventType_MousePos) sources.push_back(e.MousePos.MouseSource);
    EXPECT_EQ(sources, (std::vector<ImGuiMouseSource>{ImGuiMouseSource_Mouse, ImGuiMouseSource_TouchScreen}));

    ImGui_ImplSDL3_Shutdown();
    ImGui::DestroyContext();
    SDL_DestroyWindow(window);
}

} // namespace
