#include "world/mainLoop.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "audio/music.h"
#include "platform/hooks.h"
#include "platform/input.h"
#include "platform/renderer.h"
#include "support.h"
#include "world/gameTime.h"
#include "world/inventory.h"
#include "worldTestSupport.h"

namespace {

// Input of one frame, written at the hand-off like the main thread does.
struct FrameInput {
    uint8_t key = 0, click = 0, joyD = 0;
    int32_t ticks = 1;
};
std::vector<FrameInput> s_frames;
size_t s_framePos = 0;

int32_t scriptedStartFrame()
{
    FrameInput in;
    if (s_framePos < s_frames.size())
        in = s_frames[s_framePos];
    ++s_framePos;
    key = in.key;
    Click = in.click;
    JoyD = in.joyD;
    return in.ticks;
}

// Cursor port on a scripted clock and mouse.
uint64_t s_ms = 0;
float s_mouseX = 0, s_mouseY = 0;
std::vector<bool> s_cursorRequests;
void fakeMouse(float& x, float& y)
{
    x = s_mouseX;
    y = s_mouseY;
}
void fakeCursor(bool visible) { s_cursorRequests.push_back(visible); }
uint64_t fakeMs() { return s_ms; }
bool noGamepad() { return false; }

class MainLoop : public WorldTest {
protected:
    void SetUp() override
    {
        WorldTest::SetUp();
        s_frames.clear();
        s_framePos = 0;
        frameStepHooks.startFrame = scriptedStartFrame;
        frameStepHooks.endFrame = nullptr;
        cursorPort = {fakeMouse, fakeCursor, fakeMs, noGamepad, fakeMouse};
        s_cursorRequests.clear();
        s_ms = 0;
        resetCursorAutoHide();
        resetAnimLatches();
        gameOver = 0;
        floorChangeRequested = roomChangeRequested = 0;
        inventoryAllowed = 1;
        setTimer(1000);
        fx::FloorSpec f;
        f.rooms.push_back({0, 0, 0, {0}, {}, {}});
        fx::CameraSpec c;
        c.views.push_back(fx::ViewSpec{});
        f.cameras.push_back(c);
        fx::writeBackgrounds(data, 0, {fx::patternBackground(7)});
        enterFloor(f);
    }
    // Frames of input; the loop reads frame i at its pass i + 1.
    static void script(std::vector<FrameInput> frames) { s_frames = std::move(frames); }
};

TEST_F(MainLoop, IntroEndingsPerGame)
{
    struct Case {
        int game;
        FrameInput press;
        size_t framesRead;   // 3: ends on the press; 4: after its release; 6: runs into the action button
        const char* logged;  // a line the press must log, or ""
    };
    const Case cases[] = {
        {0, {28, 0, 0}, 3, ""},
        {0, {0, 1, 0}, 3, ""},
        {0, {27, 0, 0}, 6, "[MLOOP] Pause menu opened"},
        {2, {27, 0, 0}, 4, ""},
        {3, {27, 0, 0}, 4, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.game);
        selectGame(c.game);
        s_framePos = 0;
        // Two quiet frames, the press, then the action button as a safety end.
        script({{}, {}, c.press, {}, {}, {0, 1, 0}});
        std::string log;
        {
            fx::LogCapture out;
            mainLoop(0);
            log = out.text();
        }
        EXPECT_EQ(s_framePos, c.framesRead);
        if (*c.logged)
            EXPECT_NE(log.find(c.logged), std::string::npos) << log;
        EXPECT_FALSE(inMainLoop);
    }
}

TEST_F(MainLoop, ConfirmInPlayOpensTheInventoryOnlyWhenAllowed)
{
    for (int16_t allowed : {0, 1}) {
        inventoryAllowed = allowed;
        s_framePos = 0;
        script({{}, {28, 0, 0}});
        gameOver = 0;
        // Play ends through the life pass; without scripts, end it by hand after the press.
        frameStepHooks.endFrame = [] {
            if (s_framePos >= 4)
                gameOver = 1;
        };
        std::string log;
        {
            fx::LogCapture out;
            mainLoop(1);
            log = out.text();
        }
        EXPECT_EQ(log.find("[MLOOP] Inventory opened by key 0x1C, frame 2 of play") != std::string::npos,
                  allowed != 0)
            << log;
    }
}

TEST_F(MainLoop, FreezeHookHoldsTheGameTimerWhileItAsks)
{
    static int s_frozenPasses;
    s_frozenPasses = 3;
    hookFreezeGame = [] { return s_frozenPasses-- > 0; };
    script({{}, {}, {}, {}, {}, {}, {0, 1, 0}});
    std::string log;
    uint32_t before = gameTimer;
    {
        fx::LogCapture out;
        mainLoop(0);
        log = out.text();
    }
    hookFreezeGame = nullptr;
    size_t frozen = log.find("[MLOOP] Game frozen (object editor)\n");
    size_t running = log.find("[MLOOP] Game running again\n");
    ASSERT_NE(frozen, std::string::npos) << log;
    ASSERT_NE(running, std::string::npos) << log;
    EXPECT_LT(frozen, running);
    EXPECT_EQ(log.find("[MLOOP] Game frozen", frozen + 1), std::string::npos);
    // The hook answers yes three times: once to enter the freeze, then for two
    // frozen frames, which credit no game time; the five played frames do.
    EXPECT_EQ(s_framePos, 7u);
    EXPECT_EQ(gameTimer - before, 5u);
}

TEST_F(MainLoop, PendingMusicChangeWithNothingQueuedStaysOff)
{
    currentMusic = -2;
    nextMusic = -1;
    storeGameTimer(musicFadeStart);
    std::vector<FrameInput> frames(200);
    frames.back().click = 1;
    script(frames);
    mainLoop(0);
    EXPECT_EQ(currentMusic, -1);
    EXPECT_EQ(nextMusic, -1);
}

TEST_F(MainLoop, DarkRoomsAreKeptPerFloorAndRoom)
{
    currentFloor = 3;
    currentRoom = 7;
    markRoomDark();
    markRoomDark();
    EXPECT_TRUE(isRoomDark(3, 7));
    EXPECT_FALSE(isRoomDark(7, 3));
    EXPECT_FALSE(isRoomDark(3, 8));
}

TEST_F(MainLoop, CursorHidesAfterTwoSecondsAndShowsAtTheFirstMove)
{
    s_mouseX = 10.2f;
    s_mouseY = 20.0f;
    updateCursorAutoHide();   // first reading counts as a move
    s_ms = 1999;
    s_mouseX = 10.9f;         // same whole pixel
    updateCursorAutoHide();
    EXPECT_TRUE(s_cursorRequests.empty());
    s_ms = 2000;
    updateCursorAutoHide();
    ASSERT_EQ(s_cursorRequests, std::vector<bool>{false});
    s_ms = 9000;
    updateCursorAutoHide();
    EXPECT_EQ(s_cursorRequests.size(), 1u) << "hidden once";
    s_mouseX = 11.0f;
    updateCursorAutoHide();
    EXPECT_EQ(s_cursorRequests, (std::vector<bool>{false, true}));
}

TEST_F(MainLoop, LatchReadersOutsideTheSlotsAnswerNothing)
{
    EXPECT_EQ(getLatchedAnim(50), -1);
    EXPECT_EQ(getLatchedAnim(-1), -1);
    EXPECT_FALSE(hasLatchedEndAnim(-1));
    EXPECT_FALSE(hasLatchedEndFrame(50));
    setPendingAnimLatch(50, 3);   // ignored
    updateAnimLatch(-1, true);
}

TEST_F(MainLoop, EndAnimSeenByAScriptThatMissedThePass)
{
    Actor& a = actorTable[4];
    a.worldObjIndex = 4;
    a.ANIM = 12;
    a.END_ANIM = 1;
    a.END_FRAME = 1;
    a.COL_BY = 2;
    updateAnimLatch(4, true);
    latchActorEvents();   // the pass where the animation ended
    a.ANIM = 13;
    a.END_ANIM = a.END_FRAME = 0;
    a.COL_BY = -1;
    latchActorEvents();   // quiet passes; the script did not run
    latchActorEvents();
    EXPECT_FALSE(hasLatchedEndAnim(4)) << "outside a script run only the last pass counts";
    // The script's run sees everything since its last run.
    a.LIFE = -1;
    runLatchedLife(4);
    EXPECT_EQ(a.COL_BY, 2) << "COL_BY filled from the latch";
}

TEST_F(MainLoop, AnimationSwitchToTheQueuedFollowerKeepsTheEndVisible)
{
    Actor& a = actorTable[1];
    a.worldObjIndex = 1;
    a.ANIM = 5;
    a.END_ANIM = 1;
    updateAnimLatch(1, true);
    setPendingAnimLatch(1, 6);
    latchActorEvents();
    a.ANIM = 6;
    updateAnimLatch(1, false);   // the switch in the same pass
    a.END_ANIM = 0;
    latchActorEvents();          // the coming pass
    EXPECT_TRUE(hasLatchedEndAnim(1));
    EXPECT_EQ(getLatchedAnim(1), 5);
}

}   // namespace
