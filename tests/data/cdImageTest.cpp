/*
 * Tests CdImage against images that the fx fixture kit builds in a temporary DataFolder: plain
 * 2048-byte ISOs, raw 2352-byte sectors of both modes, patched copies with damaged directory
 * records, and cue sheets written by hand or by writeCdDisc. Each test opens an image with
 * open(image, cue), where an empty cue path means no sheet, and then checks files, hasFile,
 * listFiles, readFile and tracks. Log lines caught by LogCapture show why a record, a file or a
 * sheet was refused. The last tests go through findPlayerCdImage and the cue-sheet helpers, which
 * search a folder and fill the CdImage passed to them.
 */
#include "data/cdImage.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <thread>

#include "cdImage.h"
#include "data/folders.h"
#include "data/playerCdImage.h"
#include "folders.h"
#include "support.h"

namespace fs = std::filesystem;

namespace {

// Bytes that differ from sector to sector: 2048 × 7 = 14336 is a multiple of 256, so without the i
// >> 11 term every 2048-byte sector would start alike. With it, byte 0 is seed and byte 2048 is
// seed + 1, so a sector read from the wrong place shows.
fx::Bytes pattern(size_t n, uint8_t seed)
{
    fx::Bytes b(n);
    for (size_t i = 0; i < n; ++i)
        b[i] = uint8_t(i * 7 + seed + (i >> 11));
    return b;
}

// The four indexed files are AN1.PAK, README., EMPTY.DAT and PERE.PAK; DEEP.DAT sits one level too
// deep and ROOT.TXT sits in the root. EMPTY.DAT checks a zero-length file.
const std::vector<fx::IsoFile> kGameFiles = {
    {"KORVYN3/AN1.PAK", pattern(5000, 1)},   // spans three sectors
    {"KORVYN3/README.", fx::bytes("read me")},
    {"KORVYN3/EMPTY.DAT", {}},
    {"KORVYN3/SUB/DEEP.DAT", fx::bytes("too deep")},
    {"ROOT.TXT", fx::bytes("in the root")},
    {"VETH/PERE.PAK", fx::bytes("pere")},
};

// out is returned even when the read fails; the failure is already recorded, and the caller's
// comparison then fails too unless empty bytes were expected.
std::vector<uint8_t> readOrEmpty(const CdImage& image, const char* dir, const char* name)
{
    std::vector<uint8_t> out;
    EXPECT_TRUE(image.readFile(dir, name, out)) << dir << "/" << name;
    return out;
}

} // namespace

TEST(CdImageTest, ReadsEachSectorLayout)
{
    struct Case {
        const char* name;
        int mode;   // 0: 2048-byte sectors
        int32_t sectorSize, dataOffset;
    };
    // Raw data follows the 12 sync bytes and 4-byte header of a mode 1 sector, and 8 more
    // subheader bytes in mode 2, hence 16 and 24.
    const Case cases[] = {{"iso", 0, 2048, 0}, {"raw mode 1", 1, 2352, 16}, {"raw mode 2", 2, 2352, 24}};
    const fx::Bytes iso = fx::makeIso(kGameFiles);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fx::DataFolder folder;
        const fs::path path = folder.write("IMAGE.BIN", c.mode == 0 ? iso : fx::wrapRawSectors(iso, c.mode));
        CdImage image;
        ASSERT_TRUE(image.open(path, {}));
        EXPECT_EQ(image.sectorSize, c.sectorSize);
        EXPECT_EQ(image.dataOffset, c.dataOffset);
        // Lower-case names find the upper-case records, and AN1.PAK's three sectors test reading
        // across sector boundaries in each layout.
        EXPECT_EQ(readOrEmpty(image, "korvyn3", "an1.pak"), kGameFiles[0].bytes);
        EXPECT_EQ(readOrEmpty(image, "VETH", "PERE.PAK"), fx::bytes("pere"));
        EXPECT_TRUE(readOrEmpty(image, "KORVYN3", "EMPTY.DAT").empty());
        // Without a cue sheet the track list stays empty.
        EXPECT_TRUE(image.tracks.empty());
    }
}

TEST(CdImageTest, IndexesOnlyFilesOfTheRootsDirectories)
{
    fx::DataFolder folder;
    CdImage image;
    ASSERT_TRUE(image.open(folder.write("A.ISO", fx::makeIso(kGameFiles)), {}));
    // The version goes, a name without extension keeps its dot.
    EXPECT_EQ(image.listFiles("korvyn3"), (std::vector<std::string>{"AN1.PAK", "EMPTY.DAT", "README."}));
    EXPECT_TRUE(image.hasFile("Korvyn3", "readme."));
    // Matching is exact apart from case: the trailing dot must be given and the ;1 version must
    // not.
    EXPECT_FALSE(image.hasFile("KORVYN3", "README"));
    EXPECT_FALSE(image.hasFile("KORVYN3", "AN1.PAK;1"));
    // Neither the root, a subfolder's name, nor a folder path in the first argument finds
    // anything.
    EXPECT_FALSE(image.hasFile("", "ROOT.TXT"));
    EXPECT_FALSE(image.hasFile("KORVYN3", "SUB"));
    EXPECT_FALSE(image.hasFile("KORVYN3/SUB", "DEEP.DAT"));
    EXPECT_FALSE(image.hasFile("SUB", "DEEP.DAT"));
    // Four keys: AN1.PAK, EMPTY.DAT and README. under KORVYN3, and PERE.PAK under VETH.
    EXPECT_EQ(image.files.size(), 4u);
}

TEST(CdImageTest, LaterRecordOfTheSameKeyWins)
{
    fx::DataFolder folder;
    CdImage image;
    // Two records with one name in the same folder map to one key, so the record read later
    // overwrites the first.
    const fx::Bytes iso = fx::makeIso({{"KORVYN/A.PAK", fx::bytes("first")}, {"KORVYN/A.PAK", fx::bytes("second")}});
    ASSERT_TRUE(image.open(folder.write("A.ISO", iso), {}));
    std::vector<uint8_t> out;
    ASSERT_TRUE(image.readFile("KORVYN", "A.PAK", out));
    EXPECT_EQ(out, fx::bytes("second"));
}

TEST(CdImageTest, RefusesWhatIsNoImage)
{
    fx::DataFolder folder;
    const fx::Bytes iso = fx::makeIso(kGameFiles);
    // A well-formed image whose only file sits in the root leaves the index empty, and an empty
    // index fails the open.
    fx::Bytes noFiles = fx::makeIso({{"ROOT.TXT", fx::bytes("only the root")}});
    struct Case {
        const char* name;
        fx::Bytes bytes;
    };
    // Sector 16 holds the primary volume descriptor, and the cut case stops 100 bytes into it.
    const Case cases[] = {
        {"empty file", {}},
        {"text", fx::bytes("FILE \"x.bin\" BINARY\n")},
        {"cut before the volume descriptor", fx::Bytes(iso.begin(), iso.begin() + 16 * 2048 + 100)},
        {"no indexed file", noFiles},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CdImage image;
        EXPECT_FALSE(image.open(folder.write("X.ISO", c.bytes), {}));
        // After a failed open the reader reports no file for any query.
        EXPECT_FALSE(image.hasFile("KORVYN3", "AN1.PAK"));
        EXPECT_TRUE(image.listFiles("KORVYN3").empty());
    }
    CdImage image;
    EXPECT_FALSE(image.open(folder.path() / "MISSING.ISO", {}));
}

TEST(CdImageTest, ReopenReplacesTheIndex)
{
    fx::DataFolder folder;
    CdImage image;
    ASSERT_TRUE(image.open(folder.write("A.ISO", fx::makeIso(kGameFiles)), {}));
    ASSERT_TRUE(image.open(folder.write("B.ISO", fx::makeIso({{"KORVYN2/MER.PAK", fx::bytes("m")}})), {}));
    EXPECT_FALSE(image.hasFile("KORVYN3", "AN1.PAK"));
    EXPECT_TRUE(image.hasFile("KORVYN2", "MER.PAK"));
    // A failed open also drops the index of the image opened before it.
    EXPECT_FALSE(image.open(folder.path() / "MISSING.ISO", {}));
    EXPECT_FALSE(image.hasFile("KORVYN2", "MER.PAK"));
}

TEST(CdImageTest, TruncatedImageKeepsTheFilesItStillHolds)
{
    fx::DataFolder folder;
    const fx::Bytes iso = fx::makeIso({{"KORVYN/A.PAK", pattern(3000, 2)}, {"KORVYN/B.PAK", pattern(3000, 3)}});
    // Cut in the middle of B.PAK's last sector.
    const fx::Bytes cut(iso.begin(), iso.end() - 1000);
    fx::LogCapture log;
    CdImage image;
    // The open succeeds because A.PAK still lies wholly inside the cut image; only B.PAK is
    // dropped, with a log line naming its key and sector.
    ASSERT_TRUE(image.open(folder.write("CUT.ISO", cut), {}));
    EXPECT_EQ(readOrEmpty(image, "KORVYN", "A.PAK"), pattern(3000, 2));
    EXPECT_FALSE(image.hasFile("KORVYN", "B.PAK"));
    EXPECT_TRUE(log.contains("KORVYN/B.PAK (sector "));
    EXPECT_TRUE(log.contains("lies beyond the image, skipped"));
}

// Safety: damaged records and sizes are skipped with a log line; none of them
// may read past a record or allocate what the image cannot hold.
TEST(CdImageTest, SkipsDamagedDirectoryRecords)
{
    const fx::Bytes good = fx::makeIso({{"KORVYN/A.PAK", fx::bytes("aaaa")},
                                        {"KORVYN/B.PAK", fx::bytes("bbbb")},
                                        {"KORVYN/C.PAK", fx::bytes("cccc")},
                                        {"KORVYN2/MER.PAK", fx::bytes("mer")}});
    // Byte offsets of three records in the good image, or npos when a record is not found; each
    // case patches a copy at one of them.
    const size_t recordA = fx::findDirectoryRecord(good, "A.PAK;1");
    const size_t recordB = fx::findDirectoryRecord(good, "B.PAK;1");
    const size_t recordDir = fx::findDirectoryRecord(good, "KORVYN2");
    ASSERT_NE(recordA, std::string::npos);
    ASSERT_NE(recordB, std::string::npos);
    ASSERT_NE(recordDir, std::string::npos);

    struct Case {
        const char* name;
        size_t at;
        std::vector<uint8_t> patch;
        std::vector<const char*> present, absent;
        const char* logLine;
    };
    // The patched fields follow the ISO 9660 directory record: byte 0 is the record length, bytes
    // 2 to 5 the extent's sector and bytes 10 to 13 the data length, little-endian, and byte 32
    // the identifier length. 20 is below the 33 fixed bytes, 0xFFFFFFF0 as a size is 4 GiB less
    // 16, and 00 00 00 10 as a sector is 0x10000000.
    const Case cases[] = {
        {"record shorter than its fixed fields", recordA, {20},
         {}, {"KORVYN/A.PAK", "KORVYN/B.PAK"}, "is too short (20 bytes), skipped"},
        {"identifier longer than the record", recordB + 32, {40},
         {"KORVYN/A.PAK", "KORVYN/C.PAK", "KORVYN2/MER.PAK"}, {"KORVYN/B.PAK"}, "is too short (40 bytes), skipped"},
        {"file size of 4 GiB", recordB + 10, {0xF0, 0xFF, 0xFF, 0xFF},
         {"KORVYN/A.PAK", "KORVYN/C.PAK"}, {"KORVYN/B.PAK"}, "KORVYN/B.PAK (sector"},
        {"file extent far past the end", recordB + 2, {0x00, 0x00, 0x00, 0x10},
         {"KORVYN/A.PAK", "KORVYN/C.PAK"}, {"KORVYN/B.PAK"}, "lies beyond the image, skipped"},
        {"directory size of 4 GiB", recordDir + 10, {0xF0, 0xFF, 0xFF, 0xFF},
         {"KORVYN/A.PAK"}, {"KORVYN2/MER.PAK"}, "directory KORVYN2 (sector"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fx::Bytes iso = good;
        // Each case patches a fresh copy of good, so damage from one case never carries into the
        // next.
        std::copy(c.patch.begin(), c.patch.end(), iso.begin() + ptrdiff_t(c.at));
        fx::DataFolder folder;
        fx::LogCapture log;
        CdImage image;
        // The result is not checked: what stays in files and what gets logged are what this test
        // is about.
        image.open(folder.write("BAD.ISO", iso), {});
        for (const char* key : c.present)
            EXPECT_TRUE(image.files.count(key)) << key;
        for (const char* key : c.absent)
            EXPECT_FALSE(image.files.count(key)) << key;
        EXPECT_TRUE(log.contains(c.logLine)) << log.text();
    }
}

TEST(CdImageTest, RecordRunningPastTheDirectoryEndsTheWalk)
{
    const fx::Bytes good = fx::makeIso({{"KORVYN/A.PAK", fx::bytes("a")}, {"KORVYN/B.PAK", fx::bytes("b")}});
    fx::Bytes iso = good;
    const size_t recordB = fx::findDirectoryRecord(iso, "B.PAK;1");
    ASSERT_NE(recordB, std::string::npos);
    // KORVYN's data now ends at B.PAK's record, which claims 255 bytes.
    const size_t dirRecord = fx::findDirectoryRecord(iso, "KORVYN");
    ASSERT_NE(dirRecord, std::string::npos);
    // The new directory size is B's offset within its sector plus B's own record length, so the
    // directory ends right after B's record. With B at sector offset 80 and 40 bytes long, KORVYN
    // would hold 120 bytes. Bytes 10 to 13 of KORVYN's record take that size, little-endian, and
    // then B claims 255 bytes.
    const uint32_t newLength = uint32_t(recordB % 2048 + iso[recordB]);
    for (int i = 0; i < 4; ++i)
        iso[dirRecord + 10 + i] = uint8_t(newLength >> (8 * i));
    iso[recordB] = 255;
    fx::DataFolder folder;
    CdImage image;
    ASSERT_TRUE(image.open(folder.write("A.ISO", iso), {}));
    // A.PAK, which comes before the overlong record, is kept; the walk ends at B instead of
    // reading past the directory.
    EXPECT_TRUE(image.hasFile("KORVYN", "A.PAK"));
    EXPECT_FALSE(image.hasFile("KORVYN", "B.PAK"));
}

TEST(CdImageTest, RootBeyondTheImageFailsTheOpen)
{
    fx::Bytes iso = fx::makeIso(kGameFiles);
    // The root directory record sits at byte 156 of the primary volume descriptor, so bytes 166 to
    // 169 are its little-endian data length, here 0xFFFFFFF0.
    const size_t pvd = 16 * 2048;
    iso[pvd + 166] = 0xF0;
    iso[pvd + 167] = iso[pvd + 168] = iso[pvd + 169] = 0xFF;
    fx::DataFolder folder;
    fx::LogCapture log;
    CdImage image;
    EXPECT_FALSE(image.open(folder.write("A.ISO", iso), {}));
    EXPECT_TRUE(log.contains("root directory (sector"));
}

TEST(CdImageTest, ReadSectorsOfNothingSucceeds)
{
    fx::DataFolder folder;
    const fs::path path = folder.write("A.ISO", fx::makeIso(kGameFiles));
    CdImage image;
    ASSERT_TRUE(image.open(path, {}));
    std::FILE* f = std::fopen(path.c_str(), "rb");
    ASSERT_NE(f, nullptr);
    // out starts non-empty so the test sees that a zero-length read clears it.
    std::vector<uint8_t> out{1, 2, 3};
    EXPECT_TRUE(image.readSectors(f, 0, 0, out));
    EXPECT_TRUE(out.empty());
    // Asking for a full sector at a start sector near the top of 32 bits must fail.
    EXPECT_FALSE(image.readSectors(f, 0xFFFFFFF0u, 2048, out));
    std::fclose(f);
}

TEST(CdImageTest, ManyThreadsReadOneImage)
{
    fx::DataFolder folder;
    CdImage image;
    // Raw mode 1, so each read also strips the sector framing; all four threads share this one
    // CdImage.
    ASSERT_TRUE(image.open(folder.write("A.BIN", fx::wrapRawSectors(fx::makeIso(kGameFiles), 1)), {}));
    std::vector<std::thread> threads;
    std::vector<int> good(4, 0);
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([&, t] {
            for (int i = 0; i < 20; ++i) {
                std::vector<uint8_t> out;
                // Each thread writes only its own slot of good, adding 1 for each read that
                // succeeds with the right bytes; 4 threads × 20 successes are required.
                good[t] += image.readFile("KORVYN3", "AN1.PAK", out) && out == kGameFiles[0].bytes;
            }
        });
    }
    for (std::thread& t : threads)
        t.join();
    EXPECT_EQ(good, std::vector<int>(4, 20));
}

// --- Cue sheets ---

TEST(CdImageTest, ParsesFileLines)
{
    struct Case {
        const char* line;
        bool ok;
        const char* name;
        const char* type;
    };
    // Leading blanks and a trailing carriage return are dropped, and the type is upper-cased. An
    // unquoted name runs to the last space, so two spaces before BINARY leave one on the name, and
    // it needs a type after it. Backslashes become slashes. FILE must be upper case and followed
    // by a space, not a tab, and a quoted name must be closed and not empty.
    const Case cases[] = {
        {"FILE \"Game (Track 1).bin\" BINARY", true, "Game (Track 1).bin", "BINARY"},
        {"  \tFILE \"a.bin\" binary\r", true, "a.bin", "BINARY"},
        {"FILE game.bin BINARY", true, "game.bin", "BINARY"},
        {"FILE my game.bin  BINARY", true, "my game.bin ", "BINARY"},
        {"FILE \"sub\\dir\\a.bin\" WAVE", true, "sub/dir/a.bin", "WAVE"},
        {"FILE \"a.bin\"", true, "a.bin", ""},
        {"FILE game.bin", false, "", ""},
        {"FILE\t\"a.bin\" BINARY", false, "", ""},
        {"file \"a.bin\" BINARY", false, "", ""},
        {"FILE \"\" BINARY", false, "", ""},
        {"FILE \"a.bin BINARY", false, "", ""},
        {"FILE \"", false, "", ""},
        {"FILE    ", false, "", ""},
        {"   ", false, "", ""},
        {"TRACK 01 AUDIO", false, "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        // Preset to ? so a success that leaves name or type unwritten shows up.
        std::string name = "?", type = "?";
        EXPECT_EQ(parseCueFileLine(c.line, name, type), c.ok);
        if (c.ok) {
            EXPECT_EQ(name, c.name);
            EXPECT_EQ(type, c.type);
        }
    }
}

TEST(CdImageTest, TrackRangesOfOneBinaryFile)
{
    fx::DataFolder folder;
    const fx::Bytes iso = fx::makeIso(kGameFiles);
    // The data track is padded to 03:12:20 worth of sectors so the audio track
    // starts where the cue sheet says.
    fx::Bytes bin = fx::wrapRawSectors(iso, 1);
    // 03:12:20 is minutes, seconds and frames at 75 frames a second: (3 × 60 + 12) × 75 + 20 =
    // 14420 sectors, and × 2352 that is 33915840 bytes. Ten more sectors of zeros make up the
    // audio track.
    bin.resize(size_t(33915840) + 2352 * 10, 0);
    const fs::path binPath = folder.write("Game.bin", bin);
    // The sheet's FILE line names another file, yet track 1 points to the bin that was opened.
    const fs::path cuePath = folder.write("Game.cue",
                                          "REM a comment\r\n"
                                          "FILE \"whatever it says.bin\" BINARY\r\n"
                                          "  TRACK 01 MODE1/2352\r\n"
                                          "    INDEX 01 00:00:00\r\n"
                                          "  TRACK 02 AUDIO\r\n"
                                          "    PREGAP 00:02:00\r\n"
                                          "    INDEX 00 03:10:20\r\n"
                                          "    INDEX 01 03:12:20\r\n");
    CdImage image;
    ASSERT_TRUE(image.open(binPath, cuePath));
    ASSERT_EQ(image.tracks.size(), 2u);
    EXPECT_EQ(image.tracks[0].number, 1);
    EXPECT_FALSE(image.tracks[0].isAudio);
    EXPECT_EQ(image.tracks[0].file, binPath);
    EXPECT_EQ(image.tracks[0].startByte, 0);
    // Track 1 ends at track 2's INDEX 01, not at its INDEX 00 of 03:10:20, so those two seconds
    // count toward track 1's range.
    EXPECT_EQ(image.tracks[0].endByte, 33915840);
    EXPECT_EQ(image.tracks[1].number, 2);
    EXPECT_TRUE(image.tracks[1].isAudio);
    EXPECT_EQ(image.tracks[1].startByte, 33915840);
    // The last track runs to the end of the bin.
    EXPECT_EQ(image.tracks[1].endByte, int64_t(bin.size()));
}

TEST(CdImageTest, TrackFilesOfSeveralFileLines)
{
    fx::DataFolder folder;
    const fs::path binPath = folder.write("image.bin", fx::wrapRawSectors(fx::makeIso(kGameFiles), 1));
    folder.write("Track 02.BIN", fx::makeAudio(100, 1));
    const fs::path cuePath = folder.write("image.cue",
                                          "FILE \"Image.BIN\" BINARY\n"
                                          "  TRACK 01 MODE1/2352\n"
                                          "    INDEX 01 00:00:00\n"
                                          "FILE \"track 02.bin\" BINARY\n"
                                          "  TRACK 02 AUDIO\n"
                                          "    INDEX 01 00:00:30\n"
                                          "FILE \"track03.wav\" WAVE\n"
                                          "  TRACK 03 AUDIO\n"
                                          "    INDEX 01 00:00:00\n"
                                          "FILE \"missing.bin\" BINARY\n"
                                          "  TRACK 04 AUDIO\n"
                                          "    INDEX 01 00:00:00\n"
                                          "  track 05 audio\n"
                                          "  TRACK 06 MODE1/2048\n"
                                          "    INDEX 01 00:00:01\n"
                                          "    INDEX 01 00:00:02\n");
    CdImage image;
    ASSERT_TRUE(image.open(binPath, cuePath));
    ASSERT_EQ(image.tracks.size(), 5u);
    EXPECT_EQ(image.tracks[0].file, binPath);
    EXPECT_EQ(image.tracks[0].endByte, int64_t(fs::file_size(binPath)));
    EXPECT_EQ(image.tracks[1].file, folder.path() / "Track 02.BIN");
    // INDEX 01 00:00:30 is 30 frames into the track's own file, 30 × 2352 = 70560, and the track
    // runs to that file's end at 100 frames.
    EXPECT_EQ(image.tracks[1].startByte, 30 * 2352);
    EXPECT_EQ(image.tracks[1].endByte, 100 * 2352);
    // track03.wav and missing.bin are not in the folder: their tracks stay in the list with no
    // file, and track 3's range ends at 0.
    EXPECT_TRUE(image.tracks[2].file.empty());
    EXPECT_EQ(image.tracks[2].endByte, 0);
    EXPECT_TRUE(image.tracks[3].file.empty());
    // The lower-case track 05 line does not make a track, which leaves five: 1, 2, 3, 4 and 6.
    EXPECT_EQ(image.tracks[4].number, 6);
    // MODE1/2048 counts 2048-byte sectors, and the second INDEX 01 replaces the first: 2 × 2048.
    EXPECT_EQ(image.tracks[4].startByte, 2 * 2048);
}

TEST(CdImageTest, CueSheetTroublesLeaveTheImageUsable)
{
    fx::DataFolder folder;
    const fs::path binPath = folder.write("a.bin", fx::wrapRawSectors(fx::makeIso(kGameFiles), 2));
    struct Case {
        const char* name;
        const char* cue;   // null: no such file
        size_t tracks;
    };
    // Tracks listed before any FILE line still belong to the opened bin, and an INDEX before any
    // TRACK adds nothing; the sheet of broken numbers still yields two tracks.
    const Case cases[] = {
        {"missing cue sheet", nullptr, 0},
        {"tracks before any FILE line", "TRACK 01 MODE2/2352\nINDEX 01 00:00:00\nTRACK 02 AUDIO\nINDEX 01 1:2:3\n", 2},
        {"index before any track", "INDEX 01 00:00:00\nFILE a.bin BINARY\n", 0},
        {"broken numbers", "FILE a.bin BINARY\nTRACK xx AUDIO\nINDEX 01 -1:00:00\nINDEX 01 00:00\nTRACK\nINDEX\n", 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path cuePath = c.cue ? folder.write("a.cue", c.cue) : folder.path() / "none.cue";
        CdImage image;
        // A bad or missing sheet never fails the open: the data track's files are still indexed.
        ASSERT_TRUE(image.open(binPath, cuePath));
        EXPECT_TRUE(image.hasFile("KORVYN3", "AN1.PAK"));
        EXPECT_EQ(image.tracks.size(), c.tracks);
        for (const CdTrack& t : image.tracks) {
            // No broken time, such as -1:00:00, may give a negative start.
            EXPECT_GE(t.startByte, 0);
            EXPECT_EQ(t.file, binPath);
        }
    }
}

TEST(CdImageTest, FixtureDiscTracksMatchTheReader)
{
    for (bool separate : {false, true}) {
        SCOPED_TRACE(separate ? "separate audio files" : "one file");
        fx::DataFolder folder;
        fx::CdOptions options;
        options.audioFrames = {80, 120, 40};
        // The fixture's computed ranges must match the reader's whether or not separateAudioFiles
        // is set.
        options.separateAudioFiles = separate;
        const fx::CdDisc disc = fx::makeCdDisc(fx::makeIso(kGameFiles), options);
        const fs::path cue = fx::writeCdDisc(folder.path(), "GAME.CUE", disc);
        CdImage image;
        ASSERT_TRUE(image.open(folder.path() / "GAME.BIN", cue));
        ASSERT_EQ(image.tracks.size(), 4u);
        for (size_t t = 0; t < 4; ++t) {
            EXPECT_EQ(image.tracks[t].number, int(t + 1));
            EXPECT_EQ(image.tracks[t].isAudio, t > 0);
            EXPECT_EQ(image.tracks[t].startByte, disc.trackStart[t]) << t;
            EXPECT_EQ(image.tracks[t].endByte, disc.trackEnd[t]) << t;
        }
    }
}

TEST(CdImageTest, ResolvesNamesIgnoringCase)
{
    fx::DataFolder folder;
    folder.write("Disc/Track 02.Bin", fx::bytes("x"));
    // Each path component is matched without regard to case, and the result carries the names as
    // they are on disk; any component without a match gives an empty path.
    EXPECT_EQ(resolvePathNoCase(folder.path(), "Disc/Track 02.Bin"), folder.path() / "Disc/Track 02.Bin");
    EXPECT_EQ(resolvePathNoCase(folder.path(), "Disc/TRACK 02.BIN"), folder.path() / "Disc" / "Track 02.Bin");
    EXPECT_EQ(resolvePathNoCase(folder.path(), "Disc/track 03.bin"), fs::path());
    EXPECT_EQ(resolvePathNoCase(folder.path(), "nowhere/track 02.bin"), fs::path());
    // Only the ASCII letters change; the two non-ASCII bytes pass through unchanged.
    EXPECT_EQ(toUpperCopy("abc-\xC3\xA9z"), "ABC-\xC3\xA9Z");
}

// --- Finding the player's image ---

TEST(CdImageTest, FindsThePlayersImageInAFolder)
{
    struct Case {
        const char* name;
        std::vector<fx::IsoFile> files;
        bool bare;
        int32_t kind;
    };
    // The kind is 0, 1 or 2 for a marker file under KORVYN, KORVYN2 or KORVYN3, and -1 when no
    // game's folder and file are found; with both the first and third game's files present, the
    // first game wins.
    const Case cases[] = {
        {"first game, cue sheet", {{"KORVYN/LISTBOD2.PAK", fx::bytes("m")}}, false, 0},
        {"second game, bare iso", {{"KORVYN2/MER.PAK", fx::bytes("m")}}, true, 1},
        {"third game, cue sheet", {{"KORVYN3/AN1.PAK", fx::bytes("m")}}, false, 2},
        {"first and third: first wins",
         {{"KORVYN3/AN1.PAK", fx::bytes("m")}, {"KORVYN/LISTBOD2.PAK", fx::bytes("m")}}, true, 0},
        {"none of the games", {{"OTHER/LISTBOD2.PAK", fx::bytes("m")}}, false, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fx::DataFolder folder;
        const fx::Bytes iso = fx::makeIso(c.files);
        // A bare image is written as Game.iso; otherwise writeCdDisc puts the sheet in the folder
        // together with its bin, named GAME.BIN.
        if (c.bare)
            folder.write("Game.iso", iso);
        else
            fx::writeCdDisc(folder.path(), "Game.cue", fx::makeCdDisc(iso));
        // A file that is no image must not stop the search.
        folder.write("readme.txt", fx::bytes("not an image"));
        CdImage image;
        const PlayerCdImageInfo info = findPlayerCdImage(folder.path(), image);
        EXPECT_EQ(info.gameKind, c.kind);
        if (c.kind < 0) {
            EXPECT_TRUE(info.imagePath.empty());
            continue;
        }
        if (c.bare) {
            EXPECT_EQ(info.imagePath, folder.path() / "Game.iso");
            EXPECT_TRUE(info.cuePath.empty());
        } else {
            EXPECT_EQ(info.imagePath, folder.path() / "GAME.BIN");
            EXPECT_EQ(info.cuePath, folder.path() / "Game.cue");
            // A sheet that is found is also loaded: the fixture's disc has one data track.
            EXPECT_EQ(image.tracks.size(), 1u);
        }
    }
    fx::DataFolder empty;
    CdImage image;
    // An empty folder and a missing one both give -1.
    EXPECT_EQ(findPlayerCdImage(empty.path(), image).gameKind, -1);
    EXPECT_EQ(findPlayerCdImage(empty.path() / "missing", image).gameKind, -1);
}

// Images of two games side by side: each game finds its own, whichever the
// file system lists first; without a game asked for, the first by name.
TEST(CdImageTest, AFolderWithTwoGamesImagesFindsEach)
{
    for (bool firstGameFirst : {true, false}) {
        SCOPED_TRACE(firstGameFirst ? "first game named first" : "second game named first");
        fx::DataFolder folder;
        const std::string names[2] = {firstGameFirst ? "A" : "B", firstGameFirst ? "B" : "A"};
        // The first game's image is a bare .ISO and the second's is a .BIN with a cue sheet;
        // swapping their base names changes which one sorts first by name.
        fx::makeImageFolder(folder.path(), {.series = 0}, {.bare = true, .baseName = names[0]});
        fx::makeImageFolder(folder.path(), {.series = 1}, {.baseName = names[1]});
        for (int32_t kind : {0, 1}) {
            CdImage image;
            // The third argument asks for one game, and image is left open on that game's image.
            const PlayerCdImageInfo info = findPlayerCdImage(folder.path(), image, kind);
            EXPECT_EQ(info.gameKind, kind);
            EXPECT_EQ(info.imagePath, folder.path() / (names[kind] + (kind == 0 ? ".ISO" : ".BIN")));
            EXPECT_TRUE(image.hasFile(fx::seriesGameFolder(kind), fx::seriesMarker(kind)));
            EXPECT_TRUE(folderHasCdImageOfGame(folder.path(), kind));
        }
        CdImage image;
        // The third game is in neither image, so asking for it finds nothing.
        EXPECT_EQ(findPlayerCdImage(folder.path(), image, 2).gameKind, -1);
        EXPECT_FALSE(folderHasCdImageOfGame(folder.path(), 2));
        // A cue sheet comes before a bare image: the second game's.
        EXPECT_EQ(findPlayerCdImage(folder.path(), image).gameKind, 1);
    }
}

TEST(CdImageTest, CueSheetNamingAnotherCaseFindsItsImage)
{
    fx::DataFolder folder;
    fx::CdDisc disc = fx::makeCdDisc(fx::makeIso({{"KORVYN2/MER.PAK", fx::bytes("m")}}));
    disc.binFiles[0].first = "game.bin";   // the sheet says "GAME.BIN"
    fx::writeCdDisc(folder.path(), "GAME.CUE", disc);
    CdImage image;
    const PlayerCdImageInfo info = findPlayerCdImage(folder.path(), image);
    EXPECT_EQ(info.gameKind, 1);
    // The returned path carries the name as the file system has it.
    EXPECT_EQ(info.imagePath, folder.path() / "game.bin");
}

// What a cue sheet's FILE line may name: files beside the sheet, in any case.
TEST(CdImageTest, CueSheetFilesStayBesideTheSheet)
{
    alarm(20);   // a FIFO opened for reading would block: end the test instead of hanging
    fx::DataFolder folder;
    const fs::path sheetFolder = folder.path() / "disc";
    const fx::Bytes iso = fx::makeIso(kGameFiles);
    folder.write("disc/GAME.BIN", iso);
    folder.write("GAME.BIN", iso);   // outside the sheet's folder
    folder.mkdir("disc/sub");
    // A FIFO, a link to a device and a link to a regular file, all beside the sheet, test what
    // counts as a regular file.
    ASSERT_EQ(mkfifo((sheetFolder / "FIFO.BIN").c_str(), 0644), 0);
    fs::create_symlink("/dev/zero", sheetFolder / "DEV.BIN");
    fs::create_symlink(sheetFolder / "GAME.BIN", sheetFolder / "LINK.BIN");
    struct Case {
        std::string name;        // as the FILE line gives it
        const char* found;       // relative to the sheet's folder; "" when refused
        const char* refusal;     // the end of the log line
    };
    const Case cases[] = {
        {"GAME.BIN", "GAME.BIN", ""},
        {"game.bin", "GAME.BIN", ""},
        {"LINK.BIN", "LINK.BIN", ""},   // a link to a regular file is a regular file
        {"sub/../GAME.BIN", "", "it leaves the sheet's folder"},
        {"..\\GAME.BIN", "", "it leaves the sheet's folder"},
        {(folder.path() / "GAME.BIN").string(), "", "an absolute path"},
        {"C:\\GAMES\\GAME.BIN", "", "an absolute path"},
        {"/dev/zero", "", "an absolute path"},
        {"FIFO.BIN", "", "not a regular file"},
        {"DEV.BIN", "", "not a regular file"},
        {"sub", "", "not a regular file"},
        {"MISSING.BIN", "", "no such file beside the sheet"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The name appears in both FILE lines, so track 2's file shows how the sheet resolved it.
        const std::string sheet = "FILE \"" + c.name + "\" BINARY\r\n  TRACK 01 MODE1/2352\r\n    INDEX 01 00:00:00\r\n"
                                  "FILE \"" + c.name + "\" BINARY\r\n  TRACK 02 AUDIO\r\n    INDEX 01 00:00:00\r\n";
        folder.write("disc/GAME.CUE", sheet);
        const fs::path cue = sheetFolder / "GAME.CUE";
        fs::path image;
        CdImage disc;
        bool opened = false;
        std::string text;
        {
            fx::LogCapture log;
            image = getCueSheetImagePath(cue);
            opened = disc.open(sheetFolder / "GAME.BIN", cue);   // the first FILE line is the image opened
            text = log.text();
        }
        ASSERT_TRUE(opened);
        ASSERT_EQ(disc.tracks.size(), 2u);
        if (*c.found) {
            EXPECT_EQ(image, sheetFolder / c.found);
            EXPECT_EQ(disc.tracks[1].file, sheetFolder / c.found);
            // An accepted name logs nothing.
            EXPECT_EQ(text, "");
        } else {
            EXPECT_TRUE(image.empty());
            EXPECT_TRUE(disc.tracks[1].file.empty());   // that track cannot be played
            std::string logged = c.name;   // the sheet's backslashes are read as "/"
            std::replace(logged.begin(), logged.end(), '\\', '/');
            const std::string line =
                "[FILE] Cue sheet " + cue.string() + ": FILE \"" + logged + "\" refused: " + c.refusal + "\n";
            // The two calls together log the refusal exactly twice and nothing else.
            EXPECT_EQ(text, line + line);
        }
    }
    // Cancels the pending alarm so it cannot end a later test.
    alarm(0);
}

// Opening never blocks: a FIFO or a device in place of an image or a cue
// sheet is refused before any read, also while a folder is searched.
TEST(CdImageTest, FifosAndDevicesAreRefusedWithoutBlocking)
{
    alarm(20);
    fx::DataFolder folder;
    ASSERT_EQ(mkfifo((folder.path() / "GAME.CUE").c_str(), 0644), 0);
    ASSERT_EQ(mkfifo((folder.path() / "GAME.ISO").c_str(), 0644), 0);
    // Reading a link to /dev/zero would never reach the end of the file.
    fs::create_symlink("/dev/zero", folder.path() / "ZERO.BIN");
    CdImage image;
    std::vector<std::string> lines;
    bool openedFifo = true, openedDevice = true, readFifo = true;
    int32_t kind = 0;
    std::string text;
    {
        fx::LogCapture log;
        openedFifo = image.open(folder.path() / "GAME.ISO", {});
        openedDevice = image.open(folder.path() / "ZERO.BIN", {});
        readFifo = readCueSheet(folder.path() / "GAME.CUE", lines);
        // The folder holds only these FIFOs and the device link, so the search must refuse each of
        // them and find no game.
        kind = findPlayerCdImage(folder.path(), image).gameKind;
        text = log.text();
    }
    EXPECT_FALSE(openedFifo);
    EXPECT_FALSE(openedDevice);
    EXPECT_FALSE(readFifo);
    EXPECT_EQ(kind, -1);
    for (const char* line : {"[FILE] CD image %s/GAME.ISO: not a regular file, refused\n",
                             "[FILE] CD image %s/ZERO.BIN: not a regular file, refused\n",
                             "[FILE] Cue sheet %s/GAME.CUE: not a regular file, refused\n"}) {
        std::string expected = line;
        // %s stands for the folder path in each expected line.
        expected.replace(expected.find("%s"), 2, folder.str());
        EXPECT_NE(text.find(expected), std::string::npos) << text;
    }
    alarm(0);
}
