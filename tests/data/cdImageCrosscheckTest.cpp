// The CD image reader and the fixture kit's image writers against Debian's
// own CD tools. A missing tool skips its own test (fails it when CI is set).
#include <gtest/gtest.h>

#include <cstdio>
#include <regex>
#include <sys/wait.h>
#include <sstream>

#include "cdImage.h"
#include "data/cdImage.h"
#include "support.h"

namespace fs = std::filesystem;

namespace {

// Six files in four places: the three game folders, a subfolder of KORVYN3 and the root. Only
// direct children of a top-level folder reach kIndex, so DEEP.DAT and ROOT.TXT check that the
// reader skips them. LISTBOD2.PAK's 7000 bytes fill four 2048-byte sectors (3 × 2048 = 6144 falls
// short), so reads that cross sectors are checked as well.
const std::vector<fx::IsoFile> kFiles = {
    {"KORVYN/LISTBOD2.PAK", fx::Bytes(7000, 0x5A)},
    {"KORVYN/README.", fx::bytes("no extension")},
    {"KORVYN2/MER.PAK", fx::bytes("second game")},
    {"KORVYN3/AN1.PAK", fx::bytes("third game")},
    {"KORVYN3/SUB/DEEP.DAT", fx::bytes("not indexed")},
    {"ROOT.TXT", fx::bytes("not indexed")},
};

// The defaulted == compares key and bytes, so one EXPECT_EQ on two vectors of these checks the
// keys, their order and every file's contents at once.
struct IndexEntry {
    std::string key;
    std::vector<uint8_t> bytes;
    bool operator==(const IndexEntry&) const = default;
};

// Every indexed file with its bytes, in key order.
std::vector<IndexEntry> indexOf(const fs::path& image)
{
    CdImage reader;
    // EXPECT, not ASSERT: gtest's ASSERT_* only compiles in functions returning void. After a
    // failed open the helper still returns what the reader holds, and the comparison with kIndex
    // then fails too.
    EXPECT_TRUE(reader.open(image, {})) << image;
    std::vector<IndexEntry> entries;
    for (const auto& [key, file] : reader.files) {
        // Keys are folder, slash, name, as kIndex shows; splitting at the first slash gives back
        // the two arguments readFile takes.
        const size_t slash = key.find('/');
        std::vector<uint8_t> bytes;
        EXPECT_TRUE(reader.readFile(key.substr(0, slash).c_str(), key.substr(slash + 1).c_str(), bytes)) << key;
        entries.push_back({key, bytes});
    }
    return entries;
}

} // namespace

// The reader's index of kFiles: the game folders' files only, with their bytes.
const std::vector<IndexEntry> kIndex = {
    {"KORVYN/LISTBOD2.PAK", fx::Bytes(7000, 0x5A)},
    {"KORVYN/README.", fx::bytes("no extension")},
    {"KORVYN2/MER.PAK", fx::bytes("second game")},
    {"KORVYN3/AN1.PAK", fx::bytes("third game")},
};

// Round trip through our own writer: the ISO built by makeIso must index and read back as kIndex.
TEST(CdImageCrosscheckTest, OurImageReadsAsWritten)
{
    fx::DataFolder folder;
    EXPECT_EQ(indexOf(folder.write("ours.iso", fx::makeIso(kFiles))), kIndex);
}

// An image made by each Debian tool, plain and in raw sectors of both modes.
class ToolImage : public testing::TestWithParam<const char*> {};

TEST_P(ToolImage, ReadsAsWritten)
{
    const char* tool = GetParam();
    FX_NEED_TOOL(fx::hasTool(tool), tool);
    // Empty bytes count as the tool's failure, as the message below says; the assertion stops the
    // test before an empty image is opened.
    const fx::Bytes iso = fx::makeIsoWithTool(tool, kFiles);
    ASSERT_FALSE(iso.empty()) << tool << " failed";
    fx::DataFolder folder;
    EXPECT_EQ(indexOf(folder.write(std::string(tool) + ".iso", iso)), kIndex);
    // The same ISO wrapped in 2352-byte raw sectors of mode 1 and mode 2 must give the same index;
    // the streamed mode tells which layout failed.
    for (int mode : {1, 2})
        EXPECT_EQ(indexOf(folder.write(std::string(tool) + ".bin", fx::wrapRawSectors(iso, mode))), kIndex) << mode;
}

INSTANTIATE_TEST_SUITE_P(CdImageCrosscheckTest, ToolImage, testing::Values("genisoimage", "xorriso"));

TEST(CdImageCrosscheckTest, IsoinfoListsOurImage)
{
    FX_NEED_TOOL(fx::hasTool("isoinfo"), "isoinfo");
    fx::DataFolder folder;
    const fs::path iso = folder.write("ours.iso", fx::makeIso(kFiles));
    const fs::path out = folder.path() / "isoinfo.txt";
    // -f lists every file with its full path and ;1 version, the unindexed DEEP.DAT and ROOT.TXT
    // included, so an outside reader sees the files CdImage skips. The third argument of
    // runProgram names the file that receives the output.
    ASSERT_EQ(fx::runProgram({"/usr/bin/env", "isoinfo", "-f", "-i", iso.string()}, "", out.string()), 0);
    const std::string listing = fx::readText(out);
    for (const char* line : {"/KORVYN/LISTBOD2.PAK;1\n", "/KORVYN/README.;1\n", "/KORVYN3/SUB/DEEP.DAT;1\n",
                             "/ROOT.TXT;1\n"})
        EXPECT_NE(listing.find(line), std::string::npos) << line << listing;
    const fs::path extracted = folder.path() / "extracted";
    // -x extracts one file into the output file; LISTBOD2.PAK's four sectors check that our extent
    // and size fields agree with isoinfo.
    ASSERT_EQ(fx::runProgram({"/usr/bin/env", "isoinfo", "-i", iso.string(), "-x", "/KORVYN/LISTBOD2.PAK;1"}, "",
                             extracted.string()),
              0);
    EXPECT_EQ(fx::readFile(extracted), kFiles[0].bytes);
}

TEST(CdImageCrosscheckTest, BchunkGivesTheIsoBackFromOurRawImage)
{
    FX_NEED_TOOL(fx::hasTool("bchunk"), "bchunk");
    fx::DataFolder folder;
    const fx::Bytes iso = fx::makeIso(kFiles);
    fx::CdOptions options;
    // Two audio tracks of 100 and 60 frames of 2352 bytes; bchunk writes out01.iso for the data
    // track and out02.cdr and out03.cdr for the audio.
    options.audioFrames = {100, 60};
    const fx::CdDisc disc = fx::makeCdDisc(iso, options);
    const fs::path cue = fx::writeCdDisc(folder.path(), "GAME.CUE", disc);
    ASSERT_EQ(fx::runProgram({"/usr/bin/env", "bchunk", "GAME.BIN", "GAME.CUE", "out"}, folder.str(),
                             (folder.path() / "bchunk.txt").string()),
              0)
        << fx::readText(folder.path() / "bchunk.txt");
    EXPECT_EQ(fx::readFile(folder.path() / "out01.iso"), iso);
    // bchunk writes each audio track from its INDEX 01 up to the next track's
    // pregap; our range runs on to the next INDEX 01, pregap included.
    const fx::Bytes& bin = disc.binFiles[0].second;
    for (int t = 2; t <= 3; ++t) {
        const fx::Bytes cdr = fx::readFile(folder.path() / ("out0" + std::to_string(t) + ".cdr"));
        // Track 2 must be 100 × 2352 = 235200 bytes and track 3 must be 60 × 2352 = 141120;
        // audioFrames starts at the first audio track, hence t - 2.
        EXPECT_EQ(cdr.size(), size_t(options.audioFrames[size_t(t - 2)]) * 2352) << t;
        // Checked before std::equal so the comparison below cannot run past the track's range in
        // bin; trackStart and trackEnd start at track 1, hence t - 1.
        ASSERT_LE(int64_t(cdr.size()), disc.trackEnd[size_t(t - 1)] - disc.trackStart[size_t(t - 1)]);
        EXPECT_TRUE(std::equal(cdr.begin(), cdr.end(), bin.begin() + disc.trackStart[size_t(t - 1)])) << t;
    }
}

TEST(CdImageCrosscheckTest, CdInfoReportsTheTrackPositionsWeCompute)
{
    FX_NEED_TOOL(fx::hasTool("cd-info"), "cd-info");
    fx::DataFolder folder;
    fx::CdOptions options;
    options.audioFrames = {100, 60, 75};
    options.mode = 2;
    const fx::CdDisc disc = fx::makeCdDisc(fx::makeIso(kFiles), options);
    const fs::path cue = fx::writeCdDisc(folder.path(), "GAME.CUE", disc);
    CdImage image;
    ASSERT_TRUE(image.open(folder.path() / "GAME.BIN", cue));
    ASSERT_EQ(image.tracks.size(), 4u);

    const fs::path out = folder.path() / "cd-info.txt";
    const int status = fx::runProgram(
        {"/usr/bin/env", "cd-info", "--no-device-info", "--no-header", "-q", "--cue-file=" + cue.string()}, "",
        out.string());
    const std::string report = fx::readText(out);
    // runProgram returns a wait status, so a normal exit with code 0 is required, and the report
    // is printed when that fails.
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << report;
    // "  2: 00:06:30  000330 audio  false  no    2        no"
    const std::regex row(R"(^\s*(\d+): \d\d:\d\d:\d\d\s+(\d+) (\w+))");
    int rows = 0;
    std::istringstream lines(report);
    for (std::string line; std::getline(lines, line);) {
        std::smatch m;
        if (!std::regex_search(line, m, row))
            continue;
        const int number = std::stoi(m[1]);
        if (number < 1 || number > 4)
            continue;
        ++rows;
        const CdTrack& track = image.tracks[size_t(number - 1)];
        // cd-info gives the start in 2352-byte sectors: the sample's 330 is byte 330 × 2352 =
        // 776160 of the bin.
        EXPECT_EQ(track.startByte, std::stoll(m[2]) * 2352) << line;
        EXPECT_EQ(track.isAudio, m[3] == "audio") << line;
    }
    // Four matched rows are required, so a report that lists no tracks cannot pass without any
    // checks being made.
    EXPECT_EQ(rows, 4) << report;
}
