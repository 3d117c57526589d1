/*
 * Tests camera setup for one room: the loaded background and palette, angles, position,
 * projection, and the per-view masks. Games 1 to 3 decode masks from the mask archive, while game
 * 0 rasterises them from camera polygons. Further tests cover background replacement by game,
 * floor and flag, short, oversized and missing background entries, the background hook, rotation
 * and placement helpers, scene capture without a texture, and the sine table. setUpCamera writes
 * the floor and one pattern background, loads floor 0, enters room 0 and runs setupCamera with the
 * requested cameraSetupNeeded. The tests read the globals and render records that setup fills.
 */
#include "world/camera.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <numbers>

#include "fixtures/pak.h"
#include "platform/hooks.h"
#include "world/sineTable.h"
#include "worldTestSupport.h"

namespace {

using fx::CameraSpec;
using fx::FloorSpec;
using fx::ViewSpec;

// Room 0 (origin 10, 20, 30) watched by camera 0 with the given views.
FloorSpec oneCamera(int game, std::vector<ViewSpec> views)
{
    FloorSpec f;
    f.gameId = game;
    f.rooms = {{10, 20, 30, {0}, {}, {}}};
    // The room sits at 10, 20, 30 and the camera at 15, 25, 35. Setup gives a position of 10 * (15
    // - 10) = 50 in x and 10 * (20 - 25) = -50 in y and likewise -50 in z. The camera's angles are
    // 100, 200 and 300, and its projection values are -40, 500 and 400.
    CameraSpec c{100, 200, 300, 15, 25, 35, -40, 500, 400, std::move(views)};
    f.cameras = {c};
    return f;
}

ViewSpec viewWithMasks(int16_t room, size_t masks)
{
    ViewSpec v;
    v.room = room;
    // One 100-by-100 zone centred on the origin. Each mask zone gets a one-unit rectangle.
    v.zones = {{{-50, -50}, {50, -50}, {50, 50}, {-50, 50}}};
    v.maskZones.assign(masks, {{0, 0, 1, 1}});
    return v;
}

class CameraTest : public WorldTest {
protected:
    // need: cameraSetupNeeded as the caller asks (2 after a start or a load).
    void setUpCamera(const FloorSpec& f, int32_t need = 1)
    {
        fx::writeFloor(data, 0, f);
        fx::writeBackgrounds(data, 0, {fx::patternBackground(7)});
        loadFloor(0);
        ChangeSalle(0);
        // Passes cameraSetupNeeded through, because CameraTest expects 2 only after a start or
        // load. drawSceneMode is cleared so each test sees the value setup picks: 2 for game 2 and
        // 1 for game 1 in these tests.
        cameraSetupNeeded = need;
        drawSceneMode = 0;
        setupCamera();
    }
};

TEST_F(CameraTest, SetUpLoadsPictureMasksAndProjection)
{
    selectGame(2);
    ViewSpec v0 = viewWithMasks(0, 2);
    v0.floorAnims = std::vector<std::vector<fx::RectSpec>>{{{0, 0, 1, 1}}, {{2, 2, 3, 3}}, {}};
    // Three views; the mask entry has blocks for two; view 1 has 2 mask zones
    // and 3 records.
    FloorSpec f = oneCamera(2, {v0, viewWithMasks(0, 2), viewWithMasks(0, 1)});
    const fx::MaskPixels m0 = fx::rasteriseRect(10, 20, 30, 25);
    const fx::MaskPixels m1 = fx::unite(fx::rasteriseRect(300, 190, 319, 199), fx::rasteriseRect(0, 0, 2, 2));
    const fx::MaskPixels m2 = fx::rasterisePolygon({{100, 100}, {150, 150}, {50, 150}});
    fx::writeMasks(data, 0,
                   {fx::makeMaskEntry({{fx::encodeMask(m0, 9), fx::encodeMask(m1)},
                                       {fx::encodeMask(m2), fx::encodeMask(m0), fx::encodeMask(m1)}})});
    setUpCamera(f, 2);

    EXPECT_EQ(currentCamera, 0);
    EXPECT_EQ(cameraSetupNeeded, 0);
    EXPECT_EQ(drawSceneMode, 2);
    EXPECT_EQ(backgroundChanged, 1);
    EXPECT_EQ(Aux[0], 7);
    // patternBackground(n) stores n + x + y at each pixel, so the bottom-right pixel is 7 + 319 +
    // 199, truncated to 8 bits. The first byte of Aux tells which picture was loaded.
    EXPECT_EQ(Aux[319 + 320 * 199], static_cast<uint8_t>(7 + 319 + 199));
    EXPECT_EQ(0, memcmp(Aux, Aux2, 64000));
    // The interface colours replace the first 16 entries, then 6-bit widening.
    EXPECT_EQ(currentPalette[3 * 7 + 0], 255);
    EXPECT_EQ(currentPalette[3 * 7 + 1], 5 * 255 / 63);
    EXPECT_EQ(currentPalette[3 * 16 + 2], (63 - 16) * 255 / 63);

    EXPECT_EQ(cameraAngles.alpha.angle, 100);
    EXPECT_EQ(cameraAngles.beta.sine, sineTable[200]);
    // The cosine of 300 is read from the sine entry a quarter turn further on: 300 + 256 = 556.
    EXPECT_EQ(cameraAngles.gamma.cosine, sineTable[556]);
    EXPECT_EQ(cameraAngles.alpha.active, 1);
    EXPECT_EQ(cameraPosition.x, 10 * (15 - 10));
    EXPECT_EQ(cameraPosition.y, 10 * (20 - 25));
    EXPECT_EQ(cameraPosition.z, 10 * (30 - 35));
    EXPECT_EQ(projection.centreX, 160);
    EXPECT_EQ(projection.centreY, 100);
    EXPECT_EQ(projection.depthOffset, -40);
    EXPECT_EQ(projection.scaleX, 500);
    EXPECT_EQ(projection.scaleY, 400);

    ASSERT_EQ(cameraMasks.size(), 3u);
    ASSERT_EQ(cameraMasks[0].size(), 2u);
    ASSERT_EQ(cameraMasks[1].size(), 2u);
    // The mask entry has blocks for views 0 and 1 only. View 2's single zone gets a blank
    // 64000-byte mask.
    ASSERT_EQ(cameraMasks[2].size(), 1u);
    EXPECT_EQ(cameraMasks[0][0].pixels, m0);
    EXPECT_EQ(cameraMasks[0][0].extra, 9);
    EXPECT_EQ(cameraMasks[0][1].pixels, m1);
    EXPECT_EQ(cameraMasks[1][0].pixels, m2);
    EXPECT_EQ(cameraMasks[1][1].pixels, m0);
    EXPECT_EQ(cameraMasks[2][0].pixels, fx::MaskPixels(64000, 0));
    EXPECT_EQ(cameraMasks[2][0].extra, 1);
    // Five records: two from view 0's block and three from view 1's. The fourth record is view 1,
    // mask 1.
    ASSERT_EQ(recordedMasks.size(), 5u);
    EXPECT_EQ(recordedMasks[0].pixels, m0);
    EXPECT_EQ(recordedMasks[0].x1, 10);
    EXPECT_EQ(recordedMasks[0].y2, 25);
    EXPECT_EQ(recordedMasks[3].view, 1);
    EXPECT_EQ(recordedMasks[3].mask, 1);
    // m0 starts at x 10, y 20, so that pixel is set and the one at x 9 is not.
    EXPECT_EQ(isMaskPixelSet(0, 0, 10, 20), 1);
    EXPECT_EQ(isMaskPixelSet(0, 0, 9, 20), 0);

    EXPECT_EQ(recordedFloorSpriteSets, (std::vector<int32_t>{0}));
    // View 0's three floor-animation lists start in order. The animation state is cleared once.
    EXPECT_EQ(recordedFloorAnimStarts, (std::vector<int32_t>{0, 1, 2}));
    EXPECT_EQ(recordedFloorAnimClears, 1);
}

TEST_F(CameraTest, MaskPixelTestBounds)
{
    selectGame(1);
    fx::writeMasks(data, 0, {fx::makeMaskEntry({{fx::encodeMask(fx::rasteriseRect(0, 0, 319, 199))}})});
    setUpCamera(oneCamera(1, {viewWithMasks(0, 1)}));
    EXPECT_EQ(drawSceneMode, 1);
    EXPECT_EQ(isMaskPixelSet(0, 0, 0, 0), 1);
    EXPECT_EQ(isMaskPixelSet(0, 0, 319, 199), 1);
    // Coordinates outside 0..319 by 0..199, a mask index past the view's single zone, and a view
    // index past the list or negative all read as 0.
    EXPECT_EQ(isMaskPixelSet(0, 0, -1, 0), 0);
    EXPECT_EQ(isMaskPixelSet(0, 0, 0, 200), 0);
    EXPECT_EQ(isMaskPixelSet(0, 1, 0, 0), 0);
    EXPECT_EQ(isMaskPixelSet(1, 0, 0, 0), 0);
    EXPECT_EQ(isMaskPixelSet(-1, 0, 0, 0), 0);
}

TEST_F(CameraTest, DamagedMaskEntriesSetNothingOutside)
{
    selectGame(3);
    // A run that reaches pixel 64,000: line at y 199 from x 300, 30 pixels.
    fx::Bytes late;
    for (int v : {300, 199, 319, 199, 0, 1, 1})
        late.push_back(static_cast<uint8_t>(v & 0xFF)), late.push_back(static_cast<uint8_t>(v >> 8));
    late.push_back(0);
    late.push_back(30);
    // A mask whose second line claims more runs than the entry holds.
    fx::Bytes cut;
    for (int v : {0, 0, 10, 1, 0, 2, 1})
        cut.push_back(static_cast<uint8_t>(v & 0xFF)), cut.push_back(static_cast<uint8_t>(v >> 8));
    cut.insert(cut.end(), {0, 5, 200, 0});
    fx::Bytes entry = fx::makeMaskEntry({{late, cut}});
    // The third mask zone has no record: an empty mask.
    fx::writeMasks(data, 0, {entry});
    setUpCamera(oneCamera(3, {viewWithMasks(0, 3)}));
    ASSERT_EQ(cameraMasks[0].size(), 3u);
    const fx::MaskPixels& p = cameraMasks[0][0].pixels;
    // The run starts at 199 * 320 + 300 = 63980. Only 20 of its 30 pixels fit before 64000, and
    // none are written beyond.
    EXPECT_EQ(std::count(p.begin(), p.end(), 255), 20);   // 300..319 of the last row
    const fx::MaskPixels& q = cameraMasks[0][1].pixels;
    EXPECT_EQ(std::count(q.begin(), q.end(), 255), 5);    // first line only
    EXPECT_EQ(cameraMasks[0][2].lineCount, 1);

    // The alternate masks of the third game's floor 1 come from "NASK".
    fx::LogCapture log;
    // Sets CVars[11], which for the third game's floor 1 switches to the alternate masks from
    // NASK01. That archive is never written, so loading warns and no masks are kept.
    CVars[11] = 1;
    fx::writeFloor(data, 1, oneCamera(3, {viewWithMasks(0, 1)}));
    fx::writeBackgrounds(data, 1, {fx::patternBackground(0)});
    loadFloor(1);
    ChangeSalle(0);
    setupCamera();
    EXPECT_TRUE(log.contains("[MASK] Warning: loadPak returned NULL for NASK01 index 0\n"));
    EXPECT_TRUE(cameraMasks.empty());
}

TEST_F(CameraTest, FirstGameMasksComeFromTheCameraPolygons)
{
    ViewSpec v;
    v.room = 0;
    const fx::PointList square = {{10, 10}, {60, 10}, {60, 40}, {10, 40}};
    const fx::PointList triangle = {{200, 50}, {250, 100}, {150, 100}};
    // Each mask is a list of rectangles and a list of polygons: mask 0 joins the square and the
    // triangle, mask 1 has neither, and mask 2 has only the triangle.
    v.polygonMasks = {{{{0, 0, 1, 1}}, {square, triangle}}, {{}, {}}, {{{1, 1, 2, 2}, {3, 3, 4, 4}}, {triangle}}};
    setUpCamera(oneCamera(0, {v}));
    ASSERT_EQ(recordedMasks.size(), 3u);
    EXPECT_EQ(recordedMasks[0].pixels, fx::unite(fx::rasterisePolygon(square), fx::rasterisePolygon(triangle)));
    // The polygons span x 10..250 and y 10..100. The recorded box is one pixel wider on every
    // side.
    EXPECT_EQ(recordedMasks[0].x1, 9);
    EXPECT_EQ(recordedMasks[0].y1, 9);
    EXPECT_EQ(recordedMasks[0].x2, 251);
    EXPECT_EQ(recordedMasks[0].y2, 101);
    // A mask without polygons still gets its texture (box from the start values).
    EXPECT_EQ(recordedMasks[1].pixels, fx::MaskPixels(64000, 0));
    EXPECT_EQ(recordedMasks[1].x1, 318);
    EXPECT_EQ(recordedMasks[1].y2, 1);
    EXPECT_EQ(recordedMasks[2].pixels, fx::rasterisePolygon(triangle));
    // The draw target is back to null once setup finishes.
    EXPECT_EQ(maskDrawTarget, nullptr);
    // The first game keeps its palette.
    EXPECT_EQ(recordedFloorSpriteSets.size(), 0u);
}

TEST_F(CameraTest, FirstGameMaskWarnings)
{
    ViewSpec v;
    v.room = 0;
    fx::PointList tooMany(65, {1, 1});
    v.polygonMasks = {{{}, {{{1, 1}, {2, 2}, {3, 1}}, tooMany}}, {{}, {{{5, 5}}}}};
    FloorSpec f = oneCamera(0, {v});
    fx::LogCapture log;
    setUpCamera(f);
    // 65 points is refused with a warning, as the test expects. That leaves mask 0 without a
    // texture, so only mask 1 is recorded.
    EXPECT_TRUE(log.contains("[MASK] Warning: invalid numPoints 65 for camera 0 mask 0 poly 1\n"));
    ASSERT_EQ(recordedMasks.size(), 1u);   // mask 0 has no texture
    EXPECT_EQ(recordedMasks[0].mask, 1);
    EXPECT_EQ(recordedMasks[0].pixels[5 * 320 + 5], 255);   // one point plots a pixel

    // Counts above 256 skip the view / the mask.
    fx::Bytes camera = fx::makeCameraRecord(f.cameras[0], 0);
    // The two bytes at offset 22 of the record hold the offset of the mask list, as the test reads
    // them. The count stored there is overwritten with 0x0101, which is 257.
    const size_t maskList = static_cast<size_t>(camera[20 + 2] | (camera[20 + 3] << 8));
    camera[maskList] = 0x01;
    camera[maskList + 1] = 0x01;   // 257 masks
    data.write("ETAGE00.PAK", fx::makePak({{.bytes = fx::makeRoomsBlock(f)},
                                            {.bytes = fx::makeOffsetBlock({camera})}}));
    clearRenderRecords();
    loadFloor(0);
    ChangeSalle(0);
    setupCamera();
    EXPECT_TRUE(log.contains("[MASK] Warning: invalid numMask 257 for camera 0 room 0\n"));
    EXPECT_TRUE(recordedMasks.empty());
}

TEST_F(CameraTest, BackgroundReplacements)
{
    struct Case {
        const char* name;
        int game, floor, room, camera;
        int define, value;   // symbolic id (games 0, 2) or direct slot (game 3)
        int ressEntry;       // -1: the camera's own picture
    };
    // Games 0 and 2 store the flag through cvarIndexOf(define). Game 3 uses define as the CVars
    // index itself. ressEntry names the KVD_RESS picture expected instead of the camera's own.
    const Case cases[] = {
        {"first game, define 12 set", 0, 6, 0, 8, 12, 1, 19},
        {"first game, define 12 clear", 0, 6, 0, 8, 12, 0, -1},
        {"first game, floor 7 camera 1", 0, 7, 0, 1, 12, 1, 16},
        {"second game, floor 11", 2, 11, 0, 13, 20, 1, 8},
        {"third game, row define clear", 3, 0, 15, 1, 6, 0, -1},
        {"third game, row define set", 3, 0, 15, 1, 6, 1, 5},
        {"third game, later row", 3, 13, 14, 5, 8, 3, 11},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh data folder for each case, so one case's archives cannot satisfy another.
        fx::DataFolder folder;
        dataFolderPath = folder.str() + "/";
        selectGame(c.game);
        if (c.game == 3)
            CVars[c.define] = static_cast<int16_t>(c.value);
        else
            CVars[cvarIndexOf(c.define)] = static_cast<int16_t>(c.value);
        std::vector<fx::Bytes> own, ress;
        // Own pictures are seeded 0 to 20 and KVD_RESS pictures 100 to 120. Aux[0] therefore tells
        // the camera index or 100 plus the replacement entry.
        for (int i = 0; i <= 20; ++i) {
            own.push_back(fx::patternBackground(static_cast<uint8_t>(i)));
            ress.push_back(fx::patternBackground(static_cast<uint8_t>(100 + i)));
        }
        fx::writeBackgrounds(folder, c.floor, own);
        folder.write("KVD_RESS.PAK", fx::makePak([&] {
                         std::vector<fx::PakEntry> e;
                         for (const fx::Bytes& b : ress)
                             e.push_back({.bytes = b});
                         return e;
                     }()));
        currentFloor = static_cast<int16_t>(c.floor);
        currentRoom = static_cast<int16_t>(c.room);
        loadCameraBackground(c.camera);
        EXPECT_EQ(Aux[0], c.ressEntry >= 0 ? 100 + c.ressEntry : c.camera);
    }
}

TEST_F(CameraTest, BackgroundLargerThanTheWorkBufferIsRefused)
{
    fx::Bytes big(70000, 3);
    fx::writeBackgrounds(data, 0, {big});
    currentFloor = 0;
    memset(Aux, 9, kAuxBufferBytes);
    fx::LogCapture log;
    loadCameraBackground(0);
    EXPECT_TRUE(log.contains("[CAMERA] Background CAMERA00 entry 0 is 70000 bytes"));
    // The 70000-byte entry is refused and Aux keeps its previous contents.
    EXPECT_EQ(Aux[0], 9);
}

TEST_F(CameraTest, ShortBackgroundIsBlackBelowWhatItHolds)
{
    struct Case {
        int game;
        size_t bytes;
        const char* line;
    };
    // Game 0 expects 64000 bytes. Games 2 and 3 expect 64768, the picture plus a 768-byte palette.
    // With 64100 bytes all pixels load but the palette is incomplete, so it is kept.
    const Case cases[] = {
        {0, 1000, "[CAMERA] Background CAMERA00 entry 0 holds 1000 bytes of 64000; the rest is black\n"},
        {2, 1000, "[CAMERA] Background CAMERA00 entry 0 holds 1000 bytes of 64768; the rest is black, the palette kept\n"},
        {3, 64100, "[CAMERA] Background CAMERA00 entry 0 holds 64100 bytes of 64768; the palette kept\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        selectGame(c.game);
        fx::writeBackgrounds(data, 0, {fx::Bytes(c.bytes, 3)});
        currentFloor = 0;
        memset(Aux, 9, kAuxBufferBytes);   // the last camera's picture and palette
        memset(currentPalette, 0x55, sizeof currentPalette);
        fx::LogCapture log;
        loadCameraBackground(0);
        EXPECT_TRUE(log.contains(c.line)) << log.text();
        const size_t pixels = std::min<size_t>(c.bytes, 64000);
        // The first min(bytes, 64000) pixels come from the entry. The rest of the picture becomes
        // 0 instead of keeping the old 9s.
        EXPECT_EQ(std::count(Aux, Aux + pixels, 3), static_cast<ptrdiff_t>(pixels));
        EXPECT_EQ(std::count(Aux + pixels, Aux + 64000, 0), static_cast<ptrdiff_t>(64000 - pixels));
        EXPECT_EQ(std::count(currentPalette, currentPalette + 768, 0x55), 768) << "palette kept";
    }
}

TEST_F(CameraTest, MissingBackgroundEntryKeepsThePictureAndOnlyAMissingArchiveIsFatal)
{
    static int s_hookCalls = 0;
    s_hookCalls = 0;
    hookBackgroundLoaded = [](const char*, int32_t, const uint8_t*) { ++s_hookCalls; };
    selectGame(2);
    fx::writeBackgrounds(data, 0, {fx::patternBackground(0)});
    currentFloor = 0;
    memset(Aux, 9, kAuxBufferBytes);
    fx::LogCapture log;
    // Entry 5 is not in CAMERA00. The log names it, Aux keeps every old byte and the hook is not
    // called.
    loadCameraBackground(5);
    hookBackgroundLoaded = nullptr;
    EXPECT_TRUE(log.contains("[CAMERA] Background CAMERA00 entry 5 missing; the last picture stays\n"));
    EXPECT_EQ(Aux[0], 9);
    EXPECT_EQ(Aux[kAuxBufferBytes - 1], 9);
    EXPECT_EQ(s_hookCalls, 0);

    currentFloor = 3;
    // No archive exists for floor 3. Loading exits the process with code 1, while a missing entry
    // only logs.
    EXPECT_EXIT(loadCameraBackground(0), ::testing::ExitedWithCode(1), "");
}

TEST_F(CameraTest, BackgroundHookSeesEveryPicture)
{
    static std::string s_archive;
    static int32_t s_entry = -1;
    hookBackgroundLoaded = [](const char* archive, int32_t entry, const uint8_t*) {
        s_archive = archive;
        s_entry = entry;
    };
    fx::writeBackgrounds(data, 4, {fx::patternBackground(0), fx::patternBackground(1)});
    currentFloor = 4;
    loadCameraBackground(1);
    hookBackgroundLoaded = nullptr;
    EXPECT_EQ(s_archive, "CAMERA04");
    EXPECT_EQ(s_entry, 1);
}

TEST(CameraHelpers, PlaceAroundTargetAndRotate)
{
    // Angles of -512 wrap to 512, and the camera stands 1000 back from the target in z.
    placeCameraAroundTarget(100, 200, 300, -512, -512, 0, 1000);
    EXPECT_EQ(cameraPosition.x, 100);
    EXPECT_EQ(cameraPosition.y, 200);
    EXPECT_EQ(cameraPosition.z, 300 - 1000);
    EXPECT_EQ(cameraAngles.alpha.angle, 512);
    EXPECT_EQ(cameraAngles.gamma.active, 0);

    setRotationAngles(0, 256, 0);   // a quarter turn about Y
    int32_t x, y, z;
    rotatePoint(1000, 50, 0, x, y, z);
    // Each step drops the lowest bit, and sine entry 0 holds 4.
    EXPECT_EQ(x, 0);
    EXPECT_EQ(y, 48);
    EXPECT_EQ(z, 994);
}

TEST(CameraHelpers, SnapshotWithoutTexture)
{
    enableSceneCapture();
    snapshotPixelsPrepared = true;
    // Capture is enabled and pixels are marked prepared, but there is no texture. The call returns
    // 0xFFFF and turns off both capture and the prepared flag.
    EXPECT_EQ(captureSnapshot(), 0xFFFFu);
    EXPECT_FALSE(isSceneCaptureEnabled());
    EXPECT_FALSE(snapshotPixelsPrepared);
}

TEST(SineTable, RoundedSineWithEntryZeroAtFour)
{
    EXPECT_EQ(sineTable[0], 4);
    // One turn is 1024 entries scaled to 32767. Entry 0 is the single exception, holding 4 instead
    // of 0.
    for (int i = 1; i < 1024; ++i)
        ASSERT_EQ(sineTable[i], static_cast<int16_t>(std::lround(32767 * std::sin(2 * std::numbers::pi * i / 1024)))) << i;
}

} // namespace
