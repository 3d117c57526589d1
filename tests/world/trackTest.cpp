/*
 * Tests the track code: manual input turned into speed and turns, scripted tracks read from a
 * LISTTRAK cache that each test builds, follow mode's end, stick headings, point rotation, and
 * actors walking through room zones into the next room. The fixture gives two rooms, with room 1's
 * origin at X 100 (1000 units on, as the warp test shows), and two world objects. It starts both
 * timers at 1000 and makes actor 0, bound to object 0, the current actor. Tests move gameTimer on
 * by hand between calls, because ramps, repress timing and gated macros read it. Where a frame is
 * simulated, each actor runs processTrack, then updateActorAnimation, then processActorZones, in
 * that order.
 */
#include "world/track.h"

#include <gtest/gtest.h>

#include <array>

#include "fixtures/enterWorld.h"
#include "fixtures/support.h"
#include "platform/input.h"
#include "render/rotate.h"
#include "world/animation.h"
#include "world/collision.h"
#include "world/gameTime.h"
#include "world/interpolated.h"
#include "world/mainLoop.h"
#include "worldTestSupport.h"

namespace {

class Track : public WorldTest {
protected:
    void SetUp() override
    {
        WorldTest::SetUp();
        rooms.assign(2, Room{});
        rooms[1].x = 100;
        worldObj.assign(2, WorldObj{});
        // A cache miss runs in a timer freeze, which puts tickCounter back.
        tickCounter = gameTimer = 1000;
        frameTicks = 1;
        // Input bits as the tests use them: 1 forward, 2 back, 4 a turn, and 0x40 with 2 a half
        // turn.
        frameJoyD = 0;
        // These globals outlive a test, so a half turn, a repress window or a gated macro from an
        // earlier test would otherwise leak into the next one.
        halfTurnActor = -1;
        halfTurnLatched = 0;
        lastForwardTime = 0;
        for (uint32_t& t : lastGatedMacroTime)
            t = 0;
        actorTable[0].worldObjIndex = 0;
        worldObj[0].actorIndex = 0;
        currentActor = &actorTable[0];
        currentActorIndex = 0;
    }
    void TearDown() override
    {
        // The cache is built by tracks() and never by the base fixture, so it is freed here and
        // cleared to null for the next test.
        delete trackHqrCache;
        trackHqrCache = nullptr;
        WorldTest::TearDown();
    }
    // Each inner vector holds the words of one track, and its position in the list is the track
    // number the script modes name.
    void tracks(const std::vector<std::vector<int16_t>>& list)
    {
        std::vector<fx::Bytes> entries;
        for (const auto& words : list)
            entries.push_back(fx::makeTrack(words));
        fx::writeTracks(data, entries);
        // The old cache is dropped before the new one is made, so the reads see the file just
        // written and not entries from an earlier call.
        delete trackHqrCache;
        trackHqrCache = createHqrCache("LISTTRAK", 20000);
    }
    Actor& hero() { return actorTable[0]; }
};

// At (0, 0) with BETA 0 the actor faces -Z: a target straight ahead gives 0, one ahead on +X gives
// -1, and one ahead on -X gives 1.
TEST_F(Track, TurnDirection)
{
    struct Case {
        int32_t tx, tz, beta, dir;
    };
    const Case cases[] = {{0, -1000, 0, 0}, {1000, -1000, 0, -1}, {-1000, -1000, 0, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.tx << "," << c.tz);
        EXPECT_EQ(getTurnDirection(0, 0, c.beta, c.tx, c.tz), c.dir);
    }
}

// Trace: forward from rest walks at 4, and holding it keeps walking. Releasing at tick 1002 stops,
// and pressing again at 1010, 8 ticks later, runs at 5. Forward with back gives -1.
TEST_F(Track, ForwardWalksAndAQuickRepressRuns)
{
    hero().trackMode = kTrackManual;
    frameJoyD = 1;
    processTrack();
    EXPECT_EQ(hero().speed, 4);
    gameTimer += 1;
    processTrack();
    EXPECT_EQ(hero().speed, 4);   // held: walks
    frameJoyD = 0;
    gameTimer += 1;
    processTrack();
    EXPECT_EQ(hero().speed, 0);
    frameJoyD = 1;
    gameTimer += 8;
    processTrack();
    EXPECT_EQ(hero().speed, 5);
    frameJoyD = 1 | 2;
    gameTimer += 1;
    processTrack();
    EXPECT_EQ(hero().speed, -1);
    // Backing up, then forward in the very next frame: walks, not backs.
    frameJoyD = 2;
    gameTimer += 20;
    processTrack();
    EXPECT_EQ(hero().speed, -1);
    frameJoyD = 1;
    gameTimer += 1;
    processTrack();
    EXPECT_EQ(hero().speed, 4);
    gameTimer += 1;
    processTrack();
    EXPECT_EQ(hero().speed, 4);
}

// Back plus 0x40 starts a half turn. Speed stays 0 for the first 17 frames even though the input
// is released at i 5 and pressed again at i 6. The repress starts no second turn, so BETA ends at
// (100 - 512) & 1023 = 612 and does not come back to 100.
TEST_F(Track, HalfTurnRunsOnceWhateverTheInput)
{
    hero().trackMode = kTrackManual;
    hero().BETA = 100;
    frameJoyD = 0x02 | 0x40;
    for (int i = 0; i < 30; ++i) {
        processTrack();
        if (i == 5)
            frameJoyD = 0;   // released and pressed again during the turn
        if (i == 6)
            frameJoyD = 0x02 | 0x40;
        gameTimer += 1;
        if (i < 17) {
            EXPECT_EQ(hero().speed, 0);
        }
    }
    EXPECT_EQ(hero().BETA, (100 - 512) & 1023);
}

// With manualRotate(40) the quarter turn reaches 256 only between ticks - 1 and ticks + 1 after
// the press: 40 ticks while walking at 4, 20 while standing.
TEST_F(Track, QuarterTurnRamps)
{
    struct Case {
        int16_t speed;
        uint32_t ticks;
    };
    for (const Case c : {Case{4, 40}, Case{0, 20}}) {
        SCOPED_TRACE(c.speed);
        hero().BETA = 0;
        hero().rotateDir = 0;
        // Cleared so that the first case's ramp cannot finish the second's.
        hero().rotate = {};
        hero().speed = c.speed;
        frameJoyD = 4;
        manualRotate(40);
        gameTimer += c.ticks - 1;
        manualRotate(40);
        EXPECT_NE(hero().BETA, 256);
        gameTimer += 2;
        manualRotate(40);
        EXPECT_EQ(hero().BETA, 256);
    }
}

// Position goes 0, then 1, then 5. Word 0 is a single word that sets speed 4, words 1 to 4 are one
// instruction with three operands that holds until the hero is near (0, -1000), and word 5 ends
// the track. The end sets speed 0 and NUM_TRACK -1.
TEST_F(Track, WalkGotoEndInTheFirstGame)
{
    tracks({{5, 1, 0, 0, -1000, 2}});
    setTrackMode(kTrackScript, 0);
    processTrack();
    EXPECT_EQ(hero().speed, 4);
    EXPECT_EQ(hero().positionInTrack, 1);
    processTrack();
    EXPECT_EQ(hero().positionInTrack, 1);   // 1000 away
    hero().roomZ = -700;   // within 400
    processTrack();
    EXPECT_EQ(hero().positionInTrack, 5);
    processTrack();
    EXPECT_EQ(hero().trackMode, kTrackNone);
    EXPECT_EQ(hero().speed, 0);
    EXPECT_EQ(hero().NUM_TRACK, -1);
}

// In game 2, word 5 stops the actor and leaves the position at 0. Word 6 with operand 256 turns
// BETA to 256, then steps two words on. Word 9 is logged as unknown, and the position stays at 0.
TEST_F(Track, LaterGamesRenumberTheMacros)
{
    selectGame(2);
    rooms.assign(2, Room{});
    actorTable[0].worldObjIndex = 0;
    tracks({{5}, {6, 256}, {9}});
    setTrackMode(kTrackScript, 0);
    hero().speed = 4;
    processTrack();
    EXPECT_EQ(hero().speed, 0);   // HOLD
    EXPECT_EQ(hero().positionInTrack, 0);

    setTrackMode(kTrackScript, 1);
    // The loop stops once the turn macro moves on, with 130 ticks as the limit.
    for (int i = 0; i < 130 && hero().positionInTrack == 0; ++i) {
        processTrack();
        gameTimer += 1;
    }
    EXPECT_EQ(hero().BETA, 256);
    EXPECT_EQ(hero().positionInTrack, 2);

    fx::LogCapture log;
    setTrackMode(kTrackScript, 2);
    processTrack();
    EXPECT_TRUE(log.contains("[TRACK] Unknown track macro C\n"));
    EXPECT_EQ(hero().positionInTrack, 0);
}

// In game 3, word 4 sets MARK to its operand 7. The END after it does not end the track at the
// next tick, only 5 ticks later.
TEST_F(Track, ThirdGameGatesMarkAndEnd)
{
    selectGame(3);
    rooms.assign(1, Room{});
    actorTable[0].worldObjIndex = 0;
    tracks({{4, 7, 2}});
    setTrackMode(kTrackScript, 0);
    processTrack();
    EXPECT_EQ(hero().MARK, 7);
    gameTimer += 1;
    processTrack();
    EXPECT_EQ(hero().trackMode, kTrackScript);   // END waits
    gameTimer += 4;
    processTrack();
    EXPECT_EQ(hero().trackMode, kTrackNone);
}

// Word 15 takes five operands; the third is the height. From the origin, a target 100 units up
// ends the macro at once (position 6). One 101 up stays at position 0 and starts yMove toward 101.
TEST_F(Track, Goto3dEndsWithin100Units)
{
    tracks({{15, 0, 0, 100, 0, 30}, {15, 0, 0, 101, 0, 30}});
    setTrackMode(kTrackScript, 0);
    processTrack();
    EXPECT_EQ(hero().positionInTrack, 6);
    setTrackMode(kTrackScript, 1);
    processTrack();
    EXPECT_EQ(hero().positionInTrack, 0);
    EXPECT_EQ(hero().yMove.to, 101);
}

TEST_F(Track, Goto3dNegativeTimeCountsAsZero)
{
    // -1 is the jump at once; anything lower would be a ramp without end.
    struct Case { int16_t time; int16_t duration; };
    const Case cases[] = {{30, 30}, {-1, -1}, {-2, 0}, {-32768, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.time);
        tracks({{15, 0, 0, 101, 0, c.time}});
        // Reset so that the duration seen is the one set by this case's macro.
        hero().yMove = InterpolatedValue{};
        setTrackMode(kTrackScript, 0);
        processTrack();
        EXPECT_EQ(hero().yMove.duration, c.duration);
        EXPECT_EQ(hero().yMove.to, 101);
    }
}

// With macro 17 and operands (0, 0, 1000), the hero's stored X 0 and height -500 hold it: over
// three calls worldY stays -500 and the position stays 0.
TEST_F(Track, StairsWithTheStoredXHoldTheStoredHeight)
{
    worldObj[0].x = 0;
    worldObj[0].y = -500;
    hero().ROOM_Y = hero().worldY = -500;
    tracks({{17, 0, 0, 1000}});
    setTrackMode(kTrackScript, 0);
    for (int i = 0; i < 3; ++i) {
        processTrack();
        EXPECT_EQ(hero().worldY, -500);
        EXPECT_EQ(hero().positionInTrack, 0);
    }
}

// Each case names something out of range: room 9 of two rooms, macro 1 given fewer than its
// operands in a two-word track, position 5 of a one-word track, and track 7 of a three-track file.
// Each one logs its line and sets the mode to none.
TEST_F(Track, BadIndexesStopTheTrack)
{
    tracks({{0, 9, 0, 0, 0}, {1, 0}, {3}});
    struct Case {
        const char* name;
        int16_t track, position;
        const char* line;
    };
    const Case cases[] = {
        {"room", 0, 0, "room 9 of track 0"},
        {"operands", 1, 0, "runs past its 2 words"},
        {"position", 2, 5, "position 5 outside track 2"},
        {"track", 7, 0, "track 7 cannot be read"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fx::LogCapture log;
        setTrackMode(kTrackScript, c.track);
        hero().positionInTrack = c.position;
        processTrack();
        EXPECT_EQ(hero().trackMode, kTrackNone);
        EXPECT_TRUE(log.contains(c.line)) << log.text();
    }
}

TEST_F(Track, FollowEndsWhenTheObjectLeavesTheSlots)
{
    // Object 1 has no actor slot, so the first follow call ends the mode and zeroes the speed.
    worldObj[1].actorIndex = -1;
    setTrackMode(kTrackFollow, 1);
    hero().speed = 4;
    processTrack();
    EXPECT_EQ(hero().trackMode, kTrackNone);
    EXPECT_EQ(hero().speed, 0);
}

// A track actor walks to its point and stops; the hero walks through a zone
// into the next room. Driven tick by tick without a window.
TEST_F(Track, ActorsWalkToTheirEnds)
{
    rooms[0].sceneZones = {{{-100, 100, -100, 100, 3, 100}, 0, 1}};
    // Movers without an animation step against their facing; BACKWARD
    // walks the walker toward a point ahead of it.
    tracks({{8, 1, 0, 0, -410, 2}});
    Actor& walker = actorTable[1];
    walker.worldObjIndex = 1;
    walker.ROOM = 0;
    walker.ZV = {-2000, -1900, -10, 0, -10, 10};
    currentActor = &walker;
    currentActorIndex = 1;
    setTrackMode(kTrackScript, 0);

    hero().trackMode = kTrackManual;
    hero().flags = kActorTestZones;
    hero().ZV = {-10, 10, -10, 0, -10, 10};
    // The hero is the camera target, and its crossing is expected to set roomChangeRequested to 1.
    cameraTargetActor = 0;
    frameJoyD = 1;
    bool walkerEnded = false, heroMoved = false;
    // At most 600 ticks; the loop stops once the walker has ended and the hero is in room 1.
    for (int tick = 0; tick < 600 && !(walkerEnded && heroMoved); ++tick) {
        gameTimer += 1;
        // Each slot in turn becomes the current actor, because processTrack and the animation work
        // on currentActor.
        for (int slot : {0, 1}) {
            currentActor = &actorTable[slot];
            currentActorIndex = slot;
            processTrack();
            updateActorAnimation();
            if (actorTable[slot].flags & kActorTestZones)
                processActorZones();
        }
        walkerEnded = walker.trackMode == kTrackNone;
        heroMoved = hero().ROOM == 1;
    }
    EXPECT_TRUE(walkerEnded);
    EXPECT_EQ(walker.speed, 0);
    EXPECT_TRUE(heroMoved);
    EXPECT_EQ(roomChangeRequested, 1);
}

// The small fixture world read from its files: the hero, walking on the
// forward input, crosses room 0's zone into room 1 and the room follows.
TEST_F(Track, HeroWalksIntoTheNextRoomOfTheSmallWorld)
{
    // Loads floor 0 of the small fixture world, which must give three rooms.
    enterFloor(fx::smallWorld(0).floor);
    ASSERT_EQ(rooms.size(), 3u);
    Actor& h = hero();
    h.trackMode = kTrackManual;
    h.flags = kActorTestZones;
    h.testCol = 1;
    h.BETA = 768;   // facing +X
    h.roomX = h.worldX = 430;
    // The box is put around X 430 to match the position, so the zone test sees the hero where it
    // stands.
    h.ZV = {400, 460, -1000, 0, -30, 30};
    cameraTargetActor = 0;
    roomChangeRequested = 0;
    frameJoyD = 1;
    // Stops at the first room change request, with 200 ticks as the limit.
    for (int tick = 0; tick < 200 && roomChangeRequested == 0; ++tick) {
        gameTimer += 1;
        currentActor = &h;
        currentActorIndex = 0;
        processTrack();
        updateActorAnimation();
        processActorZones();
    }
    ASSERT_EQ(roomChangeRequested, 1);
    EXPECT_EQ(h.ROOM, 1);
    EXPECT_LT(h.roomX, -500);   // room 1's frame: 1000 units on
    // Applying the requested room makes it the current room.
    ChangeSalle(newRoom);
    EXPECT_EQ(currentRoom, 1);
}

TEST(Rotate, PointsTurnInTheGamesFixedPoint)
{
    struct Case {
        int32_t angle, x, z, rotatedX, rotatedZ;
    };
    const Case cases[] = {
        {0, 1000, 0, 1000, 0},      // exactly 0: unchanged
        {256, 1000, 0, 0, 999},     // a quarter turn loses the last unit
        {1024, 1000, 0, 999, 0},    // a full turn is not 0: entry 0 of the table is 4
        {768, 0, 4, 4, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.angle);
        // rotatePoint2D writes its results as z first, then x.
        int32_t rz = 0, rx = 0;
        rotatePoint2D(c.angle, c.x, c.z, rz, rx);
        EXPECT_EQ(rx, c.rotatedX);
        EXPECT_EQ(rz, c.rotatedZ);
    }
}

TEST_F(Track, WarpOfTheCameraTargetAsksForTheRoom)
{
    // Macro 0 with operands room 1 and (10, -20, 30) warps the hero and moves the track five words
    // on.
    tracks({{0, 1, 10, -20, 30}});
    cameraTargetActor = 0;
    roomChangeRequested = 0;
    currentRoom = 0;
    // Stood at (43, 0, -62) with a step of (3, 0, -2) under way.
    hero().roomX = 40;
    hero().roomZ = -60;
    hero().stepX = 3;
    hero().stepZ = -2;
    hero().ZV = {38, 48, -10, 0, -67, -57};
    setTrackMode(kTrackScript, 0);
    processTrack();
    EXPECT_EQ(hero().ROOM, 1);
    EXPECT_EQ(roomChangeRequested, 1);
    EXPECT_EQ(newRoom, 1);
    EXPECT_EQ(hero().roomX, 10);
    EXPECT_EQ(hero().ROOM_Y, -20);
    EXPECT_EQ(hero().roomZ, 30);
    // The whole box follows into the new room: every side, at the step.
    const Zv& box = hero().ZV;
    const std::array<int32_t, 6> sides{box.x1, box.x2, box.y1, box.y2, box.z1, box.z2};
    // The box keeps its offset to the position plus step. X 38..48 sits around 43 and moves by 10
    // - 40 = -30 to 8..18. Z -67..-57 moves by 30 - (-60) = 90 to 23..33. Y moves by -20.
    EXPECT_EQ(sides, (std::array<int32_t, 6>{8, 18, -30, -20, 23, 33}));
    EXPECT_EQ(hero().worldX, 10 + 1000);   // carried into the current room's frame
    EXPECT_EQ(hero().positionInTrack, 5);
}

TEST_F(Track, OnlyThePlayerTakesObjectsOnTouch)
{
    for (int16_t mode : {kTrackManual, kTrackNone}) {
        SCOPED_TRACE(mode);
        Actor& h = hero();
        h.trackMode = mode;
        h.speed = 4;
        h.BETA = 0;
        h.stepZ = 0;
        h.ZV = {-10, 10, -10, 0, -10, 10};
        // Speed ramp from 4 to 4, so the walk runs at a steady 4.
        initInterpolatedValue(4, 4, 1, h.speedChange);
        Actor& item = actorTable[1];
        // Reset each pass so that nothing the first case left on the item carries over.
        item = Actor{};
        item.worldObjIndex = 1;
        item.flags = kActorTakenOnTouch;
        item.ZV = {-10, 10, -10, 0, 12, 20};
        fx::LogCapture log;
        gameTimer += 1;
        updateActorAnimation();
        // The touch is logged only for the manual-mode actor, while COL_BY stays 0 in both modes.
        EXPECT_EQ(log.contains("foundObject: object 1, mode 0"), mode == kTrackManual);
        EXPECT_EQ(item.COL_BY, 0);
    }
}

TEST_F(Track, StickTurnsAtMost24UnitsATick)
{
    hero().trackMode = kTrackManual;
    stickHeadingActive = true;
    stickHeadingActor = 0;
    stickHeading = 300;
    lastStickTurnTime = gameTimer - 10;   // a long gap counts as 6 ticks
    EXPECT_TRUE(turnTowardStickHeading());
    // 6 ticks of at most 24 units give 144 toward 300, turning by +1.
    EXPECT_EQ(hero().BETA, 144);
    EXPECT_EQ(hero().rotateDir, 1);
    gameTimer += 1;
    stickHeading = 160;
    EXPECT_TRUE(turnTowardStickHeading());
    // 160 is within 24 of 144, so the turn lands on it and rotateDir goes back to 0.
    EXPECT_EQ(hero().BETA, 160);
    EXPECT_EQ(hero().rotateDir, 0);
    stickHeadingActor = 1;
    // The stick belongs to actor 1, so current actor 0 does not turn.
    EXPECT_FALSE(turnTowardStickHeading());
    // Cleared because it is a global that later tests read.
    stickHeadingActive = false;
}

// A camera above and 2000 units back along Z, without turns: the stick
// pushed right asks for a heading walking along +X.
TEST_F(Track, StickHeadingTurnsThenWalks)
{
    cameraAngles = {};
    cameraPosition = {0, -1000, -2000};
    projection = {160, 100, 0, 300, 250};
    int32_t heading = -1;
    ASSERT_TRUE(findStickHeading(1.0f, 0.0f, heading));
    EXPECT_EQ(heading, 256);

    AnalogStickState& stick = getAnalogStickState();
    stick = {true, 1.0f, 0.0f, 0};
    hero().trackMode = kTrackManual;
    cameraTargetActor = 0;
    frameClick = 0;
    struct Step {
        int16_t beta;
        uint8_t bits;
    };
    // Off by 256: turn on the spot; within 128: walk; then walking holds
    // up to 384 away.
    for (const Step& step : {Step{0, 4}, Step{200, 1}, Step{0, 1}, Step{1023 - 200, 4}}) {
        SCOPED_TRACE(step.beta);
        hero().BETA = step.beta;
        frameJoyD = 0;
        updateStickHeading();
        EXPECT_TRUE(stickHeadingActive);
        EXPECT_EQ(frameJoyD & 0x0F, step.bits);
    }
    stick = {};
    // A released stick clears the heading.
    updateStickHeading();
    EXPECT_FALSE(stickHeadingActive);
}

// Vethra's small world from its files, frame by frame: the hero, animated by
// its own keyframes and walking on the forward input, crosses room 0's zone;
// after the first game the room and camera change at once.
TEST_F(WorldTest, HeroWalksIntoTheNextRoomAndTheCameraFollows)
{
    selectGame(1);
    fx::writeSmallWorld(data, 1);
    fx::enterRoomZero();
    ASSERT_GE(cameraTargetActor, 0);
    const int32_t slot = cameraTargetActor;
    Actor& hero = actorTable[slot];
    hero.trackMode = kTrackManual;
    hero.flags |= kActorTestZones;
    hero.BETA = 256;   // the walk's keyframes step along -Z: facing +X
    // The position, world X and both box sides move by the same shift, so the hero stands at X 430
    // with its box around it.
    const int32_t shift = 430 - hero.roomX;
    hero.roomX = static_cast<int16_t>(hero.roomX + shift);
    hero.worldX = static_cast<int16_t>(hero.worldX + shift);
    hero.ZV.x1 += shift;
    hero.ZV.x2 += shift;
    frameJoyD = 1;
    // Ends when the current room changes, with 300 ticks as the limit.
    for (int tick = 0; tick < 300 && currentRoom == 0; ++tick) {
        gameTimer += 1;
        frameTicks = 1;
        currentActor = &actorTable[slot];
        currentActorIndex = slot;
        processTrack();
        if (hero.flags & kActorAnimated)
            updateActorAnimation();
        processActorZones();
    }
    EXPECT_EQ(currentRoom, 1) << hero.roomX;
    EXPECT_EQ(hero.ROOM, 1);
    EXPECT_EQ(currentActor, &hero);   // put back around the room change
    EXPECT_LT(hero.roomX, -500);
}

} // namespace
