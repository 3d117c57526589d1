// A game saved at one frame and loaded into a fresh start of the game, under
// the headless back end: the world comes back as it was, also when the player
// goes through the system menu and the slot screen.
#include "headless.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "render/frame.h"
#include "screensTestSupport.h"
#include "support.h"
#include "world/camera.h"
#include "world/gameFlow.h"
#include "world/gameTime.h"
#include "world/inventory.h"
#include "world/mainLoop.h"
#include "world/room.h"
#include "world/saveFile.h"
#include "world/screens.h"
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

// Through the real screens: Escape opens the system menu, its save row the
// slot screen, Enter there saves slot 0; the quit row ends the game. A second
// start loads slot 0 from the system menu's load row.
class SaveThroughMenus : public ScreenTest {};

struct MenuRun {
    std::vector<std::string> menuLines;   // the dumps while the system menu is up
    std::string firstAfterMenu;           // the first game frame after it
    bool inMenu = false;
};
MenuRun s_run;

bool watchMenu(uint32_t frame)
{
    if (documentShown) {
        s_run.inMenu = true;
        s_run.menuLines.push_back(describeFrame(frame));
    } else if (s_run.inMenu && s_run.firstAfterMenu.empty()) {
        s_run.firstAfterMenu = describeFrame(frame);
    }
    return false;
}

std::string repeated(const std::string& line, int n)
{
    std::string out;
    while (n-- > 0)
        out += line;
    return out;
}

TEST_F(SaveThroughMenus, SaveFromTheSystemMenuThenLoadFromIt)
{
    fx::writeSmallWorld(data, 0);
    const std::string press = "1\n1\n", down = "1 0 0 2\n" + press, enter = "1 28\n" + press,
                      escape = "1 27\n" + press, slotScreenDelay = repeated("1\n", 20);

    // First game: walk, take object 1, then save in slot 0 and quit.
    s_run = {};
    HeadlessRun first;
    first.script = parseHeadlessScript("1 0 0 2\nrepeat 30\n" + repeated("1\n", 10) + escape + down + enter +
                                       slotScreenDelay + enter + repeated(down, 5) + enter);
    first.maxFrames = 400;
    first.observer = [](uint32_t frame, const std::string&) {
        if (frame == 35) {
            inventory[0][0] = 1;
            inventoryCount[0] = 1;
            worldObj[1].foundFlags |= 0x8000;
        }
        return watchMenu(frame);
    };
    std::string log;
    {
        fx::LogCapture capture;
        installHeadless(first);
        startGame(0, 0, 1);
        removeHeadless();
        log = capture.text();
    }
    ASSERT_TRUE(fs::exists(data.path() / "SAVE0.KVD")) << log;
    EXPECT_LT(headlessFramesRun(), 400);   // the quit row ended the game
    ASSERT_FALSE(s_run.menuLines.empty());
    const std::string beforeSave = s_run.menuLines.front();
    EXPECT_NE(worldPart(beforeSave).find("\"actors\":[{"), std::string::npos);

    // Second start: into the system menu, down to its load row, slot 0.
    s_run = {};
    HeadlessRun second;
    second.script =
        parseHeadlessScript(repeated("1\n", 20) + escape + down + down + enter + slotScreenDelay + enter + repeated("0\n", 4));
    second.maxFrames = 120;
    second.observer = [](uint32_t frame, const std::string&) { return watchMenu(frame) || !s_run.firstAfterMenu.empty(); };
    installHeadless(second);
    startGame(0, 0, 1);
    removeHeadless();
    ASSERT_FALSE(s_run.firstAfterMenu.empty());
    // The fresh start differs from the saved game: the load brought it back.
    EXPECT_NE(worldPart(s_run.menuLines.front()), worldPart(beforeSave)) << beforeSave;
    EXPECT_EQ(worldPart(s_run.firstAfterMenu), worldPart(beforeSave)) << beforeSave << "\n" << s_run.firstAfterMenu;
    EXPECT_EQ(inventoryCount[0], 1);
    EXPECT_EQ(inventory[0][0], 1);
    EXPECT_EQ(worldObj[1].foundFlags & 0x8000, 0x8000);
}

} // namespace
