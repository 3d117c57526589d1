#include "world/mainLoop.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "audio/music.h"
#include "data/texts.h"
#include "fixtures/lifeAsm.h"
#include "platform/hooks.h"
#include "platform/input.h"
#include "platform/renderer.h"
#include "support.h"
#include "world/gameTime.h"
#include "world/gameFlow.h"
#include "world/inventory.h"
#include "world/world.h"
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
    // Every slot holds an ended animation; setters for slots on either side
    // of the tables (far enough to reach any neighbour) leave them all as
    // they are.
    for (int slot = 0; slot < 50; ++slot) {
        Actor& a = actorTable[slot];
        a.worldObjIndex = static_cast<int16_t>(slot);
        a.ANIM = 12;
        a.END_ANIM = a.END_FRAME = 1;
        updateAnimLatch(slot, true);
    }
    latchActorEvents();
    for (int slot = 0; slot < 50; ++slot)
        actorTable[slot].ANIM = 13;
    for (int k = 1; k <= 300; ++k) {
        for (int slot : {-k, 49 + k}) {
            setPendingAnimLatch(slot, 3);
            updateAnimLatch(slot, true);
            updateAnimLatch(slot, false);
            runLatchedLife(slot);
        }
    }
    for (int slot = 0; slot < 50; ++slot) {
        SCOPED_TRACE(slot);
        EXPECT_TRUE(hasLatchedEndAnim(slot));
        EXPECT_TRUE(hasLatchedEndFrame(slot));
        EXPECT_EQ(getLatchedAnim(slot), 12);
    }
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


// --- Rocking-horse rule ---

class RockingHorse : public MainLoop {
protected:
    void SetUp() override
    {
        MainLoop::SetUp();
        // Room 0 is watched by cameras 3 (the attic view) and 0.
        fx::FloorSpec f;
        f.rooms.push_back({0, 0, 0, {3, 0}, {}, {}});
        for (int c = 0; c < 4; ++c) {
            fx::CameraSpec cam;
            cam.views.push_back(fx::ViewSpec{});
            f.cameras.push_back(cam);
        }
        enterFloor(f);
        texts = std::string("@7:Rocking Horse\r\n@8:ROCKING CHAIR\r\n\x1A") + '\0';
        parseTextRecords(texts.data(), texts.size() - 1, table, nullptr);
        savedTexts = TabTextes;
        TabTextes = table;
        worldObj.assign(3, WorldObj{});
        worldObjCount = 3;
        worldObj[0].FOUND_NAME = 8;   // a chair first: only the horse's name counts
        worldObj[1].FOUND_NAME = 7;
        worldObj[2].FOUND_NAME = 7;
        place(2, 0, 20);
        place(5, 1, 12);
        place(9, 2, 14);
        forgetHiddenHorse();
        currentFloor = 0;
        currentRoom = 0;
        currentCamera = 0;
    }
    void TearDown() override
    {
        TabTextes = savedTexts;
        forgetHiddenHorse();
        MainLoop::TearDown();
    }
    static void place(int slot, int object, int16_t body)
    {
        actorTable[slot].worldObjIndex = object;
        actorTable[slot].BODY = body;
        worldObj[object].actorIndex = static_cast<int16_t>(slot);
        worldObj[object].BODY = body;
    }

    std::string texts;
    TextEntry table[kTextEntryCount];
    TextEntry* savedTexts = nullptr;
};

TEST_F(RockingHorse, TheAtticViewHidesTheFirstHorseAndGivesItBackElsewhere)
{
    applyRockingHorseRule();
    EXPECT_EQ(hiddenHorseSlot, 5);
    EXPECT_EQ(hiddenHorseBody, 12);
    EXPECT_EQ(actorTable[5].BODY, -1);
    EXPECT_EQ(actorTable[9].BODY, 14) << "one horse at a time";
    EXPECT_EQ(actorTable[2].BODY, 20);
    applyRockingHorseRule();
    EXPECT_EQ(hiddenHorseSlot, 5) << "stays hidden while the view lasts";

    currentCamera = 1;   // camera 0
    applyRockingHorseRule();
    EXPECT_EQ(hiddenHorseSlot, -1);
    EXPECT_EQ(hiddenHorseBody, -1);
    EXPECT_EQ(actorTable[5].BODY, 12);
}

TEST_F(RockingHorse, NothingHiddenOutsideTheViewOrWithoutAHorse)
{
    struct Case {
        const char* what;
        int16_t floor, room, camera;
        int32_t horseObject;   // world object the horse slot plays
        int16_t horseBody;
    };
    const Case cases[] = {
        {"another floor", 1, 0, 0, 1, 12},
        {"no camera yet", 0, 0, -1, 1, 12},
        {"room beyond the floor", 0, 1, 0, 1, 12},
        {"camera beyond the room's list", 0, 0, 2, 1, 12},
        {"camera 0 of the room", 0, 0, 1, 1, 12},
        {"a world object beyond the table", 0, 0, 0, 7, 12},
        {"a horse without body", 0, 0, 0, 1, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        currentFloor = c.floor;
        currentRoom = c.room;
        currentCamera = c.camera;
        actorTable[5].worldObjIndex = c.horseObject;
        actorTable[5].BODY = c.horseBody;
        actorTable[9].worldObjIndex = -1;
        applyRockingHorseRule();
        EXPECT_EQ(hiddenHorseSlot, -1);
        EXPECT_EQ(actorTable[5].BODY, c.horseBody);
    }
}

TEST_F(RockingHorse, TheHiddenBodyReturnsBeforeItsActorIsWrittenBack)
{
    applyRockingHorseRule();
    ASSERT_EQ(hiddenHorseSlot, 5);
    removeActor(5);   // the room upkeep lets the horse go while it is hidden
    EXPECT_EQ(worldObj[1].BODY, 12) << "the world object keeps its body";
    EXPECT_EQ(hiddenHorseSlot, -1);
    // The slot is reused: leaving the view gives nothing to the new actor.
    place(5, 0, 30);
    currentCamera = 1;
    applyRockingHorseRule();
    EXPECT_EQ(actorTable[5].BODY, 30);
}

// --- Passes over a small world: floor and room changes, life cadence ---

// A first-game world of two floors: objects 0 to 2 in room 0 of floor 0 run
// lives 0 to 2; object 3 waits on floor 1.
class MainLoopWorld : public MainLoop {
protected:
    void writeWorld(const char* lives, uint16_t flagsOfObject2 = 0, int game = 0, int16_t object3Floor = 1)
    {
        selectGame(game);
        fx::SmallWorld w = fx::writeSmallWorld(data, game);
        fx::writeFloor(data, 1, w.floor);
        fx::writeBackgrounds(data, 1, {fx::patternBackground(3), fx::patternBackground(4), fx::patternBackground(5)});
        std::vector<fx::ObjectSpec> objects(4);
        for (int i = 0; i < 4; ++i) {
            objects[i].BODY = 0;
            objects[i].LIFE = static_cast<int16_t>(i < 3 ? i : -1);
            objects[i].lifeMode = 1;
            objects[i].x = static_cast<int16_t>(100 * i);
        }
        objects[2].flags = flagsOfObject2;
        objects[3].STAGE = object3Floor;
        objects[3].ROOM = object3Floor == 0 ? 1 : 0;
        data.write("OBJETS.KVD", fx::makeObjets(game, objects));
        data.write("LISTLIFE.PAK", fx::makeLifePak(lives, game));
    }
    // Runs the new game until stopAt more passes began; seen[k] is what pass
    // k + 2 finds at its start (hookFrameUpdate, once a pass, whatever frames
    // the screens and fades run inside a pass): the world after pass k + 1,
    // and the game time of pass k + 2.
    struct Seen {
        int16_t floor;
        int32_t floorRequest;
        std::vector<int16_t> vars;
        int16_t room;
        bool dark;
        uint32_t timer;
    };
    static std::vector<Seen>& seen()
    {
        static std::vector<Seen> s;
        return s;
    }
    void play(size_t stopAt)
    {
        seen().clear();
        s_stopAt = stopAt;
        s_passes = 0;
        hookFrameUpdate = [] {
            if (s_passes++ == 0)
                return;   // the first pass
            seen().push_back({currentFloor, floorChangeRequested, {vars[1], vars[2], vars[3], vars[5], vars[7]},
                              currentRoom, enteredDarkRoom(), gameTimer});
            if (seen().size() >= s_stopAt)
                gameOver = 1;
        };
        startGame(0, 0, 1);
        hookFrameUpdate = nullptr;
    }
    static inline size_t s_passes = 0;
    static inline size_t s_stopAt = 0;
};

TEST_F(MainLoopWorld, AFloorChangeStopsTheLifePassAtItsSlotAndLoadsInTheSamePass)
{
    writeWorld(".entry 0\nVAR 1, #1; END\n.entry 1\nVAR 2, #1; CAMERA_TARGET 3; END\n.entry 2\nVAR 3, #1; END\n");
    play(1);
    ASSERT_EQ(seen().size(), 1u);
    const Seen& after = seen()[0];
    EXPECT_EQ(after.floor, 1) << "loaded in the pass that asked for it";
    EXPECT_EQ(after.floorRequest, 0);
    EXPECT_EQ(after.vars[0], 1);
    EXPECT_EQ(after.vars[1], 1);
    EXPECT_EQ(after.vars[2], 0) << "the slot after the request did not run";
}

TEST_F(MainLoopWorld, AFloorChangeFromTheSecondLifePassLoadsInTheNextPassWithoutLives)
{
    // Object 2 is a sprite actor: its life runs in both passes; its second run
    // asks for floor 1. Life 0 counts its runs in v7.
    writeWorld(".entry 0\nINC 7; END\n.entry 1\nEND\n.entry 2\nIF_EGAL v5, #1, L; CAMERA_TARGET 3; L: VAR 5, #1; END\n",
               0x200);
    play(2);
    ASSERT_EQ(seen().size(), 2u);
    EXPECT_EQ(seen()[0].floor, 0) << "not loaded in the pass that asked";
    EXPECT_EQ(seen()[0].floorRequest, 1);
    EXPECT_EQ(seen()[0].vars[4], 1);
    EXPECT_EQ(seen()[1].floor, 1);
    EXPECT_EQ(seen()[1].vars[4], 1) << "the next pass ran no life before loading";
}

TEST_F(MainLoopWorld, EnteringADarkRoomIsSeenDuringThatPassOnly)
{
    // Life 1 follows object 3, which waits in room 1 of this floor.
    writeWorld(".entry 0\nEND\n.entry 1\nCAMERA_TARGET 3; END\n.entry 2\nEND\n", 0, 0, 0);
    currentFloor = 0;
    currentRoom = 1;
    markRoomDark();
    play(3);
    ASSERT_EQ(seen().size(), 3u);
    EXPECT_EQ(seen()[0].room, 1);
    EXPECT_TRUE(seen()[0].dark);
    EXPECT_EQ(seen()[1].room, 1);
    EXPECT_FALSE(seen()[1].dark);
    EXPECT_FALSE(seen()[2].dark);
}

TEST_F(MainLoopWorld, SecondGameRunsQuietScriptsEverySixthTick)
{
    // Nobody is the camera target, animated or hit: life 0 runs in a pass only
    // when the game time is 6 ticks or more past the last full pass.
    writeWorld(".entry 0\nINC 7; END\n.entry 1\nEND\n.entry 2\nEND\n", 0, 2);
    play(20);
    ASSERT_EQ(seen().size(), 20u);
    ASSERT_EQ(seen()[0].vars[4], 1) << "the first pass is a full one";
    uint32_t lastFull = 0;   // the first pass's time is not seen: take the next full one
    int skipped = 0, ran = 0;
    for (size_t k = 1; k < seen().size(); ++k) {
        const uint32_t timer = seen()[k - 1].timer;   // the time of the pass seen[k] shows the end of
        const bool runs = seen()[k].vars[4] != seen()[k - 1].vars[4];
        if (ran == 0 && !runs)
            continue;
        if (ran > 0) {
            EXPECT_EQ(runs, timer - lastFull >= 6) << "pass at " << timer << ", last full pass at " << lastFull;
            skipped += !runs;
        }
        if (runs) {
            lastFull = timer;
            ++ran;
        }
    }
    EXPECT_GE(ran, 2);
    EXPECT_GE(skipped, 5);
}

TEST_F(MainLoopWorld, ANewGameForgetsAHiddenHorse)
{
    writeWorld(".entry 0\nEND\n.entry 1\nEND\n.entry 2\nEND\n");
    hiddenHorseSlot = 1;   // left from an earlier game
    hiddenHorseBody = 99;
    play(1);
    EXPECT_EQ(hiddenHorseSlot, -1);
    for (const Actor& a : actorTable)
        EXPECT_NE(a.BODY, 99);
}

}   // namespace
