// Game files named in any letter case: the resolver of the path layer, and
// each game recognised and loaded from a copy whose names were lower-cased or
// mixed, as a plain copy, a GOG installation and a CD image.
#include "data/paths.h"

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <thread>

#include "data/detect.h"
#include "data/engineData.h"
#include "data/folders.h"
#include "data/gameFile.h"
#include "data/languages.h"
#include "data/texts.h"
#include "folders.h"
#include "games.h"
#include "startedProgram.h"
#include "support.h"

namespace fs = std::filesystem;

namespace {

// The file's path below folder, "" when not found.
std::string found(const fs::path& folder, const char* name)
{
    const fs::path path = findPathNoCase(folder, name);
    return path.empty() ? std::string() : path.lexically_relative(folder).generic_string();
}

} // namespace

TEST(NameCase, FindsEachNameWhateverItsCase)
{
    fx::DataFolder folder;
    for (const char* name : {"LISTBOD2.PAK", "listbod2.pak", "kvd_ress.pak", "Veth/Pere.pak", "b.pak", "B.Pak"})
        folder.write(name, "x");
    struct Case {
        const char* asked;
        const char* expected;
    };
    const Case cases[] = {
        {"LISTBOD2.PAK", "LISTBOD2.PAK"},   // exact spelling wins over its lower-case twin
        {"listbod2.pak", "listbod2.pak"},
        {"ListBod2.Pak", "LISTBOD2.PAK"},   // neither exact: the first in byte order
        {"B.PAK", "B.Pak"},
        {"KVD_RESS.PAK", "kvd_ress.pak"},
        {"VETH/PERE.PAK", "Veth/Pere.pak"},  // every component
        {"veth", "Veth"},
        {"VETH/MISSING.PAK", ""},
        {"KVD_RESS", ""},                    // whole names only
        {"KVD_RESS.PAK/X", ""},
        {"", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.asked);
        EXPECT_EQ(found(folder.path(), c.asked), c.expected);
    }
    EXPECT_TRUE(isReadableFileNoCase(folder.path(), "KVD_RESS.PAK"));
    EXPECT_FALSE(isReadableFileNoCase(folder.path(), "VETH"));   // a folder is no file
    EXPECT_FALSE(isReadableFileNoCase(folder.path(), "NONE.PAK"));
}

TEST(NameCase, ListingIsReadOnceAndAgainWhenTheFolderChanges)
{
    fx::DataFolder folder;
    folder.write("etage00.pak", "x");
    // An old folder: its listing can be kept (a folder changed moments ago
    // may change again within one tick of the file system's clock).
    fs::last_write_time(folder.path(), fs::file_time_type::clock::now() - std::chrono::hours(1));
    const long before = folderListingReads();
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(found(folder.path(), "ETAGE00.PAK"), "etage00.pak");
    EXPECT_EQ(folderListingReads() - before, 1);

    folder.write("camera00.pak", "x");   // the folder changes: read anew
    EXPECT_EQ(found(folder.path(), "CAMERA00.PAK"), "camera00.pak");
    EXPECT_EQ(folderListingReads() - before, 2);

    // A file added at once after a listing of a fresh folder is found too.
    fx::DataFolder fresh;
    EXPECT_EQ(found(fresh.path(), "A.PAK"), "");
    fresh.write("a.pak", "x");
    EXPECT_EQ(found(fresh.path(), "A.PAK"), "a.pak");
}

// The game thread, picture-export threads and the file-check thread look up
// names at once, while a folder may change.
TEST(NameCase, ManyThreadsLookUpAtOnce)
{
    fx::DataFolder folder;
    for (int i = 0; i < 20; ++i)
        folder.write("etage" + std::to_string(i) + ".pak", "x");
    std::atomic<int> misses{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 6; ++t) {
        threads.emplace_back([&, t] {
            for (int n = 0; n < 300; ++n) {
                const std::string name = "ETAGE" + std::to_string((n + t) % 20) + ".PAK";
                if (findPathNoCase(folder.path(), name).empty())
                    ++misses;
            }
        });
    }
    for (int i = 0; i < 50; ++i)
        folder.write("camera" + std::to_string(i) + ".pak", "x");
    for (std::thread& thread : threads)
        thread.join();
    EXPECT_EQ(misses.load(), 0);
    EXPECT_EQ(found(folder.path(), "CAMERA49.PAK"), "camera49.pak");
}

namespace {

// The engine's start-up on the folder, in a child process of its own (the
// start-up data and the player's CD image are set up once a run): data
// folders, recognition, the launch options and the start-up data. Returns
// what the child saw, "game=<id> language=<file> text0=<text> text1=<text>",
// then its log.
std::string startUp(const fx::DataFolder& program, const fs::path& data, int game)
{
    int channel[2];
    if (pipe(channel) != 0)
        return "no pipe";
    fx::StartedProgram child([&] {
        close(channel[0]);
        setProgramFolderForTests(program.path());
        std::vector<std::string> args = {"Kesto", "--data", data.string(), "--lang", "francais"};
        if (*fx::gameLaunchKey(game))
            args.insert(args.end(), {"--game", fx::gameLaunchKey(game)});
        std::vector<char*> argv;
        for (std::string& a : args)
            argv.push_back(a.data());
        std::string log;
        {
            fx::LogCapture capture;
            setupDataFolders(int(argv.size()), argv.data());
            printDataFolderSummary();
            detectGame();
            parseLaunchOptions(int(argv.size()), argv.data());
            applyLaunchOptions();
            loadEngineData();
            log = capture.text();
        }
        const TextEntry* text0 = findText(0);
        const TextEntry* text1 = findText(1);
        const std::string seen = "game=" + std::to_string(gameId) + " language=" + languageFile
                                 + " text0=" + (text0 ? text0->text : "-") + " text1=" + (text1 ? text1->text : "-")
                                 + "\n" + log;
        const ssize_t written = write(channel[1], seen.data(), seen.size());
        _exit(written == ssize_t(seen.size()) ? 0 : 1);   // no exit handlers: the run's data stays
    });
    close(channel[1]);
    std::string seen;
    char buffer[4096];
    ssize_t n;
    while ((n = read(channel[0], buffer, sizeof buffer)) > 0)
        seen.append(buffer, size_t(n));
    close(channel[0]);
    const int status = child.wait();
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
        seen += "(the start-up ended with status " + std::to_string(status) + ")";
    return seen;
}

std::string expectedStart(int game)
{
    return "game=" + std::to_string(game) + " language=FRANCAIS text0=FRANCAIS text1=" + fx::gameTitle(game) + "\n";
}

} // namespace

TEST(NameCaseStart, EachGameFromALowerAndAMixedCaseCopy)
{
    for (fx::NameCase nameCase : {fx::NameCase::lower, fx::NameCase::mixed}) {
        for (int game = 0; game <= 4; ++game) {
            for (bool image : {false, true}) {
                if (image && game == fx::kQuenmar)
                    continue;   // the engine looks for the series' discs only
                SCOPED_TRACE(testing::Message() << fx::gameTitle(game) << ", " << fx::nameCaseName(nameCase)
                                                << (image ? ", CD image" : ""));
                fx::DataFolder program, data;
                const fx::GameDataOptions options{.game = game, .languages = {"ENGLISH", "FRANCAIS"}};
                if (image)
                    fx::makeGameCdImage(data.path(), options);   // "GAME.CUE" still names "GAME.BIN"
                else
                    fx::makeGameFolder(data.path(), options);
                fx::recaseTree(data.path(), nameCase);
                const std::string seen = startUp(program, data.path(), game);
                EXPECT_EQ(seen.substr(0, seen.find('\n') + 1), expectedStart(game)) << seen;
                const char* kind = image ? "[MAIN] Player's CD: " : "[MAIN] Copy of the data: ";
                if (game != fx::kQuenmar)   // the engine does not look for Quenmar's files by "--game"
                    EXPECT_NE(seen.find(kind), std::string::npos) << seen;
            }
        }
    }
}

TEST(NameCaseStart, GogInstallationsInLowerCase)
{
    for (int game : {fx::kFirstGame, fx::kVethra, fx::kSecondGame, fx::kThirdGame}) {
        SCOPED_TRACE(fx::gameTitle(game));
        fx::DataFolder program, data;
        const fx::GameDataOptions options{.game = game, .languages = {"ENGLISH", "FRANCAIS"}};
        fx::GameLayout layout;
        layout.series = game == fx::kSecondGame ? 1 : game == fx::kThirdGame ? 2 : 0;
        layout.vethra = game == fx::kVethra;
        for (fx::IsoFile& f : fx::gameDataFiles(options)) {
            if (f.path != "PERE.PAK" && f.path != fx::seriesMarker(layout.series))
                layout.files.push_back(std::move(f));
        }
        fx::makeGogInstall(data.path(), layout);
        fx::recaseTree(data.path(), fx::NameCase::lower);   // "GAME.INS" still names "GAME.GOG"
        const std::string seen = startUp(program, data.path(), game);
        EXPECT_EQ(seen.substr(0, seen.find('\n') + 1), expectedStart(game)) << seen;
        EXPECT_NE(seen.find("[MAIN] GOG/Steam installation: "), std::string::npos) << seen;
        EXPECT_NE(seen.find("music and voices from " + (data.path() / "game.gog").string()), std::string::npos)
            << seen;
    }
}
