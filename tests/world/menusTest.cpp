// The title screen, the main menu and the difficulty menu, driven by
// scripted input.
#include "world/menus.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>

#include "render/frame.h"
#include "screensTestSupport.h"
#include "world/startSequences.h"
#include "world/thirdGame.h"

namespace {

// Pattern values run from 1 to 200 for non-negative coordinates and are never 0, so any shown
// pixel differs from the black a short picture leaves; (150, 120) gives 1 + 270 % 200 = 71.
uint8_t picturePixel(int32_t x, int32_t y) { return static_cast<uint8_t>(1 + (x + y) % 200); }

class Menus : public ScreenTest {
protected:
    void SetUp() override
    {
        ScreenTest::SetUp();
        // Menus compare the pointer with where the last menu saw it; -1 in both clears what an
        // earlier test left.
        menuMouseX = menuMouseY = -1.0f;
        // Entry 2 is 770 zero bytes followed by a full screen picture; the short-title test's log
        // gives a full entry as 64770 bytes, so the picture comes after those 770 bytes.
        fx::Bytes title(770, 0);
        const fx::Bytes picture = fx::makeScreenPicture(picturePixel);
        title.insert(title.end(), picture.begin(), picture.end());
        fx::writeResources(data, {{0, fx::Bytes(16, 0)},
                                  {1, fx::makeGamePalette()},
                                  {2, title},
                                  {13, fx::makeScreenPicture(picturePixel)},
                                  {47, fx::makeGamePalette()},
                                  {59, fx::makeGamePalette()}});
    }
};

// Frames that cover the menu's fade-in.
constexpr const char* kFadeIn = "1\nrepeat 19\n";

TEST_F(Menus, MainMenuRowsWrapAndTheThirdGamesQuitRowGives2)
{
    // Script lines read as ticks, key, click, direction, then mouse x and y; direction 1 is up and
    // 2 is down, key 28 confirms, and "repeat N" runs the line before it N more times.
    struct Case {
        const char* name;
        int game;
        const char* moves;
        int32_t result;
    };
    // Each move is followed by a quiet frame because a held direction moves only once, as the
    // third case shows.
    const Case cases[] = {
        {"first game: up from the first row is the last", 0, "1 0 0 1\n1\n", 2},
        {"first game: down from the last row is the first", 0, "1 0 0 2\n1\n1 0 0 2\n1\n1 0 0 2\n1\n", 0},
        {"first game: a held direction moves once", 0, "1 0 0 2\nrepeat 20\n1\n", 1},
        {"second game: up from the first row", 2, "1 0 0 1\n1\n", 2},
        {"third game: up selects row 3, returned as 2", 3, "1 0 0 1\n1\n", 2},
        {"third game: down to load", 3, "1 0 0 2\n1\n", 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        selectGame(c.game);
        // -9 is no row number, so a menu that never returns leaves it in place.
        int32_t result = -9;
        // A quiet frame follows the confirm frame so the key is also released.
        play(std::string(kFadeIn) + c.moves + "1 28\n1\n", [&] { result = runMainMenu(); });
        EXPECT_EQ(result, c.result);
    }
}

TEST_F(Menus, LaterGamesMenuAppliesItsPalette)
{
    for (int game : {2, 3}) {
        SCOPED_TRACE(game);
        selectGame(game);
        // Filling with 0x55 makes a kept palette countable: all 768 bytes still read 0x55, which
        // the short-entry check below counts.
        memset(currentPalette, 0x55, sizeof currentPalette);
        play(std::string(kFadeIn) + "1 28\n1\n", [] { runMainMenu(); });
        fx::Bytes expected = fx::makeGamePalette();
        // The expected bytes go through the same conversion that is applied to the entry the menu
        // loads.
        convertGamePalette(expected.data());
        EXPECT_EQ(fx::Bytes(currentPalette, currentPalette + 768), expected);
    }
    // An entry too short for a palette keeps the current one.
    selectGame(2);
    // 100 bytes are fewer than the 768 a palette needs.
    fx::writeResources(data, {{59, fx::Bytes(100, 7)}});
    memset(currentPalette, 0x55, sizeof currentPalette);
    const std::string log = playLogged(std::string(kFadeIn) + "1 28\n1\n", [] { runMainMenu(); });
    EXPECT_TRUE(has(log, "[MENU] Main menu palette: KVD_RESS entry 59 is short, palette kept")) << log;
    EXPECT_EQ(std::count(currentPalette, currentPalette + 768, 0x55), 768);
}

TEST_F(Menus, MainMenuWaitRunsOutAndTheThirdGamesRestartsOnAMouseMove)
{
    struct Case {
        const char* name;
        int game;
        std::string script;
        uint32_t endTime;
    };
    // Frames of 15 ticks; the fade-in's two frames do not count.
    const Case cases[] = {
        {"first game: 65,536 ticks", 0, "15\nrepeat 5000\n", 65550},
        {"third game: 900 ticks", 3, "15\nrepeat 200\n", 900},
        {"third game: 900 ticks after the mouse moved", 3,
         "15 0 0 0 700 300\nrepeat 29\n15 0 0 0 760 300\nrepeat 200\n", 435 + 900},
    };
    // The end times fit only if the fade-in frames add no game time: 4370 frames of 15 ticks make
    // 65550, the first multiple of 15 at or past 65536. In the last case the pointer stays at
    // x=700 for 30 frames, 28 of them counted (420 ticks). It then moves on the next frame, at
    // 435, and the 900-tick wait starts again from there.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        selectGame(c.game);
        menuMouseX = menuMouseY = -1.0f;
        int32_t result = -9;
        play(c.script, [&] { result = runMainMenu(); }, 6000);
        // -1 is what runMainMenu returns when its wait runs out with no row chosen.
        EXPECT_EQ(result, -1);
        EXPECT_EQ(gameTimer, c.endTime);
    }
}

TEST_F(Menus, ThirdGameMenuOpensTheDifficultyMenuAndGoesOn)
{
    // The script runs the fade-in, then two downs to row 2, whose confirm opens the difficulty
    // menu. Key 27 cancels that menu, two quiet frames follow, and two ups lead back to row 0
    // before the last confirm.
    selectGame(3);
    int32_t result = -9;
    // Row 2 opens the difficulty menu, cancelled at once; the menu waits for
    // a frame without input, then row 0 is chosen.
    const std::string log = playLogged(std::string(kFadeIn) +
                                           "1 0 0 2\n1\n1 0 0 2\n1\n1 28\n1\n1 27\n1\n1\n1 0 0 1\n1\n1 0 0 1\n1\n1 28\n1\n",
         [&] { result = runMainMenu(); });
    EXPECT_TRUE(has(log, "[MENU] Difficulty: life 1, hero hits 1, villain hits 1")) << log;
    EXPECT_EQ(result, 0);
}

TEST_F(Menus, DifficultyValuesWrapAndPresetsSetAllThree)
{
    // Rows 0 to 2 hold life, hero hits and villain hits, each from 0 to 2, changed by direction 8
    // (right) or 4 (left) with wrap; confirm on rows 3 to 5 sets all three values from a preset.
    struct Case {
        const char* name;
        std::array<int16_t, 3> before;
        std::string moves;
        std::array<int16_t, 3> after;
    };
    const std::string down = "1 0 0 2\n1\n";
    const Case cases[] = {
        {"right on a value of 2 gives 0", {2, 1, 1}, "1 0 0 8\n1\n", {0, 1, 1}},
        {"left on a value of 0 gives 2", {0, 1, 1}, "1 0 0 4\n1\n", {2, 1, 1}},
        {"right on hero hits", {1, 1, 1}, down + "1 0 0 8\n1\n", {1, 2, 1}},
        {"row 5 is life 0, hero hits 0, villain hits 2", {1, 1, 1}, down + down + down + down + down + "1 28\n1\n",
         {0, 0, 2}},
        {"row 3 is 2, 2, 0", {1, 1, 1}, down + down + down + "1 28\n1\n", {2, 2, 0}},
        {"left and right do nothing on a preset row", {1, 1, 1}, down + down + down + "1 0 0 8\n1\n", {1, 1, 1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        selectGame(3);
        std::copy(c.before.begin(), c.before.end(), difficultySettings);
        // The difficulty menu takes its moves after a single quiet frame, with no fade-in; key 27
        // leaves it, and the log line below shows the values in force when it closes.
        const std::string log = playLogged("1\n" + c.moves + "1 27\n1\n", [] { runDifficultyMenu(); });
        EXPECT_EQ(std::vector<int16_t>(difficultySettings, difficultySettings + 3),
                  std::vector<int16_t>(c.after.begin(), c.after.end()));
        char line[80];
        snprintf(line, sizeof line, "[MENU] Difficulty: life %d, hero hits %d, villain hits %d", c.after[0],
                 c.after[1], c.after[2]);
        EXPECT_TRUE(has(log, line)) << log;
    }
}

TEST_F(Menus, DifficultyRowSixEndsTheMenuAndUpWrapsToIt)
{
    selectGame(3);
    // Up from row 0 wraps to row 6, whose confirm ends the menu; the count of 5 is every scripted
    // frame, the quiet one after the confirm included.
    play("1\n1 0 0 1\n1\n1 28\n1\n", [] { runDifficultyMenu(); });
    EXPECT_EQ(framesRun, 5);
}

TEST_F(Menus, TitleFlashesAt180TicksAndEndsOnceTheBodyFlewPast)
{
    // The check runs each frame; the flash is the first frame whose renderer palette reads 126 in
    // all 768 bytes.
    uint32_t flashAt = 0;
    int32_t result = -9;
    play("", [&] { result = runTitleScreen(); }, 3000, [&](uint32_t) {
        if (!flashAt && std::all_of(rendererPalette, rendererPalette + 768, [](uint8_t v) { return v == 126; }))
            flashAt = gameTimer;
    });
    // With no input the title ends by itself and returns 0.
    EXPECT_EQ(result, 0);
    EXPECT_EQ(flashAt, 180u);
    // 8920 to 16000 in steps of 50 a tick: 142 ticks after the flash.
    EXPECT_GE(gameTimer, 180u + 142u);
    EXPECT_TRUE(windowRaiseRequested) << "posted for the main thread";
}

TEST_F(Menus, KeyEndsTheTitleBeforeTheFlash)
{
    uint32_t flashAt = 0;
    int32_t result = -9;
    // The confirm falls on frame 101, 100 ticks in, well before the flash at 180; an early key
    // makes runTitleScreen return 1. This test checks only the first and last palette bytes.
    play("1\nrepeat 99\n1 28\n1\n", [&] { result = runTitleScreen(); }, 3000, [&](uint32_t) {
        if (!flashAt && rendererPalette[0] == 126 && rendererPalette[767] == 126)
            flashAt = gameTimer;
    });
    EXPECT_EQ(result, 1);
    EXPECT_EQ(flashAt, 0u);
}

TEST_F(Menus, ShortTitlePictureShowsWhatItHolds)
{
    // 770 header bytes plus 1000 picture bytes of 7 give the 1770 the log reports; 64770 minus 770
    // leaves the 64000-byte picture that is expected.
    fx::Bytes title(770, 0);
    for (int32_t i = 0; i < 1000; ++i)
        title.push_back(7);
    fx::writeResources(data, {{0, fx::Bytes(16, 0)}, {1, fx::makeGamePalette()}, {2, title}});
    const std::string log = playLogged("1\nrepeat 40\n1 28\n1\n", [] { runTitleScreen(); });
    EXPECT_TRUE(has(log, "[MAIN] Title picture: KVD_RESS entry 2 holds 1770 bytes of 64770; the rest is black"))
        << log;
    // Byte 999 is the last one the entry holds; from 1000 on the copy stays black.
    EXPECT_EQ(backgroundCopy[999], 7);
    EXPECT_EQ(backgroundCopy[1000], 0);
}

}   // namespace

namespace {

TEST_F(Menus, MouseSelectsAndClickChoosesAMainMenuRow)
{
    struct Case {
        const char* name;
        std::string script;
        int32_t result;
    };
    // The first game's rows start at y 76, 92 and 108, so y 115 lies in row 2 and y 95 in row 1. A
    // click followed by a release chooses a row. At x 4 neither the move nor the click selects
    // anything, so the confirm takes the default row 0.
    const Case cases[] = {
        // First game rows: 76, 92, 108, 16 high.
        {"click on the third row", mouseAt(160, 20, false) + mouseAt(160, 115, false) + mouseAt(160, 115, true) +
                                       mouseAt(160, 115, false),
         2},
        {"a move selects, confirm chooses", mouseAt(160, 20, false) + mouseAt(160, 95, false) + "1 28\n1\n", 1},
        {"a click left of the rows does nothing", mouseAt(4, 20, false) + mouseAt(4, 115, true) +
                                                      mouseAt(4, 115, false) + "1 28\n1\n",
         0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        menuMouseX = menuMouseY = -1.0f;
        int32_t result = -9;
        play(std::string(kFadeIn) + c.script, [&] { result = runMainMenu(); });
        EXPECT_EQ(result, c.result);
    }
}

TEST_F(Menus, MenusOpenOnTheirFirstRowWhateverThePointerDidBefore)
{
    // Main menu rows (first game): 76, 92, 108, 16 high. Difficulty rows, 14
    // high: 48, 62, 76 the values, 92 the preset life 2, hero hits 2, villain
    // hits 0.
    const std::string onQuit = mouseAt(160, 115), onPreset = mouseAt(160, 98), aboveRows = mouseAt(160, 20);
    struct Case {
        const char* name;
        bool difficulty;
        std::string before, inMenu;
        int32_t result;   // the main menu's row; the difficulty menu's hero hits
    };
    // It repeats the line before, which keeps the pointer still through the main menu's fade-in.
    const std::string throughFadeIn = "repeat 19\n";   // the line before it, again
    // c.before is played twice and used up by the two nextFrame calls before the menu opens. A
    // pointer that is still where it was before moves nothing, so row 0 stays chosen; only a move
    // made inside the menu selects. Difficulty y 98 lies in the preset row, 92 to 106, whose
    // confirm sets hero hits to 2.
    const Case cases[] = {
        {"main menu: moved onto quit before, confirm chooses new game", false, onQuit,
         onQuit + throughFadeIn + mouseAt(160, 115, false, 28) + onQuit, 0},
        {"main menu: a move made in it selects the row under it", false, aboveRows,
         aboveRows + throughFadeIn + onQuit + mouseAt(160, 115, false, 28) + onQuit, 2},
        {"difficulty: moved onto a preset before, confirm on life changes nothing", true, onPreset,
         onPreset + mouseAt(160, 98, false, 28) + onPreset + mouseAt(160, 98, false, 27) + onPreset, 1},
        {"difficulty: a move made in it selects the row under it", true, aboveRows,
         aboveRows + onPreset + mouseAt(160, 98, false, 28) + onPreset + mouseAt(160, 98, false, 27) + onPreset, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        selectGame(c.difficulty ? 3 : 0);
        // All three start at 1, so a confirm on the life row leaves hero hits at 1 and only the
        // preset makes them 2.
        std::fill(difficultySettings, difficultySettings + 3, int16_t{1});
        // 84 lies in the main menu's first row (76 to 92) and 55 in the difficulty menu's first
        // row (48 to 62).
        menuMouseX = 160.0f;   // where the last menu saw the pointer: on its first row
        menuMouseY = c.difficulty ? 55.0f : 84.0f;
        int32_t result = -9;
        play(c.before + c.before + c.inMenu, [&] {
            nextFrame();
            nextFrame();
            if (c.difficulty)
                runDifficultyMenu();
            else
                result = runMainMenu();
        });
        EXPECT_EQ(c.difficulty ? difficultySettings[1] : result, c.result);
    }
}

}   // namespace

namespace {

TEST(HighlightBar, PulsesAndBouncesByTheScreenClock)
{
    struct Case {
        uint64_t now, moved;
        int32_t colour, bounce;
    };
    // The cases fit colour = 100 plus the whole part of 8 |sin(now / 250)|, and, within 250 ms of
    // a move, bounce = the whole part of 6 sin(pi f) with f = (now - moved) / 250. A moved time of
    // 0 counts as no move: at now 200 the bounce is 0, where f = 0.8 would give 3.
    const Case cases[] = {
        {0, 0, 100, 0},         // no move yet
        {200, 0, 105, 0},       // 8 |sin 0.8| = 5.74
        {393, 0, 107, 0},       // sin 1.572 just below 1
        {1000, 1000, 106, 0},   // the move itself; 8 |sin 4| = 6.05
        {1062, 1000, 107, 4},   // 8 |sin 4.248| = 7.13; f = 0.248: 6 sin 0.78 = 4.21
        {1125, 1000, 107, 5},   // f = 0.5: just below 6
        {1249, 1000, 107, 0},   // f = 0.996: 6 sin 3.13 = 0.08
        {1250, 1000, 107, 0},   // 250 ms after: no bounce
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.now);
        EXPECT_EQ(highlightBarColour(c.now), c.colour);
        EXPECT_EQ(highlightBarBounce(c.now, c.moved), c.bounce);
    }
}

}   // namespace
