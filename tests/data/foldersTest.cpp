/*
 * Tests how start-up picks the data, user and configuration folders. It first checks the
 * settings-file reader, argument parsing, marker and installation recognisers and cue-sheet parser
 * on their own. Then it runs setupDataFolders against one folder layout per test. Finally it runs
 * a driver program as a child process over every game and layout. runSetup points the program
 * folder at a test folder and then calls setupDataFolders, so each setup test builds its folders
 * and sets the working directory first. The tests then read the globals setup fills and the
 * working directory it leaves behind, so each setup test relies on running in a fresh process.
 */
#include "data/folders.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>

#include "data/gameFile.h"
#include "data/paths.h"
#include "folders.h"
#include "support.h"

namespace fs = std::filesystem;

namespace {

// Builds an argv with "Kesto" in front, since a real command line starts with the program name.
// The pointers refer into the local copy args, so they are only valid during this call.
void runSetup(const fx::DataFolder& program, std::vector<std::string> args)
{
    // The program folder is set first because the expected user and configuration folders all lie
    // under program.path()/UserData.
    setProgramFolderForTests(program.path());
    args.insert(args.begin(), "Kesto");
    std::vector<char*> argv;
    // Takes references so each pointer refers into args itself; data() is non-const because
    // setupDataFolders takes char**.
    for (std::string& a : args)
        argv.push_back(a.data());
    setupDataFolders(int(argv.size()), argv.data());
}

std::string cwd()
{
    return fs::current_path().string();
}

// Expected user folder for one game: the program folder, then UserData, then a folder name such as
// NCTV2.
std::string userFolderOf(const fx::DataFolder& program, const char* name)
{
    return (program.path() / "UserData" / name).string();
}

} // namespace

// --- Settings and small helpers ---

TEST(FoldersTest, ReadsLauncherSettings)
{
    // Until a settings file is written, every key reads as empty.
    fx::DataFolder program;
    setProgramFolderForTests(program.path());
    EXPECT_EQ(readLauncherSetting("debugMode"), "");   // no file
    // The file mixes a leading '#', tabs and spaces around keys and values, a quoted value and
    // CRLF endings. It also holds a repeated key, two keys differing only in case, an empty value,
    // a line with no '=' and a value that contains '='.
    fx::writeLauncherCfg(program.path(),
                         "# debugMode = comment\n"
                         "language=fr\n"
                         " \tnctv1.dataFolder \t=  \"/games/Noctavel 1\" \t\r\n"
                         "nctv2.dataFolder = /games/two\n"
                         "nctv2.dataFolder = /games/second\n"
                         "debugMode = true\r\n"
                         "Language = de\n"
                         "empty =\n"
                         "no equals sign\n"
                         "key with = in = value\n");
    struct Case {
        const char* key;
        const char* value;
    };
    // As the cases show, keys and values are trimmed of spaces, tabs and CR, and surrounding
    // quotes are dropped. The first of two equal keys wins (/games/two, not /games/second), and
    // keys are case sensitive (language gives fr, Language gives de). Only the first '=' splits a
    // line, and a '#' line is read as an ordinary key. A line without '=' and an absent key both
    // give an empty string.
    const Case cases[] = {
        {"language", "fr"},   {"Language", "de"},          {"nctv1.dataFolder", "/games/Noctavel 1"},
        {"nctv2.dataFolder", "/games/two"},  {"debugMode", "true"}, {"empty", ""},
        {"key with", "in = value"},          {"nctv3.dataFolder", ""},  {"# debugMode", "comment"},
        {"no equals sign", ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(readLauncherSetting(c.key), c.value) << c.key;
}

TEST(FoldersTest, DataArgumentAndMarkers)
{
    struct Case {
        std::vector<const char*> argv;
        const char* data;
    };
    // getDataArgument takes the value after the first --data only and matches the flag case
    // sensitively. It gives an empty path when --data ends the list, and it takes the next word as
    // the value even when it looks like another flag.
    const Case cases[] = {
        {{"Kesto", "--data", "/a", "--data", "/b"}, "/a"},
        {{"Kesto", "--game", "nctv2", "--data"}, ""},
        {{"Kesto", "--DATA", "/a"}, ""},
        {{"Kesto", "--data", "--debug"}, "--debug"},
        {{"Kesto"}, ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(getDataArgument(int(c.argv.size()), const_cast<char**>(c.argv.data())), fs::path(c.data));
    // Series 0, 1 and 2 each have their own marker file; an index outside those, 7 here, gives the
    // first game's marker.
    EXPECT_STREQ(markerFileOfGame(0), "LISTBOD2.PAK");
    EXPECT_STREQ(markerFileOfGame(1), "MER.PAK");
    EXPECT_STREQ(markerFileOfGame(2), "AN1.PAK");
    EXPECT_STREQ(markerFileOfGame(7), "LISTBOD2.PAK");
}

TEST(FoldersTest, RecognisesGogInstallations)
{
    struct Case {
        const char* name;
        int series;
        std::vector<std::string> entries;   // trailing "/" makes a folder
        bool gog;
    };
    // An installation counts when an image and a GAME.INS or GAME.INST cue sheet sit beside the
    // series' game folder holding its marker. For series 2, a MUSIC folder may stand in for the
    // image and cue sheet. The folder name matches in any case. A folder without its marker,
    // another series' marker, or MUSIC for series 1 is rejected.
    const Case cases[] = {
        {"image and GAME.INS", 0, {"GAME.GOG", "GAME.INS", "KORVYN/LISTBOD2.PAK"}, true},
        {"image and GAME.INST", 1, {"GAME.GOG", "GAME.INST", "KORVYN2/MER.PAK"}, true},
        {"image without cue sheet", 0, {"GAME.GOG", "KORVYN/LISTBOD2.PAK"}, false},
        {"no marker", 0, {"GAME.GOG", "GAME.INS", "KORVYN/"}, false},
        {"marker of another game", 1, {"GAME.GOG", "GAME.INS", "KORVYN/LISTBOD2.PAK"}, false},
        {"third game with MUSIC", 2, {"MUSIC/", "KORVYN3/AN1.PAK"}, true},
        {"second game with MUSIC only", 1, {"MUSIC/", "KORVYN2/MER.PAK"}, false},
        {"game folder in lower case", 2, {"GAME.GOG", "GAME.INS", "korvyn3/AN1.PAK"}, true},
        {"plain copy", 0, {"LISTBOD2.PAK"}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fx::DataFolder folder;
        for (const std::string& e : c.entries) {
            if (e.back() == '/')
                folder.mkdir(e);
            else
                folder.write(e, "x");
        }
        EXPECT_EQ(isGogInstall(folder.path(), c.series), c.gog);
    }
    // An empty folder gives an empty path, and GAME.INS is preferred over GAME.INST when both
    // exist.
    fx::DataFolder folder;
    EXPECT_EQ(findGogCueSheet(folder.path()), fs::path());
    folder.write("GAME.INST", "x");
    EXPECT_EQ(findGogCueSheet(folder.path()), folder.path() / "GAME.INST");
    folder.write("GAME.INS", "x");
    EXPECT_EQ(findGogCueSheet(folder.path()), folder.path() / "GAME.INS");
}

TEST(FoldersTest, CueSheetNamesItsImage)
{
    fx::DataFolder folder;
    folder.write("Game.Bin", "x");
    // The FILE line is found after a REM line and leading spaces. GAME.BIN matches Game.Bin on
    // disk in any case, and the result uses the on-disk spelling.
    EXPECT_EQ(getCueSheetImagePath(folder.write("a.cue", "REM x\n  FILE \"GAME.BIN\" BINARY\n")),
              folder.path() / "Game.Bin");
    // Two FILE lines give an empty result, even though the second one names an existing file.
    EXPECT_EQ(getCueSheetImagePath(folder.write("b.cue", "FILE \"other.bin\" BINARY\nFILE \"Game.Bin\" BINARY\n")),
              fs::path());
    // A sheet with no FILE line, or one that cannot be read, gives an empty path.
    EXPECT_EQ(getCueSheetImagePath(folder.write("c.cue", "TRACK 01 MODE1/2352\n")), fs::path());
    EXPECT_EQ(getCueSheetImagePath(folder.path() / "missing.cue"), fs::path());
}

TEST(FoldersTest, DefaultsBeforeStartUp)
{
    // Before setupDataFolders runs, the configuration and saves folders are empty and the others
    // fall back to relative names, so this test needs a process where setup never ran.
    EXPECT_EQ(getConfigFolder(), "");
    EXPECT_STREQ(getSavesFolder(), "");
    EXPECT_STREQ(getBackgroundsFolder(), "backgrounds_custom/");
    EXPECT_STREQ(getMasksFolder(), "backgrounds_custom/");
    EXPECT_STREQ(getExportsFolder(), "backgrounds_export/");
    EXPECT_FALSE(isUserFolderUsable());
    EXPECT_FALSE(gameFilesFound);
    EXPECT_EQ(dataFolderPath, "");
    fx::LogCapture log;
    // With an empty summary, nothing is printed.
    printDataFolderSummary();
    EXPECT_EQ(log.text(), "");
}

// --- setupDataFolders, one layout a test (each runs in its own process) ---

TEST(FoldersTest, PlainCopyStartedByTheLauncher)
{
    fx::DataFolder program, data;
    const fs::path gameFiles = fx::makePlainCopy(data.path(), {.series = 1});
    fs::current_path(data.path());
    // The game name matches in any case: NCTV2 selects series 1, whose copy makePlainCopy built in
    // the working directory.
    runSetup(program, {"--game", "NCTV2", "--final"});
    const std::string user = userFolderOf(program, "NCTV2");
    // A plain copy is read in place, while everything written goes to the user folder, which also
    // becomes the working directory.
    EXPECT_EQ(dataFolderSummary, "[MAIN] Copy of the data: data in " + gameFiles.string()
                                     + " (read only), everything written in " + user + ", configuration in "
                                     + program.str() + "/UserData/\n");
    EXPECT_EQ(cwd(), user);
    EXPECT_TRUE(fs::is_directory(user + "/Saves"));
    EXPECT_EQ(dataFolderPath, gameFiles.string() + "/");
    EXPECT_TRUE(isUserFolderUsable());
    EXPECT_EQ(getConfigFolder(), program.str() + "/UserData/");
    EXPECT_STREQ(getSavesFolder(), "Saves/");
    EXPECT_STREQ(getBackgroundsFolder(), "Backgrounds/");
    EXPECT_STREQ(getMasksFolder(), "Masks/");
    EXPECT_STREQ(getExportsFolder(), "Exports/");
    EXPECT_TRUE(gameFilesFound);
    // There is no CD image here, so fileCheckSource names the game folder and image stays null.
    EXPECT_EQ(fileCheckSource.gameKind, 2);
    EXPECT_EQ(fileCheckSource.folder, gameFiles);
    EXPECT_EQ(fileCheckSource.image, nullptr);
    // The check cache sits in the user folder here, but in the data folder when the user folder is
    // not used (see the debug and unusable cases).
    EXPECT_EQ(fileCheckCachePath, fs::path(user) / "fileCheck.cfg");
    EXPECT_EQ(getPlayerCdImagePath(), "");
    EXPECT_EQ(getPlayerCdImageGameFolder(), "");
    fx::LogCapture log;
    printDataFolderSummary();
    EXPECT_EQ(log.text(), dataFolderSummary);
}

TEST(FoldersTest, DebugModeWithAPlainCopyStaysInTheDataFolder)
{
    fx::DataFolder program, data;
    fx::makePlainCopy(data.path(), {.series = 2});
    // A quoted "1" followed by CRLF turns debug mode on.
    fx::writeLauncherCfg(program.path(), "debugMode = \"1\"\r\n");
    fs::current_path(data.path());
    runSetup(program, {"--game", "nctv3"});
    // Debug mode with a plain copy keeps everything in the data folder: the working directory
    // stays, dataFolderPath stays empty and UserData is never created.
    EXPECT_EQ(dataFolderSummary, "[MAIN] Debug mode, copy of the data: everything in " + data.str() + "\n");
    EXPECT_EQ(cwd(), data.str());
    EXPECT_EQ(dataFolderPath, "");
    EXPECT_FALSE(isUserFolderUsable());
    EXPECT_EQ(getConfigFolder(), "");
    EXPECT_STREQ(getBackgroundsFolder(), "backgrounds_custom/");
    EXPECT_EQ(fileCheckCachePath, data.path() / "fileCheck.cfg");
    EXPECT_FALSE(fs::exists(program.path() / "UserData"));
}

TEST(FoldersTest, FinalOverridesDebugAndTheLauncherSetting)
{
    fx::DataFolder program, data;
    fx::makePlainCopy(data.path(), {});
    fx::writeLauncherCfg(program.path(), "debugMode = true\n");
    fs::current_path(data.path());
    // --final wins over both --debug on the command line and debugMode in the settings file. With
    // no --game, the user folder is the first game's NCTV1.
    runSetup(program, {"--debug", "--final"});
    EXPECT_TRUE(isUserFolderUsable());
    EXPECT_EQ(cwd(), userFolderOf(program, "NCTV1"));
}

TEST(FoldersTest, VethraInDebugModeRunsInItsFolder)
{
    fx::DataFolder program, data;
    fx::makePlainCopy(data.path(), {.vethra = true});
    fs::current_path(data.path());
    // For this game the working directory goes down into the copy's VETH folder, while the
    // configuration folder stays at the copy's root.
    runSetup(program, {"--game", "Veth", "--debug"});
    EXPECT_EQ(dataFolderSummary, "[MAIN] Debug mode, copy of the data: everything in " + data.str() + "/VETH\n");
    EXPECT_EQ(cwd(), data.str() + "/VETH");
    EXPECT_EQ(getConfigFolder(), data.str() + "/");
    EXPECT_EQ(fileCheckSource.gameKind, 1);
}

TEST(FoldersTest, GameValueIsAlsoAnOrdinaryArgument)
{
    fx::DataFolder program, data;
    fx::makePlainCopy(data.path(), {});
    fs::current_path(data.path());
    // "--debug" is the value of "--game" (the first game) and turns debug mode on.
    runSetup(program, {"--game", "nctv3", "--game", "--debug", "--game"});
    // The run ends in debug mode on the copy in the working directory, without any error for the
    // repeated or valueless --game.
    EXPECT_EQ(dataFolderSummary, "[MAIN] Debug mode, copy of the data: everything in " + data.str() + "\n");
}

TEST(FoldersTest, VethraFolderInAnyCase)
{
    fx::DataFolder program, data;
    fx::makePlainCopy(data.path(), {});
    // The marker folder is spelled Veth here. dataFolderPath keeps that on-disk spelling, while
    // the user folder is still named VETH.
    data.write("Veth/PERE.PAK", "vethra marker");
    runSetup(program, {"--game", "veth", "--data", data.str()});
    EXPECT_EQ(dataFolderPath, data.str() + "/Veth/");
    EXPECT_EQ(cwd(), userFolderOf(program, "VETH"));
}

TEST(FoldersTest, VethraWithoutItsFiles)
{
    fx::DataFolder program, data;
    fx::makePlainCopy(data.path(), {});
    fs::current_path(data.path());
    runSetup(program, {"--game", "veth"});
    // Without the marker, the summary names the missing file, gameFilesFound stays false and the
    // working directory is left as it was.
    EXPECT_EQ(dataFolderSummary, "[MAIN] Vethra: no VETH\\PERE.PAK in the data folder\n");
    EXPECT_FALSE(gameFilesFound);
    EXPECT_EQ(cwd(), data.str());
}

TEST(FoldersTest, GogInstallInDebugModeStillUsesTheUserFolder)
{
    fx::DataFolder program, data;
    const fs::path gameFiles = fx::makeGogInstall(data.path(), {.series = 1});
    // Started from the installation's game folder: its parent is taken.
    fs::current_path(gameFiles);
    runSetup(program, {"--game", "nctv2", "--debug"});
    const std::string user = userFolderOf(program, "NCTV2");
    // In this installation layout, debug mode does not keep writes in the data folder. The user
    // folder is used, and the image beside the game folder supplies music and voices.
    EXPECT_EQ(dataFolderSummary, "[MAIN] GOG/Steam installation (debug mode): data in " + gameFiles.string()
                                     + " (read only), everything written in " + user + ", configuration in "
                                     + program.str() + "/UserData/, music and voices from " + data.str()
                                     + "/GAME.GOG\n");
    // The installation root is the parent of the game folder the run started from.
    EXPECT_EQ(getGogFolder(), data.str());
    EXPECT_EQ(getPlayerCdImagePath(), data.str() + "/GAME.GOG");
    EXPECT_EQ(getPlayerCdImageCuePath(), data.str() + "/GAME.INS");
    // The installation's image serves music and voices, never game files.
    EXPECT_EQ(getPlayerCdImageGameFolder(), "");
}

TEST(FoldersTest, GogInstallOfTheThirdGameWithMusicFiles)
{
    fx::DataFolder program, data;
    const fs::path gameFiles =
        fx::makeGogInstall(data.path(), {.series = 2}, {.withImage = false, .musicFolder = true, .gameFolderName = "Korvyn3"});
    // A trailing slash on --data does not show in the summary or in the paths.
    runSetup(program, {"--game", "nctv3", "--data", data.str() + "/"});
    EXPECT_EQ(dataFolderSummary, "[MAIN] GOG/Steam installation: data in " + gameFiles.string()
                                     + " (read only), everything written in " + userFolderOf(program, "NCTV3")
                                     + ", configuration in " + program.str() + "/UserData/, music from "
                                     + data.str() + "/MUSIC\n");
    // The game folder keeps its on-disk spelling Korvyn3. With no image, the summary names the
    // MUSIC folder as the music source only.
    EXPECT_EQ(dataFolderPath, data.str() + "/Korvyn3/");
}

TEST(FoldersTest, CueBinImageServesEverything)
{
    fx::DataFolder program, data;
    fx::makeImageFolder(data.path(), {.series = 0}, {.mode = 2});
    // With no --game, the first game is used, and a cue/bin image in the data folder serves
    // everything, as the summary says.
    runSetup(program, {"--data", data.str()});
    EXPECT_EQ(dataFolderSummary, "[MAIN] Player's CD: data in " + data.str() + " (read only), everything written in "
                                     + userFolderOf(program, "NCTV1") + ", configuration in " + program.str()
                                     + "/UserData/, everything from the CD image " + data.str()
                                     + "/GAME.BIN (KORVYN)\n");
    EXPECT_EQ(getPlayerCdImageCuePath(), data.str() + "/GAME.CUE");
    // For an image, fileCheckSource.folder is the image file itself and imageFolder names the game
    // folder inside it, so gameFileExists finds the marker through the image.
    EXPECT_EQ(fileCheckSource.folder, data.path() / "GAME.BIN");
    ASSERT_NE(fileCheckSource.image, nullptr);
    EXPECT_TRUE(fileCheckSource.image->hasFile("KORVYN", "LISTBOD2.PAK"));
    EXPECT_EQ(fileCheckSource.imageFolder, "KORVYN");
    EXPECT_TRUE(gameFileExists("LISTBOD2.PAK"));
}

TEST(FoldersTest, ImageOfAnotherGameIsNotTaken)
{
    fx::DataFolder program, data;
    fx::makeImageFolder(data.path(), {.series = 1}, {.bare = true});
    // An image of the second game is not taken for the third: there is no summary, nothing is
    // found and the working directory stays.
    runSetup(program, {"--data", data.str(), "--game", "nctv3"});
    EXPECT_EQ(dataFolderSummary, "");
    EXPECT_FALSE(gameFilesFound);
    EXPECT_EQ(cwd(), data.str());
}

TEST(FoldersTest, LauncherSettingThenPortableCopy)
{
    fx::DataFolder program, elsewhere, data;
    fx::makePlainCopy(data.path(), {.series = 2});
    fx::writeLauncherCfg(program.path(), "nctv3.dataFolder = \"" + data.str() + "\"\n");
    // A portable copy is there too, but the launcher's folder comes first.
    fx::makePlainCopy(program.path() / "UserData/NCTV3/GAME", {.series = 2});
    fs::current_path(elsewhere.path());
    runSetup(program, {"--game", "nctv3"});
    // dataFolderPath names the folder from the settings file, not the portable copy.
    EXPECT_EQ(dataFolderPath, data.str() + "/");
}

TEST(FoldersTest, PortableCopyWhenNothingElseHoldsTheGame)
{
    fx::DataFolder program, elsewhere;
    // The settings file names a folder that does not exist, so setup falls through to the portable
    // copy under UserData/NCTV1/GAME, which also serves the VETH game.
    fx::writeLauncherCfg(program.path(), "nctv1.dataFolder = /no/such/folder\n");
    const fs::path portable = program.path() / "UserData/NCTV1/GAME";
    fx::makePlainCopy(portable, {.vethra = true});
    fs::current_path(elsewhere.path());
    runSetup(program, {"--game", "veth"});
    EXPECT_EQ(dataFolderPath, (portable / "VETH").string() + "/");
    EXPECT_EQ(cwd(), userFolderOf(program, "VETH"));
}

TEST(FoldersTest, NothingFoundKeepsTheWorkingDirectory)
{
    fx::DataFolder program, elsewhere;
    fs::current_path(elsewhere.path());
    runSetup(program, {});
    EXPECT_EQ(dataFolderSummary, "");
    EXPECT_EQ(cwd(), elsewhere.str());
    // When no game is found, no user folder is created.
    EXPECT_FALSE(fs::exists(program.path() / "UserData"));
}

TEST(FoldersTest, MissingDataFolder)
{
    fx::DataFolder program;
    runSetup(program, {"--data", program.str() + "/nowhere"});
    // A --data folder that does not exist is reported with its path as given.
    EXPECT_EQ(dataFolderSummary, "[MAIN] Data folder not found: " + program.str() + "/nowhere\n");
}

TEST(FoldersTest, RelativeDataFolder)
{
    fx::DataFolder program, data;
    fx::makePlainCopy(data.path() / "game", {});
    fs::current_path(data.path());
    // The relative path is resolved against the working directory and normalised, dropping "./"
    // and "..", before it becomes dataFolderPath.
    runSetup(program, {"--data", "./game/../game/"});
    EXPECT_EQ(dataFolderPath, data.str() + "/game/");
    EXPECT_TRUE(gameFileExists("LISTBOD2.PAK"));
}

TEST(FoldersTest, UnusableUserFolder)
{
    fx::DataFolder program, data;
    fx::makePlainCopy(data.path(), {});
    // A plain file named UserData stands where the user folder must be created.
    program.write("UserData", "a file where the folder should be");
    runSetup(program, {"--data", data.str()});
    // Setup then falls back to the data folder for everything, yet the game files still count as
    // found.
    EXPECT_EQ(dataFolderSummary, "[MAIN] Cannot use the user folder " + userFolderOf(program, "NCTV1")
                                     + ": data folder used\n");
    EXPECT_EQ(cwd(), data.str());
    EXPECT_EQ(dataFolderPath, "");
    EXPECT_FALSE(isUserFolderUsable());
    EXPECT_TRUE(gameFilesFound);
    EXPECT_EQ(fileCheckCachePath, data.path() / "fileCheck.cfg");
}

// --- The engine's start-up run black-box over every layout and game ---

namespace {

// Output and wait status of one driver run; status stays -1 until runProgram sets it.
struct DriverRun {
    std::string output;
    int status = -1;
};

// The driver is linked into program/ so that its program folder is there.
DriverRun runDriver(const fx::DataFolder& program, const fs::path& workDir, std::vector<std::string> args)
{
    // The driver runs as Kesto inside the program folder. An existing one is reused; otherwise a
    // hard link is tried first, with a copy if linking fails.
    const fs::path exe = program.path() / "Kesto";
    if (!fs::exists(exe)) {
        std::error_code ec;
        fs::create_hard_link(fx::builtProgram("dataFolderDriver"), exe, ec);
        if (ec)
            fs::copy_file(fx::builtProgram("dataFolderDriver"), exe, ec);
    }
    // The executable path is put first as argv[0].
    args.insert(args.begin(), exe.string());
    DriverRun run;
    const fs::path out = program.path() / "driver.out";
    // The driver's output goes to driver.out in the program folder and is read back once
    // runProgram returns.
    run.status = fx::runProgram(args, workDir.string(), out.string());
    run.output = fx::readText(out);
    return run;
}

} // namespace

TEST(FoldersTest, EveryLayoutAndGameBlackBox)
{
    struct Game {
        const char* arg;
        int series;
        bool vethra;
        const char* userFolder;
        const char* imageFolder;
    };
    // Per game: its --game value, series, VETH flag, user folder name and folder inside a CD
    // image.
    const Game games[] = {{"nctv1", 0, false, "NCTV1", "KORVYN"},
                          {"nctv2", 1, false, "NCTV2", "KORVYN2"},
                          {"nctv3", 2, false, "NCTV3", "KORVYN3"},
                          {"veth", 0, true, "VETH", "VETH"}};
    enum Layout { Plain, Gog, CueBin, BareIso, Portable };
    const char* layoutNames[] = {"plain copy", "GOG", "cue/bin", "bare iso", "portable copy"};
    for (const Game& g : games) {
        for (Layout layout : {Plain, Gog, CueBin, BareIso, Portable}) {
            SCOPED_TRACE(std::string(g.arg) + ", " + layoutNames[layout]);
            fx::DataFolder program, data, elsewhere;
            // Image layouts put PRIO.DAT both on disk and in the image, plus IMG.DAT only in the
            // image. The other layouts write only PRIO.DAT, and only to disk.
            const bool image = layout == CueBin || layout == BareIso;
            fx::GameLayout game{.series = g.series, .vethra = g.vethra};
            // Runs start in the data folder, except the portable copy, which starts from an
            // unrelated folder.
            fs::path workDir = data.path();
            fs::path gameFiles;
            std::string kind = "Copy of the data", extra;
            if (layout == Plain) {
                game.files = {{"PRIO.DAT", fx::bytes("disk")}};
                gameFiles = fx::makePlainCopy(data.path(), game);
            } else if (layout == Portable) {
                game.files = {{"PRIO.DAT", fx::bytes("disk")}};
                gameFiles = fx::makePlainCopy(program.path() / "UserData" / fx::seriesUserFolder(g.series) / "GAME", game);
                workDir = elsewhere.path();
            } else if (layout == Gog) {
                game.files = {{"PRIO.DAT", fx::bytes("disk")}};
                gameFiles = fx::makeGogInstall(data.path(), game);
                kind = "GOG/Steam installation";
                extra = ", music and voices from " + data.str() + "/GAME.GOG";
            } else {
                game.files = {{"PRIO.DAT", fx::bytes("image")}, {"IMG.DAT", fx::bytes("image only")}};
                fx::makeImageFolder(data.path(), game, {.bare = layout == BareIso});
                // The disk copy holds "disk" and the image's holds "image"; the driver must report
                // the disk one.
                data.write("PRIO.DAT", "disk");
                gameFiles = data.path();
                kind = "Player's CD";
                extra = ", everything from the CD image " + data.str() + (layout == BareIso ? "/GAME.ISO" : "/GAME.BIN")
                        + " (" + g.imageFolder + ")";
            }
            const std::string user = userFolderOf(program, g.userFolder);
            const DriverRun run =
                runDriver(program, workDir, {"--game", g.arg, "--read", "PRIO.DAT", "--read", "IMG.DAT"});
            // The driver must exit normally with status 0 before its output is worth checking.
            ASSERT_TRUE(WIFEXITED(run.status) && WEXITSTATUS(run.status) == 0) << run.output;
            // Every layout gives the same summary pattern, differing only in the kind and the
            // trailing source part.
            const std::string summary = "[MAIN] " + kind + ": data in " + gameFiles.string()
                                        + " (read only), everything written in " + user + ", configuration in "
                                        + program.str() + "/UserData/" + extra + "\n";
            EXPECT_NE(run.output.find(summary), std::string::npos) << "expected: " << summary << run.output;
            EXPECT_NE(run.output.find("[TEST] PRIO.DAT: disk\n"), std::string::npos) << run.output;
            // IMG.DAT can only come from an image, so the other layouts expect "not found".
            EXPECT_NE(run.output.find(image ? "[TEST] IMG.DAT: image only\n" : "[TEST] IMG.DAT: not found\n"),
                      std::string::npos)
                << run.output;
            // Every layout ends with the working directory in the user folder and a Saves folder
            // made there.
            EXPECT_NE(run.output.find("[TEST] working directory: " + user + "\n"), std::string::npos) << run.output;
            EXPECT_TRUE(fs::is_directory(user + "/Saves"));
        }
    }
}
