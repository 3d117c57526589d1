// The two small worlds of the fixture kit, walked as a new game walks them:
// world data, floor 0, room 0, camera set-up, then the hero crosses into the
// next room.
#include "worldTestSupport.h"

namespace {

TEST_F(WorldTest, SmallWorldsLoadChangeRoomsAndPickCameras)
{
    for (int game : {0, 1}) {
        SCOPED_TRACE(game);
        fx::DataFolder folder;
        dataFolderPath = folder.str() + "/";
        selectGame(game);
        const fx::SmallWorld w = fx::writeSmallWorld(folder, game);

        loadWorldData();
        resetGameState();
        ASSERT_EQ(worldObjCount, 2);
        loadFloor(0);
        ASSERT_EQ(rooms.size(), 3u);
        ASSERT_EQ(cameras.size(), 3u);
        currentCamera = -1;
        ChangeSalle(0);
        cameraTarget = 0;
        chosenCamera = 0;
        cameraSetupNeeded = 2;
        setupCamera();

        // The hero (floor-wide) and the prop of the linked room 1 play.
        ASSERT_NE(worldObj[0].actorIndex, -1);
        EXPECT_EQ(cameraTargetActor, worldObj[0].actorIndex);
        EXPECT_NE(worldObj[1].actorIndex, -1);
        Actor& hero = actorTable[cameraTargetActor];
        EXPECT_EQ(hero.BODY, 0);
        EXPECT_EQ(hero.numFrames, 1);
        EXPECT_EQ(hero.flags & kActorAnimated, kActorAnimated);
        EXPECT_EQ(hero.ZV.y1, -1000);   // the body's box
        EXPECT_EQ(drawListCount, 2);
        EXPECT_EQ(Aux[0], 0);
        ASSERT_EQ(recordedMasks.size(), 1u);
        if (game == 0)
            EXPECT_EQ(recordedMasks[0].pixels,
                      fx::rasterisePolygon({{10, 10}, {60, 10}, {60, 40}, {10, 40}}));
        else
            EXPECT_EQ(recordedMasks[0].pixels, fx::rasteriseRect(100, 50, 140, 90));

        // The hero walks east into room 1: its position in the new frame.
        hero.ROOM = 1;
        hero.roomX = -500;
        ChangeSalle(1);
        EXPECT_EQ(hero.worldX, -500);
        EXPECT_EQ(currentRoom, 1);
        setupCamera();
        EXPECT_EQ(currentCamera, 0);
        EXPECT_EQ(Aux[0], 1);   // camera 1's picture
        // The prop of room 1 sits at x 100 of its room, now the current one.
        const Actor& prop = actorTable[worldObj[1].actorIndex];
        EXPECT_EQ(prop.worldX, 100);

        // Its box inside camera 1's zone: the camera stays.
        hero.ZV = {-100, 100, -1000, 0, -100, 100};
        cameraSetupNeeded = 0;
        chooseCamera();
        EXPECT_EQ(cameraSetupNeeded, 0);
    }
}

} // namespace
