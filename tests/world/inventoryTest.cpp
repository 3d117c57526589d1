// The found-object screen and the inventory screen, driven by scripted input.
#include "world/inventory.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

#include "data/engineData.h"
#include "screensTestSupport.h"
#include "world/actors.h"
#include "world/mainLoop.h"
#include "world/screenKit.h"
#include "world/thirdGame.h"
#include "world/world.h"
#include "world/gameFlow.h"
#include "startWorld.h"

namespace {

class Inventory : public ScreenTest {
protected:
    // Clears the declined offers and the chosen action so each case starts with nothing refused
    // and nothing chosen.
    void SetUp() override
    {
        ScreenTest::SetUp();
        recentFoundOffers.clear();
        action = 0;
    }
    // Writes the limit that the second-game cases check weights against into the CVar at
    // cvarIndexOf(2).
    static void setWeightLimit(int16_t limit) { CVars[cvarIndexOf(2)] = limit; }
};

// Frame 1 releases the gate; then left (leave) or right (take), confirm, release.
constexpr const char* kLeave = "1\n1 0 0 4\n1 28\n1\n";
// Differs from kLeave only in the joystick direction: 8 instead of 4.
constexpr const char* kTake = "1\n1 0 0 8\n1 28\n1\n";

TEST_F(Inventory, DeclinedObjectIsNotOfferedAgainWithin60Ticks)
{
    fx::setUpInventory(3, {});
    uint32_t declined = 0;
    // The first offer plays kLeave and is declined; the later offer plays kTake.
    play(std::string(kLeave) + kTake, [&] {
        foundObject(1, 0);
        ASSERT_EQ(recentFoundOffers.count(1), 1u);
        declined = recentFoundOffers[1];
        const int32_t frames = headlessFramesRun();

        // 59 ticks after the refusal is still inside the 60-tick window.
        setTimer(declined + 59);
        foundObject(1, 1);   // from a script: refused, the time kept
        EXPECT_EQ(recentFoundOffers[1], declined);
        foundObject(1, 0);   // still touching it: refused, the time renewed
        EXPECT_EQ(recentFoundOffers[1], declined + 59);
        EXPECT_EQ(headlessFramesRun(), frames) << "no screen was shown";

        // Sixty ticks after the renewed refusal at declined + 59 the window is over. The screen
        // runs again and kTake takes the object, which removes it from recentFoundOffers.
        setTimer(declined + 59 + 60);
        foundObject(1, 0);
        EXPECT_GT(headlessFramesRun(), frames);
    });
    EXPECT_EQ(inventoryCount[0], 1);
    EXPECT_EQ(inventory[0][0], 1);
    EXPECT_EQ(recentFoundOffers.count(1), 0u);
}

TEST_F(Inventory, FoundObjectTakesWhatFitsAndShowsText10Otherwise)
{
    struct Case {
        const char* name;
        int game;
        int16_t limit;
        int carried;
        int16_t carriedWeight, weight;
        bool taken;
        int32_t colour1Middle;   // the choice drawn in colour 1 on the bottom line
    };
    // In the second game, 6 carried + 4 found = 10 is at the limit and taken, while 6 + 5 = 11 is
    // refused. The first game holds at most 29 objects and the third at most 39, whatever their
    // weights. The colour-1 middle lies near 190 when the object is taken and near 160 otherwise,
    // within 3.
    const Case cases[] = {
        {"second game: at the weight limit", 2, 10, 1, 6, 4, true, 190},
        {"second game: past the weight limit", 2, 10, 1, 6, 5, false, 160},
        {"first game: a 30th object has no room", 0, 1000, 29, 0, 0, false, 160},
        {"first game: a 29th has", 0, 1000, 28, 0, 0, true, 190},
        {"third game: weights do not count", 3, 0, 38, 50, 50, true, 190},
        {"third game: a 40th object has no room", 3, 0, 39, 0, 0, false, 160},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        selectGame(c.game);
        setWeightLimit(c.limit);
        fx::setUpInventory(3, std::vector<fx::CarriedObject>(static_cast<size_t>(c.carried),
                                                              fx::CarriedObject{.weight = c.carriedWeight}));
        // positionInTrack carries the found object's weight in these cases.
        worldObj[1].positionInTrack = c.weight;
        worldObj[1].FOUND_NAME = 23;
        recentFoundOffers.clear();
        // kTake presses toward take; an object that does not fit stays offered and is recorded as
        // declined.
        play(kTake, [] { foundObject(1, 0); });
        EXPECT_EQ(inventoryCount[0], c.carried + (c.taken ? 1 : 0));
        EXPECT_EQ(recentFoundOffers.count(1), c.taken ? 0u : 1u) << "not taken counts as declined";
        const int32_t middle = middleOfColour(uiLayer, 1, 120, 199);
        EXPECT_NEAR(middle, c.colour1Middle, 3);
    }
}

TEST_F(Inventory, ConfirmHeldFromTheWalkIsIgnoredAndTakeIsTheDefault)
{
    fx::setUpInventory(3, {});
    // Confirm already held when the screen opens does nothing. After the release, a fresh confirm
    // takes the object, since take is chosen with no direction pressed.
    play("1 28\nrepeat 3\n1\n1 28\n1\n", [] { foundObject(2, 0); });
    EXPECT_EQ(inventoryCount[0], 1);
    EXPECT_EQ(framesRun, 7) << "four held, a release, confirm, the release after";
}

TEST_F(Inventory, SevenObjectsScrollByOneRowWithArrows)
{
    fx::setUpInventory(3, {{.name = 10}, {.name = 11}, {.name = 21}, {.name = 22}, {.name = 23}, {.name = 26},
                           {.name = 33}});
    // Down five times, then held for ten frames: one more row.
    std::string script = "1\n";
    // Five presses of down (direction 2), with a release after each.
    for (int i = 0; i < 5; ++i)
        script += "1 0 0 2\n1\n";
    // Down held for ten frames moves only one more step, so six moves bring the cursor from object
    // 3 to object 9. Key 27 then closes with no action.
    script += "1 0 0 2\nrepeat 9\n1\n1 27\n1\n";
    std::vector<std::pair<bool, bool>> arrows;   // (up, down) as they changed
    const std::string log = playLogged(script, [] { runInventory(); }, 3000, [&](uint32_t) {
        // One pixel of each arrow, (300, 11) for up and (300, 75) for down, each compared with its
        // own colour.
        const std::pair<bool, bool> now{screenBuffer[11 * 320 + 300] == 0x4A, screenBuffer[75 * 320 + 300] == 0x49};
        if (arrows.empty() || arrows.back() != now)
            arrows.push_back(now);
    });
    // Neither arrow, then only down, then both, then only up after the last scroll.
    const std::vector<std::pair<bool, bool>> expected = {{false, false}, {false, true}, {true, true}, {true, false}};
    EXPECT_EQ(arrows, expected);
    EXPECT_TRUE(has(log, "[INV] Inventory closed: no action (object 9, action 0x0)")) << log;
}

TEST_F(Inventory, ActionsComeFromTheFoundFlagsAndSetOneBit)
{
    struct Case {
        uint16_t flags;
        std::vector<int16_t> texts;
        uint32_t secondAction;
    };
    // Each set bit gives action text 23 plus its bit number. 0x0409 sets bits 0, 3 and 10, giving
    // 23, 26 and 33, and its second action is bit 3, 0x8. 0x07FF sets bits 0 to 10 but lists only
    // five, 23 to 27, and its second action is 0x2.
    const Case cases[] = {
        {0x0409, {23, 26, 33}, 0x8},
        {0x07FF, {23, 24, 25, 26, 27}, 0x2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.flags);
        fx::setUpInventory(3, {{.flags = c.flags}});
        // Confirm opens the object's actions, down moves to the second, and confirm chooses it.
        const std::string log = playLogged("1\n1 28\n1\n1 0 0 2\n1\n1 28\n1\n", [] { runInventory(); });
        ASSERT_EQ(inventoryActionCount, static_cast<int32_t>(c.texts.size()));
        EXPECT_EQ(std::vector<int16_t>(inventoryActions, inventoryActions + inventoryActionCount), c.texts);
        EXPECT_EQ(action, c.secondAction);
        char line[80];
        snprintf(line, sizeof line, "[INV] Inventory closed: action chosen (object 3, action 0x%X)", c.secondAction);
        EXPECT_TRUE(has(log, line)) << log;
    }
}

TEST_F(Inventory, LeftFromTheActionsGoesBackAndCancelChoosesNothing)
{
    fx::setUpInventory(3, {{}, {}});
    // Confirm opens the actions, left goes back to the list, down moves to object 4, and key 27
    // closes with nothing chosen.
    const std::string log = playLogged("1\n1 28\n1\n1 0 0 4\n1\n1 0 0 2\n1\n1 27\n1\n", [] { runInventory(); });
    EXPECT_TRUE(has(log, "[INV] Inventory closed: no action (object 4, action 0x0)")) << log;
    EXPECT_EQ(action, 0u);
    // The screen's freeze is undone on closing.
    EXPECT_EQ(timerFreezeDepth, 0);
    EXPECT_EQ(std::count(uiLayer, uiLayer + kScreenBytes, 0), kScreenBytes) << "the UI layer is cleared";
}

TEST_F(Inventory, ObjectWithoutActionsChoosesNothing)
{
    fx::setUpInventory(3, {{.flags = 0}});
    // With no flags set the first confirm lists no actions and the second chooses none; key 27
    // then closes.
    const std::string log = playLogged("1\n1 28\n1\n1 28\n1\n1 27\n1\n", [] { runInventory(); });
    EXPECT_TRUE(has(log, "[INV] Inventory closed: no action (object 3, action 0x0)")) << log;
    EXPECT_EQ(inventoryActionCount, 0);
}

// An object's counter shows a variable: the last one is drawn, one past it
// is refused with a line and leaves the view without digits.
TEST_F(Inventory, CounterShowsAVariableUpToTheLast)
{
    // A table of 20 variables, where varsSize counts bytes: 40 = 20 × 2, so index 19 is the last
    // and 20 is one past it.
    free(vars);
    vars = static_cast<int16_t*>(calloc(20, sizeof(int16_t)));
    varsSize = 40;
    vars[19] = 88;
    fx::setUpInventory(3, {{.counter = 19}, {.counter = 20}});
    // Colour-4 pixels of the UI layer where the counter stands.
    auto digits = [] {
        // Counts colour-4 pixels in a box starting 4 pixels inside the view's corner, one text
        // line tall and reaching x + 40, clipped to the 320 × 200 screen.
        const int32_t* v = inventoryObjectView;
        int32_t n = 0;
        for (int32_t y = v[1] + 4; y < v[1] + 4 + textLineHeight && y < 200; ++y)
            for (int32_t x = v[0] + 4; x < v[0] + 40 && x < 320; ++x)
                n += uiLayer[y * 320 + x] == 4;
        return n;
    };
    std::vector<int32_t> seen;
    // Two idle frames on object 3, down, then two frames on object 4 before key 27 closes.
    const std::string log = playLogged("1\n1\n1 0 0 2\n1\n1\n1 27\n1\n", [] { runInventory(); }, 3000,
                                       [&](uint32_t) { seen.push_back(digits()); });
    ASSERT_GE(seen.size(), 5u);
    EXPECT_GT(seen[1], 0) << "88 drawn for the first object";
    EXPECT_EQ(seen[4], 0) << "no digits for the second";
    EXPECT_FALSE(has(log, "[INV] Object 3 shows variable")) << log;
    EXPECT_TRUE(has(log, "[INV] Object 4 shows variable 20 outside the 20 variables, not shown")) << log;
    // Freed and reset so later tests do not find this table.
    free(vars);
    vars = nullptr;
    varsSize = 0;
}

TEST_F(Inventory, EmptyInventoryShowsNothing)
{
    fx::setUpInventory(3, {});
    // With no objects and an empty script, the screen returns without running a single frame.
    play("", [] { runInventory(); });
    EXPECT_EQ(framesRun, 0);
}

}   // namespace

namespace {

TEST_F(Inventory, ThirdGameListStandsOnTheDarkenedGame)
{
    selectGame(3);
    CVars[cvarIndexOf(25)] = 0;   // the first hero: picture 15, sprites 19
    fx::writeResources(data, {{15, fx::Bytes(kScreenBytes, 0)},
                              {19, fx::makeSpriteSet({{4, 4, {}, 0x21}, {4, 4, {}, 0x22}, {4, 4, {}, 0x23}})}});
    fx::setUpInventory(3, {{.name = 23}, {.name = 24}});
    // A known backdrop value, so the cleared list area can be checked against darkenPixel(0x33).
    memset(screenBuffer, 0x33, kScreenBytes);
    const std::string log = playLogged("1\n1 0 0 2\n1\n1 27\n1\n", [] { runInventory(); });
    EXPECT_TRUE(has(log, "[INV] Inventory closed: no action (object 4, action 0x0)")) << log;
    EXPECT_EQ(screenBuffer[60 * 320 + 100], darkenPixel(0x33)) << "the list is cleared to the backdrop";
    EXPECT_EQ(screenBuffer[100 * 320 + 0], 0x21) << "the hero's first sprite at (0, 100)";
    EXPECT_TRUE(inventoryBackdrop.empty()) << "released on closing";
}

}   // namespace

namespace {

// In play: the hero's life offers object 1, which the player takes; confirm
// then opens the inventory, where it is listed, and cancel closes it.
TEST_F(Inventory, InPlayTheFoundObjectIsTakenAndTheInventoryShowsIt)
{
    fx::writeStartWorld(data, 0, "CAMERA_TARGET 0; FOUND 1; END");
    HeadlessRun run;
    // The found screen, the room's fade-in after it, the inventory.
    run.script = parseHeadlessScript("1\nrepeat 5\n1 28\n1\nrepeat 30\n1 28\n1\nrepeat 10\n1 27\n1\nrepeat 5\n");
    // The limit of 80 outlasts the script's 57 frames.
    run.maxFrames = 80;
    std::string log;
    {
        fx::LogCapture capture;
        installHeadless(run);
        startGame(0, 0, 1);
        removeHeadless();
        log = capture.text();
    }
    EXPECT_EQ(inventoryCount[0], 1);
    EXPECT_EQ(inventory[0][0], 1);
    // Only the no-action close for object 1 is checked; the action value is left open.
    EXPECT_TRUE(has(log, "[INV] Inventory closed: no action (object 1, action 0x")) << log;
    EXPECT_FALSE(has(log, "[MLOOP] Pause menu opened")) << "cancel in the inventory stays there";
}

}   // namespace

namespace {

TEST_F(Inventory, EachGameOpensItsInventoryAndChoosesAnAction)
{
    // Blank pictures 14 and 15 and sprite set 19 give the games' screens something to load.
    fx::writeResources(data, {{14, fx::Bytes(kScreenBytes, 0)},
                              {15, fx::Bytes(kScreenBytes, 0)},
                              {19, fx::makeSpriteSet({{4, 4, {}, 0x21}, {4, 4, {}, 0x22}, {4, 4, {}, 0x23}})}});
    for (int game : {0, 1, 2, 3, 4}) {
        SCOPED_TRACE(game);
        selectGame(game);
        CVars[cvarIndexOf(25)] = 0;
        // With only bit 2 set, the one action is 0x4, and the second confirm chooses it.
        fx::setUpInventory(3, {{.name = 23, .flags = 0x0004}, {.name = 24}});
        action = 0;
        const std::string log = playLogged("1\n1 28\n1\n1 28\n1\n", [] { runInventory(); });
        EXPECT_TRUE(has(log, "[INV] Inventory closed: action chosen (object 3, action 0x4)")) << log;
        EXPECT_EQ(timerFreezeDepth, 0);
    }
}

}   // namespace
