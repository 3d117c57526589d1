// The scene snapshot on the GL executor (llvmpipe): the copy at the frame
// end, the CPU read-back a few frames after a capture, the snapshot drawn
// back into the game view, and what happens without a scene target.
#include "render/snapshot.h"

#include <gtest/gtest.h>

#include <imgui.h>
#include <imgui_impl_sdl3.h>
#include <string>
#include <vector>

#include "gfx/noop/recorder.h"
#include "image.h"
#include "platform/config.h"
#include "platform/imguiBgfx.h"
#include "platform/platformMain.h"
#include "platform/renderer.h"
#include "platform/window.h"
#include "render/batches.h"
#include "render/frame.h"
#include "render/screenEffects.h"
#include "world/camera.h"

namespace {

void resetSnapshotState()
{
    snapshotTexture = BGFX_INVALID_HANDLE;
    snapshotReadbackTexture = BGFX_INVALID_HANDLE;
    snapshotPixels.clear();
    snapshotWidth = snapshotHeight = 0;
    snapshotTextureWidth = snapshotTextureHeight = 0;
    snapshotPixelsPrepared = false;
    snapshotDrawnThisFrame = false;
    enableSceneCapture();
    takeSceneDrawn();
}

void makePalette(uint8_t* palette)
{
    for (int i = 0; i < 256; ++i) {
        palette[i * 3 + 0] = static_cast<uint8_t>(i);
        palette[i * 3 + 1] = static_cast<uint8_t>((i * 37 + 11) & 255);
        palette[i * 3 + 2] = static_cast<uint8_t>(255 - i);
    }
}

// Row y holds index y (rows differ, so a flipped picture shows), with a
// marker block in the top-left corner (so a mirrored one shows too).
void makePicture(uint8_t* picture, uint8_t shift)
{
    for (int y = 0; y < 200; ++y)
        for (int x = 0; x < 320; ++x)
            picture[y * 320 + x] = static_cast<uint8_t>((x < 40 && y < 20 ? 250 : y) + shift);
}

fx::Image expectedPicture(const uint8_t* picture, const uint8_t* palette, int32_t width, int32_t height,
                          float fade = 1.0f)
{
    fx::Image image;
    image.width = width;
    image.height = height;
    image.rgba.resize(size_t(width) * height * 4);
    for (int32_t y = 0; y < height; ++y)
        for (int32_t x = 0; x < width; ++x) {
            const uint8_t* c = palette + picture[(y * 200 / height) * 320 + x * 320 / width] * 3;
            uint8_t* p = image.rgba.data() + (size_t(y) * width + x) * 4;
            for (int i = 0; i < 3; ++i)
                p[i] = static_cast<uint8_t>(c[i] * fade + 0.5f);
            p[3] = 255;
        }
    return image;
}

class GlSnapshot : public ::testing::Test {
protected:
    fx::HeadlessRenderer renderer;
    ScreenEffects effects;
    ScreenEffects* savedEffects = nullptr;
    fx::RenderTarget target;
    uint8_t palette[768];
    uint8_t first[320 * 200];
    uint8_t second[320 * 200];

    void SetUp() override
    {
        ASSERT_TRUE(renderer.ok()) << "no GL 3.3 through SDL's offscreen driver";
        savedEffects = screenEffects;
        resetSnapshotState();
        rendererFadeLevel = 1.0f;
        makePalette(palette);
        makePicture(first, 0);
        makePicture(second, 3);
        uploadPaletteTexture(palette);
    }
    void TearDown() override
    {
        screenEffects = savedEffects;
        resetSnapshotState();
        rendererFadeLevel = 1.0f;
    }

    // View 0 bound to a scene target of this size, as the screen effects do.
    void useScene(uint16_t width, uint16_t height)
    {
        target = fx::makeRenderTarget(width, height);
        bgfx::setViewFrameBuffer(kViewGame, target.frameBuffer);
        bgfx::setViewRect(kViewGame, 0, 0, width, height);
        renderSize = {width, height};
        effects = ScreenEffects{};
        effects.width = width;
        effects.height = height;
        effects.sceneColour = target.colour;
        screenEffects = &effects;
    }

    // One frame showing the picture, ended as the platform ends it.
    void frameOf(const uint8_t* picture)
    {
        osystem_copyToBackground(picture, 0, 0, 320, 200);
        beginRenderFrame();
        copySceneToSnapshot();
        bgfx::frame();
    }

    void expectSame(const fx::Image& expected, const fx::Image& actual, const std::string& name, int tolerance)
    {
        const fx::ImageDiff diff = fx::compareImages(expected, actual, tolerance);
        EXPECT_TRUE(diff.same()) << diff.mismatched << " pixels differ (max " << diff.maxDelta << "), first at "
                                 << diff.firstX << "," << diff.firstY << "; see "
                                 << fx::saveForInspection(name, expected, actual);
    }
};

TEST_F(GlSnapshot, PixelsReadThreeFramesAfterCaptureAreUpright)
{
    // The second size re-creates both textures and the pixel buffer.
    for (uint16_t scale : {1, 2}) {
        SCOPED_TRACE(scale);
        const uint16_t w = uint16_t(320 * scale), h = uint16_t(200 * scale);
        useScene(w, h);
        enableSceneCapture();
        snapshotPixelsPrepared = false;
        frameOf(first);
        EXPECT_EQ(snapshotWidth, w);
        EXPECT_EQ(snapshotHeight, h);
        EXPECT_EQ(getSnapshotPixels(), nullptr) << "nothing before a capture was prepared";

        EXPECT_NE(captureSnapshot(), 0xFFFFu);
        EXPECT_FALSE(isSceneCaptureEnabled());
        for (int i = 0; i < 3; ++i)
            frameOf(second);   // capture is off: the snapshot stays the first picture
        EXPECT_EQ(getSnapshotPixels(), nullptr);
        EXPECT_EQ(getSnapshotWidth(), 0);

        prepareSnapshotPixels();
        prepareSnapshotPixels();   // a second call turns nothing over again
        ASSERT_NE(getSnapshotPixels(), nullptr);
        ASSERT_EQ(getSnapshotWidth(), w);
        ASSERT_EQ(getSnapshotHeight(), h);
        fx::Image actual;
        actual.width = w;
        actual.height = h;
        actual.rgba.assign(getSnapshotPixels(), getSnapshotPixels() + size_t(w) * h * 4);
        expectSame(expectedPicture(first, palette, w, h), actual, "snapshotPixels" + std::to_string(scale), 0);
        bgfx::destroy(target.frameBuffer);
    }
}

TEST_F(GlSnapshot, DrawnSnapshotCoversTheViewUprightAndFollowsThePaletteFade)
{
    useScene(320, 200);
    frameOf(first);
    disableSceneCapture();

    for (float fade : {1.0f, 0.5f}) {
        SCOPED_TRACE(fade);
        rendererFadeLevel = fade;
        osystem_copyToBackground(second, 0, 0, 320, 200);
        beginRenderFrame();
        drawSceneSnapshot();
        EXPECT_TRUE(takeSnapshotDrawn());
        EXPECT_FALSE(takeSnapshotDrawn());
        const fx::Image actual = fx::readBack(target.colour, 320, 200);
        expectSame(expectedPicture(first, palette, 320, 200, fade), actual,
                   "snapshotDrawn" + std::to_string(int(fade * 100)), 1);
    }
}

TEST_F(GlSnapshot, NothingIsTakenWithoutSceneTargetOrWithCaptureOff)
{
    screenEffects = nullptr;
    frameOf(first);
    EXPECT_FALSE(bgfx::isValid(snapshotTexture));
    drawSceneSnapshot();
    EXPECT_FALSE(takeSnapshotDrawn()) << "no snapshot, nothing drawn";
    EXPECT_EQ(captureSnapshot(), 0xFFFFu);
    prepareSnapshotPixels();
    EXPECT_EQ(getSnapshotPixels(), nullptr);
    EXPECT_EQ(getSnapshotWidth(), 0);
    EXPECT_EQ(getSnapshotHeight(), 0);

    useScene(320, 200);
    disableSceneCapture();
    frameOf(first);
    EXPECT_FALSE(bgfx::isValid(snapshotTexture));
    EXPECT_EQ(snapshotWidth, 0);
}

// --- The platform frame end on the recording executor ---

class SnapshotFrameEnd : public ::testing::Test {
protected:
    fx::HeadlessRenderer renderer{bgfx::RendererType::Noop, 640, 400};
    ScreenEffects effects;
    ScreenEffects* savedEffects = nullptr;

    void SetUp() override
    {
        ASSERT_TRUE(renderer.ok());
        mainWindow = renderer.window();
        snapshotWindowSize();   // the main thread's share: the frame start reads this size
        gameConfig = GameConfig{};
        imguiBGFX_init(18.0f);
        ImGui_ImplSDL3_InitForOther(mainWindow);
        resetSnapshotState();
        savedEffects = screenEffects;
        initScreenEffects(&effects);
        createScreenEffects(&effects, 320, 200);
        if (!bgfx::isValid(effects.sceneColour))
            effects.sceneColour = bgfx::createTexture2D(320, 200, false, 1, bgfx::TextureFormat::RGBA8, BGFX_TEXTURE_RT);
        screenEffects = &effects;
        inMainLoop = true;
        documentShown = false;
        bgfx::noop::takeEvents();
    }
    void TearDown() override
    {
        screenEffects = savedEffects;
        inMainLoop = false;
        resetSnapshotState();
        ImGui_ImplSDL3_Shutdown();
        ImGui::DestroyContext();
        mainWindow = nullptr;
    }

    // One frame in which the game drew no primitive unless asked; drawScene
    // ran or not.
    std::vector<bgfx::noop::Event> runFrame(bool sceneDrawn, bool primitives = false)
    {
        beginPlatformFrame();
        beginRenderFrame();
        if (sceneDrawn)
            noteSceneDrawn();
        if (primitives) {
            const float triangle[9] = {10, 10, 100, 60, 10, 100, 10, 60, 100};
            osystem_addPolygon(triangle, 3, 0x21, kMaterialFlat, nullptr);
            flushBatches();
        }
        composeUiLayer();
        finishFrame();
        return bgfx::noop::takeEvents();
    }

    static int snapshotDraws(const std::vector<bgfx::noop::Event>& events)
    {
        int n = 0;
        for (const bgfx::noop::Event& e : events)
            if (e.kind == bgfx::noop::Event::Draw && e.view == kViewGame)
                for (const bgfx::noop::TextureBinding& t : e.textures)
                    n += t.texture == snapshotTexture.idx ? 1 : 0;
        return n;
    }
};

TEST_F(SnapshotFrameEnd, SnapshotStandsInOnlyWhereTheSceneWasNotDrawn)
{
    std::vector<bgfx::noop::Event> events = runFrame(true);
    ASSERT_TRUE(bgfx::isValid(snapshotTexture));
    ASSERT_TRUE(bgfx::isValid(snapshotReadbackTexture));
    int blits = 0;
    for (const bgfx::noop::Event& e : events)
        if (e.kind == bgfx::noop::Event::Blit) {
            EXPECT_EQ(e.view, kViewSnapshot);
            EXPECT_EQ(e.source, effects.sceneColour.idx);
            EXPECT_TRUE(e.handle == snapshotTexture.idx || e.handle == snapshotReadbackTexture.idx);
            ++blits;
        }
    EXPECT_EQ(blits, 2);

    // A scene of sprites only, or with no actor in view, drew no primitive
    // but is this frame's picture: the old one must not cover it.
    EXPECT_EQ(snapshotDraws(runFrame(true)), 0);
    EXPECT_EQ(snapshotDraws(runFrame(false)), 1);
    // A main-loop screen that draws its own bodies without the scene (an
    // object view) shows them, not the old scene over them.
    EXPECT_EQ(snapshotDraws(runFrame(false, true)), 0);
    documentShown = true;
    EXPECT_EQ(snapshotDraws(runFrame(false)), 0);
    documentShown = false;
    inMainLoop = false;
    EXPECT_EQ(snapshotDraws(runFrame(false)), 0);

    // With capture off nothing is copied.
    disableSceneCapture();
    for (const bgfx::noop::Event& e : runFrame(true))
        EXPECT_NE(e.kind, bgfx::noop::Event::Blit);
}

TEST(SceneDrawnNote, LastsOneFrameEnd)
{
    takeSceneDrawn();
    EXPECT_FALSE(takeSceneDrawn());
    noteSceneDrawn();
    EXPECT_TRUE(takeSceneDrawn());
    EXPECT_FALSE(takeSceneDrawn());
}

} // namespace
