/*
 * Checks the game clock with the frame hooks replaced by a scripted clock. Each nextFrame asks
 * startFrame for a tick count, credits it to tickCounter and gameTimer, and calls endFrame.
 * Freezes nest: getTimerForSave reports the value saved at the first freeze, and the last unfreeze
 * puts both counters back to it. The options-window case shows one frame opening a window that
 * runs its own frames frozen. The ramp cases read interpolated values and angles against
 * gameTimer, which they move directly with setTimer.
 */
#include "world/gameTime.h"

#include <gtest/gtest.h>

#include <vector>

#include "platform/hooks.h"
#include "render/frame.h"
#include "render/services.h"
#include "support.h"
#include "world/interpolated.h"

namespace {

// A fake clock: each frame credits the next value of the script.
std::vector<int32_t> s_script;
// Index of the next script value; once it reaches the end, every frame credits 1 tick.
size_t s_scriptPos = 0;
int32_t s_endFrames = 0;

int32_t fakeStartFrame()
{
    return s_scriptPos < s_script.size() ? s_script[s_scriptPos++] : 1;
}
void fakeEndFrame() { ++s_endFrames; }

class GameTime : public ::testing::Test {
protected:
    // Resets the script and counters and installs the fake hooks. It removes any options hook so a
    // frame never opens the window, and sets the clock to 1000 so every case starts from a known
    // time.
    void SetUp() override
    {
        s_script.clear();
        s_scriptPos = 0;
        s_endFrames = 0;
        frameStepHooks.startFrame = fakeStartFrame;
        frameStepHooks.endFrame = fakeEndFrame;
        hookOptionsActive = nullptr;
        setTimer(1000);
    }
    static void frames(int count)
    {
        for (int i = 0; i < count; ++i)
            nextFrame();
    }
};

TEST_F(GameTime, FrameStepCreditsTicksFromTheClock)
{
    // The three frames credit 3, 0 and 15 ticks, giving 1000 + 18 = 1018; frameTicks holds only
    // the last frame's 15.
    s_script = {3, 0, 15};
    frames(3);
    EXPECT_EQ(s_endFrames, 3);
    EXPECT_EQ(frameTicks, 15);
    EXPECT_EQ(tickCounter, 1018u);
    EXPECT_EQ(gameTimer, 1018u);
}

TEST_F(GameTime, FreezeHidesTheFrozenSpanAndNests)
{
    freezeTimer();
    // With the script empty each frame credits 1 tick, so ten frames give 1010 while the save
    // value stays at the 1000 of the freeze.
    frames(10);
    EXPECT_EQ(gameTimer, 1010u) << "counters run on while frozen";
    EXPECT_EQ(getTimerForSave(), 1000u);
    freezeTimer();
    frames(5);
    unfreezeTimer();
    EXPECT_EQ(gameTimer, 1015u) << "an inner unfreeze restores nothing";
    EXPECT_EQ(timerFreezeDepth, 1);
    unfreezeTimer();
    EXPECT_EQ(timerFreezeDepth, 0);
    EXPECT_EQ(gameTimer, 1000u);
    EXPECT_EQ(tickCounter, 1000u);
    EXPECT_EQ(getTimerForSave(), 1000u);
    frames(2);
    EXPECT_EQ(gameTimer, 1002u);
}

TEST_F(GameTime, SetTimerWhileFrozenMovesTheRestorePoint)
{
    freezeTimer();
    frames(4);
    // setTimer during a freeze moves the value the last unfreeze restores, so both the four frozen
    // ticks and the three after are dropped.
    setTimer(50);
    EXPECT_EQ(getTimerForSave(), 50u);
    frames(3);
    unfreezeTimer();
    EXPECT_EQ(gameTimer, 50u);
}

TEST_F(GameTime, TicksSinceIsSignedAcrossWrapAndLoads)
{
    uint32_t stamp = 0;
    // The stamp takes the current 1000.
    storeGameTimer(stamp);
    frames(7);
    EXPECT_EQ(ticksSince(stamp), 7);
    setTimer(990);   // a load moved time back
    // 990 − 1000 comes out as the signed −10, not as a huge unsigned count.
    EXPECT_EQ(ticksSince(stamp), -10);
    setTimer(0xFFFFFFFEu);
    storeGameTimer(stamp);
    // Four ticks from 0xFFFFFFFE wrap gameTimer through 0 to 2, and the difference still reads 4.
    frames(4);
    EXPECT_EQ(gameTimer, 2u);
    EXPECT_EQ(ticksSince(stamp), 4);
}

int s_optionsPolls = 0;
int s_optionsOpenPolls = 0;
// True while the remaining count was above zero before its decrement: a count of 4 gives four
// trues, then falses.
bool optionsOpenForThreeFrames()
{
    ++s_optionsPolls;
    return s_optionsOpenPolls-- > 0;
}

bool s_documentShownInside = false;
bool s_captureInside = true;
// Records the document and capture state only on polls made while the window runs.
bool optionsOpenWatchingTheFrame()
{
    if (optionsWindowRunning) {
        s_documentShownInside = documentShown;
        s_captureInside = isSceneCaptureEnabled();
    }
    return optionsOpenForThreeFrames();
}

TEST_F(GameTime, OptionsWindowRunsFrozenAndDoesNotReopenItself)
{
    s_optionsPolls = 0;
    s_optionsOpenPolls = 4;   // the opening poll, then three frames inside
    hookOptionsActive = optionsOpenWatchingTheFrame;
    enableSceneCapture();
    documentShown = false;
    // The outer frame credits 1 tick. The window's three frames credit 2 each, which the freeze
    // drops, so gameTimer ends at 1001.
    s_script = {1, 2, 2, 2};
    std::string log;
    {
        fx::LogCapture capture;
        nextFrame();
        log = capture.text();
    }
    hookOptionsActive = nullptr;

    // One poll in the outer frame, four by the window's loop; none by the
    // window's own frames.
    EXPECT_EQ(s_optionsPolls, 5);
    EXPECT_EQ(s_endFrames, 4);
    EXPECT_EQ(gameTimer, 1001u) << "the window's frames take no game time";
    EXPECT_EQ(optionsWindowRunning, 0);
    EXPECT_TRUE(s_documentShownInside);
    EXPECT_FALSE(s_captureInside);
    EXPECT_FALSE(documentShown);
    EXPECT_TRUE(isSceneCaptureEnabled());
    EXPECT_EQ(log, "[MLOOP] Options window opened (F1)\n[MLOOP] Options window closed\n");
}

TEST_F(GameTime, AngleRampTakesTheShorterWayAndEnds)
{
    InterpolatedValue v;
    // Half a turn is 512, so the shorter way from 1000 to 10 is forward by 34, and the angle is
    // not wrapped. It reads 1000 + 34·2/4 = 1017 at tick 2 and 1034 at tick 4. Once the clock
    // passes the end it gives the target 10 and duration drops to 0.
    initInterpolatedValue(1000, 10, 4, v);
    struct Step { int ticks; int angle; int duration; };
    // The clock advances by each step's ticks: 0, 2, 4, 5 and 10 ticks elapsed in all.
    const Step steps[] = {{0, 1000, 4}, {2, 1017, 4}, {2, 1034, 4}, {1, 10, 0}, {5, 10, 0}};
    for (const Step& s : steps) {
        setTimer(gameTimer + uint32_t(s.ticks));
        SCOPED_TRACE(gameTimer - 1000);
        EXPECT_EQ(getInterpolatedAngle(v), s.angle);
        EXPECT_EQ(v.duration, s.duration);
    }
    // Backwards across zero and the other way round.
    initInterpolatedValue(10, 1000, 4, v);
    // From 10 to 1000 the shorter way is back by 34, so after 2 of 4 ticks the angle is 10 − 17 =
    // −7.
    setTimer(gameTimer + 2);
    EXPECT_EQ(getInterpolatedAngle(v), -7);
    // Exactly half a turn goes forward: 0 + 512·1/2 = 256.
    initInterpolatedValue(0, 512, 2, v);
    setTimer(gameTimer + 1);
    EXPECT_EQ(getInterpolatedAngle(v), 256) << "half a turn goes forward";
}

TEST_F(GameTime, ValueRampsAndIdleRamps)
{
    InterpolatedValue v;
    // A zero duration stamps start with the current 1000 and gives the target at once.
    initInterpolatedValue(0, 5, 0, v);
    EXPECT_EQ(v.start, 1000u);
    EXPECT_EQ(getInterpolatedValue(v), 5);
    EXPECT_EQ(getInterpolatedAngle(v), 5);

    initInterpolatedValue(0, -2000, 40, v);
    // −2000·3/40 = −150.
    setTimer(1003);
    EXPECT_EQ(getInterpolatedValue(v), -150);
    // At the last tick the target comes back and the ramp still stands; one tick later duration
    // drops to 0.
    setTimer(1040);
    EXPECT_EQ(getInterpolatedValue(v), -2000);
    EXPECT_EQ(v.duration, 40);
    setTimer(1041);
    EXPECT_EQ(getInterpolatedValue(v), -2000);
    EXPECT_EQ(v.duration, 0);

    // Truncated toward zero.
    initInterpolatedValue(0, -10, 3, v);
    // −10·1/3 = −3.33, truncated to −3.
    setTimer(gameTimer + 1);
    EXPECT_EQ(getInterpolatedValue(v), -3);
}

TEST_F(GameTime, ExtremeRampsDoNotOverflow)
{
    // A ramp with a negative duration from a damaged script, and a start far
    // from the clock after a load: the products pass 32 bits.
    InterpolatedValue v;
    initInterpolatedValue(0, 1, -2, v);
    // With the elapsed 0x80000000 ticks taken as positive, 1·2^31 / −2 = −1073741824.
    v.start = gameTimer - 0x80000000u;
    EXPECT_EQ(getInterpolatedValue(v), -1073741824);

    initInterpolatedValue(0, 511, -3, v);
    v.start = gameTimer + 0x7FFFFFFFu;
    EXPECT_EQ(getInterpolatedAngle(v), -22016);
}

} // namespace
