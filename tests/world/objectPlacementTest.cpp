/*
 * Checks how world objects are placed: taken into inventory 0, put at another object, dropped in
 * front of an actor, hit by a traced shot, or landed after a throw. Each test fills the shared
 * tables (worldObj, actorTable, inventory, rooms, cameras) through the ObjectWorld helpers, calls
 * one function, then compares the changed fields and the printed log lines. place links an actor
 * slot to a world object at a room position and returns that actor. carry and carried set and read
 * the carried list, wall adds a box to a room's collisions, and printedBy captures what a call
 * prints.
 */
#include "world/objectPlacement.h"

#include <gtest/gtest.h>

#include "objectsTestSupport.h"
#include "world/collision.h"

namespace {

using Placement = ObjectWorld;

// --- Taking ---

TEST_F(Placement, TakingPutsTheNewestObjectSecond)
{
    struct Case {
        const char* name;
        std::vector<int> before;
        int taken;
        std::vector<int> after;
    };
    // The new object goes right after the first entry, or alone into an empty list; an object
    // already carried is not added twice. Its found flag 0x4000 becomes 0x8000, while 0x1000 and
    // the low bits stay.
    const Case cases[] = {
        {"empty list", {}, 9, {9}},
        {"one entry", {3}, 9, {3, 9}},
        {"A, B", {3, 4}, 9, {3, 9, 4}},
        {"A, B, C", {3, 4, 5}, 9, {3, 9, 4, 5}},
        {"already carried", {3, 9, 4}, 9, {3, 9, 4}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        selectGame(0);
        // carry with no objects empties the list; the cases then write entries straight into
        // inventory 0 and raise its count.
        carry(std::initializer_list<int>{});
        for (int o : c.before)
            inventory[0][inventoryCount[0]++] = static_cast<int16_t>(o);
        worldObj[9].foundFlags = 0x4000 | 0x1000 | 0x0003;
        takeObject(c.taken);
        EXPECT_EQ(carried(), c.after);
        EXPECT_EQ(action, 0x800u);
        EXPECT_EQ(worldObj[9].STAGE, -1);
        EXPECT_EQ(worldObj[9].ROOM, -1);
        EXPECT_EQ(worldObj[9].foundFlags, 0x8000 | 0x1000 | 0x0003);
    }
}

TEST_F(Placement, TakingAnObjectInPlayFreesItsActor)
{
    // Object 9 is on stage 0 with an actor in slot 4; taking it unlinks both sides of that pair.
    place(4, 9, 300, 0, 300);
    worldObj[9].STAGE = 0;
    takeObject(9);
    EXPECT_EQ(actorTable[4].worldObjIndex, -1);
    EXPECT_EQ(worldObj[9].actorIndex, -1);
    EXPECT_EQ(worldObj[9].STAGE, -1);
    EXPECT_EQ(carried(), std::vector<int>{9});
}

TEST_F(Placement, AFullInventoryTakesNothing)
{
    struct Case {
        int game, count;
        bool taken;
    };
    // 30 places in the first game and Vethra, 50 after.
    const Case cases[] = {{0, 29, true}, {0, 30, false}, {1, 30, false}, {2, 30, true}, {3, 49, true}, {3, 50, false}};
    // Objects 0 to count - 1 fill the list, and object 59 is not among them; at the limit the take
    // changes nothing: no action, stage 0 kept, actor still linked.
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "game " << c.game << ", " << c.count << " carried");
        selectGame(c.game);
        place(4, 59, 300, 0, 300);
        for (int i = 0; i < c.count; ++i)
            inventory[0][i] = static_cast<int16_t>(i);
        inventoryCount[0] = static_cast<int16_t>(c.count);
        takeObject(59);
        EXPECT_EQ(inventoryCount[0], c.count + (c.taken ? 1 : 0));
        EXPECT_EQ(action, c.taken ? 0x800u : 0u);
        EXPECT_EQ(worldObj[59].STAGE, c.taken ? -1 : 0);
        EXPECT_EQ(actorTable[4].worldObjIndex, c.taken ? -1 : 59);
    }
}

TEST_F(Placement, TakingWithADamagedCountStaysInsideTheList)
{
    // A negative count is read as an empty list, so 9 becomes its only entry. A count past the
    // list's end stores nothing and stays at 400. The last two calls name objects outside the
    // table and are expected only to return.
    inventoryCount[0] = -5;
    takeObject(9);
    EXPECT_EQ(carried(), std::vector<int>{9});
    inventoryCount[0] = 400;
    takeObject(8);
    EXPECT_EQ(inventoryCount[0], 400);
    takeObject(kObjects);
    takeObject(-1);
}

// --- Putting ---

TEST_F(Placement, PutAtAnActorTakesItsPlaceAndAngles)
{
    // The target's worldX differs from its roomX, so the second put below shows which one the
    // moved actor copies.
    Actor& target = place(3, 20, 700, -100, 450, 1);
    target.STAGE = 2;
    target.ALPHA = 10;
    target.BETA = 300;
    target.GAMMA = 20;
    target.worldX = -300;
    carry({9});
    const std::string log = printedBy([&] { PutAt(9, 20); });
    const WorldObj& o = worldObj[9];
    EXPECT_EQ(o.x, 700);
    EXPECT_EQ(o.y, -100);
    EXPECT_EQ(o.z, 450);
    EXPECT_EQ(o.ROOM, 1);
    EXPECT_EQ(o.STAGE, 2);
    EXPECT_EQ(o.BETA, 300);
    // The put object ends with found flags of exactly 0x4000 and with flag 0x80 set.
    EXPECT_EQ(o.foundFlags, 0x4000);
    EXPECT_EQ(o.flags & 0x80, 0x80);
    EXPECT_TRUE(carried().empty());
    EXPECT_TRUE(has(log, "[MAIN] PutAt: world object 9 placed at object 20 (x=700 y=-100 z=450 room=1)\n"));

    // An object already in play moves with its actor, world position included.
    place(5, 9, 0, 0, 0);
    const std::string moving = printedBy([&] { PutAt(9, 20); });
    const Actor& moved = actorTable[5];
    // Room position, world position and room come from the target actor, and the actor's box moves
    // along, its x1 now at 600.
    EXPECT_EQ(moved.roomX, 700);
    EXPECT_EQ(moved.worldX, -300);
    EXPECT_EQ(moved.ROOM, 1);
    EXPECT_EQ(moved.ZV.x1, 600);
    EXPECT_TRUE(has(moving, "(x=700 y=-100 z=450 room=1) (already in the room, actor moved)\n"));
}

TEST_F(Placement, PutAtAnObjectOutOfPlayUsesItsRecordSilently)
{
    // Object 20 has no actor, so its world record supplies position, room, stage and angles.
    WorldObj& t = worldObj[20];
    t.x = 11;
    t.y = -22;
    t.z = 33;
    t.ROOM = 1;
    t.STAGE = 3;
    t.GAMMA = 44;
    const std::string log = printedBy([&] { PutAt(9, 20); });
    EXPECT_EQ(worldObj[9].x, 11);
    EXPECT_EQ(worldObj[9].GAMMA, 44);
    EXPECT_EQ(worldObj[9].STAGE, 3);

    place(5, 9, 500, 0, 500);
    const std::string moving = printedBy([&] { PutAt(9, 20); });
    EXPECT_EQ(actorTable[5].roomX, 11);
    // Without a target actor, world X also takes the record's x.
    EXPECT_EQ(actorTable[5].worldX, 11);
    EXPECT_EQ(actorTable[5].ROOM, 1);
    // Neither put prints anything when the target is out of play.
    EXPECT_EQ(log + moving, "");
}

// --- Dropping ---

TEST_F(Placement, DropLaysTheObjectInFrontOfTheDropper)
{
    Actor& dropper = place(0, 1, 1000, 0, 1000);
    dropper.STAGE = 0;
    carry({9});
    worldObj[9].BODY = 0;
    worldObj[9].ALPHA = 5;
    const std::string log = printedBy([&] { dropObject(9, 1); });
    // Facing BETA 0 the spot ahead lies along -Z; the boxes part at 200.
    const WorldObj& o = worldObj[9];
    EXPECT_EQ(o.x, 1000);
    // The spot lies 200 units ahead of the dropper along -Z, from 1000 to 800, with x and y
    // unchanged; ALPHA is reset and flags become exactly 0x184.
    EXPECT_EQ(o.z, 800);
    EXPECT_EQ(o.ALPHA, 0);
    EXPECT_EQ(o.flags, 0x184);
    EXPECT_EQ(o.foundFlags, 0x4000);
    EXPECT_TRUE(carried().empty());
    EXPECT_TRUE(has(log, "[MAIN] Drop: world object 9 by object 1 at x=1000 y=0 z=800 room=0\n"));
}

TEST_F(Placement, DropRefusals)
{
    struct Case {
        const char* name;
        Zv wall;          // in room 0, empty: none
        int blocker;      // flags of an actor at the spot, -1: none
        int body;
    };
    const Case cases[] = {
        // The first clear spot is inside the wall; one farther away would be free.
        {"wall at the first spot", {900, 1100, -500, 0, 650, 750}, -1, 0},
        {"actor at the spot", {}, 0, 0},
        {"body not loaded", {}, -1, kMissingBody},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        selectGame(0);
        place(0, 1, 1000, 0, 1000);
        // A zero x2 marks the cases without a wall, since the default Zv is all zeros.
        if (c.wall.x2 != 0)
            wall(0, c.wall);
        if (c.blocker >= 0)
            place(1, 2, 1000, 0, 700).flags = static_cast<uint16_t>(c.blocker);
        carry({9});
        worldObj[9].BODY = static_cast<int16_t>(c.body);
        const std::string log = printedBy([&] { dropObject(9, 1); });
        EXPECT_EQ(carried(), std::vector<int>{9});
        EXPECT_TRUE(has(log, "[MAIN] Drop: no room for world object 9 by object 1\n")) << log;
    }

    // An actor taken on touch does not block the spot.
    selectGame(0);
    place(0, 1, 1000, 0, 1000);
    // Flag 0x80 marks an actor taken on touch, which the drop ignores.
    place(1, 2, 1000, 0, 700).flags = 0x80;
    carry({9});
    dropObject(9, 1);
    EXPECT_TRUE(carried().empty());
}

TEST_F(Placement, DropIntoACrowdedRoomIsRefused)
{
    struct Case {
        const char* name;
        int objects;       // world objects of stage 0 in room 0 besides the dropper
        int views;         // views of room 0 in camera 1
    };
    // Object 0 (the dropper) and object 9 (dropped) are counted too when in room 0.
    const Case cases[] = {{"46 seen", 44, 1}, {"47 seen", 45, 1}, {"seen twice", 22, 2}, {"other stage", 0, 1}};
    // The count covers the dropper, the dropped object and the extra objects, once per view of
    // room 0 in camera 1; above 46 the drop is refused. 44 extra make 46 and pass, 45 make 47, 22
    // in two views make 48, and on another stage only the two are counted.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        selectGame(0);
        // Stage 5 everywhere else keeps every other object out of the count.
        for (WorldObj& o : worldObj)
            o.STAGE = 5;
        cameras.assign(2, Camera{});
        cameras[1].views.resize(static_cast<size_t>(c.views));
        // Of the room's entries only camera 1 exists, so 7 and -1 add no views.
        rooms[0].cameras = {1, 7, -1};   // 7 and -1 are no cameras of the floor
        place(0, 0, 1000, 0, 1000);
        worldObj[0].STAGE = 0;
        worldObj[9].STAGE = 0;
        for (int i = 10; i < 10 + c.objects; ++i)
            worldObj[i].STAGE = 0;
        carry({9});
        worldObj[9].BODY = 0;
        const int seen = (2 + c.objects) * c.views;
        const std::string log = printedBy([&] { dropObject(9, 0); });
        EXPECT_EQ(carried().empty(), seen <= 46) << seen;
        EXPECT_EQ(has(log, "[MAIN] Drop: no room for world object 9 by object 0\n"), seen > 46);
    }
}

TEST_F(Placement, DropByAnObjectOutOfPlayDoesNothing)
{
    // Object 1 has no actor here, so the drop finds no dropper and prints nothing.
    carry({9});
    const std::string log = printedBy([&] { dropObject(9, 1); });
    EXPECT_EQ(carried(), std::vector<int>{9});
    EXPECT_EQ(log, "");
}

// --- Shots ---

TEST_F(Placement, ShotAlongACorridor)
{
    wall(0, {1000, 1200, -1000, 0, -500, 500});
    struct Case {
        const char* name;
        int blockerX;       // actor box from blockerX to blockerX + 100, -1 none
        uint16_t flags;
        int room;
        int expected;
        int lastX;
    };
    const Case cases[] = {
        {"wall", -1, 0, 0, -1, 900},
        {"actor before the wall", 500, 0, 0, 3, 400},
        {"actor with flag 0x20", 500, 0x20, 0, -1, 900},
        // Room 1 lies 1000 units the other way along X.
        {"actor of room 1", -500, 0, 1, 3, 400},
    };
    // traceShot returns the slot of the actor it hits, or -1 when a wall or the edge of the world
    // ends the trace. moveStep keeps the last point reached: 900 before the wall at 1000, 400
    // before the actor box at 500. An actor with flag 0x20 is passed through, and the room-1 actor
    // at -500 sits at 500 in room 0's terms.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Clearing every slot removes the previous case's blocker.
        for (Actor& a : actorTable)
            a = Actor{};
        place(0, 0, 0, -500, 0);
        if (c.blockerX != -1) {
            Actor& b = place(3, 3, c.blockerX + 50, 0, 0, c.room);
            b.ZV = {c.blockerX, c.blockerX + 100, -1000, 0, -100, 100};
            b.flags = c.flags;
        }
        EXPECT_EQ(traceShot(0, 0, -500, 0, 0, 0, 50, 0), c.expected);
        EXPECT_EQ(moveStep[0], c.lastX);
        EXPECT_EQ(moveStep[1], -500);
        EXPECT_EQ(moveStep[2], 0);
    }
}

TEST_F(Placement, ShotLeavingTheWorld)
{
    // Along X past 20000; 1999 steps of 2 units end the trace on their own.
    EXPECT_EQ(traceShot(-1, 19950, -500, 0, 0, 0, 50, 0), -1);
    // From 19950 the first step already passes 20000, so moveStep keeps the start point.
    EXPECT_EQ(moveStep[0], 19950);
    EXPECT_EQ(traceShot(-1, 0, -500, 0, 0, 0, 1, 0), -1);
    EXPECT_EQ(moveStep[0], 2 * 1998);

    // Tilted down: the trace ends when y passes 0. cos(128) x 100 = 70 a step.
    EXPECT_EQ(traceShot(-1, 0, -100, 0, 0, 0, 50, 128), -1);
    EXPECT_EQ(moveStep[1], 40);
    EXPECT_EQ(moveStep[0], 100);
}

// --- Landing a throw ---

class Landing : public ObjectWorld {
protected:
    // Thrown object 9 in slot 2, flying along +Z (BETA 0), stopped at (0, y, 0).
    Actor& thrown(int roomY)
    {
        Actor& a = place(2, 9, 0, roomY, 0);
        a.BETA = 0;
        // Speed, steps, GAMMA and the action type start non-zero so the landing can be seen to
        // clear them.
        a.GAMMA = 100;
        a.stepX = 5;
        a.stepZ = 6;
        a.speed = 3000;
        a.animActionType = 9;
        a.flags = kActorAnimated;
        worldObj[9].foundFlags = 0x1000;
        use(2);
        return a;
    }
};

TEST_F(Landing, OnOpenFloorAtTheStopPoint)
{
    // Thrown at y -500 above open floor, the object falls to y 0 at the stop point; its flags
    // become exactly stopped and still, and found flags 0x1000 become 0x4000.
    Actor& a = thrown(-500);
    const std::string log = printedBy([&] { throwObject(0, 0); });
    EXPECT_EQ(a.roomX, 0);
    EXPECT_EQ(a.ROOM_Y, 0);
    EXPECT_EQ(a.worldZ, 0);
    EXPECT_EQ(a.stepX, 0);
    EXPECT_EQ(a.stepZ, 0);
    EXPECT_EQ(a.speed, 0);
    EXPECT_EQ(a.GAMMA, 0);
    EXPECT_EQ(a.animActionType, 0);
    EXPECT_EQ(a.flags, kActorAnimStopped | kActorStill);
    EXPECT_EQ(a.ZV.y1, -400);
    EXPECT_EQ(worldObj[9].foundFlags, 0x4000);
    EXPECT_TRUE(has(log, "[MAIN] Throw: object 2 (world 9) stopped at x=0 z=0 room=0 roomY=-500\n"));
    EXPECT_TRUE(has(log, "[MAIN] Throw: placed at x=0 y=0 z=0 (searched 0 units back from the stop point)\n"));
}

TEST_F(Landing, FromALedgeDownToTheFirstSupport)
{
    struct Case {
        const char* name;
        bool ledgeAt2000;
        int expectedY;
    };
    const Case cases[] = {{"ledge at -2000", true, -2000}, {"no support above the floor", false, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Clearing the room's collisions removes the previous case's ledge.
        rooms[0].hardCols.clear();
        if (c.ledgeAt2000)
            wall(0, {-1000, 1000, -2000, -1500, -1000, 1000});
        Actor& a = thrown(-4000);
        throwObject(0, 0);
        // The object lands on the top of the first box below it, the ledge at -2000, or else the
        // floor at 0, and its box bottom sits there too.
        EXPECT_EQ(a.ROOM_Y, c.expectedY);
        EXPECT_EQ(a.ZV.y2, c.expectedY);
    }
}

TEST_F(Landing, BackAlongTheFlightOutOfAWall)
{
    wall(0, {-1000, 1000, -1000, 0, -150, 150});
    Actor& a = thrown(0);
    const std::string log = printedBy([&] { throwObject(0, 0); });
    // The flight ran along +Z, so the search steps back along -Z; at -300 the box, reaching z
    // -200, lies clear of the wall's -150.
    EXPECT_EQ(a.roomZ, -300);
    EXPECT_EQ(a.ZV.z2, -200);
    EXPECT_TRUE(has(log, "(searched 300 units back from the stop point)\n"));
}

TEST_F(Landing, GivesUpAfter20000Units)
{
    wall(0, {-30000, 30000, -1000, 0, -30000, 30000});
    Actor& a = thrown(0);
    const std::string log = printedBy([&] { throwObject(0, 0); });
    // With the wall covering the whole room the search stops 20000 units back and keeps that spot.
    EXPECT_EQ(a.roomZ, -20000);
    EXPECT_TRUE(has(log, 
        "[MAIN] Throw: placed at x=0 y=0 z=-20000 (searched 20100 units back from the stop point, gave up: no free "
        "spot found)\n"));
}

TEST_F(Landing, LeavesRoomForThePlayerToStandBeside)
{
    // A low shelf: the object fits under it, the 2000-high player does not.
    wall(0, {-1000, 1000, -2000, -1000, -150, 150});
    // Actor 0, the camera target, is 2000 high; the object alone would fit under the shelf, but
    // the search goes on to -300.
    place(0, 0, 5000, 0, 5000).ZV.y1 = -2000;
    cameraTargetActor = 0;
    Actor& a = thrown(0);
    const std::string log = printedBy([&] { throwObject(0, 0); });
    EXPECT_EQ(a.roomZ, -300);
    EXPECT_TRUE(has(log, "(searched 300 units back from the stop point)\n"));
}

TEST_F(Landing, WithoutItsBodyAtTheStopPoint)
{
    Actor& a = thrown(-2500);
    a.BODY = kMissingBody;
    wall(0, {-1000, 1000, -1000, 0, -150, 150});
    // Without its body the actor is placed at the point passed to throwObject rather than searched
    // for, and its action type is cleared.
    const std::string log = printedBy([&] { throwObject(40, 70); });
    EXPECT_EQ(a.roomX, 40);
    EXPECT_EQ(a.roomZ, 70);
    EXPECT_EQ(a.ROOM_Y, -2000);
    // The box keeps its shape around the present point.
    EXPECT_EQ(a.ZV.x1, 40 - 100 - 5);
    EXPECT_EQ(a.ZV.y1, -2400);
    EXPECT_EQ(a.animActionType, 0);
    EXPECT_TRUE(has(log, "[MAIN] Throw: body 1000 of object 2 not loaded, placed at the stop point\n"));
}

} // namespace
