// Fades on a fake clock (shader and palette forms), the screen shake and the
// screen copy. No GPU: the layer is not started, its calls do nothing.
#include "render/fades.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/hooks.h"
#include "platform/renderer.h"
#include "render/frame.h"
#include "render/screenEffects.h"
#include "render/services.h"
#include "render/snapshot.h"
#include "world/gameTime.h"
#include "world/mainLoop.h"

namespace {

// A fake clock of one tick a frame; each frame end notes what the frame
// showed: the effects' fade level and the palette fade level.
struct Seen {
    // Read through getScreenEffectsFade() when the frame ends, so it is the shader fade level that
    // this frame showed.
    float effectsFade;
    // Copied from rendererFadeLevel, the level the palette form last applied.
    float paletteFade;
    bool captureOn;
    bool documentShown;
    // Filled from takeSnapshotDrawn(), which SetUp also calls once before any fade runs.
    bool snapshotDrawn;
};
// Holds one entry per ended frame, in order. Its size is the number of frames a fade drew, and it
// is also the frame count that optionsActive compares against.
std::vector<Seen> s_seen;
// The number of ticks each fake frame reports. A fade's logged tick total is its frames times this
// value, so six frames of three ticks log 18.
int32_t s_ticksPerFrame = 1;
// The s_seen size at which optionsActive first answers true; -1 means never.
int32_t s_optionsAskedAtFrame = -1;
int32_t s_optionsFrames = 0;

int32_t fakeStartFrame() { return s_ticksPerFrame; }
void fakeEndFrame()
{
    s_seen.push_back(
        {getScreenEffectsFade(), rendererFadeLevel, isSceneCaptureEnabled(), documentShown, takeSnapshotDrawn()});
}
// With s_optionsAskedAtFrame at 3, the call made once three frames are recorded returns true and
// sets the counter to 2. The next two calls return true (2 to 1, then 1 to 0), and every later
// call returns false because the counter only keeps falling.
bool optionsActive()
{
    // Open at one chosen frame, close after two frames of its own.
    if (s_optionsAskedAtFrame >= 0 && static_cast<int32_t>(s_seen.size()) == s_optionsAskedAtFrame) {
        // Cleared so the window opens only once, even if it is asked again before another frame
        // ends.
        s_optionsAskedAtFrame = -1;
        s_optionsFrames = 2;
        return true;
    }
    return s_optionsFrames-- > 0;
}

// Each test swaps in the fake frame hooks and its own effects object. TearDown restores the saved
// globals and the capture state, so later tests see the real hooks.
class Fades : public ::testing::Test {
protected:
    ScreenEffects fx;
    ScreenEffects* savedEffects = nullptr;
    FrameStepHooks savedHooks{};

    void SetUp() override
    {
        savedEffects = screenEffects;
        savedHooks = frameStepHooks;
        // Frames now take their ticks from fakeStartFrame and are recorded by fakeEndFrame; the
        // third hook stays empty.
        frameStepHooks = FrameStepHooks{fakeStartFrame, fakeEndFrame, nullptr};
        hookOptionsActive = nullptr;
        s_seen.clear();
        s_ticksPerFrame = 1;
        s_optionsAskedAtFrame = -1;
        s_optionsFrames = 0;
        // Outside the main loop a fade draws the background rather than a snapshot of the scene;
        // only the scene tests set this flag.
        inMainLoop = false;
        documentShown = false;
        enableSceneCapture();
        // A handle that counts as a snapshot; the stopped layer draws nothing.
        snapshotTexture = bgfx::TextureHandle{0};
        takeSnapshotDrawn();
        // Game time starts at 5000 so a test can show that fading leaves it unchanged.
        setTimer(5000);
    }
    void TearDown() override
    {
        screenEffects = savedEffects;
        frameStepHooks = savedHooks;
        hookOptionsActive = nullptr;
        inMainLoop = false;
        documentShown = false;
        enableSceneCapture();
        snapshotTexture = BGFX_INVALID_HANDLE;
    }
    // Pointing screenEffects at a fresh object selects the shader form of the fades; tests that
    // set it to null get the palette form.
    void useShaderFades(float startLevel)
    {
        fx = ScreenEffects{};
        fx.fadeLevel = startLevel;
        screenEffects = &fx;
    }
};

std::string capture(void (*fade)(int32_t), int32_t speed)
{
    testing::internal::CaptureStdout();
    fade(speed);
    return testing::internal::GetCapturedStdout();
}

TEST_F(Fades, ShaderFadeInRunsOneFramePerStepAndEndsAtFullLevel)
{
    useShaderFades(0.0f);
    EXPECT_EQ(capture(fadeIn, 16), "[FADE] in: 16 frames, 16 ticks\n");
    ASSERT_EQ(s_seen.size(), 16u);
    for (size_t i = 0; i < s_seen.size(); ++i) {
        // Frame i shows i × 16 / 256, so the levels run from 0 to 240 / 256. The full level is
        // reached only after the last frame.
        EXPECT_FLOAT_EQ(s_seen[i].effectsFade, float(i * 16) / 256.0f) << "frame " << i;
        EXPECT_FALSE(s_seen[i].snapshotDrawn) << "not over the scene: the background is drawn";
    }
    EXPECT_FLOAT_EQ(fx.fadeLevel, 1.0f);
    EXPECT_FLOAT_EQ(rendererFadeLevel, 1.0f);
    EXPECT_EQ(timerFreezeDepth, 0);
    EXPECT_EQ(gameTimer, 5000u) << "time spent fading is not game time";
}

TEST_F(Fades, TicksOfSlowFramesAreCounted)
{
    useShaderFades(1.0f);
    s_ticksPerFrame = 3;
    // Levels 256, 208, ..., 16: six frames of three ticks.
    EXPECT_EQ(capture(fadeOut, 16), "[FADE] out: 6 frames, 18 ticks\n");
    EXPECT_FLOAT_EQ(fx.fadeLevel, 0.0f);
}

TEST_F(Fades, SecondFadeOutFindsBlackAndGameTimeGoesOn)
{
    useShaderFades(1.0f);
    capture(fadeOut, 32);
    const size_t framesOfFirst = s_seen.size();
    // The level is already 0, so the fade returns at once without drawing a frame.
    EXPECT_EQ(capture(fadeOut, 32), "[FADE] out: already black\n");
    EXPECT_EQ(s_seen.size(), framesOfFirst) << "no frame is drawn";
    // The freeze begun by the second fade ends with it.
    EXPECT_EQ(timerFreezeDepth, 0);
    const uint32_t before = gameTimer;
    nextFrame();
    nextFrame();
    // The freeze has ended, so each nextFrame adds the fake clock's single tick.
    EXPECT_EQ(gameTimer, before + 2);
}

TEST_F(Fades, FadeOverTheSceneShowsTheSnapshotWithCaptureOffAndTheOptionsWindowOpens)
{
    useShaderFades(1.0f);
    inMainLoop = true;
    s_optionsAskedAtFrame = 3;
    hookOptionsActive = optionsActive;
    // Speed 64 from level 256 steps through 256, 192, 128, 64 and 0, which is five frames. The
    // options window opens once three frames have been recorded.
    const std::string log = capture(fadeOut, 64);
    EXPECT_NE(log.find("[MLOOP] Options window opened (F1)\n"), std::string::npos) << log;
    EXPECT_NE(log.find("[FADE] out: 5 frames, 5 ticks, over the 3D scene\n"), std::string::npos) << log;
    ASSERT_FALSE(s_seen.empty());
    for (const Seen& s : s_seen) {
        EXPECT_FALSE(s.captureOn);
        EXPECT_TRUE(s.documentShown);
        EXPECT_TRUE(s.snapshotDrawn) << "the snapshot, not the live scene";
    }
    // Capture and the document flag are only switched for the length of the fade.
    EXPECT_TRUE(isSceneCaptureEnabled());
    EXPECT_FALSE(documentShown);
    EXPECT_EQ(timerFreezeDepth, 0);
}

TEST_F(Fades, FadeInOverTheSceneCapturesOneFrameFirst)
{
    useShaderFades(0.0f);
    inMainLoop = true;
    // The levels go 0, then 128, and stop before 256. Together with the single capture frame that
    // comes first, this gives three frames.
    capture(fadeIn, 128);
    ASSERT_EQ(s_seen.size(), 3u);   // the capture frame, levels 0 and 128
    EXPECT_TRUE(s_seen[0].captureOn);
    EXPECT_FALSE(s_seen[1].captureOn);
    EXPECT_FALSE(s_seen[2].captureOn);
    EXPECT_TRUE(isSceneCaptureEnabled());
}

TEST_F(Fades, PaletteFadesStepTheirLevelByTheTicks)
{
    screenEffects = nullptr;
    struct Case {
        bool in;
        int32_t speed;
        size_t frames;
        int32_t lastLevel;
    };
    // fadeOut(20) stops after level 16: its last picture is not fully black.
    const Case cases[] = {{true, 16, 16, 240}, {false, 20, 13, 16}, {false, 16, 17, 0}, {true, 0, 256, 255}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << (c.in ? "in " : "out ") << c.speed);
        s_seen.clear();
        testing::internal::CaptureStdout();
        (c.in ? fadeIn : fadeOut)(c.speed);
        testing::internal::GetCapturedStdout();
        nextFrame();   // its frame end shows the last level applied
        // The extra entry is the frame drawn by the nextFrame call.
        ASSERT_EQ(s_seen.size(), c.frames + 1);
        EXPECT_FLOAT_EQ(s_seen.back().paletteFade, float(c.lastLevel) / 256.0f);
        EXPECT_EQ(timerFreezeDepth, 0);
    }
}

TEST_F(Fades, ZeroSpeedIsNamedAndStillEnds)
{
    screenEffects = nullptr;
    s_ticksPerFrame = 15;
    // Speed 0 is replaced by 1. With 15 ticks per frame the level drops by 15 each frame, so (256
    // − 1) / 15 = 17 steps plus the first frame gives 18 frames.
    EXPECT_EQ(capture(fadeOut, 0), "[FADE] out: speed 0 never ends, using 1\n");
    EXPECT_EQ(s_seen.size(), 18u);   // 256 down to 1 by 15
}

// --- Screen shake ---

TEST(ScreenShake, OffsetsStayInTheirRangeAndStopWithTheShake)
{
    endScreenShake();
    // A start with amplitude 5 sets both amplitude globals.
    beginScreenShake(5);
    EXPECT_EQ(shakeAmplitude, 5);
    EXPECT_EQ(screenShakeAmplitude, 5);
    float minX = 1e9f, maxX = -1e9f, minY = 1e9f, maxY = -1e9f;
    // 2000 updates sample the offsets. For amplitude 5 the test requires them to stay within -10
    // to 9.9 and to spread past ±5.
    for (int i = 0; i < 2000; ++i) {
        updateScreenShake();
        minX = std::min(minX, shakeOffset.x);
        maxX = std::max(maxX, shakeOffset.x);
        minY = std::min(minY, shakeOffset.y);
        maxY = std::max(maxY, shakeOffset.y);
    }
    EXPECT_GE(minX, -10.0f);
    EXPECT_LE(maxX, 9.9f + 1e-4f);
    EXPECT_GE(minY, -10.0f);
    EXPECT_LE(maxY, 9.9f + 1e-4f);
    EXPECT_LT(minX, -5.0f) << "the offsets spread over the range";
    EXPECT_GT(maxY, 5.0f);

    // The reset zeroes only the offset. The amplitude stays, so the next update moves the offset
    // again.
    resetScreenShakeOffset();
    EXPECT_EQ(shakeOffset.x, 0.0f);
    EXPECT_EQ(screenShakeAmplitude, 5) << "a reset keeps the shake";
    updateScreenShake();
    EXPECT_TRUE(shakeOffset.x != 0.0f || shakeOffset.y != 0.0f);

    // A zero or negative amplitude leaves the running shake unchanged.
    for (int32_t ignored : {0, -3}) {
        beginScreenShake(ignored);
        EXPECT_EQ(screenShakeAmplitude, 5);
        EXPECT_EQ(shakeAmplitude, 5);
    }

    // Ending the shake clears both amplitudes and the offset, and any later update keeps the
    // offset at zero.
    endScreenShake();
    EXPECT_EQ(shakeAmplitude, 0);
    EXPECT_EQ(screenShakeAmplitude, 0);
    EXPECT_EQ(shakeOffset.x, 0.0f);
    EXPECT_EQ(shakeOffset.y, 0.0f);
    updateScreenShake();
    EXPECT_EQ(shakeOffset.x, 0.0f);
    EXPECT_EQ(shakeOffset.y, 0.0f);
}

TEST(ScreenCopy, CopiesExactlyOneScreen)
{
    // Each buffer has 16 spare bytes, and the destination is prefilled with 0xEE, so a copy
    // running past 64000 bytes would show.
    std::vector<uint8_t> source(64000 + 16), destination(64000 + 16, 0xEE);
    for (size_t i = 0; i < source.size(); ++i)
        source[i] = static_cast<uint8_t>(i * 7);
    copyScreenBuffer(source.data(), destination.data());
    EXPECT_TRUE(std::equal(source.begin(), source.begin() + 64000, destination.begin()));
    EXPECT_EQ(destination[64000], 0xEE);
    // With a null source or destination the call returns without writing anything.
    copyScreenBuffer(nullptr, destination.data());   // nothing happens
    copyScreenBuffer(source.data(), nullptr);
}

} // namespace
