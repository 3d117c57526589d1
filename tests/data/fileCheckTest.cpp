/*
 * Exercises the check of game files. Files in a folder or a CD image are measured by size and
 * CRC-32 and compared with known-file tables, then reported as missing or unmatched. The Tables
 * helper installs small tables in place of the built-in ones and restores the built-in tables when
 * it is destroyed. A FileCheckCache, keyed by source, image folder and name, keeps each file's
 * stamp and measurements so a later run can skip unchanged files; readFileCheckCache and
 * writeFileCheckCache load and save it. The global counter fileCheckReads shows how many files
 * were actually read. startGameFileCheck and runGameFileCheck drive a check from the globals
 * fileCheckSource, fileCheckCachePath and gameFilesFound.
 */
#include "data/fileCheck.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>

#include <deque>
#include <memory>

#include "data/cdImage.h"
#include "data/folders.h"
#include "data/paths.h"
#include "games.h"
#include "pak.h"
#include "support.h"

namespace fs = std::filesystem;

namespace {

// Tables built by a test: rows measured from files, or named only.
class Tables {
public:
    // Returns the new group's index; the index is the position at which install hands the group
    // over.
    int addGroup() { groups.emplace_back(); return int(groups.size()) - 1; }
    void row(int group, const std::string& name, const fx::Bytes& content)
    {
        // A recorded row carries the content's size and CRC-32, so the check compares a file by
        // value.
        groups[size_t(group)].push_back({keep(name), uint32_t(content.size()), fx::crc32Of(content), true});
    }
    // A named row has no values, which marks the name as known without a size or CRC.
    void named(int group, const std::string& name) { groups[size_t(group)].push_back({keep(name), 0, 0, false}); }
    // Every file of the list as a recorded row of the group.
    void rows(int group, const std::vector<fx::IsoFile>& files)
    {
        for (const fx::IsoFile& f : files)
            row(group, f.path, f.bytes);
    }
    // Passes pointers into the vectors, so every row must be added before install; a later
    // push_back could move a vector's storage.
    void install()
    {
        std::vector<KnownFileGroup> list;
        for (const std::vector<KnownFile>& g : groups)
            list.push_back({g.data(), int32_t(g.size())});
        setKnownFileTablesForTests(list);
    }
    // Uninstalls on every exit from a test, including one through a failed ASSERT.
    ~Tables() { setKnownFileTablesForTests({}); }

private:
    // A deque never moves existing elements when it grows, so the c_str pointers stored in earlier
    // rows stay valid.
    const char* keep(const std::string& name) { return names.emplace_back(name).c_str(); }
    std::deque<std::string> names;
    std::deque<std::vector<KnownFile>> groups;
};

// With an empty label, reported names carry no prefix.
FileCheckSource folderSource(const fs::path& folder, int kind, const std::string& label = "")
{
    FileCheckSource source;
    source.gameKind = kind;
    source.folder = folder;
    source.label = label;
    return source;
}

FileCheckResult check(const FileCheckSource& source, FileCheckCache& cache)
{
    return checkGameFiles({source}, cache);
}

// Returns exactly the lines logFileCheckResult writes for a result.
std::string logOf(const FileCheckResult& result)
{
    fx::LogCapture log;
    logFileCheckResult(result);
    return log.text();
}

// A first-game folder of the fixture kit and tables that know it exactly.
struct KnownFirstGame {
    fx::DataFolder data;
    std::vector<fx::IsoFile> files = fx::gameDataFiles({.game = fx::kFirstGame});
    Tables tables;
    KnownFirstGame()
    {
        fx::makeGameFolder(data.path(), {.game = fx::kFirstGame});
        const int g = tables.addGroup();
        tables.rows(g, files);
        tables.named(g, "KORVYN.EXE");     // programs are never missing
        tables.named(g, "FRANCAIS.PAK");   // nor language PAKs
        tables.install();
    }
};

TEST(FileCheck, CheckedFileNames)
{
    // The cases show that a SAVE followed only by digits with the KVD extension is skipped. SAVE
    // with no digits, SAVE with letters mixed in, and a numbered SAVE with the PAK extension are
    // all checked. PAK, KVD and EXE names are checked, apart from SETUP.EXE, while other
    // extensions and a bare "PAK" are not.
    const std::pair<const char*, bool> cases[] = {
        {"ETAGE00.PAK", true}, {"DEFINES.KVD", true},   {"SAVE0.KVD", false},    {"SAVE12.KVD", false},
        {"SAVE.KVD", true},    {"SAVEX1.KVD", true},    {"SAVE1A.KVD", true},    {"CLEARDRV.EXE", true},
        {"NCTV3.EXE", true},   {"SETUP.EXE", false},    {"README.TXT", false},   {"PAK", false},
        {"A.PAK.BAK", false},  {"SAVE1.PAK", true},     {"NCTV2.FLAG", false},
    };
    for (const auto& [name, checked] : cases)
        EXPECT_EQ(isCheckedFileName(name), checked) << name;
}

TEST(FileCheck, KnownEditionWithASaveBeside)
{
    KnownFirstGame game;
    game.data.write("SAVE3.KVD", "player's save");
    game.data.write("NOTES.TXT", "not a game file");
    FileCheckCache cache;
    // Reset so the count covers only this check.
    fileCheckReads = 0;
    const FileCheckResult result = check(folderSource(game.data.path(), 0), cache);
    EXPECT_EQ(logOf(result), "[MAIN] Game files: a known edition\n");
    // Only checked names are read: each fixture file once, and neither the save nor the text file.
    EXPECT_EQ(fileCheckReads.load(), int32_t(game.files.size())) << "the save is not read";
    EXPECT_EQ(cache.files.size(), game.files.size());
}

TEST(FileCheck, ChangedAndMissingFiles)
{
    KnownFirstGame game;
    fs::remove(game.data.path() / "PRIORITY.KVD");
    const fx::Bytes changed = fx::bytes("changed defines");
    game.data.write("DEFINES.KVD", changed);
    game.data.write("extra.pak", "unknown");
    FileCheckCache cache;
    // The label prefixes every reported name, missing or unmatched.
    const FileCheckResult result = check(folderSource(game.data.path(), 0, "[data] "), cache);
    char defines[80], extra[80];
    // An unmatched line is the label, the name in capitals, the decimal size and the CRC as 0x
    // with eight hex digits. "unknown" is 7 bytes.
    snprintf(defines, sizeof defines, "[data] DEFINES.KVD %zu 0x%08X", changed.size(), fx::crc32Of(changed));
    snprintf(extra, sizeof extra, "[data] EXTRA.PAK 7 0x%08X", fx::crc32Of(fx::bytes("unknown")));
    EXPECT_EQ(result.missingFiles, std::vector<std::string>{"[data] PRIORITY.KVD"});
    EXPECT_EQ(result.unmatchedFiles, (std::vector<std::string>{defines, extra}));
    EXPECT_EQ(logOf(result),
              "[MAIN] Game files: 1 needed files are missing (the game will close or freeze when it needs them):\n"
              "[MAIN]   [data] PRIORITY.KVD\n"
              "[MAIN] Game files: 2 are in no edition we know (another edition, changed or damaged; it may not work "
              "well):\n"
              "[MAIN]   " + std::string(defines) + "\n"
              "[MAIN]   " + std::string(extra) + "\n");
    // The cache key keeps the name as listed.
    EXPECT_EQ(cache.files.count(game.data.str() + "||extra.pak"), 1u);
}

TEST(FileCheck, EveryGroupIsSearchedButMissingFilesComeFromTheGamesGroup)
{
    // Third game: group 4 edition with ENGLISH.PAK, group 5 with ESPAGNOL.PAK.
    fx::DataFolder data;
    const fx::Bytes an1 = fx::bytes("an1"), spanish = fx::bytes("spanish"), english = fx::bytes("english");
    data.write("AN1.PAK", an1);
    data.write("ESPAGNOL.PAK", spanish);
    Tables tables;
    for (int g = 0; g < 4; ++g)
        tables.addGroup();
    // Groups 0 to 3 are left empty so that kind 3 lands on these two groups.
    const int english4 = tables.addGroup(), spanish5 = tables.addGroup();
    tables.row(english4, "AN1.PAK", an1);
    tables.row(english4, "ENGLISH.PAK", english);
    tables.named(english4, "NCTV3.EXE");
    tables.named(english4, "VARS.KVD");
    tables.row(spanish5, "AN1.PAK", an1);
    tables.row(spanish5, "ESPAGNOL.PAK", spanish);
    tables.row(spanish5, "OTHER.KVD", an1);
    tables.install();
    FileCheckCache cache;
    // AN1.PAK matches in both groups and ESPAGNOL.PAK only in group 5, so nothing is unmatched.
    const FileCheckResult result = check(folderSource(data.path(), 3), cache);
    EXPECT_TRUE(result.unmatchedFiles.empty());
    // Only VARS.KVD is reported. ENGLISH.PAK is a language PAK and NCTV3.EXE a program, so neither
    // is missing. OTHER.KVD, listed only in group 5, is not reported either.
    EXPECT_EQ(result.missingFiles, std::vector<std::string>{"VARS.KVD"});
}

// A row without recorded values accepts a file by its name only where the
// game has no recorded row of that name.
TEST(FileCheck, NameAloneOnlyWithoutARecordedRow)
{
    struct Case {
        const char* name;
        int kind;              // file-check game of the folder
        const char* file;
        const char* content;
        bool known;
    };
    // The built-in tables: DEFINES.KVD is recorded for the first game, Vethra
    // and the second game, and named only for the third game's editions.
    const Case cases[] = {
        {"first game, changed DEFINES.KVD", 0, "DEFINES.KVD", "changed", false},
        {"Vethra, changed DEFINES.KVD", 1, "DEFINES.KVD", "changed", false},
        {"second game, changed DEFINES.KVD", 2, "DEFINES.KVD", "changed", false},
        {"third game, any DEFINES.KVD", 3, "defines.kvd", "changed", true},
        {"first game, any ETAGE00.PAK", 0, "ETAGE00.PAK", "floor", true},
        {"third game, changed AN1.PAK", 3, "AN1.PAK", "changed", false},
        {"first game, changed CLEARDRV.EXE", 0, "CLEARDRV.EXE", "changed", false},
    };
    // Each case uses a folder holding just the one file, so only the match on that file's row
    // decides the result.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fx::DataFolder folder;
        folder.write(c.file, c.content);
        FileCheckCache cache;
        const FileCheckResult result = check(folderSource(folder.path(), c.kind), cache);
        char line[160];
        // The expected line uses the capitalised name, so the lower-case defines.kvd both matches
        // its row and is reported in capitals.
        snprintf(line, sizeof line, "%s %u 0x%08X", toUpperCopy(c.file).c_str(), unsigned(strlen(c.content)),
                 fx::crc32Of(fx::bytes(c.content)));
        EXPECT_EQ(result.unmatchedFiles, c.known ? std::vector<std::string>{} : std::vector<std::string>{line});
    }
}

TEST(FileCheck, BuiltInTablesHoldTheRecordedRows)
{
    const std::vector<KnownFileGroup>& groups = getKnownFileTables();
    // Six groups, with 40, 25, 102, 4, 126 and 126 rows in order.
    ASSERT_EQ(groups.size(), 6u);
    const int32_t counts[] = {40, 25, 102, 4, 126, 126};
    for (size_t g = 0; g < 6; ++g)
        EXPECT_EQ(groups[g].count, counts[g]) << g;

    // A first-game folder with every file but LISTSAMP.PAK; recorded files
    // are checked by value, the others by name.
    fx::DataFolder data;
    for (int32_t i = 0; i < groups[0].count; ++i) {
        const std::string name = groups[0].rows[i].name;
        if (name != "LISTSAMP.PAK" && name != "LISTBOD2.PAK" && name != "DEFINES.KVD" && name != "CLEARDRV.EXE")
            data.write(name, "any content");
    }
    data.write("LISTBOD2.PAK", "not the shipped one");
    FileCheckCache cache;
    const FileCheckResult result = check(folderSource(data.path(), 0), cache);
    // CLEARDRV.EXE is also absent but is not listed, since programs are never reported missing.
    EXPECT_EQ(result.missingFiles, (std::vector<std::string>{"DEFINES.KVD", "LISTSAMP.PAK"}));
    ASSERT_EQ(result.unmatchedFiles.size(), 1u);
    // "not the shipped one" is 19 bytes; only the line's prefix is compared, because its CRC is
    // computed by the check.
    EXPECT_EQ(result.unmatchedFiles[0].rfind("LISTBOD2.PAK 19 0x", 0), 0u) << result.unmatchedFiles[0];
}

TEST(FileCheck, SecondRunReadsNothingAndRewritesTheSameCache)
{
    KnownFirstGame game;
    fx::DataFolder user;
    const fs::path cachePath = user.path() / "fileCheck.cfg";
    // The accepted line has to survive both rewrites below unchanged.
    user.write("fileCheck.cfg", "accepted = digest 1\n");

    fileCheckReads = 0;
    FileCheckCache first;
    readFileCheckCache(first, cachePath);
    check(folderSource(game.data.path(), 0), first);
    writeFileCheckCache(first, cachePath);
    const std::string written = fx::readText(cachePath);
    EXPECT_EQ(fileCheckReads.load(), int32_t(game.files.size()));
    // The written file starts with the comment header, then the accepted value read in, then the
    // file lines.
    EXPECT_EQ(written.rfind("# Noctavel: Ashgrove - what the check of the game files read\naccepted = digest 1\nfile = ", 0),
              0u)
        << written;

    fileCheckReads = 0;
    FileCheckCache second;
    readFileCheckCache(second, cachePath);
    const FileCheckResult result = check(folderSource(game.data.path(), 0), second);
    writeFileCheckCache(second, cachePath);
    // Every stamp in the cache matches its file, so the second run reads no file at all.
    EXPECT_EQ(fileCheckReads.load(), 0);
    EXPECT_TRUE(result.unmatchedFiles.empty() && result.missingFiles.empty());
    // Writing an unchanged cache gives byte-for-byte the same file.
    EXPECT_EQ(fx::readText(cachePath), written);

    // A file whose stamp changed is read again, and only that one.
    game.data.write("PRIORITY.KVD", fx::Bytes{9, 9});
    fileCheckReads = 0;
    FileCheckCache third;
    readFileCheckCache(third, cachePath);
    const FileCheckResult changed = check(folderSource(game.data.path(), 0), third);
    // The stamp holds the size, so the new 2-byte content changes it even if the modification time
    // lands on the same tick.
    EXPECT_EQ(fileCheckReads.load(), 1);
    EXPECT_EQ(changed.unmatchedFiles.size(), 1u);
}

TEST(FileCheck, CacheFileLines)
{
    fx::DataFolder folder;
    // File lines take the form stamp, CRC in hex, decimal size, then a key that runs to the end of
    // the line and may contain spaces. CR before LF is dropped. Lines with other keys, an empty
    // file line and comments are ignored.
    const fs::path path = folder.write("fileCheck.cfg",
                                       "# comment\r\n"
                                       "accepted = \r\n"
                                       "file = 10:5 0000ABCD 10 /g||A.PAK\r\n"
                                       "file = 11:6 12 34\n"                       // no space before a key: skipped
                                       "file = 12:7 FFFFFFFF 4294967295 /g|KORVYN3|B C.PAK\n"
                                       "file = 13:8 1x 7y /g||A.PAK\n"               // replaces the first, numbers stop early
                                       "file =\n"
                                       "other = 1\n");
    FileCheckCache cache;
    cache.accepted = "old";
    readFileCheckCache(cache, path);
    // An empty accepted value still replaces the one already in the cache.
    EXPECT_EQ(cache.accepted, "");
    ASSERT_EQ(cache.files.size(), 2u);
    const FileCheckCacheEntry& a = cache.files.at("/g||A.PAK");
    // The later line for the same key wins, and each number stops at its first bad character: "1x"
    // gives CRC 1 and "7y" gives size 7.
    EXPECT_EQ(a.stamp, "13:8");
    EXPECT_EQ(a.crc, 1u);
    EXPECT_EQ(a.size, 7u);
    const FileCheckCacheEntry& b = cache.files.at("/g|KORVYN3|B C.PAK");
    // Both fields take the full unsigned 32-bit range.
    EXPECT_EQ(b.crc, 0xFFFFFFFFu);
    EXPECT_EQ(b.size, 4294967295u);

    // Writing pads the CRC to eight upper-case hex digits and leaves out the accepted line when
    // its value is empty.
    writeFileCheckCache(cache, path);
    // Key order is byte order: "K" sorts before "|".
    EXPECT_EQ(fx::readText(path), "# Noctavel: Ashgrove - what the check of the game files read\n"
                                  "file = 12:7 FFFFFFFF 4294967295 /g|KORVYN3|B C.PAK\n"
                                  "file = 13:8 00000001 7 /g||A.PAK\n");

    FileCheckCache missing;
    readFileCheckCache(missing, folder.path() / "absent.cfg");
    EXPECT_TRUE(missing.files.empty());
    writeFileCheckCache(cache, folder.path() / "no/such/folder/fileCheck.cfg");   // silently not written
}

TEST(FileCheck, StampIsSizeAndWindowsFileTime)
{
    fx::DataFolder folder;
    const fs::path path = folder.write("A.PAK", "12345");
    // The first entry sets the access time and the second the modification time: 1700000000 s and
    // 123456789 ns.
    struct timespec times[2] = {{0, 0}, {1700000000, 123456789}};
    ASSERT_EQ(utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
    // The stamp is the size, a colon, then the modification time in 100 ns ticks since 1601:
    // (1700000000 + 11644473600) × 10^7 + 1234567 = 133444736001234567. The last two nanosecond
    // digits are dropped.
    EXPECT_EQ(makeFileStamp(path), "5:133444736001234567");
    // A file that cannot be stat'ed gives an empty stamp.
    EXPECT_EQ(makeFileStamp(folder.path() / "absent"), "");
}

TEST(FileCheck, FilesInsideACdImage)
{
    fx::DataFolder data;
    const std::vector<fx::IsoFile> files = fx::gameDataFiles({.game = fx::kThirdGame});
    std::vector<fx::IsoFile> inImage;
    for (const fx::IsoFile& f : files)
        inImage.push_back({"KORVYN3/" + f.path, f.bytes});
    // The save is not a checked name, and the file under OTHER lies outside the image folder, so
    // neither is listed or read.
    inImage.push_back({"KORVYN3/SAVE1.KVD", fx::bytes("save")});
    inImage.push_back({"OTHER/X.PAK", fx::bytes("elsewhere")});
    fx::CdOptions cd;
    const fs::path cue = fx::writeCdDisc(data.path(), "GAME.CUE", fx::makeCdDisc(fx::makeIso(inImage), cd));
    auto image = std::make_shared<CdImage>();
    ASSERT_TRUE(image->open(data.path() / "GAME.BIN", cue));

    Tables tables;
    for (int g = 0; g < 4; ++g)
        tables.addGroup();
    const int third = tables.addGroup();
    tables.rows(third, files);
    tables.install();

    FileCheckSource source;
    source.gameKind = 3;
    source.folder = data.path() / "GAME.BIN";
    source.image = image;
    source.imageFolder = "KORVYN3";
    source.label = "[CD] ";
    // Only the checked files under KORVYN3 are listed.
    EXPECT_EQ(listCheckSourceFiles(source).size(), files.size());
    FileCheckCache cache;
    fileCheckReads = 0;
    const FileCheckResult result = check(source, cache);
    EXPECT_TRUE(result.unmatchedFiles.empty() && result.missingFiles.empty());
    EXPECT_EQ(fileCheckReads.load(), int32_t(files.size()));
    // Every file in the image shares the stamp of the image file itself, so changing the image
    // makes all of them be read again.
    const std::string stamp = makeFileStamp(source.folder);
    ASSERT_FALSE(cache.files.empty());
    for (const auto& [key, entry] : cache.files) {
        EXPECT_EQ(key.rfind(source.folder.string() + "|KORVYN3|", 0), 0u) << key;
        EXPECT_EQ(entry.stamp, stamp) << "files of an image carry the image's stamp";
    }

    // A file the image lists but cannot give is left out.
    FileCheckResult partial;
    // The name is not in the image, so the call adds neither a report line nor a cache entry.
    checkGameFile(source, "NOPE.PAK", cache, partial);
    EXPECT_TRUE(partial.unmatchedFiles.empty());
    EXPECT_EQ(cache.files.count(source.folder.string() + "|KORVYN3|NOPE.PAK"), 0u);
}

TEST(FileCheck, FolderThatCannotBeOpenedHasNoNames)
{
    fx::DataFolder data;
    Tables tables;
    const int g = tables.addGroup();
    tables.named(g, "A.PAK");
    tables.install();
    std::string log;
    FileCheckResult result;
    {
        fx::LogCapture capture;
        FileCheckCache cache;
        // An unopenable folder is not logged as an error and lists no files, so every known name
        // of the group counts as missing.
        result = check(folderSource(data.path() / "absent", 0, "[x] "), cache);
        log = capture.text();
    }
    EXPECT_EQ(log, "");
    EXPECT_TRUE(result.unmatchedFiles.empty());
    EXPECT_EQ(result.missingFiles, std::vector<std::string>{"[x] A.PAK"});
}

// Threads of this process, as the kernel lists them.
size_t threadCount()
{
    size_t n = 0;
    // Linux lists one directory per thread of the process under /proc/self/task.
    for ([[maybe_unused]] const fs::directory_entry& e : fs::directory_iterator("/proc/self/task"))
        ++n;
    return n;
}

TEST(FileCheck, NoThreadWithoutGameFiles)
{
    KnownFirstGame game;
    fx::DataFolder user;
    // The cache is a pipe: a check that started would block opening it, so
    // its thread is still there to be counted and holds the pipe's read end.
    const fs::path cache = user.path() / "fileCheck.cfg";
    // A FIFO makes any reader of the cache block in open, so a started check would stay alive long
    // enough to be counted.
    ASSERT_EQ(mkfifo(cache.c_str(), 0600), 0);
    fileCheckSource = folderSource(game.data.path(), 0);
    fileCheckCachePath = cache;
    // Without game files found, startGameFileCheck must neither start a thread nor log.
    gameFilesFound = false;
    const size_t threadsBefore = threadCount();
    std::string log;
    {
        fx::LogCapture capture;
        startGameFileCheck();
        log = capture.text();
    }
    EXPECT_EQ(threadCount(), threadsBefore);
    // Opening the write end without blocking fails while nobody reads.
    const int writer = open(cache.c_str(), O_WRONLY | O_NONBLOCK);
    // On a FIFO, a non-blocking open for writing fails when no process holds the read end, which
    // proves that no check opened the cache.
    EXPECT_EQ(writer, -1);
    if (writer >= 0)
        close(writer);   // a blocked check reads an empty cache and goes on
    EXPECT_EQ(log, "");
    EXPECT_TRUE(fs::is_fifo(cache));
    // Clears the globals so later tests start without a check source or cache path.
    fileCheckSource = {};
    fileCheckCachePath.clear();
}

TEST(FileCheck, RunLogsAndWritesTheCache)
{
    KnownFirstGame game;
    fx::DataFolder user;
    fileCheckSource = folderSource(game.data.path(), 0);
    fileCheckCachePath = user.path() / "fileCheck.cfg";
    // With game files found, the check runs in the calling thread, and its log and cache file are
    // visible as soon as it returns.
    gameFilesFound = true;
    std::string log;
    {
        fx::LogCapture capture;
        runGameFileCheck();
        log = capture.text();
    }
    EXPECT_EQ(log, "[MAIN] Game files: a known edition\n");
    EXPECT_TRUE(fs::exists(fileCheckCachePath));
    fileCheckSource = {};
    gameFilesFound = false;
}

} // namespace
