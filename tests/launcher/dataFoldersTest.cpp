/*
 * Tests for finding and classifying the games' data folders and the launcher's user data tree.
 * Each test works inside the LauncherFolderTest fixture, where `app` is the launcher's own folder
 * and `log()`/`logHas()` read its log. Throwaway game folders come from fx::DataFolder.
 * `classifyDataFolder` turns a chosen path into a DataFolderInfo, and the other tests drive the
 * same detection through the language, voice-set, Vethra and folder-repair helpers.
 */
#include "dataFolders.h"

#include <fstream>

#include "cdImage.h"
#include "folders.h"
#include "launcherFileCheck.h"
#include "launcherState.h"
#include "launcherTestSupport.h"

namespace fs = std::filesystem;

using DataFolders = LauncherFolderTest;

TEST_F(DataFolders, CreatesTheUserDataTree)
{
    createUserDataTree();
    const fs::path root = app.path() / "UserData";
    EXPECT_TRUE(logHas("UserData ready: " + root.string()));
    // Starts at 1 so the root itself is counted alongside every directory below it.
    int folders = 1;
    for (const auto& entry : fs::recursive_directory_iterator(root)) folders += entry.is_directory();
    EXPECT_EQ(folders, 26);
    for (const char* path : {"NCTV1/Voices", "NCTV1/GAME", "NCTV3/Languages", "VETH/Exports", "NCTV2/Masks"})
        EXPECT_TRUE(fs::is_directory(root / path)) << path;
    EXPECT_FALSE(fs::exists(root / "VETH/GAME"));
    // Runs again over the tree that now exists; nothing further is checked, so it only has to
    // complete without failing the test.
    createUserDataTree();   // a second start changes nothing
}

namespace {

// One data folder shape for the classification table, with the fields classifyDataFolder is
// expected to produce for it.
struct Layout {
    const char* name;
    std::vector<std::string> files;   // relative paths; a trailing "/" makes a folder
    const char* chosen;               // sub-folder chosen, "" for the root
    // Expected gameKind; -1 means no game is found, which the loop also checks against `found`.
    int32_t kind;
    // Expected isGog flag.
    bool gog;
    const char* resolved;             // sub-folder expected as folder, "" for the root
    const char* gameFolder;           // expected, relative to the root
};

void makeLayout(const fx::DataFolder& root, const Layout& layout)
{
    for (const std::string& file : layout.files) {
        // A trailing slash makes an empty folder, created without the slash; any other entry
        // becomes a file holding "x".
        if (file.back() == '/') root.mkdir(file.substr(0, file.size() - 1));
        else root.write(file, "x");
    }
}

} // namespace

TEST_F(DataFolders, ClassifiesEachLayout)
{
    // Among the cases: a GOG layout needs GAME.GOG with GAME.INS or GAME.INST, and without the
    // .INS file nothing is found. Choosing the game's own sub-folder still resolves to the outer
    // root. File names match in any case, but an exact-case folder wins over a lower-case twin. A
    // MUSIC folder next to KORVYN3 reads as a GOG third game, while the same beside KORVYN does
    // not.
    const Layout layouts[] = {
        {"gog second", {"GAME.GOG", "GAME.INST", "KORVYN2/MER.PAK"}, "", 1, true, "", "KORVYN2"},
        {"gog second chosen inside", {"GAME.GOG", "GAME.INST", "KORVYN2/MER.PAK"}, "KORVYN2", 1, true, "", "KORVYN2"},
        {"gog lower case", {"game.gog", "game.ins", "korvyn2/mer.pak"}, "", 1, true, "", "korvyn2"},
        {"gog mixed case", {"Game.Gog", "Game.Ins", "Korvyn2/Mer.Pak"}, "", 1, true, "", "Korvyn2"},
        {"exact spelling wins", {"GAME.GOG", "GAME.INS", "KORVYN2/MER.PAK", "korvyn2/"}, "", 1, true, "", "KORVYN2"},
        {"vethra folder mixed case", {"Listbod2.pak", "Veth/Pere.pak"}, "", 0, false, "", ""},
        {"gog first chosen inside", {"GAME.GOG", "GAME.INS", "KORVYN/LISTBOD2.PAK"}, "KORVYN", 0, true, "", "KORVYN"},
        {"gog without ins", {"GAME.GOG", "KORVYN2/MER.PAK"}, "", -1, false, "", ""},
        {"third with music", {"MUSIC/", "KORVYN3/AN1.PAK"}, "", 2, true, "", "KORVYN3"},
        {"first with music only", {"MUSIC/", "KORVYN/LISTBOD2.PAK"}, "", -1, false, "", ""},
        {"copy of the first", {"LISTBOD2.PAK", "MER.PAK"}, "", 0, false, "", ""},
        {"copy lower case", {"an1.pak"}, "", 2, false, "", ""},
        {"empty", {}, "", -1, false, "", ""},
    };
    for (const Layout& layout : layouts) {
        fx::DataFolder root;
        makeLayout(root, layout);
        // An empty `chosen` classifies the root itself.
        const fs::path chosen = *layout.chosen ? root.path() / layout.chosen : root.path();
        const DataFolderInfo info = classifyDataFolder(chosen.string());
        SCOPED_TRACE(layout.name);
        EXPECT_EQ(info.gameKind, layout.kind);
        EXPECT_EQ(info.found, layout.kind >= 0);
        EXPECT_EQ(info.isGog, layout.gog);
        EXPECT_FALSE(info.hasPlayerCdImage);
        // When nothing is found, both paths must stay empty; the remaining field checks apply only
        // to found layouts.
        if (layout.kind < 0) {
            EXPECT_TRUE(info.folder.empty());
            EXPECT_TRUE(info.userDataFolder.empty());
            continue;
        }
        const fs::path resolved = *layout.resolved ? root.path() / layout.resolved : root.path();
        EXPECT_EQ(info.folder, resolved);
        EXPECT_EQ(info.gameFolder, *layout.gameFolder ? root.path() / layout.gameFolder : chosen);
        // The Vethra folder keeps the spelling found on disk ("Veth" in one layout) and falls back
        // to "VETH" otherwise.
        EXPECT_EQ(info.vethraFolder, resolved / (fs::exists(resolved / "Veth") ? "Veth" : "VETH"));
        EXPECT_EQ(info.userDataFolder, app.path() / "UserData");
    }
    // An empty path is rejected rather than read as the current folder.
    EXPECT_EQ(classifyDataFolder("").gameKind, -1);
}

// With debug mode on, a plain copy keeps its options inside the copy itself, while a GOG layout
// still uses the shared UserData folder.
TEST_F(DataFolders, DebugModePutsTheOptionsIntoACopy)
{
    fx::DataFolder copy, gog;
    copy.write("MER.PAK", "x");
    gog.write("GAME.GOG", "x");
    gog.write("GAME.INS", "x");
    gog.write("KORVYN2/MER.PAK", "x");
    setDataFolderDebugMode(true);
    EXPECT_EQ(classifyDataFolder(copy.str()).userDataFolder, copy.path());
    EXPECT_EQ(classifyDataFolder(gog.str()).userDataFolder, app.path() / "UserData");
}

TEST_F(DataFolders, FindsThePlayersCdImage)
{
    // Covers both the image with a cue sheet and the bare image.
    for (bool bare : {false, true}) {
        fx::DataFolder folder;
        fx::makeImageFolder(folder.path(), {.series = 0, .vethra = true}, {.bare = bare});
        const DataFolderInfo info = classifyDataFolder(folder.str());
        SCOPED_TRACE(bare ? "bare" : "cue");
        EXPECT_EQ(info.gameKind, 0);
        EXPECT_TRUE(info.hasPlayerCdImage);
        // A folder holding a CD image has no game or Vethra sub-folder to report, yet Vethra data
        // is still detected inside the image.
        EXPECT_TRUE(info.gameFolder.empty());
        EXPECT_TRUE(info.vethraFolder.empty());
        EXPECT_EQ(info.userDataFolder, app.path() / "UserData");
        EXPECT_TRUE(hasVethraData(folder.str()));
    }
}

TEST_F(DataFolders, AFolderWithTwoGamesImagesHoldsBoth)
{
    // Swapping the base names checks that the asked kind picks its matching image whatever the
    // name order is.
    for (bool firstGameFirst : {true, false}) {
        SCOPED_TRACE(firstGameFirst ? "first game named first" : "third game named first");
        fx::DataFolder folder;
        fx::makeImageFolder(folder.path(), {.series = 0, .vethra = true},
                            {.bare = true, .baseName = firstGameFirst ? "A" : "B"});
        fx::makeImageFolder(folder.path(), {.series = 2}, {.bare = true, .baseName = firstGameFirst ? "B" : "A"});
        EXPECT_EQ(getFolderGameKind(folder.str(), 0), 0);
        EXPECT_EQ(getFolderGameKind(folder.str(), 2), 2);
        EXPECT_EQ(getFolderGameKind(folder.str(), 1), -1);
        // With no kind asked, the image whose name sorts first decides the kind.
        EXPECT_EQ(getFolderGameKind(folder.str()), firstGameFirst ? 0 : 2) << "no game asked: the first by name";
        EXPECT_TRUE(hasVethraData(folder.str()));
        // Asking for kind 2 should yield a single source, pointing at the third game's image file
        // and carrying gameKind 3.
        const std::vector<FileCheckSource> sources = buildFileCheckSources(folder.str(), 2);
        ASSERT_EQ(sources.size(), 1u);
        EXPECT_EQ(sources[0].gameKind, 3);
        EXPECT_EQ(sources[0].folder, folder.path() / (firstGameFirst ? "B.ISO" : "A.ISO"));
    }
}

TEST_F(DataFolders, VethraOnlyForTheFirstGame)
{
    fx::DataFolder first, second;
    first.write("LISTBOD2.PAK", "x");
    // A lower-case veth folder still counts; a VETH folder next to second-game data does not.
    first.write("veth/pere.pak", "x");
    second.write("MER.PAK", "x");
    second.write("VETH/PERE.PAK", "x");
    EXPECT_TRUE(hasVethraData(first.str()));
    EXPECT_FALSE(hasVethraData(second.str()));
    // An empty path gives false and empty lists instead of failing.
    EXPECT_FALSE(hasVethraData(""));
    EXPECT_TRUE(listGameLanguages("").empty());
    EXPECT_TRUE(listNarratorVoiceSets("").empty());
}

TEST_F(DataFolders, ListsLanguagesOfTheThirdGame)
{
    createUserDataTree();
    fx::DataFolder game;
    game.write("AN1.PAK", "x");
    game.write("FRANCAIS.PAK", "x");
    game.write("ENGLISH.PAK", "x");
    // Writes a KORVYN3.CFG that comes out as four zero bytes.
    game.write("KORVYN3.CFG", std::string("\0\0\0\0", 4));   // FRANCAIS
    auto names = [&] {
        std::vector<std::string> out;
        for (const GameLanguage& l : listGameLanguages(game.str())) out.push_back(l.pakName);
        return out;
    };
    // With only these data files, just FRANCAIS is listed, even though ENGLISH.PAK lies in the
    // data folder.
    EXPECT_EQ(names(), std::vector<std::string>{"FRANCAIS"});
    // The display name is UTF-8, so the ç is the two bytes C3 A7.
    EXPECT_EQ(listGameLanguages(game.str())[0].displayName, "Fran\xC3\xA7" "ais");

    const fs::path languages = app.path() / "UserData/NCTV3/Languages";
    fs::create_directories(languages / "English");
    // A language folder under UserData/NCTV3/Languages is used only when it holds the files the
    // check demands.
    for (const char* f : {"ENGLISH.PAK", "LISTSAMP.PAK", "LISTLIFE.PAK"}) std::ofstream(languages / "English" / f) << "x";
    EXPECT_EQ(names(), std::vector<std::string>{"FRANCAIS"});   // English lacks OBJETS.KVD against a French game
    EXPECT_TRUE(logHas("Language folder " + (languages / "English").string() + " not used: it lacks OBJETS.KVD"));
    // The lower-case file name is accepted, so the check ignores case.
    std::ofstream(languages / "English" / "objets.kvd") << "x";
    EXPECT_EQ(names(), (std::vector<std::string>{"ENGLISH", "FRANCAIS"}));

    fs::create_directories(languages / "german");
    std::ofstream(languages / "german" / "deutsch.pak") << "x";
    std::ofstream(languages / "german" / "LISTSAMP.PAK") << "x";
    names();
    // Every missing file is named in the log, comma-separated, in this fixed order.
    EXPECT_TRUE(logHas("Language folder " + (languages / "german").string() +
                       " not used: it lacks LISTLIFE.PAK, OBJETS.KVD"));
}

TEST_F(DataFolders, SecondGameLanguagesComeFromItsData)
{
    fx::DataFolder game;
    game.write("MER.PAK", "x");
    game.write("deutsch.pak", "x");
    game.write("ENGLISH.PAK", "x");
    const std::vector<GameLanguage> list = listGameLanguages(game.str());
    ASSERT_EQ(list.size(), 2u);
    EXPECT_EQ(list[0].pakName, "ENGLISH");
    // The lower-case pak name comes back upper-case, and ENGLISH is listed ahead of it.
    EXPECT_EQ(list[1].pakName, "DEUTSCH");
}

TEST_F(DataFolders, ListsNarratorVoiceSets)
{
    createUserDataTree();
    fx::DataFolder game;
    game.write("LISTBOD2.PAK", "x");
    const fs::path voices = app.path() / "UserData/NCTV1/Voices";
    fs::create_directories(voices / "Zed");
    std::ofstream(voices / "Zed" / "000000.voc") << "x";
    fs::create_directories(voices / "Alpha");
    std::ofstream(voices / "Alpha" / "000000.VOC") << "x";
    fs::create_directories(voices / "Empty");
    // A voice set is a Voices sub-folder holding 000000.voc in any case; the list is sorted by
    // name, and the folder with no such file is left out.
    EXPECT_EQ(listNarratorVoiceSets(game.str()), (std::vector<std::string>{"Alpha", "Zed"}));
    fx::DataFolder second;
    second.write("MER.PAK", "x");
    // Second-game data yields no voice sets.
    EXPECT_TRUE(listNarratorVoiceSets(second.str()).empty());
}

TEST_F(DataFolders, RepairsConfiguredFolders)
{
    createUserDataTree();
    fx::DataFolder gone;
    LauncherState state;
    const fs::path portable = app.path() / "UserData/NCTV1/GAME";
    // Slot 0 is empty, so the portable copy under UserData/NCTV1/GAME should be picked up.
    std::ofstream(portable / "LISTBOD2.PAK") << "x";
    state.dataFolder[1] = (gone.path() / "deleted").string();
    fx::DataFolder notGame;
    state.dataFolder[2] = notGame.str();
    checkConfiguredFolders(state);
    EXPECT_EQ(state.dataFolder[0], portable.string());
    EXPECT_TRUE(logHas("NCTV1: data folder " + portable.string() + " (portable copy found)"));
    EXPECT_EQ(state.dataFolder[1], "");
    EXPECT_TRUE(logHas("NCTV2: data folder " + (gone.path() / "deleted").string() +
                       " is gone and no portable copy: cleared"));
    EXPECT_EQ(state.dataFolder[2], notGame.str());   // exists, holds no game: left alone
    // The NCTV3 slot points at an existing folder, so nothing about it is logged.
    EXPECT_EQ(log().find("NCTV3"), std::string::npos);
}
