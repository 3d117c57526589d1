// An exported mask equals the mask the engine builds for the same camera.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <thread>

#include "fixtures/pak.h"
#include "pictures.h"
#include "render/decodeAhead.h"
#include "render/exports.h"
#include "world/worldTestSupport.h"

namespace fs = std::filesystem;

namespace {

// Fixture that lets the engine build masks for a camera and then exports the same camera's masks,
// so that each exported PNG can be compared with the buffer the engine recorded. It runs with a
// scratch folder as the current directory, because the export writes to paths relative to it, and
// TearDown restores the previous directory.
class ExportedMasks : public WorldTest {
protected:
    fx::DataFolder work;
    fs::path saved;
    void SetUp() override
    {
        WorldTest::SetUp();
        saved = fs::current_path();
        fs::current_path(work.path());
    }
    void TearDown() override
    {
        fs::current_path(saved);
        WorldTest::TearDown();
    }
    void writeCommon()
    {
        // Four entries of eight zero bytes, so that entry 3 can hold the palette that the export
        // reads as the game palette.
        std::vector<fx::PakEntry> ress(4, fx::PakEntry{fx::Bytes(8, 0)});
        ress[3].bytes = fx::exportPalette8();
        data.write("KVD_RESS.PAK", fx::makePak(ress));
        fx::writeBackgrounds(data, 0, {fx::patternBackground(7)});
    }
    void exportAndCompare(size_t expected)
    {
        // Clearing first makes recordedMasks hold only what this setupCamera call builds, so the
        // size check ties the expected count to the engine rather than to the exporter.
        clearRenderRecords();
        setupCamera();
        ASSERT_EQ(recordedMasks.size(), expected);
        startMaskExport();
        // The export runs in the background, so this polls every 2 ms for up to 20 seconds. The
        // count assert catches an export that is still running or stopped early.
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (isExportRunning() && std::chrono::steady_clock::now() < until)
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        ASSERT_EQ(getMaskExportCount(), int32_t(expected));
        for (const RecordedMask& m : recordedMasks) {
            char name[64];
            snprintf(name, sizeof name, "backgrounds_export/masks/CAMERA00_000_mask_%d_%d.png", m.view, m.mask);
            DecodedImage image = decodeImageFile(name, 1);
            ASSERT_NE(image.pixels, nullptr) << name;
            // 64000 bytes is one byte per pixel over 320 by 200.
            EXPECT_EQ(0, memcmp(image.pixels, m.pixels.data(), 64000)) << name;
            freeDecodedImage(image);
        }
    }
};

TEST_F(ExportedMasks, FirstGamePolygonsEqualTheEnginesMasks)
{
    selectGame(0);
    fx::ViewSpec v;
    const fx::PointList square = {{10, 10}, {60, 10}, {60, 40}, {10, 40}};
    const fx::PointList triangle = {{200, 50}, {250, 100}, {150, 100}};
    const fx::PointList spike = {{-40, 300}, {400, -20}, {100, 120}, {5, 5}, {330, 199}};
    // Three entries, each pairing a rectangle list (empty in the second) with its polygons. The
    // spike has corners outside the 320 by 200 screen, so clipping is compared too.
    v.polygonMasks = {{{{0, 0, 1, 1}}, {square, triangle}}, {{}, {spike}}, {{{1, 1, 2, 2}}, {triangle, spike}}};
    fx::FloorSpec f;
    f.gameId = 0;
    f.rooms = {{0, 0, 0, {0}, {}, {}}};
    f.cameras = {fx::CameraSpec{0, 0, 0, 0, 0, 0, 0, 300, 250, {v}}};
    writeCommon();
    enterFloor(f);
    cameraSetupNeeded = 1;
    exportAndCompare(3);
}

TEST_F(ExportedMasks, LaterGameRunsEqualTheEnginesMasks)
{
    selectGame(2);
    fx::ViewSpec v;
    v.room = 0;
    v.zones = {{{-50, -50}, {50, -50}, {50, 50}, {-50, 50}}};
    v.maskZones.assign(2, {{0, 0, 1, 1}});
    const fx::MaskPixels m0 = fx::rasteriseRect(10, 20, 30, 25);
    // The second mask touches the bottom-right corner (319, 199) and unites a rectangle with a
    // triangle, so edge pixels and the union both have to match.
    const fx::MaskPixels m1 = fx::unite(fx::rasteriseRect(300, 190, 319, 199), fx::rasterisePolygon({{100, 100}, {150, 150}, {50, 150}}));
    fx::writeMasks(data, 0, {fx::makeMaskEntry({{fx::encodeMask(m0, 9), fx::encodeMask(m1)}})});
    fx::FloorSpec f;
    f.gameId = 2;
    f.rooms = {{0, 0, 0, {0}, {}, {}}};
    f.cameras = {fx::CameraSpec{0, 0, 0, 0, 0, 0, 0, 300, 250, {v}}};
    writeCommon();
    enterFloor(f);
    cameraSetupNeeded = 1;
    exportAndCompare(2);
}

} // namespace
