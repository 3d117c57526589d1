// Draw order: the pairwise verdict of two boxes and the far-to-near order of
// the frame's actors, with the contradiction report.
#include "render/drawOrder.h"

#include <gtest/gtest.h>

#include "fixtures/support.h"
#include "world/actors.h"
#include "world/camera.h"
#include "world/gameTime.h"
#include "world/room.h"

namespace {

class DrawOrderTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        for (Actor& a : actorTable) a = Actor{};
        currentRoom = 0;
        currentFloor = 2;
        currentCamera = 1;
        drawListCount = 0;
        setCameraAngles(0, 0, 0);
        setProjection(160, 100, 0, 300, 250);
        setCameraPosition(0, 0, -2000);
    }

    // Lists actors in slot order of the given slots with their boxes.
    void listActors(const std::vector<std::pair<int, Zv>>& actors)
    {
        drawListCount = 0;
        for (const auto& [slot, box] : actors) {
            actorTable[slot].worldObjIndex = int16_t(slot + 100);
            actorTable[slot].BODY = 0;
            actorTable[slot].ROOM = 0;
            actorTable[slot].ZV = box;
            drawList[drawListCount++] = slot;
        }
    }
};

TEST_F(DrawOrderTest, CompareBoxes)
{
    struct Case {
        const char* name;
        Zv a, b;
        CameraPosition camera;
        int32_t expected;
    };
    const Case cases[] = {
        // Apart on x: the box on the camera's side of the gap is in front.
        {"x gap, camera low", {0, 10, 0, 10, 0, 10}, {20, 30, 0, 10, 0, 10}, {0, 5, 5}, 1},
        {"x gap, camera high", {0, 10, 0, 10, 0, 10}, {20, 30, 0, 10, 0, 10}, {100, 5, 5}, -1},
        {"x gap, camera at the midpoint", {0, 10, 0, 10, 0, 10}, {20, 30, 0, 10, 0, 10}, {15, 5, 5}, -1},
        {"x gap, b first", {20, 30, 0, 10, 0, 10}, {0, 10, 0, 10, 0, 10}, {100, 5, 5}, 1},
        // Apart on x one way and on z the other: no verdict.
        {"axes disagree", {0, 10, 0, 10, 0, 10}, {20, 30, 0, 10, 20, 30}, {0, 5, 100}, 0},
        // Apart on x and z, both saying a.
        {"axes agree", {0, 10, 0, 10, 0, 10}, {20, 30, 0, 10, 20, 30}, {0, 5, 0}, 1},
        // Touching faces are not apart: the overlaps decide (x, with none,
        // then the centre nearer the camera on x).
        {"touching on x", {0, 10, 0, 4, 0, 10}, {10, 20, 2, 10, 0, 10}, {100, 0, 0}, -1},
        {"touching on x, camera low", {0, 10, 0, 4, 0, 10}, {10, 20, 2, 10, 0, 10}, {0, 0, 0}, 1},
        // Intersecting: z overlap smallest; a's centre nearer on z.
        {"intersecting, z decides", {0, 100, 0, 100, 0, 10}, {0, 100, 0, 100, 5, 40}, {50, 50, -100}, 1},
        // Everything equal: the first box is in front.
        {"same box", {0, 10, 0, 10, 0, 10}, {0, 10, 0, 10, 0, 10}, {100, 100, 100}, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        cameraPosition = c.camera;
        EXPECT_EQ(compareDrawOrder(c.a, c.b), c.expected);
    }
}

TEST_F(DrawOrderTest, ActorsApartOnScreenFollowTheirDistances)
{
    // Far left and near right on screen: no pair verdict, the farther first.
    listActors({{4, {-3100, -2900, -100, 100, -100, 100}}, {9, {2900, 3100, -100, 100, 900, 1100}}});
    sortDrawOrder();
    EXPECT_EQ(drawList[0], 9);
    EXPECT_EQ(drawList[1], 4);
}

TEST_F(DrawOrderTest, OverlappingActorsFollowTheirBoxesNotTheirDistances)
{
    // Slot 2 stands in front of slot 5 along z but its centre is farther
    // from the camera because it is much taller.
    listActors({{2, {-100, 100, -4000, 100, -200, -100}}, {5, {-100, 100, -100, 100, 0, 100}}});
    sortDrawOrder();
    EXPECT_EQ(drawList[0], 5);
    EXPECT_EQ(drawList[1], 2);
}

TEST_F(DrawOrderTest, ACycleIsReportedOnceAMinuteAndStillOrdered)
{
    // x says A before B, y B before C, z C before A. The camera sits so close
    // that no corner projects, so every rectangle overlaps every other.
    const Zv a{0, 10, 0, 40, 0, 10}, b{20, 30, 0, 10, 0, 30}, c{0, 30, 20, 30, 20, 30};
    setCameraPosition(0, 0, 100);
    ASSERT_EQ(compareDrawOrder(a, b), 1);
    ASSERT_EQ(compareDrawOrder(b, c), 1);
    ASSERT_EQ(compareDrawOrder(c, a), 1);

    gameTimer = 1000;
    lastOrderLogTick = 0;
    listActors({{1, c}, {3, a}, {7, b}});
    {
        fx::LogCapture log;
        sortDrawOrder();
        const std::string text = log.text();
        EXPECT_NE(text.find("[ORDER] contradiction: floor 2 room 0 camera 1 at 0,0,100\n"), std::string::npos);
        EXPECT_NE(text.find("[ORDER]   actor 3 world 103 room 0 box X 0..10 Y 0..40 Z 0..10\n"), std::string::npos);
        EXPECT_NE(text.find("[ORDER]   actor 1 world 101 room 0 box X 0..30 Y 20..30 Z 20..30\n"), std::string::npos);
        EXPECT_NE(text.find("[ORDER]   actor 7 world 107 room 0 box X 20..30 Y 0..10 Z 0..30\n"), std::string::npos);
    }
    // The farthest (A) is taken first; C then waits for nobody, then B.
    EXPECT_EQ(drawList[0], 3);
    EXPECT_EQ(drawList[1], 1);
    EXPECT_EQ(drawList[2], 7);

    gameTimer = 1059;
    listActors({{1, c}, {3, a}, {7, b}});
    {
        fx::LogCapture log;
        sortDrawOrder();
        EXPECT_EQ(log.text().find("[ORDER]"), std::string::npos);
    }
    EXPECT_EQ(drawList[0], 3);
    gameTimer = 1060;
    listActors({{1, c}, {3, a}, {7, b}});
    fx::LogCapture log;
    sortDrawOrder();
    EXPECT_TRUE(log.contains("[ORDER] contradiction"));
}

TEST_F(DrawOrderTest, ActorsOfOtherRoomsAreComparedInTheCurrentFrame)
{
    rooms.assign(2, Room{});
    rooms[1].x = 300;   // room units: 3000 world units east
    // Slot 6 in room 1 at x -3000 of its room stands on the current room's
    // origin, just in front of slot 8.
    listActors({{6, {-3100, -2900, -100, 100, -100, -50}}, {8, {-100, 100, -100, 100, 0, 100}}});
    actorTable[6].ROOM = 1;
    sortDrawOrder();
    EXPECT_EQ(drawList[0], 8);
    EXPECT_EQ(drawList[1], 6);
    rooms.clear();
}

TEST_F(DrawOrderTest, ShortListsAndForeignEntriesAreLeftAsTheyAre)
{
    listActors({{3, {0, 10, 0, 10, 0, 10}}});
    sortDrawOrder();
    EXPECT_EQ(drawList[0], 3);

    listActors({{3, {0, 10, 0, 10, 0, 10}}, {4, {0, 10, 0, 10, 500, 600}}});
    drawList[1] = 0x8001;
    fx::LogCapture log;
    sortDrawOrder();
    EXPECT_EQ(drawList[0], 3);
    EXPECT_EQ(drawList[1], 0x8001);
    EXPECT_TRUE(log.contains("[ORDER] entry 32769 at position 1 is not an actor slot"));
}

} // namespace
