/*
 * Tests the room code: room changes, camera choice, the linked room list, the draw list and the
 * visibility rules of each game. floorOf describes rooms and cameras, and enterFloor or loadFloor
 * loads them in the WorldTest fixture. placeActor then puts actors in rooms. Each test calls
 * ChangeSalle, chooseCamera, buildLinkedRoomList, buildVisibleActorList, isActorVisibleInCamera or
 * findCameraViewOfRoom and checks the globals these set.
 */
#include "world/room.h"

#include "worldTestSupport.h"

namespace {

using fx::FloorSpec;
using fx::PointList;
using fx::ViewSpec;

// This is the default zone of every view: a square of ±50 room units around the room origin.
const PointList kSquare = {{-50, -50}, {50, -50}, {50, 50}, {-50, 50}};

// Builds the view of one room, with kSquare as its only zone unless other zones are given.
ViewSpec view(int16_t room, std::vector<PointList> zones = {kSquare})
{
    ViewSpec v;
    v.room = room;
    v.zones = std::move(zones);
    return v;
}

// Rooms with the given origins and camera lists; camera c sees rooms views[c].
FloorSpec floorOf(int game, std::vector<std::array<int16_t, 3>> origins, std::vector<std::vector<int16_t>> roomCams,
                  std::vector<std::vector<int16_t>> views)
{
    // roomCams is indexed by the room number taken from origins, so it needs at least as many
    // entries as origins.
    FloorSpec f;
    f.gameId = game;
    for (size_t i = 0; i < origins.size(); ++i)
        f.rooms.push_back({origins[i][0], origins[i][1], origins[i][2], roomCams[i], {}, {}});
    // Each camera gets one view per room it sees, each view holding the kSquare zone.
    for (const std::vector<int16_t>& seen : views) {
        fx::CameraSpec c;
        for (int16_t r : seen)
            c.views.push_back(view(r));
        f.cameras.push_back(c);
    }
    return f;
}

Actor& placeActor(int slot, int16_t room, int16_t x, int16_t y, int16_t z)
{
    // Only the fields below are written; the slot keeps its other fields, such as flags. The box
    // is 20 units wide and 100 high, standing on y.
    Actor& a = actorTable[slot];
    a.worldObjIndex = static_cast<int16_t>(slot);
    a.BODY = 0;
    a.ROOM = room;
    a.roomX = a.worldX = x;
    a.ROOM_Y = a.worldY = y;
    a.roomZ = a.worldZ = z;
    a.ZV = {x - 10, x + 10, y - 100, y, z - 10, z + 10};
    return a;
}

TEST_F(WorldTest, RoomChangeCarriesActorsIntoTheNewFrame)
{
    // Rooms 2 (10, 0, 20) and 3 (30, 5, 20), both watched by camera 0.
    enterFloor(floorOf(0, {{0, 0, 0}, {0, 0, 0}, {10, 0, 20}, {30, 5, 20}}, {{0}, {0}, {0}, {0}}, {{2, 3}}), 2);
    EXPECT_EQ(currentRoom, 2);
    currentCamera = 0;
    placeActor(0, 2, 0, 0, 0);
    Actor& target = placeActor(1, 3, 7, 8, 9);
    // The world position is set far off, so the check below shows that ChangeSalle overwrites it.
    target.worldX = target.worldY = target.worldZ = 1000;
    cameraTargetActor = 1;

    ChangeSalle(3);
    // Room 3's origin lies (20, 5, 0) from room 2's. Actor 0 is shifted by ten times that
    // difference: X becomes -200 and Y becomes 50, while Z stays 0.
    EXPECT_EQ(actorTable[0].worldX, -200);
    EXPECT_EQ(actorTable[0].worldY, 50);
    EXPECT_EQ(actorTable[0].worldZ, 0);
    // The actor that is already in room 3 takes its world position from its room position (7, 8,
    // 9).
    EXPECT_EQ(target.worldX, 7);
    EXPECT_EQ(target.worldY, 8);
    EXPECT_EQ(target.worldZ, 9);
    EXPECT_EQ(cameraSetupNeeded, 1);
    EXPECT_EQ(roomChangeRequested, 0);
}

TEST_F(WorldTest, FirstRoomChangeAfterAFloorLoadMovesNobody)
{
    fx::writeFloor(data, 0, floorOf(0, {{0, 0, 0}, {50, 50, 50}}, {{0}, {0}}, {{0, 1}}));
    loadFloor(0);
    placeActor(0, 0, 1, 2, 3);
    // The room origins differ by 50, yet the first change after loadFloor leaves the actor where
    // it was.
    ChangeSalle(1);
    EXPECT_EQ(actorTable[0].worldX, 1);
    EXPECT_EQ(actorTable[0].worldY, 2);
    EXPECT_EQ(actorTable[0].worldZ, 3);
}

TEST_F(WorldTest, FloorLoadForgetsTheRoomCameras)
{
    enterFloor(floorOf(0, {{0, 0, 0}}, {{0}}, {{0}}));
    Actor& hero = placeActor(0, 0, 0, 0, 0);
    cameraTargetActor = 0;
    // The next floor has no room to enter: nothing may reach the old cameras.
    fx::writeFloor(data, 1, FloorSpec{0, {}, {}});
    loadFloor(1);
    EXPECT_TRUE(roomCameras.empty());
    EXPECT_TRUE(roomCameraViews.empty());
    EXPECT_EQ(roomCameraCount, 0);
    cameraSetupNeeded = 0;
    // With no room cameras loaded, chooseCamera asks for no camera setup, and
    // buildVisibleActorList lists no actor and leaves the hero's flags alone.
    chooseCamera();
    buildVisibleActorList();
    EXPECT_EQ(cameraSetupNeeded, 0);
    EXPECT_EQ(drawListCount, 0);
    EXPECT_EQ(hero.flags, 0);
}

TEST_F(WorldTest, RoomChangeKeepsTheCameraThatWatchesBothRooms)
{
    struct Case {
        std::vector<int16_t> newList;
        int32_t chosen;
    };
    // Room 0's only camera is 4. The chosen entry is where camera 4 sits in the new room's list,
    // otherwise 0. For example, it is at index 1 in {7, 4, 9}, is missing from {7, 9}, and is at
    // index 0 in {4}.
    const Case cases[] = {{{7, 4, 9}, 1}, {{7, 9}, 0}, {{4}, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.chosen);
        enterFloor(floorOf(0, {{0, 0, 0}, {1, 0, 0}}, {{4}, c.newList},
                           std::vector<std::vector<int16_t>>(10, std::vector<int16_t>{0, 1})));
        currentCamera = 0;   // camera 4 of room 0
        ChangeSalle(1);
        EXPECT_EQ(chosenCamera, c.chosen);
        EXPECT_EQ(roomCameraCount, static_cast<int32_t>(c.newList.size()));
        ASSERT_EQ(roomCameras.size(), c.newList.size());
        EXPECT_EQ(roomCameras[0], &cameras[c.newList[0]]);
        ASSERT_NE(roomCameraViews[0], nullptr);
        EXPECT_EQ(roomCameraViews[0]->room, 1);
    }
}

TEST_F(WorldTest, RoomChangeRefusesBadRooms)
{
    enterFloor(floorOf(0, {{0, 0, 0}}, {{0}}, {{0}}));
    fx::LogCapture log;
    cameraSetupNeeded = 0;
    // Rooms that are out of range are logged and refused, and leave currentRoom and
    // cameraSetupNeeded unchanged.
    ChangeSalle(5);
    ChangeSalle(-1);
    EXPECT_TRUE(log.contains("ChangeSalle: roomNumber 5 out of range (size 1)\n"));
    EXPECT_TRUE(log.contains("ChangeSalle: roomNumber -1 out of range (size 1)\n"));
    EXPECT_EQ(currentRoom, 0);
    EXPECT_EQ(cameraSetupNeeded, 0);

    // More cameras than the 20 raw slots of the first three games.
    std::vector<int16_t> many(21, 0);
    for (int game : {0, 3}) {
        selectGame(game);
        enterFloor(floorOf(game, {{0, 0, 0}, {1, 1, 1}}, {{0}, many}, {{0, 1}}));
        ChangeSalle(1);
        // Game 0 refuses the room with 21 cameras and stays in room 0. Game 3 accepts it.
        EXPECT_EQ(currentRoom, game == 0 ? 0 : 1);
    }
    EXPECT_TRUE(log.contains("[ROOM] ChangeSalle: room 1 has 21 cameras, more than 20; room change refused"));
}

TEST_F(WorldTest, RoomChangeKeepsRawRecordsOfTheFirstGames)
{
    enterFloor(floorOf(1, {{0, 0, 0}, {1, 0, 0}}, {{1, 0}, {0}}, {{0, 1}, {0}}));
    EXPECT_EQ(currentRoomData, getRoomData(0));
    // roomCameraData follows room 0's camera list {1, 0}, and the entry after the list is null.
    EXPECT_EQ(roomCameraData[0], getCameraData(1));
    EXPECT_EQ(roomCameraData[1], getCameraData(0));
    EXPECT_EQ(roomCameraData[2], nullptr);

    for (int game : {4, 2}) {
        fx::DataFolder entries;
        dataFolderPath = entries.str() + "/";
        selectGame(game);
        fx::writeFloor(entries, 0, floorOf(game, {{0, 0, 0}}, {{0}}, {{0}}), fx::FloorForm::perEntry);
        loadFloor(0);
        fx::LogCapture log;
        ChangeSalle(0);
        const bool logged = log.contains("ChangeSalle: getRoomData(0) returned null\n");
        // For games 4 and 2, currentRoomData stays null when the floor is stored per entry, but
        // only game 2 logs it.
        EXPECT_EQ(logged, game == 2);
        EXPECT_EQ(currentRoomData, nullptr);
    }
}

TEST_F(WorldTest, CameraChoiceFollowsTheTargetThroughTheZones)
{
    // Room 0 with three cameras: 0 sees the west half, 1 and 2 the east half
    // (2 with the heading nearer the target's), all in room units.
    const PointList west = {{-50, -50}, {0, -50}, {0, 50}, {-50, 50}};
    const PointList east = {{0, -50}, {50, -50}, {50, 50}, {0, 50}};
    FloorSpec f = floorOf(0, {{0, 0, 0}}, {{0, 1, 2}}, {{}, {}, {}});
    f.cameras[0].views = {view(0, {west})};
    f.cameras[1].views = {view(0, {east})};
    f.cameras[1].beta = 512;
    f.cameras[2].views = {view(0, {east})};
    f.cameras[2].beta = 100;
    enterFloor(f);
    currentCamera = 0;
    cameraSetupNeeded = 0;
    Actor& hero = placeActor(0, 0, -200, 0, 0);
    hero.BETA = 0;
    cameraTargetActor = 0;

    // The hero's box, -210..-190, lies in the west zone of camera 0, so the camera is kept.
    chooseCamera();   // inside the current camera's zone: stays
    EXPECT_EQ(cameraSetupNeeded, 0);

    hero.ZV = {150, 250, -100, 0, -50, 50};   // east
    chooseCamera();
    EXPECT_EQ(cameraSetupNeeded, 1);
    // Cameras 1 and 2 both see the east. Against the hero's heading 0, they measure 512 and 100,
    // and the smaller measure wins.
    EXPECT_EQ(chosenCamera, 2);

    // Equal measures: the earlier slot wins.
    f.cameras[1].beta = 100;
    enterFloor(f);
    currentCamera = 0;
    cameraSetupNeeded = 0;
    chooseCamera();
    EXPECT_EQ(chosenCamera, 1);

    // Outside every zone: the current camera stays, nothing is asked.
    hero.ZV = {5000, 5100, -100, 0, 5000, 5100};
    cameraSetupNeeded = 0;
    chooseCamera();
    EXPECT_EQ(cameraSetupNeeded, 0);

    // No target actor: nothing.
    cameraTargetActor = -1;
    hero.ZV = {150, 250, -100, 0, -50, 50};
    chooseCamera();
    EXPECT_EQ(cameraSetupNeeded, 0);
}

TEST(CameraMeasure, ShorterWayBetweenHeadings)
{
    // The values fit a circle of 1024 steps. For example, 1000 and 10 are 990 apart one way and 34
    // the other, and the shorter way is returned.
    EXPECT_EQ(cameraAngleMeasure(0, 0), 0);
    EXPECT_EQ(cameraAngleMeasure(1000, 10), 34);
    EXPECT_EQ(cameraAngleMeasure(10, 1000), 34);
    EXPECT_EQ(cameraAngleMeasure(512, 0), 512);
}

TEST_F(WorldTest, LinkedRoomsComeFromRoomChangeZonesAndViews)
{
    FloorSpec f = floorOf(0, {{0, 0, 0}, {0, 0, 0}, {0, 0, 0}, {0, 0, 0}, {0, 0, 0}}, {{0}, {0}, {0}, {0}, {0}},
                          {{0, 4}});
    auto zone = [](uint16_t type, uint16_t room) { return fx::BoxSpec{0, 1, 0, 1, 0, 1, room, type}; };
    // Type 0 zones give rooms 1 and 4 and room 200, with the duplicate 1 dropped. The type 8 zone,
    // which names room 3, is ignored.
    f.rooms[0].sceneZones = {zone(0, 1), zone(8, 3), zone(0, 1), zone(0, 4), zone(0, 200)};
    enterFloor(f);
    currentCamera = 0;
    buildLinkedRoomList();
    // The list holds zone rooms first, then view rooms of camera 0 that are not already listed
    // (room 0), then the end mark 255.
    const uint8_t expected[] = {1, 4, 200, 0, 255};
    EXPECT_EQ(0, memcmp(linkedRoomList, expected, sizeof(expected)));
    EXPECT_EQ(isLinkedRoom(200), 1);
    EXPECT_EQ(isLinkedRoom(0), 1);
    EXPECT_EQ(isLinkedRoom(3), 0);
    // The end mark 255 itself is not counted as a linked room.
    EXPECT_EQ(isLinkedRoom(255), 0);

    // At most 29 rooms and the end mark.
    f.rooms[0].sceneZones.clear();
    for (uint16_t r = 10; r < 60; ++r)
        f.rooms[0].sceneZones.push_back(zone(0, r));
    enterFloor(f);
    currentCamera = 0;
    buildLinkedRoomList();
    // Rooms 10..38 fill the 29 entries. Room 39 onward, the current room 0 and view room 4 are
    // left out.
    EXPECT_EQ(linkedRoomList[28], 38);
    EXPECT_EQ(linkedRoomList[29], 255);
    EXPECT_EQ(isLinkedRoom(39), 0);
}

TEST_F(WorldTest, DrawListHoldsTheActorsTheCameraSees)
{
    enterFloor(floorOf(0, {{0, 0, 0}, {1, 0, 0}, {2, 0, 0}}, {{0}, {0}, {0}}, {{0, 1}}));
    currentCamera = 0;
    Actor& animated = placeActor(0, 0, 0, 0, 0);
    animated.flags = kActorAnimated;
    Actor& still = placeActor(1, 1, 0, 0, 0);
    Actor& kept = placeActor(2, 1, 0, 0, 0);
    kept.flags = kActorNeverStill;
    Actor& unseen = placeActor(3, 2, 0, 0, 0);
    // BODY -1 keeps this actor out of the list, although it is in a seen room.
    Actor& noBody = placeActor(4, 0, 0, 0, 0);
    noBody.BODY = -1;
    buildVisibleActorList();
    ASSERT_EQ(drawListCount, 3);
    EXPECT_EQ(drawList[0], 0);
    EXPECT_EQ(drawList[1], 1);
    EXPECT_EQ(drawList[2], 2);
    EXPECT_EQ(animated.flags, kActorAnimated);
    // A seen actor without flags is marked kActorStill. kActorAnimated and kActorNeverStill are
    // kept as they were.
    EXPECT_EQ(still.flags, kActorStill);
    EXPECT_EQ(kept.flags, kActorNeverStill);
    // Room 2 is not seen by camera 0, so its actor's flags stay 0.
    EXPECT_EQ(unseen.flags, 0);

    // Room for every actor and every floor animation.
    drawListCount = 0;
    for (int i = 0; i < 50; ++i)
        EXPECT_TRUE(addToDrawList(i));
    for (int i = 0; i < 20; ++i)
        EXPECT_TRUE(addToDrawList(kDrawListFloorAnim + i));
    fx::LogCapture log;
    EXPECT_FALSE(addToDrawList(0));
    EXPECT_EQ(drawListCount, 70);
}

TEST_F(WorldTest, VisibilityRulesPerGame)
{
    struct Case {
        const char* name;
        int game;
        bool targetActor, otherRoom, sprite, rects, pointInside, boxOverlaps;
        bool visible;
    };
    // Each case sets the game, whether the actor is the camera target or is in room 1, whether it
    // is a sprite, whether the views have the rect {0, 0, 100, 100}, and the position and box
    // tested against it.
    const Case cases[] = {
        {"first game: always", 0, false, true, true, true, false, false, true},
        {"Vethra: current room", 1, false, false, false, true, false, false, true},
        {"Vethra: sprite in current room checks rects", 1, false, false, true, true, false, false, false},
        {"second game: target actor", 2, true, true, false, true, false, false, true},
        {"second game: no rects", 2, false, true, false, false, false, false, false},
        {"Quenmar: no rects", 4, false, true, false, false, false, false, true},
        {"third game: point inside", 3, false, true, false, true, true, false, true},
        {"third game: box overlap does not count", 3, false, true, false, true, false, true, false},
        {"Vethra: box overlap counts", 1, false, true, false, true, false, true, true},
        {"Vethra: sprite box overlap does not count", 1, false, true, true, true, false, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        selectGame(c.game);
        FloorSpec f = floorOf(c.game, {{0, 0, 0}, {1, 0, 0}}, {{0}, {0}}, {{0, 1}});
        for (ViewSpec& v : f.cameras[0].views)
            if (c.rects)
                v.visibility = std::vector<fx::RectSpec>{{0, 0, 100, 100}};
        enterFloor(f);
        currentCamera = 0;
        Actor& a = placeActor(5, c.otherRoom ? 1 : 0, 500, 0, 500);
        a.flags = c.sprite ? kActorSprite : 0;
        if (c.pointInside) {
            // roomX 40 with stepX 10 and roomZ 50 lie inside the rect's 0..100 range.
            a.roomX = 40;
            a.stepX = 10;
            a.roomZ = 50;
        }
        // The box 90..150 overlaps the rect only past its edge at 100. The box 400..600 misses it.
        a.ZV = c.boxOverlaps ? Zv{90, 150, -10, 0, 90, 150} : Zv{400, 600, -10, 0, 400, 600};
        cameraTargetActor = c.targetActor ? 5 : -1;
        EXPECT_EQ(isActorVisibleInCamera(a), c.visible);
    }
}

TEST_F(WorldTest, FindCameraViewOfRoom)
{
    enterFloor(floorOf(0, {{0, 0, 0}, {0, 0, 0}, {0, 0, 0}}, {{0}, {0}, {0}}, {{2, 0}}));
    currentCamera = 0;
    // Camera 0 views rooms {2, 0}, so room 0 is view 1. Room 1 has no view, so the result is 0 and
    // foundViewIndex is -1.
    EXPECT_EQ(findCameraViewOfRoom(0), 1);
    EXPECT_EQ(foundViewIndex, 1);
    EXPECT_EQ(findCameraViewOfRoom(1), 0);
    EXPECT_EQ(foundViewIndex, -1);
}

} // namespace
