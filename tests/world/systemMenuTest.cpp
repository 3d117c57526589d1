// The system menu, driven by scripted input, and its scaled picture.
#include "world/systemMenu.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

#include "audio/music.h"
#include "audio/samples.h"
#include "screensTestSupport.h"
#include "world/mainLoop.h"
#include "world/room.h"
#include "world/saveFile.h"
#include "world/startSequences.h"

namespace {

uint8_t picturePixel(int32_t x, int32_t y) { return static_cast<uint8_t>(1 + (x + y) % 200); }

int s_loads = 0;
int32_t s_loadResult = 0;
int32_t fakeLoad(bool inGame)
{
    ++s_loads;
    EXPECT_TRUE(inGame);
    return s_loadResult;
}

class SystemMenu : public ScreenTest {
protected:
    void SetUp() override
    {
        ScreenTest::SetUp();
        fx::writeResources(data, {{13, fx::makeScreenPicture(picturePixel)},
                                  {17, fx::makeScreenPicture(picturePixel, fx::makeGamePalette())}});
        startSequencePort.loadGameMenu = fakeLoad;
        s_loads = 0;
        s_loadResult = 0;
        reset();
    }
    void TearDown() override
    {
        startSequencePort = kDefaultStartSequencePort;
        ScreenTest::TearDown();
    }
    void reset()
    {
        waitRelease = 0;
        gameOver = 0;
        musicEnabled = soundEnabled = 1;
        uiSoundCount = 0;
        lastUiSound = nullptr;
        menuMouseX = menuMouseY = -1.0f;
    }
};

const std::string kDown = "1 0 0 2\n1\n", kUp = "1 0 0 1\n1\n", kRight = "1 0 0 8\n1\n";
std::string times(const std::string& s, int n)
{
    std::string out;
    while (n-- > 0)
        out += s;
    return out;
}

TEST_F(SystemMenu, RowsWrapAndEachItemDoesItsPart)
{
    struct Case {
        const char* name;
        int game;
        std::string moves;
        int16_t gameOver;
        const char* logged;
        bool saved = false;   // the slot screen wrote slot 0
    };
    const Case cases[] = {
        {"up on continue is quit", 0, kUp + "1 28\n1\n", 1, "[CFG] Settings saved"},
        {"down on quit is continue", 0, kUp + kDown + "1 28\n1\n", 0, "[CFG] Settings saved"},
        {"cancel closes", 0, "1 27\n1\n", 0, "[CFG] Settings saved"},
        // The slot screen takes no key for its first 15 frames; confirm saves
        // in its first slot, then cancel closes the menu.
        {"save", 0, kDown + "1 28\n1\n" + times("1\n", 20) + "1 28\n1\n" + times("1\n", 20) + "1 27\n1\n", 0,
         "[CFG] Settings saved", true},
        {"third game: up on continue is quit, of eight rows", 3, kUp + "1 28\n1\n", 1, "[CFG] Settings saved"},
        {"third game: options open the difficulty menu", 3, times(kDown, 3) + "1 28\n1\n1 27\n1\n1 27\n1\n", 0,
         "[MENU] Difficulty: life"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        selectGame(c.game);
        reset();
        std::filesystem::remove(getSaveFileName(0, ".KVD"));
        const std::string log = playLogged("1\n" + c.moves, [] { runSystemMenu(); });
        EXPECT_EQ(std::filesystem::exists(getSaveFileName(0, ".KVD")), c.saved);
        EXPECT_EQ(gameOver, c.gameOver);
        EXPECT_TRUE(has(log, c.logged)) << log;
        EXPECT_EQ(timerFreezeDepth, 0);
        EXPECT_EQ(cameraSetupNeeded, 2);
    }
}

TEST_F(SystemMenu, MusicAndSoundSwitches)
{
    struct Case {
        const char* name;
        int32_t row, rights, soundBefore;
        int32_t music, sound, text, sounds;
        int16_t currentMusic;
    };
    const Case cases[] = {
        // Sounds: each move; Back on closing while sound is on.
        {"music off: text 42, music -1 requested", 3, 1, 1, 0, 1, 42, 3 + 1 + 1, -1},
        {"music on again: text 41", 3, 2, 1, 1, 1, 41, 3 + 2 + 1, -1},
        {"sound off is silent", 4, 1, 1, 1, 0, 43, 4, 5},
        {"sound on plays the navigation sound", 4, 1, 0, 1, 1, 44, 1 + 1, 5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        selectGame(0);
        reset();
        soundEnabled = c.soundBefore;
        currentMusic = 5;
        play("1\n" + times(kDown, c.row) + times(kRight, c.rights) + "1 27\n1\n", [] { runSystemMenu(); });
        EXPECT_EQ(musicEnabled, c.music);
        EXPECT_EQ(soundEnabled, c.sound);
        EXPECT_EQ(getSystemMenuText(c.row), c.text);
        EXPECT_EQ(uiSoundCount, c.sounds);
        EXPECT_EQ(currentMusic, c.currentMusic);
    }
}

TEST_F(SystemMenu, OptionsFileIsWrittenAfterContinueNotAfterALoad)
{
    s_loadResult = 1;
    const std::string loaded = playLogged("1\n" + times(kDown, 2) + "1 28\n1\n", [] { runSystemMenu(); });
    EXPECT_EQ(s_loads, 1);
    EXPECT_FALSE(has(loaded, "[CFG] Settings saved")) << loaded;
    EXPECT_EQ(cameraSetupNeeded, 2);
    EXPECT_EQ(timerFreezeDepth, 0);

    s_loadResult = 0;
    const std::string kept = playLogged("1\n" + times(kDown, 2) + "1 28\n1\n" + times(kUp, 2) + "1 28\n1\n",
                                        [] { runSystemMenu(); });
    EXPECT_EQ(s_loads, 2);
    EXPECT_TRUE(has(kept, "[CFG] Settings saved")) << kept;
}

TEST_F(SystemMenu, HeldDirectionMovesOnce)
{
    // Down held for ten frames, then once more: the load row.
    play("1\n1 0 0 2\nrepeat 9\n1\n" + kDown + "1 28\n1\n1 27\n1\n", [] { runSystemMenu(); });
    EXPECT_EQ(s_loads, 1);
}

TEST_F(SystemMenu, OpensOnContinueWhateverThePointerDidInPlay)
{
    // First game rows: 44 + 16 r, 16 high; quit is row 6. Slot 7 of the slot
    // screen lies over it.
    const std::string onQuit = mouseAt(100, 148), aboveRows = mouseAt(100, 20);
    const std::string onQuitReturn = mouseAt(100, 148, false, 28), onQuitCancel = mouseAt(100, 148, false, 27);
    struct Case {
        const char* name;
        std::string inPlay, inMenu;
        int16_t gameOver;
    };
    const Case cases[] = {
        {"moved onto quit in play: Return continues", onQuit, onQuit + onQuitReturn + onQuit, 0},
        {"then a 2-pixel move in the menu", onQuit, mouseAt(100, 150) + mouseAt(100, 150, false, 28) + onQuit, 0},
        {"a move made in the menu selects the row under it", aboveRows, aboveRows + onQuit + onQuitReturn + onQuit,
         1},
        {"a click chooses the row under it", onQuit, onQuit + mouseAt(100, 148, true) + onQuit, 1},
        // The slot screen keeps a memory of its own: back from it, Return
        // opens it again, cancelled, then the menu is cancelled.
        {"moved onto quit in the slot screen, whose slot 7 was clicked", aboveRows,
         aboveRows + kDown + "1 28\n1\n" + times(aboveRows, 20) + onQuit + mouseAt(100, 148, true) +
             times(onQuit, 3) + onQuitReturn + times(onQuit, 20) + onQuitCancel + onQuit + onQuitCancel + onQuit,
         0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        selectGame(0);
        reset();
        menuMouseX = 100.0f;   // where the last pause menu saw the pointer: on continue
        menuMouseY = 52.0f;
        const std::string log = playLogged(c.inPlay + c.inPlay + c.inMenu, [] {
            nextFrame();
            nextFrame();
            runSystemMenu();
        });
        EXPECT_EQ(gameOver, c.gameOver);
        EXPECT_TRUE(has(log, "[CFG] Settings saved")) << log;
    }
}

TEST_F(SystemMenu, ShortThirdGamePictureShowsWhatItHolds)
{
    selectGame(3);
    fx::writeResources(data, {{17, fx::Bytes(1000, 9)}});
    const std::string log = playLogged("1\n1 27\n1\n", [] { runSystemMenu(); });
    EXPECT_TRUE(has(log, "[MENU] System menu picture: KVD_RESS entry 17 holds 1000 bytes of 64768; the rest is black"))
        << log;
}

TEST_F(SystemMenu, ScaledBandDrawsThePictureSmallerInsideTheScreen)
{
    std::vector<uint8_t> src(kScreenBytes);
    for (int32_t y = 0; y < 200; ++y)
        for (int32_t x = 0; x < 320; ++x)
            src[static_cast<size_t>(y * 320 + x)] = static_cast<uint8_t>((x + y) & 0xFF);
    struct Case {
        const char* name;
        int32_t x1, y1, x2, y2;
        int32_t px, py;
        int32_t expected;   // -1: untouched (0xEE)
    };
    const Case cases[] = {
        {"half size: (10, 5) shows (20, 10)", 0, 0, 159, 99, 10, 5, 30},
        {"half size: the corner shows (318, 198)", 0, 0, 159, 99, 159, 99, (318 + 198) & 0xFF},
        {"the pause menu's band: (57, 34) in it shows (160, 98)", 23, 23, 136, 91, 23 + 57, 23 + 34, (160 + 98) & 0xFF},
        {"past the right edge: cut, not wrapped", 300, 10, 339, 49, 5, 11, -1},
        {"x2 below x1: nothing", 50, 50, 40, 60, 50, 50, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        memset(screenBuffer, 0xEE, kScreenBytes);
        blitScaledBand(c.x1, c.y1, c.x2, c.y2, src.data());
        EXPECT_EQ(screenBuffer[c.py * 320 + c.px], c.expected < 0 ? 0xEE : c.expected);
    }
}

}   // namespace

namespace {

TEST_F(SystemMenu, EachGameDrawsItsMenuAndCloses)
{
    for (int game : {0, 1, 2, 3, 4}) {
        SCOPED_TRACE(game);
        selectGame(game);
        reset();
        memset(screenBuffer, 0x33, kScreenBytes);
        int drawnFrames = 0;
        const std::string log = playLogged(
            "1\n" + kDown + "1 27\n1\n", [] { runSystemMenu(); }, 3000, [&](uint32_t) {
                // The rows stand in the UI layer while the menu is up.
                if (std::count_if(uiLayer, uiLayer + kScreenBytes, [](uint8_t p) { return p != 0; }) > 0)
                    ++drawnFrames;
            });
        EXPECT_TRUE(has(log, "[CFG] Settings saved")) << log;
        EXPECT_GT(drawnFrames, 0);
        EXPECT_EQ(gameOver, 0);
    }
}

}   // namespace
