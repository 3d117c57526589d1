/*
 * Tests how the launcher starts the engine. installEngine copies a fake engine into the temporary
 * program folder as Kesto. The fake writes its arguments, its working folder and its open
 * descriptors to the file named by FAKE_ENGINE_OUT, and the tests compare that record and the
 * launcher log with what each data folder layout and game key should give. They also cover an
 * engine that is missing or cannot be run, an options file that cannot be written, and an empty
 * game key.
 */
#include "startGame.h"

#include <chrono>
#include <fstream>
#include <thread>

#include "actions.h"
#include "folders.h"
#include "launcherState.h"
#include "launcherTestSupport.h"
#include "launcherTexts.h"
#include "startedProgram.h"

namespace fs = std::filesystem;

namespace {

class StartGame : public LauncherFolderTest {
protected:
    fs::path record;
    void SetUp() override
    {
        LauncherFolderTest::SetUp();
        // The user folder must exist before a start can write the game options into it.
        createUserDataTree();
        record = app.path() / "engine.txt";
        setenv("FAKE_ENGINE_OUT", record.c_str(), 1);
    }
    void TearDown() override
    {
        // The variable is cleared so that later tests do not inherit this test's record path.
        unsetenv("FAKE_ENGINE_OUT");
        LauncherFolderTest::TearDown();
    }
    // The default permissions include execute. Passing permissions without it makes the spawn fail
    // with a permission error.
    void installEngine(fs::perms perms = fs::perms::owner_all)
    {
        fs::copy_file(FAKE_ENGINE, app.path() / "Kesto");
        fs::permissions(app.path() / "Kesto", perms);
    }
    // A state whose first game lies in a copy of the game's files.
    fx::DataFolder copy;
    LauncherState stateWithGameCopy()
    {
        copy.write("LISTBOD2.PAK", "x");
        LauncherState state;
        state.dataFolder[0] = copy.str();
        return state;
    }
    // What the fake engine wrote: "arg ..." lines, "cwd ...", "fds ...".
    std::string waitForRecord()
    {
        // The engine runs as a separate process, so the record is read only once the file exists.
        fx::waitUntil([&] { return fs::exists(record); });
        return fx::readText(record);
    }
};

} // namespace

TEST_F(StartGame, ArgumentsPerKeyAndMode)
{
    LauncherState state;
    // A default state asks for the final mode. Debug mode replaces --final with --debug, and a
    // chosen language appends --lang and its name.
    EXPECT_EQ(buildEngineArguments(state, "nctv2"), (std::vector<std::string>{"--game", "nctv2", "--final"}));
    state.debugMode = true;
    state.gameOptions.language = "FRANCAIS";
    EXPECT_EQ(buildEngineArguments(state, "veth"),
              (std::vector<std::string>{"--game", "veth", "--debug", "--lang", "FRANCAIS"}));
    // "veth" belongs to the first series, so its index is 0.
    EXPECT_EQ(gameIndexOfKey("veth"), 0);
    EXPECT_EQ(gameIndexOfKey("nctv3"), 2);
}

TEST_F(StartGame, StartsTheEngineInTheInstallation)
{
    installEngine();
    fx::DataFolder gog;
    gog.write("GAME.GOG", "x");
    gog.write("GAME.INS", "x");
    gog.write("KORVYN2/MER.PAK", "x");
    gog.write("KORVYN2/ENGLISH.PAK", "x");
    LauncherState state;
    state.selectedGame = 1;
    // The data folder is the series subfolder, but the expected working folder is the
    // installation's root. The arguments end with --lang ENGLISH although the state sets no
    // language.
    state.dataFolder[1] = (gog.path() / "KORVYN2").string();
    refreshSelectedGame(state);
    playSelectedGame(state, "nctv2");
    EXPECT_TRUE(state.quitRequested);
    EXPECT_TRUE(state.gameStarted);
    const std::string text = waitForRecord();
    // "fds 0 1 2" means that only the standard descriptors reached the engine.
    EXPECT_EQ(text, "arg " + (app.path() / "Kesto").string() + "\narg --game\narg nctv2\narg --final\narg --lang\n"
                    "arg ENGLISH\ncwd " + gog.str() + "\nfds 0 1 2 \n");
    EXPECT_TRUE(logHas("Starting Kesto --game nctv2 --final --lang ENGLISH (working folder " + gog.str() +
                       ", GOG installation)"));
    EXPECT_TRUE(logHas("Kesto started"));
    // Both settings files are written as part of the start.
    EXPECT_TRUE(fs::exists(app.path() / "launcher.cfg"));
    EXPECT_TRUE(fs::exists(app.path() / "UserData/nctv_remaster.cfg"));
}

TEST_F(StartGame, EachLayoutAndKey)
{
    installEngine();
    struct Case {
        const char* name;
        int series;
        const char* key;
        bool gog;
        bool image;
        bool lowerCase;
        const char* kindText;
    } cases[] = {
        {"copy of the first", 0, "nctv1", false, false, false, ""},
        {"copy of the third, lower case", 2, "nctv3", false, false, true, ""},
        {"gog of the first, Vethra", 0, "veth", true, false, false, ", GOG installation"},
        {"gog of the third, lower case", 2, "nctv3", true, false, true, ", GOG installation"},
        {"image of the second", 1, "nctv2", false, true, false, ", the player's CD image"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The previous case's record is removed, so that waitForRecord cannot return it before
        // this case's engine has written.
        fs::remove(record);
        fx::DataFolder folder;
        auto name = [&](std::string text) {
            if (c.lowerCase)
                for (char& ch : text) ch = static_cast<char>(tolower(static_cast<unsigned char>(ch)));
            return text;
        };
        const std::string marker = fx::seriesMarker(c.series);
        if (c.image) {
            fx::makeImageFolder(folder.path(), {.series = c.series});
        } else if (c.gog) {
            folder.write(name("GAME.GOG"), "x");
            folder.write(name("GAME.INS"), "x");
            folder.write(name(std::string(fx::seriesGameFolder(c.series)) + "/" + marker), "x");
        } else {
            folder.write(name(marker), "x");
        }
        LauncherState state;
        state.selectedGame = c.series;
        // For an installation the chosen folder is the series subfolder, named with the same case
        // as the files.
        state.dataFolder[c.series] = c.gog ? (folder.path() / name(fx::seriesGameFolder(c.series))).string() : folder.str();
        refreshSelectedGame(state);
        ASSERT_TRUE(state.folderValid);
        playSelectedGame(state, c.key);
        EXPECT_TRUE(state.gameStarted);
        EXPECT_NE(waitForRecord().find(std::string("arg --game\narg ") + c.key + "\narg --final\ncwd " + folder.str() +
                                       "\nfds 0 1 2 \n"),
                  std::string::npos);
        EXPECT_TRUE(logHas(std::string("Starting Kesto --game ") + c.key + " --final (working folder " + folder.str() +
                           c.kindText + ")"));
    }
}

TEST_F(StartGame, VethraFromTheFirstGamesCdImage)
{
    installEngine();
    fx::DataFolder folder;
    fx::makeImageFolder(folder.path(), {.series = 0, .vethra = true});
    LauncherState state;
    state.dataFolder[0] = folder.str();
    state.debugMode = true;
    refreshSelectedGame(state);
    // A return of 0 means the engine was spawned. In debug mode the arguments carry --debug and no
    // --final.
    EXPECT_EQ(launchGameProgram(state, "veth"), 0);
    EXPECT_NE(waitForRecord().find("arg --game\narg veth\narg --debug\ncwd " + folder.str() + "\n"), std::string::npos);
    EXPECT_TRUE(logHas("Starting Kesto --game veth --debug (working folder " + folder.str() +
                       ", the player's CD image)"));
}

TEST_F(StartGame, MissingOrUnrunnableEngine)
{
    LauncherState state = stateWithGameCopy();
    refreshSelectedGame(state);
    playSelectedGame(state, "nctv1");
    EXPECT_FALSE(state.quitRequested);
    // Without an engine the launcher stays open, shows text row 18 and still saves launcher.cfg.
    EXPECT_EQ(state.playError, launcherText(18));
    EXPECT_TRUE(logHas("ERROR: Kesto not found in " + app.str() + "/"));
    EXPECT_TRUE(fs::exists(app.path() / "launcher.cfg"));

    installEngine(fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read | fs::perms::others_read);
    // The error is cleared, so the next check shows that playSelectedGame itself sets row 19.
    state.playError.clear();
    // With no execute permission launchGameProgram returns 2, and posix_spawn reports error 13.
    EXPECT_EQ(launchGameProgram(state, "nctv1"), 2);
    playSelectedGame(state, "nctv1");
    EXPECT_EQ(state.playError, launcherText(19));
    EXPECT_TRUE(logHas("ERROR: posix_spawn failed (error 13: Permission denied)"));
    EXPECT_FALSE(state.gameStarted);
}

TEST_F(StartGame, UnwritableOptionsHoldTheStart)
{
    installEngine();
    LauncherState state = stateWithGameCopy();
    const fs::path userData = app.path() / "UserData";
    // A directory at the temporary file's path makes the write fail whatever the permissions are.
    fs::create_directory(userData / "nctv_remaster.cfg.tmp");   // the options cannot be written, even by root
    playSelectedGame(state, "nctv1");
    // The start is held. The key and the options path are kept, launcher.cfg is not written and no
    // engine runs.
    EXPECT_EQ(state.pendingGameKey, "nctv1");
    EXPECT_EQ(state.unsavedOptionsPath, (userData / "nctv_remaster.cfg").string());
    EXPECT_FALSE(fs::exists(app.path() / "launcher.cfg"));
    EXPECT_FALSE(fs::exists(record));
    EXPECT_FALSE(state.quitRequested);
}

// A start that lost its game key starts nothing, whatever folder is chosen.
TEST_F(StartGame, NoGameKeyStartsNothing)
{
    installEngine();
    LauncherState state = stateWithGameCopy();
    refreshSelectedGame(state);
    playSelectedGame(state, "");
    EXPECT_FALSE(state.quitRequested);
    EXPECT_FALSE(state.gameStarted);
    EXPECT_EQ(state.playError, launcherText(19));
    // The empty key is quoted in the log, and no "Kesto started" line follows.
    EXPECT_TRUE(logHas("ERROR: no game to start ('')"));
    EXPECT_EQ(log().find("Kesto started"), std::string::npos) << log();
}
