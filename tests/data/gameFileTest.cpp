/*
 * Tests GameFile reading from the data folder, the player's CD image and a language folder or
 * image, along with the image-file cache and the folder helpers. Most tests call startOnImage,
 * which builds a third-game image in a data folder and runs setupDataFolders on it, so the
 * player's image is set before any GameFile opens. The image and cache state are process-wide, so
 * several tests need a fresh process each. Disk handles read through file, while image handles
 * read from a memory buffer shared through cachedPlayerCdImageFile.
 */
#include "data/gameFile.h"

#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <thread>

#include "cdImage.h"
#include "data/folders.h"
#include "data/playerCdImage.h"
#include "folders.h"
#include "support.h"

namespace fs = std::filesystem;

namespace {

// The third game as a CD image in data, with extra files inside the image;
// the engine's start-up then points every source at it.
void startOnImage(const fx::DataFolder& program, const fx::DataFolder& data, std::vector<fx::IsoFile> imageFiles,
                  bool bare = false)
{
    // The extra files go into the image next to the third game's own files.
    fx::GameLayout game;
    game.series = 2;
    game.files = std::move(imageFiles);
    fx::ImageOptions options;
    options.bare = bare;
    fx::makeImageFolder(data.path(), game, options);
    setProgramFolderForTests(program.path());
    const std::string dataArg = data.str();
    // Five entries, matching the count passed below; dataArg keeps the path string alive while
    // argv points at it.
    const char* argv[] = {"Kesto", "--game", "nctv3", "--data", dataArg.c_str()};
    setupDataFolders(5, const_cast<char**>(argv));
    // Confirms setup took the image with KORVYN3 as its game folder. As an ASSERT inside a helper,
    // it ends only this helper, not the calling test.
    ASSERT_EQ(getPlayerCdImageGameFolder(), "KORVYN3");
}

std::string readAll(GameFile& f)
{
    // Sizes the buffer from size() and trims it to what read returns, so a short read gives a
    // shorter string.
    std::string text(size_t(f.size()), '\0');
    text.resize(f.read(text.data(), text.size()));
    return text;
}

std::string readText(const char* name)
{
    GameFile f;
    // A failed open gives a marker text, so callers compare a single string for found and missing
    // files.
    if (!f.open(name))
        return "(not found)";
    return readAll(f);
}

size_t countOf(const std::string& text, const std::string& part)
{
    size_t n = 0;
    // Counts overlapping matches too, since each new search starts one past the last hit.
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
        ++n;
    return n;
}

} // namespace

TEST(GameFileTest, DiskAndImageHandlesReadAndSeekAlike)
{
    fx::DataFolder program, data;
    data.write("DISK.DAT", "0123456789");
    startOnImage(program, data, {{"IMAGE.DAT", fx::bytes("0123456789")}});
    for (const char* name : {"DISK.DAT", "IMAGE.DAT"}) {
        SCOPED_TRACE(name);
        GameFile f;
        ASSERT_TRUE(f.open(name));
        // Disk handles have file set, while image handles leave it null.
        EXPECT_EQ(f.file != nullptr, std::string(name) == "DISK.DAT");
        EXPECT_EQ(f.size(), 10);
        char buf[16] = {};
        EXPECT_EQ(f.read(buf, 4), 4u);
        EXPECT_EQ(std::string(buf, 4), "0123");

        struct Step {
            int64_t offset;
            int origin;
            bool ok;
            const char* then;   // what a read of 16 bytes gives next
        };
        // A target past the size or before zero fails, while seeking to exactly the size succeeds
        // with an empty read. SEEK_CUR counts from after the last read: 8 plus the 2 bytes read
        // gives 10, and 10 minus 3 gives 7, so the read is "789". A failed seek leaves no
        // position, so a following relative seek fails too.
        const Step steps[] = {
            {-4, SEEK_END, true, "6789"},
            {0, SEEK_END, true, ""},
            {11, SEEK_SET, false, ""},
            {2, SEEK_SET, true, "23456789"},
            {-1, SEEK_SET, false, ""},
            {8, SEEK_SET, true, "89"},
            {-3, SEEK_CUR, true, "789"},
            {-11, SEEK_END, false, ""},
            {-1, SEEK_CUR, false, ""},   // no position after a failed seek
            {10, SEEK_SET, true, ""},
            {int64_t(1) << 40, SEEK_SET, false, ""},
            {0, SEEK_SET, true, "0123456789"},
        };
        for (const Step& s : steps) {
            SCOPED_TRACE(testing::Message() << "seek " << s.offset << " origin " << s.origin);
            EXPECT_EQ(f.seek(s.offset, s.origin), s.ok);
            const size_t n = f.read(buf, sizeof buf);
            EXPECT_EQ(std::string(buf, n), s.then);
        }
        // A closed handle reports size 0, reads nothing and refuses to seek.
        f.close();
        EXPECT_FALSE(f.isOpen());
        EXPECT_EQ(f.size(), 0);
        EXPECT_EQ(f.read(buf, 4), 0u);
        EXPECT_FALSE(f.seek(0, SEEK_SET));
    }
}

TEST(GameFileTest, SourcesAreTriedInOrder)
{
    fx::DataFolder program, data, languageImage;
    data.write("BOTH.DAT", "data folder");
    data.write("LANGUAGE.DAT", "data folder");
    startOnImage(program, data,
                 {{"BOTH.DAT", fx::bytes("player's image")},
                  {"IMAGEONLY.DAT", fx::bytes("player's image")},
                  {"LANGIMG.DAT", fx::bytes("player's image")}});
    // The data folder comes before the player's image, and the image serves what the disk lacks.
    EXPECT_EQ(readText("BOTH.DAT"), "data folder");
    EXPECT_EQ(readText("IMAGEONLY.DAT"), "player's image");
    EXPECT_EQ(readText("NOWHERE.DAT"), "(not found)");
    EXPECT_FALSE(gameFileExists("NOWHERE.DAT"));

    // The language folder is relative to the working directory (the user folder).
    fs::create_directories("Languages/EN/BROKEN.DAT");
    { std::ofstream("Languages/EN/LANGUAGE.DAT") << "language folder"; }
    // A second image holding only LANGIMG.DAT is opened as the language image, and its state and
    // the folder prefix are set by hand.
    const fs::path langIso = languageImage.write("LANG.ISO", fx::makeIso({{"KORVYN3/LANGIMG.DAT", fx::bytes("language image")}}));
    ASSERT_TRUE(languageCdImage.open(langIso, {}));
    languageCdImageOpen = true;
    languageFolderPrefix = "Languages/EN/";
    data.write("BROKEN.DAT", "data folder");

    // The language folder comes first, so its LANGUAGE.DAT wins over the data folder's.
    EXPECT_EQ(readText("LANGUAGE.DAT"), "language folder");
    EXPECT_EQ(readText("BOTH.DAT"), "data folder");
    // A language-folder entry that cannot be opened hides the other sources.
    EXPECT_TRUE(gameFileExists("BROKEN.DAT"));
    EXPECT_EQ(readText("BROKEN.DAT"), "(not found)");

    // The existence test reads the language image's file into its cache ...
    EXPECT_TRUE(gameFileExists("LANGIMG.DAT"));
    fs::remove(langIso);
    // ... so the open needs the image no more.
    EXPECT_EQ(readText("LANGIMG.DAT"), "language image");
}

TEST(GameFileTest, ImageFilesAreCachedOnceAndShared)
{
    fx::DataFolder program, data;
    startOnImage(program, data, {{"SHARED.DAT", fx::bytes("abcdef")}});
    GameFile a, b;
    ASSERT_TRUE(a.open("SHARED.DAT"));
    ASSERT_TRUE(b.open("SHARED.DAT"));
    // Both handles share one cached buffer, yet each keeps its own read position, as the 3- and
    // 2-byte reads show.
    EXPECT_EQ(a.memory, b.memory);
    char x[3] = {}, y[3] = {};
    EXPECT_EQ(a.read(x, 3), 3u);
    EXPECT_EQ(b.read(y, 2), 2u);
    EXPECT_EQ(std::string(x, 3), "abc");
    EXPECT_EQ(std::string(y, 2), "ab");
    // Names are cached as asked for: another spelling is another entry.
    const std::vector<uint8_t>* lower = cachedPlayerCdImageFile("shared.dat");
    ASSERT_NE(lower, nullptr);
    EXPECT_NE(lower, a.memory);
    EXPECT_EQ(*lower, *a.memory);
    a.close();
    // Closing one handle leaves the cache entry in place for the other.
    EXPECT_EQ(cachedPlayerCdImageFile("SHARED.DAT"), b.memory);
}

TEST(GameFileTest, ThreadsOpenThePlayersImageOnce)
{
    fx::DataFolder program, data;
    fx::LogCapture log;
    // A bare image; eight threads ask at once, odd ones for ONE.DAT and even ones for TWO.DAT.
    startOnImage(program, data, {{"ONE.DAT", fx::bytes("1")}, {"TWO.DAT", fx::bytes("22")}}, true);
    std::vector<const std::vector<uint8_t>*> got(8, nullptr);
    std::vector<std::thread> threads;
    for (size_t t = 0; t < got.size(); ++t)
        threads.emplace_back([&, t] { got[t] = cachedPlayerCdImageFile(t % 2 ? "ONE.DAT" : "TWO.DAT"); });
    for (std::thread& t : threads)
        t.join();
    for (size_t t = 0; t < got.size(); ++t) {
        ASSERT_NE(got[t], nullptr);
        // Each thread gets the same pointer as the first thread that asked for the same name.
        EXPECT_EQ(got[t], got[t % 2]);
    }
    const std::string text = log.text();
    // Despite the concurrent requests, the image is opened and logged exactly once.
    EXPECT_EQ(countOf(text, "[AL] CD image: "), 1u) << text;
    EXPECT_TRUE(log.contains("[AL] CD image: 3 files and 0 music tracks in " + (data.path() / "GAME.ISO").string() + "\n"));
}

// The image opens once per run, so each case is a test of its own (ctest runs
// every test in a fresh process).
struct ImageLogCase {
    // breakImage overwrites the image with zero bytes, removeCue deletes its cue sheet and
    // audioFirst rewrites the sheet so track 1 is audio. line is the log text expected, and
    // filesServed says whether A.DAT is still served.
    bool breakImage = false, removeCue = false, audioFirst = false;
    std::string line;
    bool filesServed = true;
};

static void checkPlayersImageLog(const ImageLogCase& c)
{
    fx::DataFolder program, data;
    startOnImage(program, data, {{"A.DAT", fx::bytes("a")}});
    const fs::path cue = data.path() / "GAME.CUE";
    // The damage is done after start-up and before the log capture, so the log shows how the
    // changed files are handled.
    if (c.breakImage)
        data.write("GAME.BIN", fx::Bytes(100000, 0));
    if (c.removeCue)
        fs::remove(cue);
    if (c.audioFirst)
        data.write("GAME.CUE", "FILE \"GAME.BIN\" BINARY\nTRACK 01 AUDIO\nINDEX 01 00:00:00\n");
    fx::LogCapture log;
    EXPECT_EQ(gameFileExists("A.DAT"), c.filesServed);
    EXPECT_EQ(cachedPlayerCdImageFile("A.DAT") != nullptr, c.filesServed);
    std::vector<uint8_t> bytes;
    EXPECT_EQ(readPlayerCdImageFile("KORVYN3", "A.DAT", bytes), c.filesServed);
    const std::string text = log.text();
    EXPECT_NE(text.find(c.line), std::string::npos) << text;
    // One image line is expected, plus one more when files are served but the track list cannot be
    // read.
    const size_t lines = 1 + (c.filesServed && (c.removeCue || c.audioFirst) ? 1 : 0);
    EXPECT_EQ(countOf(text, "[AL] CD image: "), lines) << text;
}

TEST(GameFileTest, PlayersImageLogsItsTracks)
{
    checkPlayersImageLog({.line = "[AL] CD image: 2 files and 1 music tracks in "});
}

TEST(GameFileTest, PlayersImageDamagedAfterStartUpServesNothing)
{
    checkPlayersImageLog({.breakImage = true, .line = "[AL] CD image: no CD file system in ", .filesServed = false});
}

TEST(GameFileTest, PlayersImageWithoutItsCueSheet)
{
    checkPlayersImageLog({.removeCue = true, .line = "[AL] CD image: cannot read the track list "});
}

TEST(GameFileTest, PlayersImageWhoseFirstTrackIsAudio)
{
    checkPlayersImageLog({.audioFirst = true, .line = "[AL] CD image: cannot read the track list "});
}

TEST(GameFileTest, NoPlayersImageMeansNoSourceAndNoLog)
{
    fx::LogCapture log;
    // Without start-up no image is set, so every query fails and nothing is logged.
    EXPECT_FALSE(openPlayerCdImage());
    EXPECT_FALSE(playerCdImageHasFile("KORVYN3", "AN1.PAK"));
    std::vector<uint8_t> out;
    EXPECT_FALSE(readPlayerCdImageFile("KORVYN3", "AN1.PAK", out));
    EXPECT_EQ(cachedPlayerCdImageFile("AN1.PAK"), nullptr);
    EXPECT_EQ(log.text(), "");
}

TEST(GameFileTest, UnreadableImageFileIsRetriedLater)
{
    fx::DataFolder program, data;
    startOnImage(program, data, {{"LAST.DAT", fx::Bytes(5000, 7)}}, true);
    const fs::path iso = data.path() / "GAME.ISO";
    ASSERT_TRUE(openPlayerCdImage());
    const fx::Bytes whole = fx::readFile(iso);
    // The file's last sector goes missing after the index was read.
    fs::resize_file(iso, whole.size() - 2048);
    // The read fails now, but the failure is not kept: once the full file is restored, the same
    // name reads correctly.
    EXPECT_EQ(cachedPlayerCdImageFile("LAST.DAT"), nullptr);
    EXPECT_TRUE(gameFileExists("LAST.DAT"));   // the index still lists it
    data.write("GAME.ISO", whole);
    const std::vector<uint8_t>* bytes = cachedPlayerCdImageFile("LAST.DAT");
    ASSERT_NE(bytes, nullptr);
    EXPECT_EQ(*bytes, fx::Bytes(5000, 7));
}

TEST(GameFileTest, FolderHasFileIgnoringCase)
{
    fx::DataFolder folder;
    folder.write("LISTSAMP.PAK", "x");
    folder.mkdir("Voices");
    struct Case {
        const char* name;
        bool found;
    };
    // Names match in any case but only in full, an empty name never matches, and a folder entry
    // counts like a file.
    const Case cases[] = {{"listsamp.pak", true}, {"LISTSAMP.PAK", true}, {"VOICES", true},
                          {"LISTSAMP.PA", false}, {"LISTSAMP.PAKK", false}, {"", false}};
    for (const Case& c : cases)
        EXPECT_EQ(folderHasFileNoCase(folder.path(), c.name), c.found) << c.name;
    // A missing folder, or a path that is a file, gives false.
    EXPECT_FALSE(folderHasFileNoCase(folder.path() / "missing", "LISTSAMP.PAK"));
    EXPECT_FALSE(folderHasFileNoCase(folder.path() / "LISTSAMP.PAK", "x"));

    EXPECT_TRUE(pathExists(folder.path() / "LISTSAMP.PAK"));
    EXPECT_TRUE(pathExists(folder.path() / "Voices"));
    // pathExists expects the exact spelling, and an empty path never exists.
    EXPECT_FALSE(pathExists(folder.path() / "voices"));
    EXPECT_FALSE(pathExists(""));
}

TEST(GameFileTest, DataFolderOfAnyLength)
{
    fx::DataFolder data;
    fs::path deep = data.path();
    // Builds a path of at least 1500 characters from 60-character parts.
    while (deep.string().size() < 1500)
        deep /= std::string(60, 'd');
    fs::create_directories(deep);
    { std::ofstream(deep / "LONG.DAT") << "far away"; }
    // setDataFolderPath adds a trailing slash, and both the existence check and the read must work
    // at this length.
    setDataFolderPath(deep);
    EXPECT_EQ(dataFolderPath, deep.string() + "/");
    EXPECT_TRUE(gameFileExists("LONG.DAT"));
    EXPECT_EQ(readText("LONG.DAT"), "far away");
}
