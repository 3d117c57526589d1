/*
 * Tests for loadFloor, which reads a floor's rooms and cameras from pak archives that the fixtures
 * write into the data folder and fills the global rooms and cameras tables. Each test writes the
 * archives, calls loadFloor and then reads the globals. The cases cover each game's layout (one
 * archive of blocks, per-entry archives, separate CAM archives), offset tables that point outside
 * their block, lists cut short by their entry's end, and camera numbers dropped at load. The last
 * test pins the values of getDistanceXZ.
 */
#include "world/floor.h"

#include "fixtures/pak.h"
#include "worldTestSupport.h"

namespace {

using fx::BoxSpec;
using fx::CameraSpec;
using fx::FloorSpec;
using fx::RoomSpec;
using fx::ViewSpec;

// Two rooms, two cameras; every list kind present where the game has it.
FloorSpec sampleFloor(int game)
{
    FloorSpec f;
    f.gameId = game;
    // The first room's hard box ends with 0xFFFF and 9, read back as param 65535 and type 9; its
    // scene zone's param is 1. The second room has no cameras, and its box begins with 0xFFFF cast
    // to int16_t, which must come back as x1 = -1.
    f.rooms = {
        {10, -3, 20, {0, 1}, {{-5, 5, -10, 0, -5, 5, 0xFFFF, 9}}, {{-1, 1, -2, 0, -1, 1, 1, 0}}},
        {30, 5, 20, {}, {{static_cast<int16_t>(0xFFFF), 1, 2, 3, 4, 5, 7, 3}}, {}},
    };
    ViewSpec v0;
    v0.room = 0;
    // A four-point square; the loader closes it into five points, the last repeating the first.
    v0.zones = {{{0, 0}, {10, 0}, {10, 10}, {0, 10}}};
    ViewSpec v1;
    v1.room = 1;
    v1.zones = {{{1, 1}, {2, 2}, {3, 1}}, {{5, 5}, {6, 6}, {7, 5}}};
    // The first game gets polygon masks only, so its views must load with empty mask,
    // floor-animation and visibility lists; the other games get those three lists instead.
    if (game == 0) {
        v0.polygonMasks = {{{{0, 0, 1, 1}}, {{{1, 1}, {5, 1}, {5, 5}}}}};
    } else {
        v0.maskZones = {{{0, 0, 1, 1}, {2, 2, 3, 3}}, {{4, 4, 5, 5}}};
        v0.floorAnims = std::vector<std::vector<fx::RectSpec>>{{{1, 2, 3, 4}}};
        v0.visibility = std::vector<fx::RectSpec>{{-100, -100, 100, 100}};
    }
    // The loaded camera must read back alpha 1, gamma 3, z 6, depthOffset 7, scaleX 8 and scaleY
    // 9. Camera 0 holds both views and camera 1 holds view v1 only, so cameras[1].views[0].room is
    // 1.
    CameraSpec c0{1, 2, 3, 4, 5, 6, 7, 8, 9, {v0, v1}};
    CameraSpec c1{10, 20, 30, 40, 50, 60, 70, 80, 90, {v1}};
    f.cameras = {c0, c1};
    return f;
}

TEST_F(WorldTest, FloorLoadsAlikeFromBlocksAndFromEntries)
{
    struct Case {
        const char* name;
        int game;
        fx::FloorForm form;
    };
    const Case cases[] = {
        {"first game, blocks", 0, fx::FloorForm::blocks},
        {"first game, entries", 0, fx::FloorForm::perEntry},
        {"Vethra, blocks", 1, fx::FloorForm::blocks},
        {"second game, CAM entries", 2, fx::FloorForm::perEntryCam},
        {"third game, entries", 3, fx::FloorForm::perEntry},
        {"Quenmar, entries", 4, fx::FloorForm::perEntry},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fx::DataFolder folder;
        dataFolderPath = folder.str() + "/";
        // selectGame tells loadFloor which layout the archives follow, so it must come before the
        // load.
        selectGame(c.game);
        fx::writeFloor(folder, 3, sampleFloor(c.game), c.form);
        loadFloor(3);

        // Any load resets currentCamera to -1 and requests a room change. floorRoomsData stays set
        // only when rooms came from a single block.
        EXPECT_EQ(currentFloor, 3);
        EXPECT_EQ(currentCamera, -1);
        EXPECT_EQ(roomChangeRequested, 1);
        EXPECT_EQ(floorRoomsData != nullptr, c.form == fx::FloorForm::blocks);
        ASSERT_EQ(rooms.size(), 2u);
        EXPECT_EQ(getRoomCount(), 2);
        const Room& r0 = rooms[0];
        EXPECT_EQ(r0.x, 10);
        EXPECT_EQ(r0.y, -3);
        EXPECT_EQ(r0.z, 20);
        EXPECT_EQ(r0.cameras, (std::vector<int16_t>{0, 1}));
        EXPECT_EQ(r0.cameraCount, 2u);
        ASSERT_EQ(r0.hardColCount, 1u);
        EXPECT_EQ(r0.hardCols[0].param, 65535u);   // zero-extended
        EXPECT_EQ(r0.hardCols[0].type, 9u);
        EXPECT_EQ(r0.hardCols[0].zv.y1, -10);
        ASSERT_EQ(r0.sceneZoneCount, 1u);
        EXPECT_EQ(r0.sceneZones[0].param, 1u);
        EXPECT_TRUE(rooms[1].cameras.empty());
        EXPECT_EQ(rooms[1].hardCols[0].zv.x1, -1);   // sign-extended

        ASSERT_EQ(cameras.size(), 2u);
        const Camera& k = cameras[0];
        EXPECT_EQ(k.alpha, 1);
        EXPECT_EQ(k.gamma, 3);
        EXPECT_EQ(k.z, 6);
        EXPECT_EQ(k.depthOffset, 7);
        EXPECT_EQ(k.scaleX, 8);
        EXPECT_EQ(k.scaleY, 9);
        ASSERT_EQ(k.viewCount, 2u);
        const CameraView& v = k.views[0];
        ASSERT_EQ(v.zones.size(), 1u);
        ASSERT_EQ(v.zones[0].size(), 5u);   // closed
        EXPECT_EQ(v.zones[0][4].x, v.zones[0][0].x);
        EXPECT_EQ(v.zones[0][4].z, v.zones[0][0].z);
        EXPECT_EQ(k.views[1].zones.size(), 2u);
        if (c.game == 0) {
            EXPECT_TRUE(v.maskZones.empty());
            EXPECT_TRUE(v.floorAnimZones.empty());
            EXPECT_TRUE(v.visibilityRects.empty());
            EXPECT_EQ(v.floorAnimListOffset, 0);
        } else {
            ASSERT_EQ(v.maskZones.size(), 2u);
            EXPECT_EQ(v.maskZones[0].size(), 2u);
            EXPECT_EQ(v.maskZones[1][0].x2, 5);
            ASSERT_EQ(v.floorAnimZones.size(), 1u);
            EXPECT_EQ(v.floorAnimZones[0][0].z2, 4);
            ASSERT_EQ(v.visibilityRects.size(), 1u);
            EXPECT_EQ(v.visibilityRects[0].x1, -100);
            EXPECT_TRUE(k.views[1].floorAnimZones.empty());   // offset 0
        }
        EXPECT_EQ(cameras[1].views[0].room, 1);
    }
}

TEST_F(WorldTest, FloorLoadFreesTheLastFloorAndStopsItsSounds)
{
    // Floor 1 has one empty room and no cameras, so loading it must clear floor 0's two cameras
    // and not add to them.
    fx::writeFloor(data, 0, sampleFloor(0));
    fx::writeFloor(data, 1, FloorSpec{0, {{}}, {}});
    loadFloor(0);
    EXPECT_EQ(cameras.size(), 2u);
    loadFloor(1);
    EXPECT_EQ(rooms.size(), 1u);
    EXPECT_TRUE(cameras.empty());
    // recordedScreenShakeEnds counts the screen-shake stops the loads made, which must be two by
    // this point.
    EXPECT_EQ(recordedScreenShakeEnds, 2);
}

TEST_F(WorldTest, FloorWithoutRoomArchiveHasNoRooms)
{
    // No archive was written for floor 9, so the load must leave both tables empty and must not
    // fail.
    loadFloor(9);
    EXPECT_TRUE(rooms.empty());
    EXPECT_TRUE(cameras.empty());
    EXPECT_EQ(getRoomCount(), 0);
}

TEST_F(WorldTest, RoomCountFollowsTheOffsetTable)
{
    const fx::Bytes room = fx::makeRoomRecord({});
    struct Case {
        const char* name;
        std::vector<uint32_t> offsets;
        int rooms;
    };
    // Each offset is a uint32 before the room record, which starts at byte 8. A first offset below
    // 4 yields no rooms. For {8, 999} the second offset lies past the block, so only the first
    // room is kept.
    const Case cases[] = {
        {"first offset below 4", {0, 16}, 0},
        {"second offset beyond the block", {8, 999}, 1},
        {"both inside", {8, 8}, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fx::Bytes block;
        // Little-endian: byte i holds bits 8*i to 8*i+7.
        for (uint32_t o : c.offsets)
            for (int i = 0; i < 4; ++i)
                block.push_back(static_cast<uint8_t>(o >> (8 * i)));
        block.insert(block.end(), room.begin(), room.end());
        // The floor archive holds the rooms block and then an empty cameras block.
        data.write("ETAGE00.PAK", fx::makePak({{.bytes = block}, {.bytes = fx::makeCamerasBlock({})}}));
        loadFloor(0);
        EXPECT_EQ(getRoomCount(), c.rooms);
        EXPECT_EQ(static_cast<int>(rooms.size()), c.rooms);
    }
}

TEST_F(WorldTest, CameraBlockStopsAtBadOffsets)
{
    FloorSpec f = sampleFloor(1);
    fx::Bytes block = fx::makeCamerasBlock(f);
    // Second offset points past the block: two cameras, the second empty.
    fx::Bytes past = block;
    // Bytes 4 and 5 are the low half of the second camera's offset. Setting them to 0xF0 0xFF
    // moves that offset past the block, while the first camera stays whole.
    past[4] = 0xF0;
    past[5] = 0xFF;
    // Second offset not above the first: one camera.
    fx::Bytes back = block;
    back[4] = 4;
    back[5] = back[6] = back[7] = 0;
    selectGame(1);
    data.write("ETAGE00.PAK", fx::makePak({{.bytes = fx::makeRoomsBlock(f)}, {.bytes = past}}));
    loadFloor(0);
    ASSERT_EQ(cameras.size(), 2u);
    EXPECT_EQ(cameras[0].viewCount, 2u);
    EXPECT_EQ(cameras[1].viewCount, 0u);
    data.write("ETAGE00.PAK", fx::makePak({{.bytes = fx::makeRoomsBlock(f)}, {.bytes = back}}));
    loadFloor(0);
    EXPECT_EQ(cameras.size(), 1u);
}

TEST_F(WorldTest, CameraNumberOutOfRangeIsDroppedAtLoad)
{
    FloorSpec f = sampleFloor(0);
    // With two cameras, 7 and -1 are out of range. The list keeps the order of the valid numbers,
    // 1 then 0.
    f.rooms[0].cameras = {1, 7, -1, 0};
    fx::LogCapture log;
    fx::writeFloor(data, 0, f);
    loadFloor(0);
    EXPECT_EQ(rooms[0].cameras, (std::vector<int16_t>{1, 0}));
    EXPECT_EQ(rooms[0].cameraCount, 2u);
    EXPECT_TRUE(log.contains("[FLOOR] Room 0: camera 7 out of range (2 cameras), dropped"));
    // The room change must see the filtered list, so it finds two cameras.
    ChangeSalle(0);
    EXPECT_EQ(roomCameraCount, 2);
}

TEST_F(WorldTest, DamagedListsAreCutAtTheEntryEnd)
{
    // Room record whose box count claims more boxes than the entry holds, and
    // a camera whose zone polygon runs past its entry.
    fx::Bytes room = fx::makeRoomRecord({0, 0, 0, {0}, {{1, 2, 3, 4, 5, 6, 0, 9}}, {}});
    // Byte 14 holds the box count. Set to 50 while the entry holds one box, the loader must keep 1
    // and log the cut.
    room[14] = 50;   // hard-collision count
    FloorSpec f = sampleFloor(2);
    // The record is made in the second game's layout, and dropping its last 3 bytes makes the
    // view's zone polygon run past the entry.
    fx::Bytes camera = fx::makeCameraRecord(f.cameras[1], 2);
    camera.resize(camera.size() - 3);
    selectGame(2);
    // For the second game, rooms and cameras come from two archives, SAL and CAMSAL.
    data.write("SAL00.PAK", fx::makePak({{.bytes = room}}));
    data.write("CAMSAL00.PAK", fx::makePak({{.bytes = camera}}));
    fx::LogCapture log;
    loadFloor(0);
    ASSERT_EQ(rooms.size(), 1u);
    EXPECT_EQ(rooms[0].hardColCount, 1u);
    ASSERT_EQ(cameras.size(), 1u);
    EXPECT_EQ(cameras[0].viewCount, 1u);
    EXPECT_TRUE(log.contains("[FLOOR] Room 0: hard-collision list cut short, 1 of 50 boxes kept"));
    EXPECT_TRUE(log.contains("[FLOOR] Camera 0 view 0: lists reach outside the camera data"));
}

TEST(FloorHelpers, DistanceXZ)
{
    struct Case {
        int32_t x1, z1, x2, z2;
        uint16_t distance;
    };
    // The expected values fit the sum of the two absolute deltas, each wrapped to 16 bits first,
    // with a sum above 65,535 giving 32,000. For example, 300 + 200 = 500, and 32,768 + 32,768 =
    // 65,536 gives 32,000.
    const Case cases[] = {
        {0, 0, 300, 200, 500},
        {20000, 0, -20000, 0, 25536},     // 40,000 wraps to -25,536 in 16 bits
        {-32768, 0, 0, 0, 32768},
        {-32768, -32768, 0, 0, 32000},    // 65,536 is above 65,535
    };
    for (const Case& c : cases)
        EXPECT_EQ(getDistanceXZ(c.x1, c.z1, c.x2, c.z2), c.distance) << c.x1 << "," << c.z1;
}

} // namespace
