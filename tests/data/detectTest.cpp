/*
 * Checks game detection and start-up loading against folders built by the fixture kit. Detection
 * fills the globals gameId, CVars and knownCVarTable. Loading then fills the screen buffers, the
 * sample priorities, the texts, the HQR caches and the palette from the same dataFolderPath.
 * Because all of this lives in globals, each case resets them through the fixture's SetUp. A case
 * must set the data folder and run detectGame before loadDefines or loadEngineData, since those
 * read the state that detection leaves.
 */
#include "data/detect.h"

#include <gtest/gtest.h>

#include <SDL3/SDL.h>

#include <cstring>

#include "data/engineData.h"
#include "data/gameFile.h"
#include "data/hqr.h"
#include "data/languages.h"
#include "data/texts.h"
#include "games.h"
#include "platform/platformMain.h"
#include "render/draw2d.h"
#include "support.h"

namespace fs = std::filesystem;

namespace {

// Resets the detection globals around each test so a game found by one case cannot leak its slot
// count or define table into the next.
class Detect : public ::testing::Test {
protected:
    // The loops below call this again between cases, because gtest runs it only once per test.
    void SetUp() override
    {
        gameId = -1;
        CVars.clear();
        knownCVarTable = nullptr;
        languageFile.clear();
        languageFolderPrefix.clear();
    }
    // Only the folder path is cleared here; SetUp resets the rest at the start of the next test.
    void TearDown() override { dataFolderPath.clear(); }

    // Points the game file layer at the game's files, as the data-folder
    // start-up does.
    void useFolder(const fs::path& root, int game)
    {
        // Vethra's files sit in a VETH subfolder, while every other game's sit at the root. The
        // trailing slash is needed because the game file layer appends names directly to this
        // path.
        dataFolderPath = (game == fx::kVethra ? root / "VETH" : root).string() + "/";
    }
};

TEST_F(Detect, RecognisesEachGame)
{
    struct Case {
        const char* name;
        fx::GameDataOptions options;
        int game;
        size_t slots;
        const int32_t* table;
    };
    // Each row gives the expected gameId, the number of CVars slots and the define table chosen.
    // The second and third games and Vethra use 70 slots, the first game 45 and Quenmar 100.
    const Case cases[] = {
        {"first game", {.game = fx::kFirstGame}, 0, 45, kFirstGameCVarTable},
        {"Vethra", {.game = fx::kVethra}, 1, 70, kSecondGameCVarTable},
        {"second game", {.game = fx::kSecondGame}, 2, 70, kSecondGameCVarTable},
        {"second game by its flag", {.game = fx::kSecondGame, .secondGameByFlag = true}, 2, 70, kSecondGameCVarTable},
        {"third game", {.game = fx::kThirdGame}, 3, 70, kThirdGameCVarTable},
        {"Quenmar", {.game = fx::kQuenmar}, 4, 100, kSecondGameCVarTable},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Clears the globals left by the previous row before a new folder is detected.
        SetUp();
        fx::DataFolder data;
        fx::makeGameFolder(data.path(), c.options);
        useFolder(data.path(), c.options.game);
        std::string log;
        {
            // Detection must log exactly one line, the game's title with the [MAIN] prefix, and
            // nothing else.
            fx::LogCapture capture;
            detectGame();
            log = capture.text();
        }
        EXPECT_EQ(gameId, c.game);
        EXPECT_EQ(CVars.size(), c.slots);
        EXPECT_EQ(knownCVarTable, c.table);
        EXPECT_EQ(log, std::string("[MAIN] ") + fx::gameTitle(c.game) + "\n");
    }
}

TEST_F(Detect, TitlesTheWindow)
{
    // detectGame titles the window only when one exists, so this test opens a real SDL video
    // window and tears it down afterwards.
    ASSERT_TRUE(SDL_Init(SDL_INIT_VIDEO)) << SDL_GetError();
    mainWindow = SDL_CreateWindow("VREX", 320, 200, 0);
    ASSERT_NE(mainWindow, nullptr) << SDL_GetError();
    fx::DataFolder data;
    fx::makeGameFolder(data.path(), {.game = fx::kThirdGame});
    useFolder(data.path(), fx::kThirdGame);
    detectGame();
    EXPECT_STREQ(SDL_GetWindowTitle(mainWindow), "Noctavel 3");
    SDL_DestroyWindow(mainWindow);
    mainWindow = nullptr;
    SDL_Quit();
}

TEST_F(Detect, VethraWinsOverTheFirstGameBesideIt)
{
    fx::DataFolder data;
    fx::makeGameFolder(data.path(), {.game = fx::kFirstGame});
    // Adding these two PAK files beside a complete first-game folder is enough for detection to
    // report Vethra rather than the first game.
    data.write("PERE.PAK", "pere");
    data.write("MER.PAK", "mer");
    dataFolderPath = data.str() + "/";
    detectGame();
    EXPECT_EQ(gameId, fx::kVethra);
}

TEST_F(Detect, NoGameEndsTheProgram)
{
    fx::DataFolder data;
    data.write("README.TXT", "nothing here");
    dataFolderPath = data.str() + "/";
    // EXPECT_EXIT runs the call in a child process, so the exit with code 1 on a folder without
    // game files does not end the test run.
    EXPECT_EXIT(detectGame(), ::testing::ExitedWithCode(1), "");
}

TEST_F(Detect, DefinesAreBigEndianAndAShortFileLeavesZeros)
{
    fx::DataFolder data;
    fx::Bytes defines(20, 0);
    // Each 2-byte slot gets a low byte of slot + 1, so slots 1 to 9 read 2 to 10.
    for (int slot = 0; slot < 10; ++slot)
        defines[size_t(slot * 2 + 1)] = uint8_t(slot + 1);
    // Slot 0 is overwritten with the bytes 01 02, which read big-endian as 0x0102 = 258.
    defines[0] = 0x01;
    defines[1] = 0x02;
    defines.push_back(0x7F);   // half a slot
    fx::makeGameFolder(data.path(), {.game = fx::kFirstGame, .extraFiles = {{"DEFINES.KVD", defines}}});
    useFolder(data.path(), fx::kFirstGame);
    detectGame();
    // Filling with 99 first shows that loadDefines writes every slot, including the zeros past the
    // end of the file.
    CVars.assign(CVars.size(), 99);
    loadDefines();
    EXPECT_EQ(CVars[0], 258);
    for (int slot = 1; slot < 10; ++slot)
        EXPECT_EQ(CVars[size_t(slot)], slot + 1) << slot;
    EXPECT_EQ(CVars[10], 0x7F00) << "a half slot is read with a zero low byte";
    for (size_t slot = 11; slot < CVars.size(); ++slot)
        EXPECT_EQ(CVars[slot], 0) << slot;
}

TEST_F(Detect, DefineIdsMapToSlotsPerGame)
{
    struct Case {
        int slots;
        const int32_t* table;
        int32_t id;
        int32_t slot;
        bool has;
    };
    // With 45 slots the first game's table maps ids straight to slots (15 to 15) and has nothing
    // for id 16. In the last row, id 9 maps to slot 3 of the second game's table, which is out of
    // range for 3 slots, so cvarIndexOf falls back to slot 0 and hasCVar is false.
    const Case cases[] = {
        {45, kFirstGameCVarTable, 15, 15, true},   {45, kFirstGameCVarTable, 16, 0, false},
        {70, kSecondGameCVarTable, 9, 3, true},    {70, kSecondGameCVarTable, 27, 16, true},
        {70, kThirdGameCVarTable, 27, 10, true},   {70, kThirdGameCVarTable, 21, 0, false},
        {70, kThirdGameCVarTable, 26, 15, true},   {0, kThirdGameCVarTable, 0, 0, false},
        {3, kSecondGameCVarTable, 9, 0, false},    // the table runs past CVars
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.slots << " slots, id " << c.id);
        CVars.assign(size_t(c.slots), 0);
        knownCVarTable = c.table;
        EXPECT_EQ(cvarIndexOf(c.id), c.slot);
        EXPECT_EQ(hasCVar(c.id), c.has);
    }
}

TEST_F(Detect, UnknownDefineIsLoggedOnce)
{
    CVars.assign(70, 0);
    knownCVarTable = kThirdGameCVarTable;
    std::string log;
    {
        fx::LogCapture capture;
        // The repeated 1021 must not log a second line, while the new id 1300 logs its own.
        cvarIndexOf(1021);
        cvarIndexOf(1021);
        cvarIndexOf(1300);
        log = capture.text();
    }
    EXPECT_EQ(log, "[MAIN] Define 1021 has no slot in this game, using slot 0\n"
                   "[MAIN] Define 1300 has no slot in this game, using slot 0\n");
}

TEST_F(Detect, LoadsTheStartUpDataOfEachGame)
{
    for (int game = 0; game <= 4; ++game) {
        SCOPED_TRACE(fx::gameTitle(game));
        // Resets the globals before loading the next game, since loadEngineData fills the caches
        // and buffers again.
        SetUp();
        fx::DataFolder data;
        fx::makeGameFolder(data.path(), {.game = game});
        useFolder(data.path(), game);
        detectGame();
        loadEngineData();
        loadGamePalette();

        ASSERT_NE(screenBuffer, nullptr);
        ASSERT_NE(Aux, nullptr);
        ASSERT_NE(Aux2, nullptr);
        EXPECT_EQ(copySource, Aux2);
        EXPECT_EQ(copyTarget, screenBuffer);
        EXPECT_EQ(samplePriorityCount, 8);
        EXPECT_EQ(samplePriorities[7], 8);
        EXPECT_EQ(std::memcmp(frameSprites, "box frames", 10), 0);
        // The values expected in this and the next check follow 100 + slot. Slot 3 reads 103, and
        // the last slot of a 70-slot game reads 169.
        EXPECT_EQ(CVars[3], 103);
        EXPECT_EQ(CVars.back(), int16_t(100 + fx::cvarSlotsOf(game) - 1));

        ASSERT_NE(findText(1), nullptr);
        EXPECT_STREQ(findText(1)->text, fx::gameTitle(game));
        EXPECT_EQ(languageFile, "ENGLISH");

        ASSERT_NE(musicHqrCache, nullptr);
        EXPECT_EQ(musicHqrCache->name, "LISTMUS");
        EXPECT_EQ(musicHqrCache->budget, 44464);
        EXPECT_EQ(sampleHqrCache->name, game == fx::kQuenmar ? "SAMPLES" : "LISTSAMP");
        EXPECT_EQ(sampleHqrCache->budget, 64000);
        EXPECT_EQ(memoryHqrCache->budget, 10000);

        fx::Bytes expected = fx::gamePalette(game);
        // The second game's palette is stored on a 0..63 scale, and loading stretches it to 0..255
        // with c * 255 / 63. For example, 63 becomes 255 and 32 becomes 129.
        if (game == fx::kSecondGame) {
            for (uint8_t& c : expected)
                c = uint8_t(c * 255 / 63);
        }
        EXPECT_EQ(fx::Bytes(currentPalette, currentPalette + 768), expected);
    }
}

TEST_F(Detect, MissingStartUpFilesEndTheProgram)
{
    const char* const needed[] = {"PRIORITY.KVD", "DEFINES.KVD", "KVD_RESS.PAK"};
    for (const char* name : needed) {
        SCOPED_TRACE(name);
        fx::DataFolder data;
        fx::makeGameFolder(data.path(), {.game = fx::kThirdGame, .omit = {name}});
        useFolder(data.path(), fx::kThirdGame);
        // Detection still succeeds without these files; only loadEngineData exits with code 1.
        detectGame();
        EXPECT_EXIT(loadEngineData(), ::testing::ExitedWithCode(1), "");
    }
}

TEST_F(Detect, ScreenBuffersClear)
{
    allocateScreenBuffer();
    std::memset(screenBuffer, 7, kScreenBufferBytes);
    std::memset(uiLayer, 7, sizeof uiLayer);
    clearScreenBuffers();
    EXPECT_EQ(screenBuffer[kScreenBytes - 1], 0);
    // clearScreenBuffers zeroes only the first kScreenBytes of the larger kScreenBufferBytes
    // allocation, so the first spare byte still holds 7.
    EXPECT_EQ(screenBuffer[kScreenBytes], 7) << "the spare bytes are left alone";
    EXPECT_EQ(uiLayer[kScreenBytes - 1], 0);
}

} // namespace
