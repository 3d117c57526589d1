/*
 * Tests the launcher's action handling against temporary folders: refreshing the selected game's
 * data folder, switching games, choosing the interface and game languages, restoring defaults,
 * starting play and building the status view. The fixture builds two data folders, one that
 * refresh accepts with two language archives and one it rejects for game 1, plus a fresh user-data
 * tree. Each test edits a LauncherState, runs refreshSelectedGame, handleLauncherActions or
 * buildLauncherView, then checks the state, the files written under UserData and launcher.cfg, and
 * the log lines.
 */
#include "actions.h"

#include <fstream>

#include "gameConfig.h"
#include "launcherConfig.h"
#include "launcherTestSupport.h"
#include "launcherTexts.h"

namespace fs = std::filesystem;

namespace {

class LauncherActionsTest : public LauncherFolderTest {
protected:
    fx::DataFolder first, second;
    LauncherState state;
    void SetUp() override
    {
        LauncherFolderTest::SetUp();
        createUserDataTree();
        // first holds a listing archive and two language archives, and refresh treats it as a
        // valid folder with two languages.
        first.write("LISTBOD2.PAK", "x");
        first.write("ENGLISH.PAK", "x");
        first.write("FRANCAIS.PAK", "x");
        // second holds only MER.PAK. It is not valid for game 1, but in the first test it makes
        // hasGame[1] true.
        second.write("MER.PAK", "x");
        rebuildLauncherTheme(0);
    }
    // Game options are saved to this file, so its existence shows whether a game switch saved
    // anything.
    fs::path optionsFile() { return app.path() / "UserData/nctv_remaster.cfg"; }
};

} // namespace

// Refreshing a valid folder clears the pending launch and the unknown-file list, starts the file
// check, and picks the first offered language when none is saved.
TEST_F(LauncherActionsTest, RefreshOfAValidFolder)
{
    state.dataFolder[0] = first.str();
    state.dataFolder[1] = second.str();
    state.pendingGameKey = "nctv1";
    state.unknownFiles = {"X"};
    refreshSelectedGame(state);
    EXPECT_TRUE(state.folderValid);
    EXPECT_TRUE(state.hasGame[0] && state.hasGame[1] && !state.hasGame[2]);
    EXPECT_TRUE(state.checkRunning);
    EXPECT_TRUE(state.pendingGameKey.empty());
    EXPECT_TRUE(state.unknownFiles.empty());
    ASSERT_EQ(state.languages.size(), 2u);
    EXPECT_EQ(state.gameOptions.language, "ENGLISH");   // none chosen: the first offered
    EXPECT_TRUE(logHas("Game 1: data folder OK: " + first.str() + " (copy of the data, 2 languages, Vethra not found)"));
}

TEST_F(LauncherActionsTest, RefreshReplacesALanguageTheFolderLacks)
{
    // A saved language the folder lacks is replaced by the first one offered. With no language
    // archives left, the language becomes empty.
    std::ofstream(optionsFile()) << "gamedata.language = \"DEUTSCH\"\n";
    state.dataFolder[0] = first.str();
    refreshSelectedGame(state);
    EXPECT_EQ(state.gameOptions.language, "ENGLISH");
    fs::remove(first.path() / "ENGLISH.PAK");
    fs::remove(first.path() / "FRANCAIS.PAK");
    refreshSelectedGame(state);
    EXPECT_EQ(state.gameOptions.language, "");
}

// An invalid folder stops a running check but leaves the loaded options untouched.
TEST_F(LauncherActionsTest, RefreshOfAnInvalidFolderKeepsTheOptions)
{
    state.dataFolder[0] = second.str();
    state.gameOptions.frameLimit = 33;
    state.checkRunning = true;
    refreshSelectedGame(state);
    EXPECT_FALSE(state.folderValid);
    EXPECT_FALSE(state.checkRunning);
    EXPECT_EQ(state.gameOptions.frameLimit, 33);
    EXPECT_TRUE(logHas("Game 1: data folder not valid: '" + second.str() + "'"));
}

// Selecting the page already shown writes nothing and keeps the play error. Switching saves the
// options of the game left, clears the error and refreshes the new game, whose folder is unset.
// Leaving an invalid folder saves nothing.
TEST_F(LauncherActionsTest, GameSwitch)
{
    state.dataFolder[0] = first.str();
    refreshSelectedGame(state);
    state.playError = "x";
    LauncherActions same;
    same.selectGame = 0;
    handleLauncherActions(state, same, nullptr);
    EXPECT_FALSE(fs::exists(optionsFile()));   // the page already shown: no write
    EXPECT_EQ(state.playError, "x");

    LauncherActions toSecond;
    toSecond.selectGame = 1;
    handleLauncherActions(state, toSecond, nullptr);
    EXPECT_TRUE(fs::exists(optionsFile()));   // the options of the game left
    EXPECT_EQ(state.selectedGame, 1);
    EXPECT_TRUE(state.playError.empty());
    EXPECT_FALSE(state.folderValid);

    fs::remove(optionsFile());
    LauncherActions back;
    back.selectGame = 0;
    handleLauncherActions(state, back, nullptr);
    EXPECT_FALSE(fs::exists(optionsFile()));   // leaving an invalid folder writes nothing
}

TEST_F(LauncherActionsTest, InterfaceLanguageIsSavedAtOnce)
{
    LauncherActions actions;
    // Choice 4 maps to the code de, which is saved to launcher.cfg at once and switches the texts.
    actions.uiLanguageChoice = 4;
    handleLauncherActions(state, actions, nullptr);
    EXPECT_EQ(uiLanguageIndex, 4);
    EXPECT_EQ(state.uiLanguage, "de");
    EXPECT_NE(fx::readText(app.path() / "launcher.cfg").find("ui.language = de\n"), std::string::npos);
    EXPECT_TRUE(logHas("Interface language: de"));
    EXPECT_STREQ(launcherText(0), "Noctavel: Ashgrove - Starter");
}

// Restoring defaults resets the frame limit, renderer and bloom but leaves the volume, voices,
// music and bindings. A language index past the two offered is ignored, and opening the controls
// fills the bindings out to ten.
TEST_F(LauncherActionsTest, GameLanguageAndRestoreDefaults)
{
    state.dataFolder[0] = first.str();
    refreshSelectedGame(state);
    LauncherGameConfig& o = state.gameOptions;
    o.frameLimit = 30;
    o.renderer = "vulkan";
    o.bloom = true;
    o.musicVolume = 10;
    o.voices = "Set";
    o.musicAdlib = true;
    o.bindings[0].clear();
    LauncherActions actions;
    // Index 1 of ENGLISH and FRANCAIS selects FRANCAIS.
    actions.gameLanguage = 1;
    actions.restoreDefaults = true;
    handleLauncherActions(state, actions, nullptr);
    EXPECT_EQ(o.language, "FRANCAIS");
    EXPECT_EQ(o.frameLimit, 60);
    EXPECT_EQ(o.renderer, "auto");
    EXPECT_FALSE(o.bloom);
    EXPECT_EQ(o.musicVolume, 10);
    EXPECT_EQ(o.voices, "Set");
    EXPECT_TRUE(o.musicAdlib);
    EXPECT_TRUE(o.bindings[0].empty());
    EXPECT_TRUE(logHas("Advanced options restored to the defaults"));

    LauncherActions outOfRange;
    outOfRange.gameLanguage = 2;
    handleLauncherActions(state, outOfRange, nullptr);
    EXPECT_EQ(o.language, "FRANCAIS");

    state.gameOptions.bindings.resize(4);
    LauncherActions controls;
    controls.openControls = true;
    handleLauncherActions(state, controls, nullptr);
    EXPECT_EQ(state.gameOptions.bindings.size(), 10u);
}

// A play request made while the check runs only records the game key and does not quit.
TEST_F(LauncherActionsTest, PlayWaitsForTheCheckOrTheFilesPopup)
{
    state.dataFolder[0] = first.str();
    refreshSelectedGame(state);
    LauncherActions play;
    play.play = true;
    play.playVethra = true;   // play wins
    handleLauncherActions(state, play, nullptr);
    EXPECT_EQ(state.pendingGameKey, "nctv1");
    EXPECT_FALSE(state.quitRequested);

    state.checkRunning = false;
    state.pendingGameKey.clear();
    // Once the check is done, missing files neither block playing Vethra nor set an error.
    state.missingFiles = {"LISTSAMP.PAK"};
    LauncherActions vethra;
    vethra.playVethra = true;
    handleLauncherActions(state, vethra, nullptr);
    EXPECT_EQ(state.pendingGameKey, "veth");
    EXPECT_TRUE(state.playError.empty());

    LauncherActions exitRequest;
    exitRequest.exit = true;
    handleLauncherActions(state, exitRequest, nullptr);
    EXPECT_TRUE(state.quitRequested);
}

// No folder gives an empty status. Later cases show unknown files overriding All files OK, and a
// play error overriding unknown files.
TEST_F(LauncherActionsTest, StatusLineRules)
{
    LauncherView view = buildLauncherView(state, nullptr);
    EXPECT_EQ(view.statusText, "");
    EXPECT_EQ(view.languageIndex, -1);

    state.dataFolder[0] = second.str();
    refreshSelectedGame(state);
    view = buildLauncherView(state, nullptr);
    EXPECT_EQ(view.statusText, launcherText(15));
    EXPECT_EQ(view.statusColour, launcherTheme[21]);
    EXPECT_EQ(view.folderKindText, "");

    state.dataFolder[0] = first.str();
    refreshSelectedGame(state);
    view = buildLauncherView(state, nullptr);
    EXPECT_EQ(view.statusText, launcherText(59));
    EXPECT_EQ(view.folderKindText, launcherText(86));
    EXPECT_EQ(view.languageIndex, 0);
    EXPECT_TRUE(view.advancedAtDefaults);
    EXPECT_EQ(view.version, "1.7.4");

    state.checkRunning = false;
    state.missingFiles.assign(12, "X");
    view = buildLauncherView(state, nullptr);
    // The missing count is written into the message, 12 here.
    EXPECT_EQ(view.statusText, "12 game files are missing (see launcher.log)");
    EXPECT_EQ(view.statusColour, launcherTheme[21]);

    state.missingFiles.clear();
    view = buildLauncherView(state, nullptr);
    EXPECT_EQ(view.statusText, "All files OK");
    EXPECT_EQ(view.statusColour, 0xFF6FCF6Fu);

    state.unknownFiles = {"A"};
    view = buildLauncherView(state, nullptr);
    EXPECT_EQ(view.statusText, launcherText(54));
    EXPECT_EQ(view.statusColour, launcherTheme[21]);
    // Accepting the unknown files keeps the text but changes the colour.
    state.checkAccepted = true;
    EXPECT_EQ(buildLauncherView(state, nullptr).statusColour, launcherTheme[12]);

    state.playError = "boom";
    view = buildLauncherView(state, nullptr);
    EXPECT_EQ(view.statusText, "boom");
    EXPECT_EQ(view.statusColour, launcherTheme[21]);

    // The renderer comparison is case-sensitive, so Auto does not count as the default auto.
    state.gameOptions.renderer = "Auto";
    EXPECT_FALSE(buildLauncherView(state, nullptr).advancedAtDefaults);
}
