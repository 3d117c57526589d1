// The picture of a synthetic scene on llvmpipe against a golden PNG: a body
// with every primitive type and material drawn by drawScene over a
// background, a mask over part of it, a sprite overlay and the glass; then
// the same body in a dark first-game room with the light circle on it; and
// the body moved, turned and scaled by an object fix.
//
// The goldens were generated once by running this test with
// VREX_UPDATE_GOLDEN=1, which writes tests/render/golden/<name>.png.
#define STB_IMAGE_STATIC
#define STB_IMAGE_IMPLEMENTATION
#include <stb_image.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <vector>

#include "data/detect.h"
#include "data/engineData.h"
#include "data/gameFile.h"
#include "data/hqr.h"
#include "fixtures/body.h"
#include "fixtures/pak.h"
#include "image.h"
#include "platform/window.h"
#include "render/batches.h"
#include "render/frame.h"
#include "render/glass.h"
#include "render/masks.h"
#include "render/scene.h"
#include "render/screenEffects.h"
#include "render/services.h"
#include "world/actors.h"
#include "world/camera.h"
#include "world/floor.h"
#include "world/mainLoop.h"
#include "world/objectFixes.h"
#include "platform/hooks.h"
#include "world/room.h"

namespace {

const std::filesystem::path kGoldenFolder = VREX_GOLDEN_DIR;
// Channels may differ by a little where llvmpipe rounds differently; a few
// edge pixels may differ more.
constexpr int32_t kTolerance = 6;
constexpr int32_t kMaxOddPixels = 40;

bool readPng(const std::filesystem::path& path, fx::Image& image)
{
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    std::vector<unsigned char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    int w = 0, h = 0, n = 0;
    unsigned char* pixels = stbi_load_from_memory(bytes.data(), int(bytes.size()), &w, &h, &n, 4);
    if (!pixels) return false;
    image.width = w;
    image.height = h;
    image.rgba.assign(pixels, pixels + size_t(w) * size_t(h) * 4);
    stbi_image_free(pixels);
    return true;
}

// A palette of 16 banks: bank b runs from dark to bright in its own hue.
void makePalette(uint8_t* palette)
{
    for (int i = 0; i < 256; ++i) {
        const int bank = i >> 4, shade = i & 15;
        palette[i * 3 + 0] = uint8_t((bank * 53 % 256) * (shade + 4) / 19);
        palette[i * 3 + 1] = uint8_t((bank * 97 % 256) * (shade + 4) / 19);
        palette[i * 3 + 2] = uint8_t(((bank * 31 + 90) % 256) * (shade + 4) / 19);
    }
}

class SceneGoldenTest : public ::testing::Test {
protected:
    fx::HeadlessRenderer renderer;
    ScreenEffects effects;
    fx::DataFolder folder;
    Camera camera;
    uint8_t palette[768] = {};

    void SetUp() override
    {
        ASSERT_TRUE(renderer.ok()) << "no GL 3.3 through SDL's offscreen driver";
        fx::useSceneTargets(effects, 320, 200, true);
        makePalette(palette);
        uploadPaletteTexture(palette);

        if (!Aux) Aux = static_cast<uint8_t*>(calloc(kAuxBufferBytes, 1));
        if (!Aux2) Aux2 = static_cast<uint8_t*>(calloc(kAuxBufferBytes, 1));
        // Background: bands of bank 7, with a wall of bank 9 on the right.
        for (int y = 0; y < 200; ++y)
            for (int x = 0; x < 320; ++x) Aux[y * 320 + x] = uint8_t(x >= 240 ? 0x98 : 0x70 + (y / 25) * 2);
        backgroundChanged = 1;

        dataFolderPath = folder.str() + "/";
        folder.write("LISTBODY.PAK", fx::makePak({{.bytes = fx::makeBody(fx::showcaseBody())}}));
        bodyHqrCache = createDecodedHqrCache("LISTBODY", 37000);

        rooms.assign(1, Room{});
        currentRoom = 0;
        currentFloor = 0;
        CameraView view;
        view.room = 0;
        view.maskZones = {{{-100, -100, 100, 100}}};
        camera.views = {view};
        roomCameras = {&camera};
        currentCamera = 0;
        setCameraAngles(0, 0, 0);
        setCameraPosition(0, -300, -2500);
        setProjection(160, 100, 0, 300, 250);

        for (Actor& a : actorTable) a = Actor{};
        Actor& a = actorTable[0];
        a.worldObjIndex = 0;
        a.BODY = 0;
        a.ROOM = 0;
        a.ZV = {-800, 800, -600, 0, -50, 50};
        drawList[0] = 0;
        drawListCount = 1;
        floorAnimCount = 0;
        roomLight = 0;
        roomLightChanged = 0;
    }
    void TearDown() override
    {
        screenEffects = nullptr;
        dataFolderPath.clear();
        roomCameras.clear();
        gameId = -1;
    }

    void selectGame(int id)
    {
        gameId = id;
        const GameInfo* info = gameInfoOf(id);
        CVars.assign(size_t(info->cvarSlots), 0);
        knownCVarTable = info->cvarTable;
    }

    void compareWithGolden(const std::string& name, const fx::Image& actual)
    {
        const std::filesystem::path path = kGoldenFolder / (name + ".png");
        if (std::getenv("VREX_UPDATE_GOLDEN")) {
            std::filesystem::create_directories(kGoldenFolder);
            ASSERT_TRUE(fx::writePng(path.string(), actual));
            GTEST_SKIP() << "wrote " << path;
        }
        fx::Image golden;
        ASSERT_TRUE(readPng(path, golden)) << "no golden " << path << " (VREX_UPDATE_GOLDEN=1 writes it)";
        const fx::ImageDiff diff = fx::compareImages(golden, actual, kTolerance);
        EXPECT_FALSE(diff.sizeDiffers);
        EXPECT_LE(diff.mismatched, kMaxOddPixels)
            << "first at " << diff.firstX << "," << diff.firstY << ", largest step " << diff.maxDelta << "; see "
            << fx::saveForInspection(name, golden, actual);
    }
};

TEST_F(SceneGoldenTest, LitSceneWithMaskOverlayAndGlass)
{
    selectGame(1);
    // A pillar of the background in front of the body's right part.
    std::vector<uint8_t> pillar(320 * 200, 0);
    for (int y = 40; y < 170; ++y)
        for (int x = 175; x < 190; ++x) pillar[size_t(y) * 320 + size_t(x)] = 1;
    buildMaskTexture(pillar.data(), 0, 0, 0, 175, 40, 189, 169);

    beginRenderFrame();
    drawScene(0);
    // A sprite in the lower left corner, drawn over the scene at its depth.
    std::vector<uint8_t> overlay(320 * 200 * 2, 0);
    for (int y = 160; y < 190; ++y)
        for (int x = 10; x < 50; ++x) {
            overlay[(size_t(y) * 320 + size_t(x)) * 2] = uint8_t(0x3C + (x + y) % 4);
            overlay[(size_t(y) * 320 + size_t(x)) * 2 + 1] = 1;
        }
    drawSpriteOverlay(overlay.data());
    flushBatches();
    drawGlassPass();
    const fx::Image image = fx::readBack(effects.sceneColour, 320, 200, kViewSnapshot);

    // The pillar hides the body: its pixels show the background band again,
    // the pixels beside it the body.
    const uint8_t* band = palette + (0x70 + (76 / 25) * 2) * 3;
    const uint32_t bandColour = uint32_t(band[0]) << 24 | uint32_t(band[1]) << 16 | uint32_t(band[2]) << 8 | 255;
    EXPECT_EQ(image.pixel(182, 76), bandColour);
    EXPECT_NE(image.pixel(170, 76), bandColour);
    EXPECT_NE(image.pixel(195, 76), bandColour);
    compareWithGolden("sceneLit", image);
}

TEST_F(SceneGoldenTest, DarkFirstGameRoomWithTheLightOnTheBody)
{
    selectGame(0);
    CVars[size_t(cvarIndexOf(13))] = 0;
    roomLight = 1;
    beginRenderFrame();
    drawScene(0);
    flushBatches();
    drawGlassPass();
    const fx::Image image = fx::readBack(effects.sceneColour, 320, 200, kViewSnapshot);
    EXPECT_EQ(image.pixel(2, 2), 0x000000FFu);
    EXPECT_EQ(image.pixel(317, 197), 0x000000FFu);
    EXPECT_NE(image.pixel(litCircleCentreX, litCircleCentreY), 0x000000FFu);
    compareWithGolden("sceneDark", image);
}

TEST_F(SceneGoldenTest, AnObjectFixMovesTurnsAndScalesTheBody)
{
    selectGame(1);
    auto drawnBox = [this] {
        beginRenderFrame();
        drawScene(0);
        flushBatches();
        drawGlassPass();
        const ScreenBox b = actorTable[0].screenBox;
        return std::vector<int32_t>{b.xMin, b.yMin, b.xMax, b.yMax};
    };
    const std::vector<int32_t> plain = drawnBox();

    // Floor 0, world object 0: 200 to the right, an eighth of a turn less
    // a little, 130 % wide growing to the right, 70 % high growing downward.
    objectFixes.clear();
    parseObjectFixes("0 0 0 0  200 0 0  0 96 0  130 70 100  1 -1 0\n");
    hookObjectOverride = applyObjectFix;
    currentFloor = 0;
    const std::vector<int32_t> fixed = drawnBox();
    const fx::Image image = fx::readBack(effects.sceneColour, 320, 200, kViewSnapshot);
    hookObjectOverride = nullptr;
    objectFixes.clear();

    // Moved right, lower top (smaller height about the bottom), the actor's
    // own angles untouched.
    EXPECT_GT(fixed[0], plain[0]);
    EXPECT_GT(fixed[2], plain[2]);
    EXPECT_GT(fixed[1], plain[1]);
    EXPECT_EQ(actorTable[0].BETA, 0);
    compareWithGolden("sceneObjectFix", image);
}

} // namespace
