/*
 * Tests for the actor code: collision boxes taken from a body, actor slots filled from objects by
 * copyObjectToActor, state written back to the object by removeActor, room- and floor-driven
 * creation and removal in updateRoomActors for each game, and removal of objects from play and
 * from the inventory. Each fixture test first calls enterRooms, which selects the game and builds
 * a three-room floor with one camera. It then sets worldObj and worldObjCount before the upkeep
 * calls, because updateRoomActors reads only those and the room, camera and floor globals.
 */
#include "world/actors.h"

#include <algorithm>
#include <iterator>

#include "data/body.h"
#include "world/gameTime.h"
#include "world/interpolated.h"
#include "world/inventory.h"
#include "worldTestSupport.h"

namespace {

using fx::FloorSpec;

// Fills the body's box in the order x1, x2, y1, y2, z1, z2; the memcpy copies six int16_t values,
// so zv must hold at least six.
Body bodyWithBox(int16_t x1, int16_t x2, int16_t y1, int16_t y2, int16_t z1, int16_t z2)
{
    Body b;
    const int16_t zv[6] = {x1, x2, y1, y2, z1, z2};
    memcpy(b.zv, zv, sizeof(zv));
    return b;
}

// A world object with everything that makes it qualify only by lifeMode.
WorldObj object(int16_t room, int16_t lifeMode, int16_t life = 0)
{
    // actorIndex -1 marks the object as having no actor slot, and BODY and ANIM -1 as having no
    // body or animation.
    WorldObj o;
    o.actorIndex = -1;
    o.BODY = -1;
    o.ROOM = room;
    o.lifeMode = lifeMode;
    o.LIFE = life;
    o.ANIM = -1;
    o.zvType = 1;
    o.flags = 0x20;
    return o;
}

class ActorsTest : public WorldTest {
protected:
    // Rooms 0, 1, 2 (room 1 linked to 0 by a zone); camera 0 sees rooms 0 and 2.
    void enterRooms(int game)
    {
        selectGame(game);
        FloorSpec f;
        f.gameId = game;
        // Room 1 lies at X 100 and room 2 at Z 100 from room 0. Only room 0 has a box, (-10..10,
        // -10..0, -10..10) with values 5 and 9, and a zone linking it to room 1.
        f.rooms = {{0, 0, 0, {0}, {{-10, 10, -10, 0, -10, 10, 5, 9}}, {{0, 1, 0, 1, 0, 1, 1, 0}}},
                   {100, 0, 0, {0}, {}, {}},
                   {0, 0, 100, {0}, {}, {}}};
        fx::ViewSpec v0, v2;
        v0.room = 0;
        v2.room = 2;
        f.cameras = {{0, 0, 0, 0, 0, 0, 0, 1, 1, {v0, v2}}};
        enterFloor(f);
        currentCamera = 0;
        // The linked list is built from currentCamera, so the camera must be set first; camera 0's
        // views make rooms 0 and 2 visible.
        buildLinkedRoomList();
    }
};

TEST(ActorZv, BoxesFromABody)
{
    const Body b = bodyWithBox(-60, 40, -500, 0, -20, 80);
    Zv zv;
    // In the max box the wider of the X (100) and Z (100) extents is halved and centred on 0,
    // giving -50..50, while Y keeps the body's -500.
    getMaxZv(&b, zv);
    EXPECT_EQ(zv.x1, -50);
    EXPECT_EQ(zv.x2, 50);
    EXPECT_EQ(zv.z1, -50);
    EXPECT_EQ(zv.y1, -500);
    getSquareZv(&b, zv);
    EXPECT_EQ(zv.x1, -60);
    EXPECT_EQ(zv.z2, 60);
    getNormalZv(&b, zv);
    EXPECT_EQ(zv.x1, -60);
    EXPECT_EQ(zv.z2, 80);
    getRotatedZv(&b, zv, 0, 0, 0);
    EXPECT_EQ(zv.x1, -60);
    EXPECT_EQ(zv.x2, 40);
    getRotatedZv(&b, zv, 0, 256, 0);   // a quarter turn swaps X and Z extents
    // Both widths are 100, so the quarter turn can only be checked for sizes kept within rounding.
    EXPECT_NEAR(zv.x2 - zv.x1, 100, 4);
    EXPECT_NEAR(zv.z2 - zv.z1, 100, 4);
}

TEST_F(ActorsTest, DefaultBoxIsEmptyInTheThirdGame)
{
    for (int game : {0, 3}) {
        enterRooms(game);
        // Box type 1 with no body (-1) at (100, 200, 300). Games 0-2 give the default box: x1 0
        // and x2 200 are 100 - 100 and 100 + 100, y1 -1800 is 200 - 2000. Game 3 gives a box of
        // zero size at the position.
        const int32_t s = copyObjectToActor(-1, 1, 0, 0, 100, 200, 300, 0, 0, 0, 0, 0, -1, 0, 0, -1);
        const Zv& zv = actorTable[s].ZV;
        if (game == 3) {
            EXPECT_EQ(zv.x1, 100);
            EXPECT_EQ(zv.x2, 100);
            EXPECT_EQ(zv.y1, 200);
        } else {
            EXPECT_EQ(zv.x1, 0);
            EXPECT_EQ(zv.x2, 200);
            EXPECT_EQ(zv.y1, -1800);
        }
    }
}

TEST_F(ActorsTest, BoxType4SitsOnItsHardBox)
{
    enterRooms(0);
    // Room 1 becomes current, so an actor in room 0 is offset by room 0's position minus room 1's.
    ChangeSalle(1);
    // Room 0 has a type-9 box with parameter 5 from (-10..10, -10..0, -10..10).
    const int32_t s = copyObjectToActor(-1, 4, 5, 0, 777, 777, 777, 0, 0, 0, 0, 0, -1, 0, 0, -1);
    const Actor& a = actorTable[s];
    // Type 4 looks up the room box whose parameter is 5 and ignores the given 777s. roomX 0 is the
    // box's X centre and ROOM_Y -5 is (-10 + 0) / 2.
    EXPECT_EQ(a.roomX, 0);
    EXPECT_EQ(a.ROOM_Y, -5);
    EXPECT_EQ(a.ZV.x1, -10);   // the box unchanged
    EXPECT_EQ(a.ZV.y2, 0);
    EXPECT_EQ(a.worldX, -1000);   // room 0 seen from room 1
    // No box with that parameter: the default box around the position.
    const int32_t t = copyObjectToActor(-1, 4, 6, 0, 50, 0, 0, 0, 0, 0, 0, 0, -1, 0, 0, -1);
    // Parameter 6 matches no box, so the default box centres on X 50: 50 - 100 = -50.
    EXPECT_EQ(actorTable[t].ZV.x1, -50);
    EXPECT_EQ(actorTable[t].roomX, 50);
}

TEST_F(ActorsTest, SlotFillingAndItsLimits)
{
    enterRooms(1);
    fx::LogCapture log;
    const int32_t s = copyObjectToActor(-1, 9, 0, 0x44, 1, 2, 3, 0, 1, 10, 20, 30, -1, 0, 0, -1);
    EXPECT_EQ(s, 0);
    // Filling a slot also makes it the current actor.
    EXPECT_EQ(currentActorIndex, 0);
    EXPECT_EQ(currentActor, &actorTable[0]);
    EXPECT_TRUE(log.contains("[OBJ] Unsupported ZV type in copyObjectToActor\n[OBJ] var1: 9\n"));
    const Actor& a = actorTable[0];
    EXPECT_EQ(a.flags, 0x44);   // no body: the animated bit is not touched
    // The object sits in room 1 while room 0 is current: 1 + (100 - 0) * 10 = 1001. The reverse
    // case above gives 0 + (0 - 100) * 10 = -1000.
    EXPECT_EQ(a.worldX, 1 + 1000);
    EXPECT_EQ(a.hardMat, -1);
    EXPECT_EQ(a.NUM_TRACK, -1);
    EXPECT_EQ(a.COL[2], -1);
    EXPECT_EQ(a.testCol, 1);
    EXPECT_EQ(a.CHRONO, gameTimer);

    // The caller marks the slot used; with all 50 in use there is none left.
    for (Actor& b : actorTable)
        b.worldObjIndex = 7;
    // A slot counts as free only while its worldObjIndex is -1.
    EXPECT_EQ(copyObjectToActor(-1, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, -1, 0, 0, -1), -1);
}

TEST_F(ActorsTest, RemovalWritesTheSlotBack)
{
    enterRooms(2);
    worldObj = {object(0, 2)};
    worldObjCount = 1;
    const int32_t s = copyObjectToActor(-1, 1, 0, 0, 10, 20, 30, 0, 0, 0, 0, 0, -1, 0, 0, -1);
    Actor& a = actorTable[s];
    a.worldObjIndex = 0;
    worldObj[0].actorIndex = static_cast<int16_t>(s);
    a.stepX = 5;
    a.stepY = -6;
    a.stepZ = 7;
    a.flags = kActorStill | kActorAnimated;
    a.testCol = 1;
    a.trackMode = 3;
    a.NUM_TRACK = 4;
    a.positionInTrack = 12;
    a.MARK = 2;
    a.BETA = 300;
    actorListChanged = 0;
    // Removal adds the pending step to the position (10 + 5, 20 - 6, 30 + 7), clears the still bit
    // but keeps the animated bit, and keeps the object's own 0x20 bit. It also raises
    // actorListChanged.
    removeActor(s);
    const WorldObj& o = worldObj[0];
    EXPECT_EQ(a.worldObjIndex, -1);
    EXPECT_EQ(o.actorIndex, -1);
    EXPECT_EQ(o.x, 15);   // the pending step is included
    EXPECT_EQ(o.y, 14);
    EXPECT_EQ(o.z, 37);
    EXPECT_EQ(o.flags, kActorAnimated | 0x20);
    EXPECT_EQ(o.NUM_TRACK, 4);
    EXPECT_EQ(o.positionInTrack, 12);
    EXPECT_EQ(o.MARK, 2);
    EXPECT_EQ(o.BETA, 300);
    EXPECT_EQ(actorListChanged, 1);
}

TEST_F(ActorsTest, EffectActorRemovalGivesItsMemoryBack)
{
    enterRooms(0);
    HqrCache* saved = memoryHqrCache;
    memoryHqrCache = createMemoryHqrCache(10000);
    const int32_t key = memoryHqrCache->allocMemoryEntry(100);
    ASSERT_NE(key, -1);
    Actor& a = actorTable[3];
    // worldObjIndex -2 marks an effect actor with no object. ANIM gives its effect type, and for
    // smoke FRAME holds the cache key of its memory block.
    a.worldObjIndex = -2;
    a.ANIM = 4;
    a.FRAME = static_cast<int16_t>(key);
    CVars[cvarIndexOf(14)] = 9;
    fx::LogCapture log;
    removeActor(3);
    EXPECT_EQ(a.worldObjIndex, -1);
    EXPECT_EQ(memoryHqrCache->findMemoryEntry(key), nullptr);
    EXPECT_EQ(CVars[cvarIndexOf(14)], 0);
    EXPECT_TRUE(log.contains("[LIFE] Cigar smoke gone\n"));
    // The global cache is restored so that later tests see the original.
    delete memoryHqrCache;
    memoryHqrCache = saved;
}

TEST_F(ActorsTest, RoomActorsOfTheFirstGames)
{
    enterRooms(0);
    // 0: floor-wide; 1: its room only; 2: linked rooms; -1: never; no life: linked.
    worldObj = {object(2, 0), object(2, 1), object(1, 2), object(0, -1), object(1, 1, -1), object(0, 0)};
    worldObj[5].STAGE = 3;
    worldObjCount = static_cast<int16_t>(worldObj.size());
    // The camera target is object 5, which is on floor 3, so it gets no slot until the floor
    // change below.
    cameraTarget = 5;
    // Slots go out in object order: object 0 is floor-wide, object 2 is linked through the zone,
    // and object 4 has no life and so counts as linked. Object 1 is room-only outside room 0,
    // object 3 is never, and object 5 is on another floor.
    updateRoomActors();
    std::vector<int16_t> played;
    for (const WorldObj& o : worldObj)
        played.push_back(o.actorIndex);
    EXPECT_EQ(played, (std::vector<int16_t>{0, -1, 1, -1, 2, -1}));
    EXPECT_EQ(actorTable[1].worldObjIndex, 2);
    EXPECT_EQ(actorTable[0].testCol, 1);
    EXPECT_EQ(actorTable[0].flags & 0x20, 0);

    // Moving away: object 1's room becomes current; the linked ones go.
    ChangeSalle(2);
    currentCamera = 0;
    buildLinkedRoomList();   // rooms 0 and 2 through camera 0
    // Objects 2 and 4 are in room 1, which is not among the rooms linked from room 2, so they are
    // removed.
    updateRoomActors();
    EXPECT_EQ(worldObj[0].actorIndex, 0);
    EXPECT_NE(worldObj[1].actorIndex, -1);
    EXPECT_EQ(worldObj[2].actorIndex, -1);
    EXPECT_EQ(worldObj[4].actorIndex, -1);

    // A script that sets lifeMode -1 takes the actor out at the next pass.
    actorTable[0].lifeMode = -1;
    // The actor's lifeMode is copied back to the object on removal.
    updateRoomActors();
    EXPECT_EQ(worldObj[0].actorIndex, -1);
    EXPECT_EQ(worldObj[0].lifeMode, -1);

    // A floor change removes every actor of the old floor.
    currentFloor = 3;
    // Only object 5 matches floor 3. It takes the freed slot 0, and cameraTargetActor follows
    // cameraTarget.
    updateRoomActors();
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(worldObj[i].actorIndex, -1) << i;
    EXPECT_EQ(worldObj[5].actorIndex, 0);
    EXPECT_EQ(cameraTargetActor, 0);
}

TEST_F(ActorsTest, LifeModeOneMeansRoomInTheFirstGameAndFloorInTheSecond)
{
    for (int game : {0, 2}) {
        SCOPED_TRACE(game);
        enterRooms(game);
        worldObj = {object(1, 1)};
        worldObjCount = 1;
        updateRoomActors();
        // Room 1 is not current, so with room-only meaning nothing is created in game 0.
        EXPECT_EQ(worldObj[0].actorIndex != -1, game == 2);
    }
}

TEST_F(ActorsTest, LaterGamesKeepActorsTheCameraSees)
{
    enterRooms(2);
    WorldObj seen = object(2, 2);   // room only, but the camera sees room 2
    seen.BODY = 0;
    WorldObj unseen = object(1, 2);
    unseen.BODY = 0;
    worldObj = {seen, unseen, object(1, 1)};
    worldObj[1].BODY = 0;
    worldObjCount = 3;
    updateRoomActors();
    ASSERT_NE(worldObj[0].actorIndex, -1);
    // The camera-kept actor gets bit 4 added, in both the object and the actor.
    EXPECT_EQ(worldObj[0].lifeMode, 2 | 4);
    EXPECT_EQ(actorTable[worldObj[0].actorIndex].lifeMode, 2 | 4);
    EXPECT_EQ(worldObj[1].actorIndex, -1);
    EXPECT_NE(worldObj[2].actorIndex, -1);   // anywhere on the floor

    // The camera no longer sees room 2: the camera-only actor goes.
    cameras[0].views.pop_back();
    updateRoomActors();
    EXPECT_EQ(worldObj[0].actorIndex, -1);
    EXPECT_NE(worldObj[2].actorIndex, -1);
}

TEST_F(ActorsTest, TakingObjectsOutOfPlayAndOfTheInventory)
{
    enterRooms(2);
    worldObj.assign(60, object(0, 0));   // never created by the room upkeep
    worldObjCount = 60;
    currentInventory = 1;
    // Only the first inventoryCount entries count; the others are stale.
    for (int i = 0; i < kInventorySize; ++i)
        inventory[1][i] = static_cast<int16_t>(i + 1);
    inventoryCount[1] = 50;
    inHand[1] = 1;
    worldObj[1].foundFlags = 0x8001;
    EXPECT_EQ(findInInventory(1), 0);
    EXPECT_EQ(findInInventory(51), -1);
    // Removing index 0 moves the entries down one. The last one stays in place as well, and bit
    // 0x8000 of the object's foundFlags is cleared.
    removeFromInventory(1);
    EXPECT_EQ(inventory[1][0], 2);
    EXPECT_EQ(inventory[1][48], 50);   // 49 entries moved
    EXPECT_EQ(inventory[1][49], 50);
    EXPECT_EQ(inventoryCount[1], 49);
    EXPECT_EQ(inHand[1], -1);          // second game
    EXPECT_EQ(worldObj[1].foundFlags, 0x0001);

    // An object in play: its still actor is handed back to the renderer.
    const int32_t s = copyObjectToActor(-1, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, -1, 0, 0, -1);
    actorTable[s].worldObjIndex = 7;
    actorTable[s].flags = kActorStill;
    actorTable[s].screenBox = {10, 20, 30, 40};
    worldObj[7].actorIndex = static_cast<int16_t>(s);
    // Removal sets STAGE and ROOM to -1 on the object and its actor, clears the actor's flags, and
    // hands its screen box to bodyScreenBox. It also takes the object out of the inventory.
    removeObject(7);
    EXPECT_EQ(worldObj[7].STAGE, -1);
    EXPECT_EQ(worldObj[7].ROOM, -1);
    EXPECT_EQ(actorTable[s].STAGE, -1);
    EXPECT_EQ(actorTable[s].flags, 0);
    EXPECT_EQ(bodyScreenBox.xMin, 10);
    EXPECT_EQ(bodyScreenBox.yMax, 40);
    EXPECT_EQ(inventoryCount[1], 48);   // and out of the inventory
    EXPECT_EQ(findInInventory(7), -1);
    // With STAGE -1 the next upkeep frees the slot.
    updateRoomActors();
    EXPECT_EQ(actorTable[s].worldObjIndex, -1);

    fx::LogCapture log;
    removeObject(600);
    EXPECT_TRUE(log.contains("[OBJ] removeObject: object 600 outside the 60 world objects"));
}

TEST_F(ActorsTest, ReusedSlotStartsWithoutShiftOrSpeedRamp)
{
    enterRooms(1);
    Actor& a = actorTable[0];
    a.colShiftX = 40;
    a.colShiftY = -3;
    a.colShiftZ = -25;
    // Leftover collision shifts and a running speed ramp in a slot that copyObjectToActor must
    // reset.
    initInterpolatedValue(0, 200, 30, a.speedChange);
    ASSERT_EQ(copyObjectToActor(-1, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, -1, 0, 0, -1), 0);
    EXPECT_EQ(a.colShiftX, 0);
    EXPECT_EQ(a.colShiftY, 0);
    EXPECT_EQ(a.colShiftZ, 0);
    EXPECT_EQ(a.speedChange.duration, 0);
    EXPECT_EQ(a.speedChange.to, 0);
}

TEST_F(ActorsTest, RemovingAnObjectNotCarriedKeepsTheList)
{
    // Object 9 was dropped earlier: its copy past the count is stale.
    enterRooms(2);
    worldObj.assign(12, object(0, 0));
    worldObjCount = 12;
    currentInventory = 0;
    const int16_t list[4] = {3, 4, 5, 9};
    std::copy(std::begin(list), std::end(list), inventory[0]);
    inventoryCount[0] = 3;
    worldObj[5].foundFlags = 0x8000;
    // The search stops at inventoryCount, so the stale 9 is not found and nothing moves.
    removeFromInventory(9);
    EXPECT_EQ(inventoryCount[0], 3);
    EXPECT_EQ(inventory[0][2], 5);
    EXPECT_EQ(findInInventory(5), 2);

    // A real entry still goes, the rest moving down.
    removeFromInventory(4);
    EXPECT_EQ(inventoryCount[0], 2);
    EXPECT_EQ(inventory[0][0], 3);
    EXPECT_EQ(inventory[0][1], 5);
}

TEST_F(ActorsTest, EffectWithoutABlockFreesNoOtherBlock)
{
    enterRooms(0);
    HqrCache* saved = memoryHqrCache;
    memoryHqrCache = createMemoryHqrCache(10000);
    const int32_t key = memoryHqrCache->allocMemoryEntry(204);
    // The first block of a fresh cache gets key 0, the same value as a flash's FRAME 0.
    ASSERT_EQ(key, 0);
    // Flashes (2 and 3) have no block and keep FRAME 0; smoke (1) owns key 0.
    for (int16_t type : {2, 3}) {
        SCOPED_TRACE(type);
        Actor& flash = actorTable[5];
        flash.worldObjIndex = -2;
        flash.ANIM = type;
        flash.FRAME = 0;
        // Flash types do not free by FRAME, so the block under key 0 survives.
        removeActor(5);
        EXPECT_EQ(flash.worldObjIndex, -1);
        EXPECT_NE(memoryHqrCache->findMemoryEntry(key), nullptr);
    }
    Actor& smoke = actorTable[6];
    smoke.worldObjIndex = -2;
    smoke.ANIM = 1;
    smoke.FRAME = static_cast<int16_t>(key);
    // Smoke frees the block its FRAME names.
    removeActor(6);
    EXPECT_EQ(memoryHqrCache->findMemoryEntry(key), nullptr);
    delete memoryHqrCache;
    memoryHqrCache = saved;
}

} // namespace
