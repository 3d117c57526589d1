// A game saved at one frame and loaded into a fresh start of the game, under
// the headless back end: the world comes back as it was.
#include "headless.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "support.h"
#include "world/camera.h"
#include "world/gameFlow.h"
#include "world/gameTime.h"
#include "world/inventory.h"
#include "world/mainLoop.h"
#include "world/room.h"
#include "world/saveFile.h"
#include "worldTestSupport.h"

namespace {

namespace fs = std::filesystem;

// The dump without its frame number, game time and picture hashes.
std::string worldPart(const std::string& line)
{
    const size_t from = line.find(",\"floor\"");
    const size_t to = line.find(",\"screenBuffer\"");
    return line.substr(from, to - from);
}

class SaveEndToEnd : public WorldTest {
protected:
    void SetUp() override
    {
        WorldTest::SetUp();
        allocateScreenBuffer();
        previous = fs::current_path();
        fs::current_path(data.path());
    }
    void TearDown() override
    {
        fs::current_path(previous);
        WorldTest::TearDown();
    }
    fs::path previous;
};

std::string s_beforeSave, s_afterLoad;
int32_t s_saved, s_loaded;

TEST_F(SaveEndToEnd, ALoadedGameIsTheSavedOne)
{
    fx::writeSmallWorld(data, 0);
    s_beforeSave.clear();
    s_afterLoad.clear();
    s_saved = s_loaded = -1;

    // First game: walk for a while, take object 1, save at frame 40, quit.
    HeadlessRun first;
    first.script = parseHeadlessScript("1 0 0 2\nrepeat 30\n1\n");
    first.maxFrames = 41;
    first.observer = [](uint32_t frame, const std::string&) {
        if (frame != 40)
            return false;
        inventory[0][0] = 1;
        inventoryCount[0] = 1;
        worldObj[1].foundFlags |= 0x8000;
        s_beforeSave = describeFrame(frame);
        s_saved = saveGameState(0);
        return true;
    };
    installHeadless(first);
    startGame(0, 0, 1);
    removeHeadless();
    ASSERT_EQ(s_saved, 1);

    // Second start: load at the first frame.
    HeadlessRun second;
    second.maxFrames = 2;
    second.observer = [](uint32_t frame, const std::string&) {
        if (frame != 1)
            return false;
        s_loaded = loadGameState(0);
        // What the menus do after a load: the saved camera is set up.
        cameraSetupNeeded = 2;
        setupCamera();
        s_afterLoad = describeFrame(frame);
        return true;
    };
    installHeadless(second);
    startGame(0, 0, 1);
    removeHeadless();
    ASSERT_EQ(s_loaded, 1);
    EXPECT_EQ(worldPart(s_afterLoad), worldPart(s_beforeSave)) << s_beforeSave << "\n" << s_afterLoad;
    EXPECT_NE(worldPart(s_beforeSave).find("\"actors\":[{"), std::string::npos);
    EXPECT_EQ(inventoryCount[0], 1);
    EXPECT_EQ(inventory[0][0], 1);
    EXPECT_EQ(worldObj[1].foundFlags & 0x8000, 0x8000);
}

} // namespace
