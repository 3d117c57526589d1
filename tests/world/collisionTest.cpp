#include "world/collision.h"

#include <gtest/gtest.h>

#include "data/detect.h"
#include "world/actors.h"
#include "world/floor.h"
#include "world/room.h"
#include "world/world.h"

namespace {

class Collision : public ::testing::Test {
protected:
    void SetUp() override
    {
        gameId = 0;
        for (Actor& a : actorTable)
            a = Actor{};
        for (StageZoneMemory& m : stageZoneMemory)
            m = {};
        rooms.assign(2, Room{});
        rooms[1].x = 100;
        worldObj.assign(4, WorldObj{});
        cameraTargetActor = -1;
        roomChangeRequested = 0;
        use(0);
    }
    Actor& place(int slot, Zv zv, int room = 0)
    {
        Actor& a = actorTable[slot];
        a.worldObjIndex = static_cast<int16_t>(slot);
        a.ZV = zv;
        a.ROOM = static_cast<int16_t>(room);
        return a;
    }
    void use(int slot)
    {
        currentActor = &actorTable[slot];
        currentActorIndex = slot;
    }
};

TEST_F(Collision, TouchingFacesCollideOnlyForTheInclusiveSearch)
{
    place(0, {0, 100, 0, 100, 0, 100});
    place(1, {100, 200, 0, 100, 0, 100});
    EXPECT_EQ(boxesOverlap(actorTable[0].ZV, actorTable[1].ZV), 0);
    EXPECT_EQ(findActorCollisions(0, actorTable[0].ZV), 0);
    EXPECT_EQ(findOverlappingActor(0), 1);
}

TEST_F(Collision, ActorSearchStopsAtThreeAndHardSearchAtTen)
{
    place(0, {0, 100, 0, 100, 0, 100});
    for (int s = 1; s <= 4; ++s)
        place(s, {50, 150, 0, 100, 0, 100});
    EXPECT_EQ(findActorCollisions(0, actorTable[0].ZV), 3);
    EXPECT_EQ(actorTable[0].COL[0], 1);
    EXPECT_EQ(actorTable[0].COL[2], 3);

    Room room;
    for (int i = 0; i < 11; ++i)
        room.hardCols.push_back({{0, 10, 0, 10, 0, 10}, 0, 0});
    const Zv box{5, 6, 5, 6, 5, 6};
    EXPECT_EQ(findHardCollisions(&box, &room), 10);
    EXPECT_EQ(hardCollisionList[9], &room.hardCols[9]);
}

TEST_F(Collision, BoxesCarriedIntoAnotherRoomsFrame)
{
    // Room 1 lies 100 room units along X: the X axis runs the other way.
    Zv box{0, 10, 0, 10, 0, 10};
    moveBoxBetweenRooms(box, 0, 1);
    EXPECT_EQ(box.x1, -1000);
    EXPECT_EQ(box.z1, 0);
    place(0, {0, 100, 0, 100, 0, 100}, 0);
    place(1, {-1000, -900, 0, 100, 0, 100}, 1);
    EXPECT_EQ(findActorCollisions(0, actorTable[0].ZV), 1);
}

TEST_F(Collision, StepResponse)
{
    const Zv wall{100, 200, 0, 100, 0, 1000};
    struct Case {
        const char* name;
        Zv before;
        int16_t dx, dz;
        int16_t keptX, keptZ;
    };
    const Case cases[] = {
        // Side-on: the component along the wall stays.
        {"side", {0, 100, 0, 100, 400, 500}, 20, 30, 0, 30},
        // Inside the footprint: a step that deepens the overlap stops.
        {"deeper", {150, 250, 0, 100, 400, 500}, -20, 0, 0, 0},
        {"shallower", {150, 250, 0, 100, 400, 500}, 20, 0, 20, 0},
        // Corner with both single-axis moves free: the larger one stays.
        {"corner", {0, 90, 0, 100, 1005, 1100}, 20, -10, 20, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Zv after = c.before;
        after.x1 += c.dx;
        after.x2 += c.dx;
        after.z1 += c.dz;
        after.z2 += c.dz;
        collisionStepX = c.dx;
        collisionStepZ = c.dz;
        resolveCollision(c.before, after, wall);
        EXPECT_EQ(collisionStepX, c.keptX);
        EXPECT_EQ(collisionStepZ, c.keptZ);
    }
}

TEST_F(Collision, FirstGameActsOnTheFirstZoneOnly)
{
    rooms[0].sceneZones = {{{-10, 10, -10, 10, -10, 10}, 9, 7}, {{-10, 10, -10, 10, -10, 10}, 0, 1}};
    place(0, {-5, 5, -5, 5, -5, 5});
    processActorZones();
    EXPECT_EQ(actorTable[0].ROOM, 0);
    EXPECT_EQ(actorTable[0].HARD_DEC, 7);
}

TEST_F(Collision, RoomChangeZoneMovesTheActorIntoTheNewFrame)
{
    // The first game asks the main loop for the room; later games change
    // it at once. Neither touches the material the scripts read.
    for (int game : {0, 1}) {
        SCOPED_TRACE(game);
        gameId = game;
        roomChangeRequested = 0;
        newRoom = -1;
        rooms[0].sceneZones = {{{-10, 10, -10, 10, -10, 10}, 0, 1}};
        actorTable[0] = Actor{};
        Actor& a = place(0, {-5, 5, -5, 5, -5, 5});
        a.hardMat = 66;
        use(0);
        cameraTargetActor = 0;
        processActorZones();
        EXPECT_EQ(a.ROOM, 1);
        EXPECT_EQ(a.roomX, -1000);
        EXPECT_EQ(a.ZV.x1, -1005);
        EXPECT_EQ(a.hardMat, 66);
        EXPECT_EQ(newRoom, 1);
        EXPECT_EQ(roomChangeRequested, game == 0 ? 1 : 0);
    }
}

TEST_F(Collision, AlternatingRoomChangeZonesEndTheScan)
{
    gameId = 2;
    rooms[1].x = 0;   // same origin: both zones hold the point in both frames
    rooms[0].sceneZones = {{{-10, 10, -10, 10, -10, 10}, 0, 1}};
    rooms[1].sceneZones = {{{-10, 10, -10, 10, -10, 10}, 0, 0}};
    Actor& a = place(0, {-5, 5, -5, 5, -5, 5});
    processActorZones();   // returns
    EXPECT_EQ(a.ROOM, 0);
}

TEST_F(Collision, StageZoneLivesByGame)
{
    // A stage zone, then hard ground and hard material over the same point:
    // how far the scan gets shows where each game stops.
    rooms[0].sceneZones = {{{-10, 10, -10, 10, -10, 10}, 10, 10},
                           {{-10, 10, -10, 10, -10, 10}, 9, 7},
                           {{-10, 10, -10, 10, -10, 10}, 8, 5}};
    struct Case {
        int game;
        int16_t stageLife;
        int16_t life, hardDec, hardMat;
        StageZoneMemory memory;
    };
    // LIFE starts at 4, HARD_DEC at 99, hardMat at 66, the memory at {3, 7}.
    const Case cases[] = {
        {0, 12, 12, 10, 66, {3, 7}},    // first zone only
        {0, -1, 4, 99, 66, {3, 7}},
        {1, 12, 12, 10, 5, {-1, -1}},   // scan goes on, no memory
        {1, -1, 4, 99, 66, {3, 7}},     // -1 ends the scan
        {2, 12, 12, 10, 5, {0, 10}},
        {2, -1, 4, 7, 5, {3, 7}},       // -1 is passed over
        {3, 12, 12, 10, 5, {0, 10}},
        {3, -1, 4, 7, 5, {3, 7}},
        {4, 12, 12, 10, 5, {-1, -1}},
        {4, -1, 4, 99, 66, {3, 7}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "game " << c.game << ", stage life " << c.stageLife);
        gameId = c.game;
        worldObj[0].stageLife = c.stageLife;
        stageZoneMemory[0] = {3, 7};
        Actor& a = place(0, {-5, 5, -5, 5, -5, 5});
        a.LIFE = 4;
        a.HARD_DEC = 99;
        a.hardMat = 66;
        processActorZones();
        EXPECT_EQ(a.LIFE, c.life);
        EXPECT_EQ(a.HARD_DEC, c.hardDec);
        EXPECT_EQ(a.hardMat, c.hardMat);
        EXPECT_EQ(stageZoneMemory[0].worldObj, c.memory.worldObj);
        EXPECT_EQ(stageZoneMemory[0].zoneParam, c.memory.zoneParam);
    }
}

TEST_F(Collision, ThirdGameGivesAStageLifeOncePerVisit)
{
    gameId = 3;
    rooms[0].sceneZones = {{{-10, 10, -10, 10, -10, 10}, 10, 3}};
    worldObj[0].stageLife = 12;
    Actor& a = place(0, {-5, 5, -5, 5, -5, 5});
    processActorZones();
    EXPECT_EQ(a.LIFE, 12);
    a.LIFE = 5;   // the script moved on
    processActorZones();
    EXPECT_EQ(a.LIFE, 5);
    a.roomX = 100;   // out of every stage zone: forgotten
    processActorZones();
    EXPECT_EQ(stageZoneMemory[0].worldObj, -1);
    a.roomX = 0;
    processActorZones();
    EXPECT_EQ(a.LIFE, 12);
}

} // namespace
