// One picture of each kind of game screen, as the player sees it: the UI
// layer over the screen buffer, expanded through the test palette, against
// a golden PNG. The screens run under scripted input and the picture is
// taken while they wait for the player.
//
// The goldens were written once with VREX_UPDATE_GOLDEN=1 (which writes
// tests/world/golden/<name>.png) and checked by eye.
#include <gtest/gtest.h>

#include <map>

#include "data/languages.h"
#include "image.h"
#include "screensTestSupport.h"
#include "world/bookReader.h"
#include "world/inventory.h"
#include "world/menus.h"
#include "world/systemMenu.h"
#include "world/thirdGame.h"

namespace {

uint8_t backdrop(int32_t x, int32_t y) { return static_cast<uint8_t>(0x90 + ((x / 16 + y / 16) & 7)); }

class ScreensGolden : public ScreenTest {
protected:
    void SetUp() override
    {
        ScreenTest::SetUp();
        // Colours far apart, 0 black, so that every piece shows.
        palette.assign(768, 0);
        for (int i = 1; i < 256; ++i) {
            palette[static_cast<size_t>(i) * 3] = static_cast<uint8_t>((i * 29 + 20) & 63);
            palette[static_cast<size_t>(i) * 3 + 1] = static_cast<uint8_t>((i * 47 + 30) & 63);
            palette[static_cast<size_t>(i) * 3 + 2] = static_cast<uint8_t>((i * 13 + 40) & 63);
        }
        std::map<int32_t, std::string> texts = fx::screenTexts();
        texts[20] = "You found";
        texts[43] = "Sound off";
        texts[44] = "Sound on";
        texts[47] = "Quit";
        texts[49] = "Help";
        fx::installTexts(texts);
        fx::Bytes pictures = fx::makeSpriteSet({{40, 30, {}, 0x3C}});
        fx::writeResources(data, {{9, pictures},
                                  {13, fx::makeScreenPicture(backdrop)},
                                  {17, fx::makeScreenPicture(backdrop, palette)}});
        menuMouseX = menuMouseY = -1.0f;
        waitRelease = 0;
    }

    // Plays the screen and keeps the picture at frame `at`.
    void capture(const std::string& script, const std::function<void()>& screen, uint32_t at)
    {
        play(script, screen, 3000, [&](uint32_t frame) {
            if (frame == at) {
                shownScreen.assign(screenBuffer, screenBuffer + kScreenBytes);
                shownUi.assign(uiLayer, uiLayer + kScreenBytes);
            }
        });
        ASSERT_EQ(shownScreen.size(), static_cast<size_t>(kScreenBytes)) << "frame " << at << " was not reached";
    }

    void compareWithGolden(const std::string& name) const
    {
        uint8_t wide[768];
        for (size_t i = 0; i < 768; ++i)
            wide[i] = static_cast<uint8_t>(palette[i] * 255 / 63);
        const std::string result =
            fx::checkScreenGolden(VREX_GOLDEN_DIR, name, fx::expandScreen(shownScreen.data(), shownUi.data(), wide));
        if (result.rfind("wrote ", 0) == 0)
            GTEST_SKIP() << result;
        EXPECT_EQ(result, "");
    }

    fx::Bytes palette;
    std::vector<uint8_t> shownScreen, shownUi;
};

TEST_F(ScreensGolden, FoundObject)
{
    fx::setUpInventory(3, {});
    worldObj[1].FOUND_NAME = 23;
    capture("1\nrepeat 5\n1 28\n1\n", [] { foundObject(1, 0); }, 4);
    compareWithGolden("foundObject");
}

TEST_F(ScreensGolden, InventoryWithItsActions)
{
    fx::setUpInventory(3, {{.name = 10, .flags = 0x0409},
                           {.name = 11},
                           {.name = 21},
                           {.name = 22},
                           {.name = 23},
                           {.name = 26},
                           {.name = 33}});
    // The actions of the first object, the second chosen.
    capture("1\n1 28\n1\n1 0 0 2\n1\nrepeat 5\n1 27\n1\n", [] { runInventory(); }, 8);
    compareWithGolden("inventory");
}

TEST_F(ScreensGolden, BookPageWithAPicture)
{
    languageFile = "ENGLISH";
    fx::writeBookTexts(data, {"none", "#C The Book\r\n\r\nA page of words that runs over more than one line "
                                      "so that it is justified. #G0 Below the picture the text goes on.\x1A"});
    memset(Aux, 0x97, kScreenBytes);
    capture("1\nrepeat 30\n1 27\n1\n", [] { readBook(1, 48, 10, 260, 190, 0, 15, 0, -1); }, 25);
    languageFile.clear();
    compareWithGolden("book");
}

TEST_F(ScreensGolden, MainMenu)
{
    // After the fade-in, down to the second row.
    capture("1\nrepeat 25\n1 0 0 2\n1\nrepeat 5\n1 28\n1\n", [] { runMainMenu(); }, 30);
    compareWithGolden("mainMenu");
}

TEST_F(ScreensGolden, ThirdGameDifficultyMenu)
{
    selectGame(3);
    fx::installTexts({{80, "Life"},
                      {81, "Hero hits"},
                      {82, "Villain hits"},
                      {83, "Easy"},
                      {84, "Normal"},
                      {85, "Hard"},
                      {86, "Done"},
                      {93, "Low"},
                      {94, "Mid"},
                      {95, "High"}});
    capture("1\n1 0 0 2\n1\nrepeat 5\n1 27\n1\n", [] { runDifficultyMenu(); }, 5);
    compareWithGolden("difficulty");
}

TEST_F(ScreensGolden, SystemMenuOverThePausedGame)
{
    for (int32_t y = 0; y < 200; ++y)
        for (int32_t x = 0; x < 320; ++x)
            screenBuffer[y * 320 + x] = static_cast<uint8_t>(0x20 + ((x * 7 + y * 3) / 40) % 16);
    capture("1\n1 0 0 2\n1\nrepeat 5\n1 27\n1\n", [] { runSystemMenu(); }, 5);
    compareWithGolden("systemMenu");
}

}   // namespace
