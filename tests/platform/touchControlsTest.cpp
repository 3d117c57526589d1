// The touch controls' layout, hit tests and finger handling, on the state
// record without a window.
#include <gtest/gtest.h>

#include "data/detect.h"
#include "platform/bindings.h"
#include "platform/touchControls.h"

namespace {

class TouchControlsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        gameId = 0;
        resetBindingsToDefaults();
        layout(1280, 720, 1.0f, GameViewport{160, 0, 960, 720});
    }
    void TearDown() override
    {
        touchControls = TouchControls();
        resetBindingsToDefaults();
        gameId = 0;
    }
    void layout(float w, float h, float s, GameViewport viewport)
    {
        touchControls = TouchControls();
        layoutTouchControls(touchControls, w, h, s, viewport);
        touchControls.stickBase = touchControls.stickKnob = touchControls.stickHome;
    }
    static void finger(SDL_EventType type, int64_t id, float x, float y)
    {
        SDL_Event e{};
        e.type = type;
        e.tfinger.fingerID = static_cast<SDL_FingerID>(id);
        e.tfinger.x = x / touchControls.width;
        e.tfinger.y = y / touchControls.height;
        onTouchEvent(e);
    }
    static void down(int64_t id, float x, float y) { finger(SDL_EVENT_FINGER_DOWN, id, x, y); }
    static void move(int64_t id, float x, float y) { finger(SDL_EVENT_FINGER_MOTION, id, x, y); }
    static void up(int64_t id) { finger(SDL_EVENT_FINGER_UP, id, 0, 0); }
    static int32_t usedFingers()
    {
        int32_t n = 0;
        for (const TouchFinger& f : touchControls.fingers) n += f.used ? 1 : 0;
        return n;
    }
};

TEST_F(TouchControlsTest, LayoutPlacesEveryControl)
{
    const struct {
        float w, h, s;
        GameViewport viewport;
        TouchPoint a, b, x, y, back, start, rt, dpad, stickHome;
    } cases[] = {
        // Narrow side bars: the face buttons keep their margin, the D-pad sits in the left bar.
        {1280, 720, 1, {160, 0, 960, 720},
         {1184, 678}, {1238, 624}, {1130, 624}, {1184, 570}, {80, 32}, {1184, 32}, {1184, 76}, {80, 650}, {80, 530}},
        // No bars at scale 2: everything at its fixed distance from the edges.
        {1280, 720, 2, {0, 0, 1280, 720},
         {1088, 636}, {1196, 528}, {980, 528}, {1088, 420}, {140, 64}, {1088, 64}, {1088, 152}, {140, 580}, {140, 340}},
        // Wide bars: the cluster is centred in the right bar.
        {1920, 1080, 1, {240, 0, 1440, 1080},
         {1800, 1038}, {1854, 984}, {1746, 984}, {1800, 930}, {120, 32}, {1800, 32}, {1800, 76}, {120, 1010}, {120, 890}},
    };
    for (const auto& c : cases) {
        layout(c.w, c.h, c.s, c.viewport);
        const TouchControls& t = touchControls;
        const TouchPoint expected[7] = {c.a, c.b, c.x, c.y, c.back, c.start, c.rt};
        for (int32_t i = 0; i < 7; ++i) {
            EXPECT_FLOAT_EQ(t.buttonPos[i].x, expected[i].x) << c.w << " button " << i;
            EXPECT_FLOAT_EQ(t.buttonPos[i].y, expected[i].y) << c.w << " button " << i;
        }
        EXPECT_FLOAT_EQ(t.dpadCentre.x, c.dpad.x);
        EXPECT_FLOAT_EQ(t.dpadCentre.y, c.dpad.y);
        EXPECT_FLOAT_EQ(t.stickHome.x, c.stickHome.x);
        EXPECT_FLOAT_EQ(t.stickHome.y, c.stickHome.y);
        EXPECT_FLOAT_EQ(t.buttonRadius, 26 * c.s);
        EXPECT_FLOAT_EQ(t.stickRadius, 50 * c.s);
    }
}

TEST_F(TouchControlsTest, OnlyButtonsSomeActionUsesAreShownAndHit)
{
    // Defaults: X is bound to nothing, Y only to the map, which counts in the third game.
    const bool firstGame[7] = {true, true, false, false, true, true, true};
    for (int32_t i = 0; i < 7; ++i) EXPECT_EQ(touchControls.buttonVisible[i], firstGame[i]) << i;
    EXPECT_EQ(touchControlHitTest(touchControls, touchControls.buttonPos[3]), -1);
    gameId = 3;
    layout(1280, 720, 1.0f, GameViewport{160, 0, 960, 720});
    EXPECT_TRUE(touchControls.buttonVisible[3]);
    EXPECT_EQ(touchControlHitTest(touchControls, touchControls.buttonPos[3]), 3);
    // Unbinding the right trigger hides RT.
    setActionBindings(kActionRun, {Binding{1, SDL_GAMEPAD_BUTTON_LEFT_STICK, true}});
    layout(1280, 720, 1.0f, GameViewport{160, 0, 960, 720});
    EXPECT_FALSE(touchControls.buttonVisible[6]);
}

TEST_F(TouchControlsTest, HitTestsReachAroundPillsAndPickTheNearerCircle)
{
    const TouchControls& t = touchControls;
    const struct {
        TouchPoint p;
        int32_t hit;
    } cases[] = {
        {{80 + 46 + 8, 32}, 4},        // Back, 8 px outside its rectangle
        {{80 + 46 + 8.5f, 32}, -1},    // just beyond
        {{80, 32 + 16 + 8}, 4},
        {{1184, 76 + 16 + 7}, 6},      // RT, below
        {{1184, 678 + 33}, 0},         // A at 1.27 x its radius
        {{1184, 678 + 34}, -1},        // beyond 1.3 x
        {{1218, 644}, 1},              // between A and B, nearer B
        {{1200, 666}, 0},              // nearer A
        {{640, 360}, -1},
    };
    for (const auto& c : cases) EXPECT_EQ(touchControlHitTest(t, c.p), c.hit) << c.p.x << "," << c.p.y;
    EXPECT_TRUE(isNearTouchControl(t, {80 - 62, 650 + 62}));
    EXPECT_FALSE(isNearTouchControl(t, {80 - 63, 650}));
}

TEST_F(TouchControlsTest, FingersPressButtonsDpadAndStick)
{
    down(1, 1184, 678);   // A
    EXPECT_TRUE(touchControls.touchMode);
    EXPECT_TRUE(getTouchButton(SDL_GAMEPAD_BUTTON_SOUTH));
    move(1, 600, 100);    // a button keeps its finger wherever it goes
    EXPECT_TRUE(getTouchButton(SDL_GAMEPAD_BUTTON_SOUTH));

    down(2, 80 - 30, 650 - 30);   // the D-pad's top-left corner: up and left
    EXPECT_TRUE(getTouchButton(SDL_GAMEPAD_BUTTON_DPAD_UP));
    EXPECT_TRUE(getTouchButton(SDL_GAMEPAD_BUTTON_DPAD_LEFT));
    EXPECT_FALSE(getTouchButton(SDL_GAMEPAD_BUTTON_DPAD_DOWN));
    move(2, 80 + 30, 650);        // slid to the right arm
    EXPECT_FALSE(getTouchButton(SDL_GAMEPAD_BUTTON_DPAD_UP));
    EXPECT_TRUE(getTouchButton(SDL_GAMEPAD_BUTTON_DPAD_RIGHT));

    down(3, 1184, 76);            // RT drives the trigger axis
    EXPECT_FLOAT_EQ(getTouchAxis(SDL_GAMEPAD_AXIS_RIGHT_TRIGGER), 1.0f);
    up(3);
    EXPECT_FLOAT_EQ(getTouchAxis(SDL_GAMEPAD_AXIS_RIGHT_TRIGGER), 0.0f);

    up(1);
    EXPECT_FALSE(getTouchButton(SDL_GAMEPAD_BUTTON_SOUTH));
    up(2);
    EXPECT_EQ(touchControls.dpadBits, 0);
    EXPECT_EQ(usedFingers(), 0);
}

TEST_F(TouchControlsTest, StickFollowsOneFingerOnTheLeft)
{
    down(1, 300, 400);
    ASSERT_TRUE(touchControls.stickActive);
    EXPECT_FLOAT_EQ(touchControls.stickBase.x, 300);
    EXPECT_FLOAT_EQ(touchControls.stickBase.y, 400);
    move(1, 325, 390);
    EXPECT_NEAR(getTouchAxis(SDL_GAMEPAD_AXIS_LEFTX), 0.5f, 1e-4);
    EXPECT_NEAR(getTouchAxis(SDL_GAMEPAD_AXIS_LEFTY), -0.2f, 1e-4);
    move(1, 500, 400);   // pulled back onto the rim
    EXPECT_NEAR(getTouchAxis(SDL_GAMEPAD_AXIS_LEFTX), 1.0f, 1e-4);

    down(2, 350, 200);   // a second finger on the left while the stick is held: nothing
    EXPECT_EQ(usedFingers(), 1);
    EXPECT_FLOAT_EQ(touchControls.stickBase.x, 300);
    down(3, 900, 300);   // the right side off every control: nothing
    EXPECT_EQ(usedFingers(), 1);

    up(1);
    EXPECT_FALSE(touchControls.stickActive);
    EXPECT_FLOAT_EQ(getTouchAxis(SDL_GAMEPAD_AXIS_LEFTX), 0.0f);
}

TEST_F(TouchControlsTest, StickBaseKeepsItsRadiusFromTheEdges)
{
    const struct {
        TouchPoint p, base;
    } cases[] = {{{10, 715}, {50, 670}}, {{5, 5}, {50, 50}}, {{500, 300}, {500, 300}}};
    for (const auto& c : cases) {
        down(1, c.p.x, c.p.y);
        EXPECT_FLOAT_EQ(touchControls.stickBase.x, c.base.x) << c.p.x << "," << c.p.y;
        EXPECT_FLOAT_EQ(touchControls.stickBase.y, c.base.y) << c.p.x << "," << c.p.y;
        up(1);
    }
}

TEST_F(TouchControlsTest, BackKeyIsTheEastButtonEvenWhenHidden)
{
    SDL_Event e{};
    e.type = SDL_EVENT_KEY_DOWN;
    e.key.scancode = SDL_SCANCODE_AC_BACK;
    onTouchEvent(e);
    EXPECT_FALSE(touchControls.touchMode);
    EXPECT_TRUE(getTouchButton(SDL_GAMEPAD_BUTTON_EAST));
    e.type = SDL_EVENT_KEY_UP;
    onTouchEvent(e);
    EXPECT_FALSE(getTouchButton(SDL_GAMEPAD_BUTTON_EAST));
}

TEST_F(TouchControlsTest, OptionsWindowReleasesEveryTouchAndTakesNone)
{
    down(1, 1184, 678);
    down(2, 300, 400);
    updateTouchControls(true);   // no window: the layout stays as it was
    EXPECT_EQ(usedFingers(), 0);
    EXPECT_FALSE(getTouchButton(SDL_GAMEPAD_BUTTON_SOUTH));
    EXPECT_FALSE(touchControls.stickActive);
    down(3, 1184, 678);
    EXPECT_EQ(usedFingers(), 0);
    EXPECT_FALSE(getTouchButton(SDL_GAMEPAD_BUTTON_SOUTH));
    updateTouchControls(false);
    down(3, 1184, 678);
    EXPECT_TRUE(getTouchButton(SDL_GAMEPAD_BUTTON_SOUTH));
}

TEST_F(TouchControlsTest, ElevenFingersKeepTen)
{
    for (int64_t id = 0; id < 11; ++id) down(id, 1184, 678);
    EXPECT_EQ(usedFingers(), 10);
    up(10);   // never taken: nothing to release
    EXPECT_EQ(usedFingers(), 10);
}

}   // namespace
