// Follow mode: an actor turns after the actor of a world object, in its own
// room and across rooms (the first game aims at a door box, the later games
// carry the followed position into the follower's room).
#include <gtest/gtest.h>

#include "world/gameTime.h"
#include "world/track.h"
#include "worldTestSupport.h"

namespace {

// The follower plays object 0 in slot 0 at (0, 0) of room 0, facing -Z
// (BETA 0); the followed actor plays object 1 in slot 1.
class TrackFollow : public WorldTest {
protected:
    void SetUp() override
    {
        WorldTest::SetUp();
        worldObj.assign(2, WorldObj{});
        gameTimer = 1000;
    }
    void start(int game, int32_t followedRoom, int32_t x, int32_t z)
    {
        selectGame(game);
        Actor& f = actorTable[1];
        f.worldObjIndex = 1;
        f.ROOM = static_cast<int16_t>(followedRoom);
        f.roomX = static_cast<int16_t>(x);
        f.roomZ = static_cast<int16_t>(z);
        worldObj[1].actorIndex = 1;
        Actor& a = actorTable[0];
        a.worldObjIndex = 0;
        worldObj[0].actorIndex = 0;
        currentActor = &a;
        currentActorIndex = 0;
        setTrackMode(kTrackFollow, 1);
        processTrack();
    }
    Actor& follower() { return actorTable[0]; }
};

RoomBox box(int16_t cx, int16_t cz, uint32_t type, uint32_t param)
{
    return RoomBox{{cx - 50, cx + 51, 0, 100, cz - 50, cz + 51}, type, param};
}

// In one room every game turns toward the followed actor and walks; the
// second and third games take a turn time from the distance (424 units:
// 31 ticks), the others 60 ticks.
TEST_F(TrackFollow, TurnsTowardTheFollowedInItsRoom)
{
    struct Case {
        int game;
        int32_t x, z;
        int16_t dir, to, duration;
    };
    const Case cases[] = {
        {0, 300, -300, -1, 256, 60},
        {1, 300, -300, -1, 256, 60},
        {2, 300, -300, -1, 256, 31},
        {3, -300, -300, 1, -256, 31},
        {2, 3000, -3000, -1, 256, 60},   // far: at most 60
        {3, 30, -60, -1, 256, 10},       // near: at least 10
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "game " << c.game << " at " << c.x << "," << c.z);
        rooms.assign(1, Room{});
        start(c.game, 0, c.x, c.z);
        EXPECT_EQ(follower().trackMode, kTrackFollow);
        EXPECT_EQ(follower().speed, 4);
        EXPECT_EQ(follower().rotateDir, c.dir);
        EXPECT_EQ(follower().rotate.from, 0);
        EXPECT_EQ(follower().rotate.to, c.to);
        EXPECT_EQ(follower().rotate.duration, c.duration);
    }
}

TEST_F(TrackFollow, StraightAheadWalksWithoutTurning)
{
    rooms.assign(1, Room{});
    start(0, 0, 0, -1000);
    EXPECT_EQ(follower().speed, 4);
    EXPECT_EQ(follower().rotateDir, 0);
    EXPECT_EQ(follower().rotate.duration, 0);
    EXPECT_EQ(follower().BETA, 0);
}

// First game: the follower heads for the door box (type 4) of its room that
// leads to the followed actor's room, else the last door box, else the first
// box of the list. The followed actor's own position (far behind) is never
// the aim. Ahead gives no turn, ahead-right -1, ahead-left 1. A room without
// hard boxes (our choice) aims at the followed position carried into the
// follower's frame: room 2's origin 400 to the left puts (4000, -1000) of
// room 2 straight ahead.
TEST_F(TrackFollow, FirstGameAimsAtTheDoorBoxAcrossRooms)
{
    const std::vector<RoomBox> doors = {
        box(1000, -1000, 1, 1),   // a wall, whatever its param
        box(0, -1000, 4, 1),
        box(1000, -1000, 4, 2),
        box(-1000, -1000, 4, 3),
    };
    const std::vector<RoomBox> walls = {box(-1000, -1000, 1, 0), box(1000, -1000, 1, 1)};
    struct Case {
        const char* name;
        std::vector<RoomBox> boxes;
        int32_t followedRoom, x, z;
        int16_t dir;
    };
    const Case cases[] = {
        {"door to room 1, the first door", doors, 1, 5000, 5000, 0},
        {"door to room 2, neither first nor last", doors, 2, 5000, 5000, -1},
        {"no door to room 4: the last door", doors, 4, 5000, 5000, 1},
        {"no door at all: the first box", walls, 2, 5000, 5000, 1},
        {"no box at all: the carried position", {}, 2, 4000, -1000, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        rooms.assign(5, Room{});
        rooms[2].x = -400;
        rooms[0].hardCols = c.boxes;
        rooms[0].hardColCount = static_cast<uint32_t>(c.boxes.size());
        start(0, c.followedRoom, c.x, c.z);
        EXPECT_EQ(follower().rotateDir, c.dir);
        EXPECT_EQ(follower().speed, 4);
        if (c.dir != 0) {
            EXPECT_EQ(follower().rotate.to, -c.dir * 256);
            EXPECT_EQ(follower().rotate.duration, 60);
        }
    }
}

// Later games: the followed position is moved from its room's frame into the
// follower's (room 1's origin is 100 on X and 50 on Z from room 0's:
// x + 1000, z - 500), so (-700, 200) of room 1 is (300, -300) of room 0.
// Door boxes play no part.
TEST_F(TrackFollow, LaterGamesCarryThePositionAcrossRooms)
{
    struct Case {
        int game;
        int16_t duration;
    };
    for (const Case c : {Case{1, 60}, Case{2, 31}, Case{3, 31}}) {
        SCOPED_TRACE(c.game);
        rooms.assign(2, Room{});
        rooms[1].x = 100;
        rooms[1].z = 50;
        rooms[0].hardCols = {box(-1000, -1000, 4, 1)};
        rooms[0].hardColCount = 1;
        start(c.game, 1, -700, 200);
        EXPECT_EQ(follower().rotateDir, -1);
        EXPECT_EQ(follower().rotate.to, 256);
        EXPECT_EQ(follower().rotate.duration, c.duration);
        EXPECT_EQ(follower().speed, 4);
    }
}

// The turn runs over its ramp while the direction holds, and starts again
// when the followed actor crosses to the other side.
TEST_F(TrackFollow, TurnRampsAndRestartsWhenTheSideChanges)
{
    rooms.assign(1, Room{});
    start(0, 0, 3000, -3000);
    ASSERT_EQ(follower().rotateDir, -1);
    gameTimer += 30;
    processTrack();
    EXPECT_EQ(follower().BETA, 128);   // half of 256 in 30 of 60 ticks
    EXPECT_EQ(follower().rotate.start, 1000u);

    Actor& f = actorTable[1];
    f.roomX = -3000;   // now to the left
    f.roomZ = -3000;
    processTrack();
    EXPECT_EQ(follower().rotateDir, 1);
    EXPECT_EQ(follower().rotate.from, 128);
    EXPECT_EQ(follower().rotate.to, 128 - 256);
    EXPECT_EQ(follower().rotate.start, 1030u);
}

} // namespace
