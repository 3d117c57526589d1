// The picture exports on small data of each game: names, counts, colours,
// log lines and states.
#include "render/exports.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <thread>

#include "data/detect.h"
#include "data/folders.h"
#include "data/gameFile.h"
#include "fixtures/pak.h"
#include "fixtures/world.h"
#include "pictures.h"
#include "render/decodeAhead.h"
#include "render/sequence.h"
#include "support.h"

namespace fs = std::filesystem;

namespace {

// Appends b to a copy of a. The tests use it to put a header before a picture or a palette after
// one.
fx::Bytes concat(fx::Bytes a, const fx::Bytes& b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// Each byte vector becomes one archive entry, in order.
fx::Bytes pakOf(const std::vector<fx::Bytes>& entries)
{
    std::vector<fx::PakEntry> list;
    for (const fx::Bytes& e : entries) list.push_back({e});
    return fx::makePak(list);
}

// Decoded pixels of an exported PNG (RGBA or grey).
struct Png {
    DecodedImage image;
    explicit Png(const fs::path& path, int channels) { image = decodeImageFile(path, channels); }
    ~Png() { freeDecodedImage(image); }
    // Offset of pixel (x, y) in rows of 320 pixels, so it only fits full-screen pictures. For
    // example, (10, 20) in RGBA is (20 * 320 + 10) * 4 = 25640.
    const uint8_t* at(int x, int y, int channels) const
    {
        return image.pixels + (size_t(y) * 320 + size_t(x)) * size_t(channels);
    }
};

// Fixture with a data folder for the game files and a work folder made current for the export
// output. The data path and the game id are globals, so TearDown puts them back for the next test.
class Exports : public ::testing::Test {
protected:
    fx::DataFolder data;
    fx::DataFolder work;
    fs::path saved;
    void SetUp() override
    {
        saved = fs::current_path();
        fs::current_path(work.path());
        dataFolderPath = data.str() + "/";
    }
    void TearDown() override
    {
        dataFolderPath.clear();
        gameId = 0;
        fs::current_path(saved);
    }
    static void waitWhileRunning()
    {
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (isExportRunning() && std::chrono::steady_clock::now() < until)
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        // Fails rather than hangs if the export is still running after 20 seconds.
        ASSERT_FALSE(isExportRunning());
    }
    static std::vector<std::string> filesIn(const fs::path& folder)
    {
        std::vector<std::string> names;
        for (const auto& e : fs::directory_iterator(folder)) names.push_back(e.path().filename().string());
        // Sorting makes the comparison independent of directory iteration order.
        std::sort(names.begin(), names.end());
        return names;
    }
};

TEST_F(Exports, FirstGameBackgroundsUseTheGamePaletteAndSkipTheEntryHeader)
{
    gameId = 0;
    const fx::Bytes pal = fx::exportPalette8();
    fx::Bytes second = fx::exportPalette8();
    std::reverse(second.begin(), second.end());
    // CAMERA00: a picture, a 64,770-byte entry, an entry too small.
    data.write("CAMERA00.PAK", pakOf({fx::exportPicture(0), concat(fx::Bytes(770, 0xEE), fx::exportPicture(5)),
                                      fx::Bytes(100, 1)}));
    // Twenty small entries, so that entries 1, 2, 3 and 15 can be filled in. Only entries 2 and 15
    // come out as pictures. The table below expects entry 2 in the colours of entry 1's reversed
    // palette, and entry 15 in the palette of entry 3.
    std::vector<fx::Bytes> ress(20, fx::Bytes(16, 0));
    ress[1] = second;
    ress[2] = fx::exportPicture(9);
    ress[3] = pal;
    // Like the second CAMERA00 entry, this one starts with a 770-byte header that the export has
    // to skip.
    ress[15] = concat(fx::Bytes(770, 0xEE), fx::exportPicture(1));
    data.write("KVD_RESS.PAK", pakOf(ress));

    fx::LogCapture log;
    startBackgroundExport();
    startBackgroundExport();   // running: nothing
    waitWhileRunning();
    // The tests expect state 2 after a completed run and state 3 after a refused or failed one.
    EXPECT_EQ(getBackgroundExportState(), 2);
    EXPECT_EQ(getBackgroundExportCount(), 4);
    EXPECT_EQ(filesIn("backgrounds_export"),
              (std::vector<std::string>{"CAMERA00_000.png", "CAMERA00_001.png", "KVD_RESS_002.png",
                                        "KVD_RESS_015.png"}));
    const std::string text = log.text();
    EXPECT_NE(text.find("[MAIN] Background export: 4 pictures in backgrounds_export/\n"), std::string::npos) << text;
    // find equal to rfind means the line occurs once, so the second start did not begin another
    // run.
    EXPECT_EQ(text.find("pictures in"), text.rfind("pictures in"));   // one run only

    struct Case {
        const char* file;
        int x, y;
        uint8_t index;
        const fx::Bytes* palette;
    };
    // The expected indices all follow x + 2y plus the picture's argument, cut to a byte. For
    // example, 319 + 398 + 9 = 726 wraps to 214.
    const Case cases[] = {
        {"CAMERA00_000.png", 3, 4, 11, &pal},
        {"CAMERA00_001.png", 0, 0, 5, &pal},       // from byte 770
        {"KVD_RESS_002.png", 319, 199, uint8_t(319 + 398 + 9), &second},
        {"KVD_RESS_015.png", 10, 1, 13, &pal},
    };
    for (const Case& c : cases) {
        Png png(fs::path("backgrounds_export") / c.file, 4);
        ASSERT_NE(png.image.pixels, nullptr) << c.file;
        ASSERT_EQ(png.image.width, 320);
        ASSERT_EQ(png.image.height, 200);
        uint8_t rgb[3];
        // The expected colour is the index looked up in that case's palette. Only red, green and
        // blue are checked, not alpha.
        fx::paletteColour(*c.palette, c.index, rgb);
        const uint8_t* p = png.at(c.x, c.y, 4);
        EXPECT_EQ(p[0], rgb[0]) << c.file;
        EXPECT_EQ(p[1], rgb[1]) << c.file;
        EXPECT_EQ(p[2], rgb[2]) << c.file;
    }
}

TEST_F(Exports, LaterGamePictureWithItsOwnPaletteKeepsItsColours)
{
    gameId = 2;
    fx::Bytes gamePal(768, 10);   // 6-bit: every component 10 * 255 / 63 = 40
    // The first entry carries its own 6-bit palette after the picture; the second has none and
    // falls back to the game palette.
    data.write("CAMERA03.PAK", pakOf({concat(fx::exportPicture(0), fx::exportPalette6()), fx::exportPicture(0)}));
    std::vector<fx::Bytes> ress(4, fx::Bytes(8, 0));
    ress[3] = gamePal;
    data.write("KVD_RESS.PAK", pakOf(ress));
    startBackgroundExport();
    waitWhileRunning();
    EXPECT_EQ(getBackgroundExportCount(), 2);
    // Pixel (7, 0) is index 7: own palette (7, 56, 20) widened; the plain picture uses the game palette.
    Png own("backgrounds_export/CAMERA03_000.png", 4);
    Png plain("backgrounds_export/CAMERA03_001.png", 4);
    ASSERT_NE(own.image.pixels, nullptr);
    ASSERT_NE(plain.image.pixels, nullptr);
    // 6-bit components widen by * 255 / 63 with integer division: 7 gives 28, 56 gives 226 and 20
    // gives 80.
    EXPECT_EQ(own.at(7, 0, 4)[0], 7 * 255 / 63);
    EXPECT_EQ(own.at(7, 0, 4)[1], 56 * 255 / 63);
    EXPECT_EQ(own.at(7, 0, 4)[2], 20 * 255 / 63);
    EXPECT_EQ(plain.at(7, 0, 4)[0], 40);
    EXPECT_EQ(plain.at(7, 0, 4)[2], 40);
}

TEST_F(Exports, BackgroundExportWithoutAPaletteFails)
{
    gameId = 0;
    data.write("CAMERA00.PAK", pakOf({fx::exportPicture(1)}));
    // No KVD_RESS; one that stops before entry 3; an entry 3 too short.
    const std::vector<std::vector<fx::Bytes>> archives = {
        {}, {fx::exportPalette8(), fx::exportPalette8()}, {{}, {}, {}, fx::Bytes(767, 9)}};
    for (size_t i = 0; i < archives.size(); ++i) {
        SCOPED_TRACE(i);
        // Removes the previous round's archive. An empty entry list then leaves no KVD_RESS at
        // all, which is the first case.
        fs::remove(data.path() / "KVD_RESS.PAK");
        if (!archives[i].empty()) data.write("KVD_RESS.PAK", pakOf(archives[i]));
        fx::LogCapture log;
        startBackgroundExport();
        waitWhileRunning();
        EXPECT_EQ(getBackgroundExportState(), 3);
        EXPECT_TRUE(log.contains("[MAIN] Background export: the game palette (KVD_RESS 3) could not be read\n"))
            << log.text();
        EXPECT_FALSE(fs::exists(fs::path(getExportsFolder()) / "CAMERA00_000.png")) << "no black pictures";
    }
}

TEST_F(Exports, LaterGameMasksAndGuides)
{
    gameId = 3;
    const fx::MaskPixels a = fx::rasteriseRect(10, 20, 30, 25);
    const fx::MaskPixels b = fx::rasteriseRect(300, 190, 319, 199);
    // One mask entry with two views of one mask each, which is why the files are named mask_0_0
    // and mask_1_0 (view, then mask).
    fx::writeMasks(data, 0, {fx::makeMaskEntry({{fx::encodeMask(a)}, {fx::encodeMask(b)}})});
    data.write("CAMERA00.PAK", pakOf({fx::exportPicture(0)}));
    std::vector<fx::Bytes> ress(4, fx::Bytes(8, 0));
    // 63 is the 6-bit maximum, and 63 * 255 / 63 = 255, so the guide's background is white.
    ress[3] = fx::Bytes(768, 63);   // white once widened
    data.write("KVD_RESS.PAK", pakOf(ress));

    fx::LogCapture log;
    startMaskExport();
    waitWhileRunning();
    EXPECT_EQ(getMaskExportState(), 2);
    EXPECT_EQ(getMaskExportCount(), 2);
    EXPECT_TRUE(log.contains("[MAIN] Mask export: 2 masks in backgrounds_export/masks/ (guides in "
                             "backgrounds_export/masks_guides/)\n"))
        << log.text();
    EXPECT_EQ(filesIn("backgrounds_export/masks"),
              (std::vector<std::string>{"CAMERA00_000_mask_0_0.png", "CAMERA00_000_mask_1_0.png"}));
    EXPECT_EQ(filesIn("backgrounds_export/masks_guides"),
              (std::vector<std::string>{"CAMERA00_000_mask_0_0_guide.png", "CAMERA00_000_mask_1_0_guide.png"}));
    Png mask("backgrounds_export/masks/CAMERA00_000_mask_0_0.png", 1);
    ASSERT_NE(mask.image.pixels, nullptr);
    EXPECT_EQ(0, memcmp(mask.image.pixels, a.data(), 64000));
    Png guide("backgrounds_export/masks_guides/CAMERA00_000_mask_0_0_guide.png", 4);
    ASSERT_NE(guide.image.pixels, nullptr);
    // Inside: (255 + 510) / 3, 255 / 3, 255 / 3; outside: white.
    EXPECT_EQ(guide.at(10, 20, 4)[0], 255);
    EXPECT_EQ(guide.at(10, 20, 4)[1], 85);
    EXPECT_EQ(guide.at(10, 20, 4)[2], 85);
    // Pixel (9, 20) is just left of the rectangle, which starts at x 10, so it keeps the white
    // background.
    EXPECT_EQ(guide.at(9, 20, 4)[1], 255);
}

TEST_F(Exports, FirstGameMaskWithA65PointPolygonIsDroppedAlone)
{
    gameId = 0;
    fx::PointList many;
    // 65 points along x 100 to 164, with y alternating between 60 and 50.
    for (int i = 0; i < 65; ++i) many.push_back({int16_t(100 + i), int16_t(i % 2 ? 50 : 60)});
    fx::ViewSpec view;
    view.polygonMasks = {
        {{{0, 0, 1, 1}}, {{{10, 10}, {60, 10}, {60, 40}, {10, 40}}}},
        {{{0, 0, 1, 1}}, {many}},
        {{{0, 0, 1, 1}, {2, 2, 3, 3}}, {{{200, 100}, {250, 100}, {250, 150}, {200, 150}}}},
    };
    fx::FloorSpec floor;
    floor.gameId = 0;
    floor.rooms = {{0, 0, 0, {0}, {}, {}}};
    floor.cameras = {fx::CameraSpec{0, 0, 0, 0, 0, 0, 0, 300, 250, {view}}};
    fx::writeFloor(data, 0, floor);
    data.write("CAMERA00.PAK", pakOf({fx::exportPicture(0)}));
    std::vector<fx::Bytes> ress(4, fx::Bytes(8, 0));
    ress[3] = fx::exportPalette8();
    data.write("KVD_RESS.PAK", pakOf(ress));

    startMaskExport();
    waitWhileRunning();
    // Only the middle mask, with 65 points, is dropped. Masks 0 and 2 are still written and keep
    // their own numbers, so there is a gap at mask_0_1.
    EXPECT_EQ(getMaskExportCount(), 2);
    EXPECT_EQ(filesIn("backgrounds_export/masks"),
              (std::vector<std::string>{"CAMERA00_000_mask_0_0.png", "CAMERA00_000_mask_0_2.png"}));
    Png mask("backgrounds_export/masks/CAMERA00_000_mask_0_2.png", 1);
    ASSERT_NE(mask.image.pixels, nullptr);
    // (225, 125) lies inside the square from 200 to 250 and 100 to 150. (199, 125) is just left of
    // it, and (10, 10) is the first mask's corner, which is not in this one.
    EXPECT_EQ(mask.at(225, 125, 1)[0], 255);
    EXPECT_EQ(mask.at(199, 125, 1)[0], 0);
    EXPECT_EQ(mask.at(10, 10, 1)[0], 0);
}

TEST_F(Exports, QuenmarMasksAreRefused)
{
    gameId = 4;
    fx::LogCapture log;
    startMaskExport();
    // The refusal happens inside the start call: the state is already 3 and no export thread is
    // running.
    EXPECT_EQ(getMaskExportState(), 3);
    EXPECT_FALSE(isExportRunning());
    EXPECT_TRUE(log.contains("[MAIN] Mask export: only Noctavel 1, 2 and 3 and Vethra\n"));
}

TEST_F(Exports, SequenceFramesFollowTheirDeltas)
{
    gameId = 1;   // one sequence, "PERE"
    EXPECT_TRUE(gameHasSequences());
    const fx::Bytes pal = fx::exportPalette6();
    // First entry: a 768-byte palette followed by 64000 pixels of index 3.
    fx::Bytes first = concat(pal, fx::Bytes(64000, 3));
    // Delta: u32 0, then "1 v" sets one pixel, "3 n v" n pixels, 0 ends.
    fx::Bytes delta = {0, 0, 0, 0, 1, 9, 3, 4, 7, 0};
    // A 64000-byte entry whose leading uint32 is above 63,999, with 12 in every other byte. Frame
    // 2's pixel 5 reads 12, not the 3 from frame 1, so the entry is read as a whole picture rather
    // than a delta.
    fx::Bytes whole(64000, 12);
    whole[0] = 0xFF;   // first uint32 above 63,999
    whole[1] = 0xFF;
    data.write("PERE.PAK", pakOf({first, delta, whole}));

    fx::LogCapture log;
    startSequenceExport();
    waitWhileRunning();
    EXPECT_EQ(getSequenceExportState(), 2);
    EXPECT_EQ(getSequenceExportCount(), 3);
    const std::string text = log.text();
    // The per-sequence line uses the background export prefix, while the total line uses the
    // sequence export prefix.
    EXPECT_NE(text.find("[MAIN] Background export: sequence PERE, 3 frames\n"), std::string::npos) << text;
    EXPECT_NE(text.find("[MAIN] Sequence export: 3 frames in backgrounds_export/sequences/\n"), std::string::npos);
    EXPECT_EQ(filesIn("backgrounds_export/sequences/PERE"),
              (std::vector<std::string>{"000.png", "001.png", "002.png"}));
    Png frame1("backgrounds_export/sequences/PERE/001.png", 4);
    ASSERT_NE(frame1.image.pixels, nullptr);
    // Pixel 0 = 9, pixels 1..4 = 7, pixel 5 unchanged (3).
    EXPECT_EQ(frame1.at(0, 0, 4)[0], 9 * 255 / 63);
    EXPECT_EQ(frame1.at(1, 0, 4)[0], 7 * 255 / 63);
    EXPECT_EQ(frame1.at(4, 0, 4)[0], 7 * 255 / 63);
    EXPECT_EQ(frame1.at(5, 0, 4)[0], 3 * 255 / 63);
    Png frame2("backgrounds_export/sequences/PERE/002.png", 4);
    ASSERT_NE(frame2.image.pixels, nullptr);
    EXPECT_EQ(frame2.at(5, 0, 4)[0], 12 * 255 / 63);
}

TEST_F(Exports, SequenceWithAShortFirstEntryIsSkipped)
{
    gameId = 1;
    // 64767 bytes is one short of the 768 + 64000 = 64768 that a palette plus a full picture
    // needs.
    data.write("PERE.PAK", pakOf({fx::Bytes(64767, 1), fx::Bytes(64000, 2)}));
    fx::LogCapture log;
    startSequenceExport();
    waitWhileRunning();
    EXPECT_EQ(getSequenceExportState(), 3);
    EXPECT_EQ(getSequenceExportCount(), 0);
    EXPECT_TRUE(log.contains("[MAIN] Sequence export: 0 frames in backgrounds_export/sequences/\n"));
    // A skipped sequence leaves no folder behind.
    EXPECT_FALSE(fs::exists("backgrounds_export/sequences/PERE"));
}

// writePalettedPng has to return false when the parent folder is missing, when the path is a
// directory, and on /dev/full, where writes fail for lack of space. The last case only runs where
// that device exists.
TEST(PalettedPng, ReportsFailureWhenTheFileCannotBeWritten)
{
    fx::DataFolder dir;
    const fx::Bytes pixels(64000, 1);
    const fx::Bytes pal = fx::exportPalette8();
    EXPECT_TRUE(writePalettedPng((dir.path() / "a.png").string(), pixels.data(), pal.data()));
    EXPECT_FALSE(writePalettedPng((dir.path() / "missing" / "a.png").string(), pixels.data(), pal.data()));
    dir.mkdir("folder.png");
    EXPECT_FALSE(writePalettedPng((dir.path() / "folder.png").string(), pixels.data(), pal.data()));
    if (fs::exists("/dev/full")) {
        EXPECT_FALSE(writePalettedPng("/dev/full", pixels.data(), pal.data()));
    }
}

} // namespace

namespace {

// The three exports on the small data of each game.
class ExportsOfEachGame : public ::testing::TestWithParam<int> {};

// Runs the background, mask and sequence exports one after another on the sample data of each
// game. Unlike the fixture's helper, this wait does not assert, so a slow export shows up through
// the later checks instead.
TEST_P(ExportsOfEachGame, NamesCountsAndLines)
{
    const int game = GetParam();
    fx::DataFolder data, work;
    const fs::path saved = fs::current_path();
    fs::current_path(work.path());
    dataFolderPath = data.str() + "/";
    gameId = game;
    fx::writeExportGame(data, game);
    auto wait = [] {
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (isExportRunning() && std::chrono::steady_clock::now() < until)
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
    };
    auto names = [](const fs::path& folder) {
        std::vector<std::string> out;
        std::error_code ec;
        // The error_code overload gives an empty list for a missing folder instead of throwing.
        for (const auto& e : fs::directory_iterator(folder, ec))
            if (e.is_regular_file()) out.push_back(e.path().filename().string());
        std::sort(out.begin(), out.end());
        return out;
    };
    fx::LogCapture log;
    startBackgroundExport();
    wait();
    startMaskExport();
    wait();
    startSequenceExport();
    wait();
    const std::string text = log.text();

    // Game 0 exports KVD_RESS entries 2 and 15; the other games export entries 4 and 5.
    const std::vector<std::string> backgrounds =
        game == 0 ? std::vector<std::string>{"CAMERA00_000.png", "CAMERA00_001.png", "CAMERA00_002.png",
                                             "CAMERA01_000.png", "KVD_RESS_002.png", "KVD_RESS_015.png"}
                  : std::vector<std::string>{"CAMERA00_000.png", "CAMERA00_001.png", "CAMERA00_002.png",
                                             "CAMERA01_000.png", "KVD_RESS_004.png", "KVD_RESS_005.png"};
    EXPECT_EQ(names("backgrounds_export"), backgrounds);
    EXPECT_EQ(getBackgroundExportCount(), 6);
    EXPECT_NE(text.find("[MAIN] Background export: 6 pictures in backgrounds_export/\n"), std::string::npos) << text;

    // The first game's CAMERA00 entry 2 has no camera record: no masks.
    const std::vector<std::string> masks =
        game == 0 ? std::vector<std::string>{"CAMERA00_000_mask_0_0.png", "CAMERA00_000_mask_0_1.png",
                                             "CAMERA00_001_mask_0_0.png"}
                  : std::vector<std::string>{"CAMERA00_000_mask_0_0.png", "CAMERA00_001_mask_0_0.png",
                                             "CAMERA00_001_mask_0_1.png"};
    EXPECT_EQ(names("backgrounds_export/masks"), masks);
    EXPECT_EQ(names("backgrounds_export/masks_guides").size(), 3u);
    EXPECT_EQ(getMaskExportState(), 2);
    EXPECT_NE(text.find("[MAIN] Mask export: 3 masks in backgrounds_export/masks/ (guides in "
                        "backgrounds_export/masks_guides/)\n"),
              std::string::npos)
        << text;

    // Game 0 has no sequences, so its export ends in state 3 with a zero-frame line.
    if (game == 0) {
        EXPECT_FALSE(gameHasSequences());
        EXPECT_EQ(getSequenceExportState(), 3);
        EXPECT_NE(text.find("[MAIN] Sequence export: 0 frames in backgrounds_export/sequences/\n"), std::string::npos);
    } else {
        EXPECT_TRUE(gameHasSequences());
        const std::string name = getSequenceName(0);
        EXPECT_EQ(names("backgrounds_export/sequences/" + name), (std::vector<std::string>{"000.png", "001.png"}));
        EXPECT_EQ(getSequenceExportState(), 2);
        EXPECT_NE(text.find("[MAIN] Background export: sequence " + name + ", 2 frames\n"), std::string::npos)
            << text;
        EXPECT_NE(text.find("[MAIN] Sequence export: 2 frames in backgrounds_export/sequences/\n"),
                  std::string::npos);
    }
    // Not a fixture, so the globals are restored here. Only EXPECT checks come before this, so
    // these lines always run.
    dataFolderPath.clear();
    gameId = 0;
    fs::current_path(saved);
}

// Games 0 to 3. Game 4, whose masks are refused, is not among them.
INSTANTIATE_TEST_SUITE_P(Games, ExportsOfEachGame, ::testing::Values(0, 1, 2, 3));

} // namespace
