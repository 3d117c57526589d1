// The frame renderer: the palette path and the background picture on the GL
// executor (llvmpipe), and the recorded stream on the Noop executor.
#include "render/frame.h"

#include <gtest/gtest.h>

#include <cstring>

#include "data/detect.h"
#include "data/engineData.h"
#include "gfx/noop/recorder.h"
#include "image.h"
#include "platform/config.h"
#include "platform/window.h"

namespace {

// A palette whose 256 colours all differ in every channel's combination.
void makePalette(uint8_t* palette)
{
    // Red is the index itself and green uses the odd multiplier 37, so all 256 entries get their
    // own colour and a pixel read with the wrong index shows the wrong colour.
    for (int i = 0; i < 256; ++i) {
        palette[i * 3 + 0] = static_cast<uint8_t>(i);
        palette[i * 3 + 1] = static_cast<uint8_t>((i * 37 + 11) & 255);
        palette[i * 3 + 2] = static_cast<uint8_t>(255 - i);
    }
}

// Every index at many places, with edges that show a shifted row or column.
void makePicture(uint8_t* picture)
{
    for (int y = 0; y < 200; ++y)
        for (int x = 0; x < 320; ++x) picture[y * 320 + x] = static_cast<uint8_t>((x * 7 + y * 13 + (x ^ y)) & 255);
}

// Builds the reference image by nearest-neighbour scaling. Output pixel (x, y) takes the palette
// colour of picture pixel (x / scale, y / scale), so at scale 2 pixel (5, 3) reads picture pixel
// (2, 1). Alpha is always 255.
fx::Image expectedPicture(const uint8_t* picture, const uint8_t* palette, int scale)
{
    fx::Image image;
    image.width = 320 * scale;
    image.height = 200 * scale;
    image.rgba.resize(size_t(image.width) * image.height * 4);
    for (int y = 0; y < image.height; ++y)
        for (int x = 0; x < image.width; ++x) {
            const uint8_t* c = palette + picture[(y / scale) * 320 + x / scale] * 3;
            uint8_t* p = image.rgba.data() + (size_t(y) * image.width + x) * 4;
            p[0] = c[0];
            p[1] = c[1];
            p[2] = c[2];
            p[3] = 255;
        }
    return image;
}

// View 0 bound to a scene-sized target, as the screen effects bind it.
fx::RenderTarget bindGameTarget(uint16_t width, uint16_t height)
{
    fx::RenderTarget target = fx::makeRenderTarget(width, height);
    bgfx::setViewFrameBuffer(kViewGame, target.frameBuffer);
    bgfx::setViewRect(kViewGame, 0, 0, width, height);
    renderSize = {width, height};
    return target;
}

class GlFrameTest : public ::testing::Test {
protected:
    fx::HeadlessRenderer renderer;
    uint8_t palette[768];
    uint8_t picture[320 * 200];

    void SetUp() override
    {
        // Without a GL 3.3 context through SDL's offscreen driver, every GL test fails here
        // instead of comparing against an empty target.
        ASSERT_TRUE(renderer.ok()) << "no GL 3.3 through SDL's offscreen driver";
        makePalette(palette);
        makePicture(picture);
    }
};

TEST_F(GlFrameTest, BackgroundShowsExactlyThePaletteColourOfEveryPixel)
{
    // Scale 2 checks that a 640 × 400 target shows each picture pixel as an unblended 2 × 2 block.
    // Tolerance 0 allows no channel to differ.
    for (int scale : {1, 2}) {
        SCOPED_TRACE(scale);
        fx::RenderTarget target = bindGameTarget(uint16_t(320 * scale), uint16_t(200 * scale));
        uploadPaletteTexture(palette);
        osystem_copyToBackground(picture, 0, 0, 320, 200);
        beginRenderFrame();
        fx::Image actual = fx::readBack(target.colour, target.width, target.height, kViewSnapshot);
        fx::Image expected = expectedPicture(picture, palette, scale);
        fx::ImageDiff diff = fx::compareImages(expected, actual, 0);
        EXPECT_TRUE(diff.same()) << diff.mismatched << " pixels differ, first at " << diff.firstX << ","
                                 << diff.firstY << "; see "
                                 << fx::saveForInspection("background" + std::to_string(scale), expected, actual);
        // Each pass creates its own target, so its frame buffer is freed before the next scale.
        bgfx::destroy(target.frameBuffer);
    }
}

TEST_F(GlFrameTest, PaletteChangeRecoloursThePictureWithoutReupload)
{
    fx::RenderTarget target = bindGameTarget(320, 200);
    uploadPaletteTexture(palette);
    osystem_copyToBackground(picture, 0, 0, 320, 200);
    beginRenderFrame();
    // Submits the first frame, so the picture texture has been uploaded before the palette
    // changes.
    bgfx::frame();

    uint8_t other[768];
    for (int i = 0; i < 768; ++i) other[i] = static_cast<uint8_t>(palette[i] ^ 0x5a);
    // Only the palette is replaced and the picture is not copied again, so the new colours must
    // come from the palette lookup alone.
    osystem_applyPalette(other);
    beginRenderFrame();
    fx::Image actual = fx::readBack(target.colour, 320, 200, kViewSnapshot);
    EXPECT_TRUE(fx::compareImages(expectedPicture(picture, other, 1), actual).same());
}

TEST_F(GlFrameTest, PartialUploadChangesOnlyItsRectangle)
{
    fx::RenderTarget target = bindGameTarget(320, 200);
    uploadPaletteTexture(palette);
    osystem_copyToBackground(picture, 0, 0, 320, 200);
    uint8_t changed[320 * 200];
    memcpy(changed, picture, sizeof changed);
    // (10, 10, 15, 12) widens to the 8 x 4 rectangle at (10, 10).
    for (int y = 0; y < 200; ++y)
        for (int x = 0; x < 320; ++x) changed[y * 320 + x] = static_cast<uint8_t>(picture[y * 320 + x] + 1);
    // Every pixel of the changed picture is one higher, so any pixel uploaded outside the 8 × 4
    // rectangle would show. Width 15 − 10 = 5 rounds up to 8, and height 12 − 10 = 2 rounds up to
    // 4.
    osystem_copyToBackground(changed, 10, 10, 15, 12);
    beginRenderFrame();
    fx::Image actual = fx::readBack(target.colour, 320, 200, kViewSnapshot);

    uint8_t expected[320 * 200];
    memcpy(expected, picture, sizeof expected);
    // Rows 10 to 13 and columns 10 to 17 are the widened rectangle.
    for (int y = 10; y < 14; ++y)
        for (int x = 10; x < 18; ++x) expected[y * 320 + x] = changed[y * 320 + x];
    fx::Image want = expectedPicture(expected, palette, 1);
    fx::ImageDiff diff = fx::compareImages(want, actual);
    EXPECT_TRUE(diff.same()) << "first difference at " << diff.firstX << "," << diff.firstY;
}

TEST_F(GlFrameTest, UiLayerDrawsItsNonZeroIndexesOverTheBackground)
{
    // Both text forms must leave the background untouched when the UI layer is all zeros.
    for (bool enhanced : {false, true}) {
        SCOPED_TRACE(enhanced);
        gameConfig.enhancedText = enhanced;
        fx::RenderTarget target = bindGameTarget(320, 200);
        uploadPaletteTexture(palette);
        osystem_copyToBackground(picture, 0, 0, 320, 200);

        // All zeros: every fragment is discarded, the background stays.
        memset(uiLayer, 0, sizeof uiLayer);
        beginRenderFrame();
        composeUiLayer();
        fx::Image background = expectedPicture(picture, palette, 1);
        EXPECT_TRUE(fx::compareImages(background, fx::readBack(target.colour, 320, 200, kViewSnapshot)).same());

        // The exact-colour check runs only in the plain form, because the enhanced form darkens
        // pixels around text, as the next test shows.
        if (!enhanced) {
            // A solid block shows its palette colour exactly.
            for (int y = 50; y < 60; ++y)
                for (int x = 100; x < 140; ++x) uiLayer[y * 320 + x] = 200;
            beginRenderFrame();
            composeUiLayer();
            fx::Image actual = fx::readBack(target.colour, 320, 200, kViewSnapshot);
            const uint8_t* c = palette + 200 * 3;
            // pixel() packs red into the top byte and alpha into the lowest, which is the layout
            // this expected value is built in.
            EXPECT_EQ(actual.pixel(120, 55), uint32_t(c[0]) << 24 | uint32_t(c[1]) << 16 | uint32_t(c[2]) << 8 | 255);
            // Row 61 lies below the block's rows 50 to 59, so it keeps the background colour.
            EXPECT_EQ(actual.pixel(120, 61), background.pixel(120, 61));
            memset(uiLayer, 0, sizeof uiLayer);
        }
        bgfx::destroy(target.frameBuffer);
    }
    // Reset so that later tests use the plain form.
    gameConfig.enhancedText = false;
}

TEST_F(GlFrameTest, EnhancedTextDotGetsASoftDarkOutline)
{
    gameConfig.enhancedText = true;
    // 1280 × 800 is four times 320 × 200, so the dot at (160, 100) covers target pixels 640 to 643
    // and 400 to 403.
    fx::RenderTarget target = bindGameTarget(1280, 800);
    uint8_t white[768];
    memset(white, 255, sizeof white);
    uploadPaletteTexture(white);
    // With an all-white palette both the background (index 1) and the dot (index 7) are white, so
    // only an outline can darken any pixel.
    memset(picture, 1, sizeof picture);
    osystem_copyToBackground(picture, 0, 0, 320, 200);
    memset(uiLayer, 0, sizeof uiLayer);
    uiLayer[100 * 320 + 160] = 7;
    beginRenderFrame();
    composeUiLayer();
    fx::Image actual = fx::readBack(target.colour, 1280, 800, kViewSnapshot);
    // Reset straight after the read-back, so the globals return to their defaults whatever the
    // checks below find.
    gameConfig.enhancedText = false;
    memset(uiLayer, 0, sizeof uiLayer);

    // White dot on white: only the outline darkens, around the dot and not far away.
    int darkNear = 0, darkFar = 0;
    for (int y = 0; y < 800; ++y)
        for (int x = 0; x < 1280; ++x) {
            // A pixel counts as dark when its red channel, the top byte, falls below 250.
            bool dark = (actual.pixel(x, y) >> 24) < 250;
            // Distances are measured from (642, 402) inside the 4 × 4 dot. The outline must stay
            // within 10 pixels of it.
            int dx = std::abs(x - 642), dy = std::abs(y - 402);
            if (!dark) continue;
            if (dx <= 10 && dy <= 10) ++darkNear;
            else ++darkFar;
        }
    EXPECT_GT(darkNear, 0);
    EXPECT_EQ(darkFar, 0);
}

// --- The recorded stream (Noop) ---

class NoopFrameTest : public ::testing::Test {
protected:
    // The Noop executor records each call as an event instead of drawing it.
    fx::HeadlessRenderer renderer{bgfx::RendererType::Noop};

    void SetUp() override
    {
        ASSERT_TRUE(renderer.ok());
        // The render size is 640 × 400, yet the quad vertices checked later are in 320 × 200
        // units.
        renderSize = {640, 400};
        // Drains the events left by setup, so only the test's own frame is examined.
        bgfx::noop::takeEvents();
    }
};

TEST_F(NoopFrameTest, FrameStartClearsViewZeroOnceAndDrawsTheBackground)
{
    uint8_t palette[768] = {};
    uploadPaletteTexture(palette);
    beginRenderFrame();
    // A second begin inside the same frame must not clear again, which keeps the clear count at
    // one.
    beginRenderFrame();   // a screen restarting its picture inside the frame
    composeUiLayer();
    bgfx::frame();
    std::vector<bgfx::noop::Event> events = bgfx::noop::takeEvents();

    int clears = 0, draws = 0;
    bool drawSeen = false, updateAfterDraw = false;
    std::vector<uint64_t> states;
    for (const auto& e : events) {
        if (e.kind == bgfx::noop::Event::Clear) {
            ++clears;
            EXPECT_EQ(e.view, kViewGame);
            EXPECT_EQ(e.name, "Game");
            EXPECT_EQ(e.clearFlags, BGFX_CLEAR_COLOR | BGFX_CLEAR_DEPTH | BGFX_CLEAR_STENCIL);
            // Opaque black in bgfx's RGBA packing.
            EXPECT_EQ(e.clearRgba, 0x000000FFu);
            EXPECT_EQ(e.clearDepth, 1.0f);
        }
        if (e.kind == bgfx::noop::Event::Draw) {
            drawSeen = true;
            ++draws;
            states.push_back(e.state);
            EXPECT_EQ(e.numVertices, 6u);
            EXPECT_EQ(e.stencilFront, BGFX_STENCIL_NONE);
        }
        // Flags any texture create or update that comes after the first draw of the frame.
        if ((e.kind == bgfx::noop::Event::UpdateTexture || e.kind == bgfx::noop::Event::CreateTexture) && drawSeen)
            updateAfterDraw = true;
    }
    EXPECT_EQ(clears, 1);
    EXPECT_FALSE(updateAfterDraw) << "creates and updates run before the frame's first draw";
    // There is one background draw for each beginRenderFrame, followed by the UI draw. The UI
    // draw's state differs from that of the background draws.
    ASSERT_EQ(draws, 3);
    EXPECT_EQ(states[0], 0x0100000000000007u);
    EXPECT_EQ(states[1], 0x0100000000000007u);
    EXPECT_EQ(states[2], 0x0100000000000087u);
}

TEST_F(NoopFrameTest, BackgroundQuadFollowsTheShakeAndTheUiLayerDoesNot)
{
    // The shake is set before the frame and cleared after it, so later tests see no offset.
    shakeOffset = {3.0f, -2.0f};
    beginRenderFrame();
    composeUiLayer();
    bgfx::frame();
    shakeOffset = {};
    std::vector<bgfx::noop::Event> draws;
    for (auto& e : bgfx::noop::takeEvents())
        if (e.kind == bgfx::noop::Event::Draw) draws.push_back(e);
    ASSERT_EQ(draws.size(), 2u);

    // Two triangles cover 0..320 by 0..200 at z 1000, with texture corners from 0 to 1. The
    // background quad is moved by the shake offset; the UI quad is not.
    const float expected[6][5] = {{0, 0, 1000, 0, 0}, {320, 200, 1000, 1, 1}, {320, 0, 1000, 1, 0},
                                  {0, 0, 1000, 0, 0}, {0, 200, 1000, 0, 1}, {320, 200, 1000, 1, 1}};
    for (int d = 0; d < 2; ++d) {
        ASSERT_EQ(draws[d].bytes.size(), 6 * sizeof(ScreenVertex));
        const ScreenVertex* v = reinterpret_cast<const ScreenVertex*>(draws[d].bytes.data());
        float dx = d == 0 ? 3.0f : 0.0f, dy = d == 0 ? -2.0f : 0.0f;
        for (int i = 0; i < 6; ++i) {
            EXPECT_EQ(v[i].x, expected[i][0] + dx);
            EXPECT_EQ(v[i].y, expected[i][1] + dy);
            EXPECT_EQ(v[i].z, expected[i][2]);
            EXPECT_EQ(v[i].u, expected[i][3]);
            EXPECT_EQ(v[i].v, expected[i][4]);
        }
    }
    // Stage 0 the picture, stage 1 the palette.
    ASSERT_EQ(draws[0].textures.size(), 2u);
    EXPECT_EQ(draws[0].textures[0].sampler, "s_backgroundTexture");
    // Textures are compared by handle index.
    EXPECT_EQ(draws[0].textures[0].texture, backgroundTexture.idx);
    EXPECT_EQ(draws[0].textures[1].sampler, "s_paletteTexture");
    EXPECT_EQ(draws[1].textures[0].texture, uiTexture.idx);
}

TEST_F(NoopFrameTest, EnhancedTextUsesTheBlendedStateAndItsStyle)
{
    gameConfig.enhancedText = true;
    beginRenderFrame();
    composeUiLayer();
    bgfx::frame();
    gameConfig.enhancedText = false;
    const bgfx::noop::Event* ui = nullptr;
    std::vector<bgfx::noop::Event> events = bgfx::noop::takeEvents();
    // Only the last draw is kept; it is the UI draw, because that draw follows the background.
    for (const auto& e : events)
        if (e.kind == bgfx::noop::Event::Draw) ui = &e;
    ASSERT_NE(ui, nullptr);
    EXPECT_EQ(ui->state, 0x0100000006565087u);
    ASSERT_EQ(ui->uniforms.size(), 1u);
    EXPECT_EQ(ui->uniforms[0].first, "u_textStyle");
    EXPECT_EQ(ui->uniforms[0].second, (std::vector<float>{1.0f, 1.0f, 0.38f, 0.6f}));
}

TEST_F(NoopFrameTest, BackgroundUploadsAreWidenedToFourPixelsAndClipped)
{
    uint8_t picture[320 * 200];
    // Because 31 is odd, neighbouring bytes differ, so a shifted row or column in the upload
    // changes the compared bytes.
    for (int i = 0; i < 320 * 200; ++i) picture[i] = static_cast<uint8_t>(i * 31);
    struct Case {
        int32_t x1, y1, x2, y2;
        uint16_t x, y, width, height;   // width 0: nothing uploaded
    };
    // Traced: each size rounds up to a multiple of four, then is clipped to 320 × 200. So 300..400
    // and 190..250 become 20 × 10; 318..320 rounds to 4 and clips to 2; 316..319 spans 3 and
    // rounds to 4; a start of −8, −4 moves to 0, which leaves 4 × 4; and 50..50 has no width, so
    // nothing is uploaded.
    const Case cases[] = {
        {0, 0, 320, 200, 0, 0, 320, 200},
        {10, 10, 15, 12, 10, 10, 8, 4},
        {300, 190, 400, 250, 300, 190, 20, 10},
        {318, 0, 320, 3, 318, 0, 2, 4},
        {50, 50, 50, 60, 0, 0, 0, 0},
        {316, 196, 319, 199, 316, 196, 4, 4},
        {-8, -4, 4, 4, 0, 0, 4, 4},   // Safety: a negative start is clipped, not read before the picture
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.x1) + "," + std::to_string(c.y1) + "," + std::to_string(c.x2) + ","
                     + std::to_string(c.y2));
        beginRenderFrame();
        osystem_copyToBackground(picture, c.x1, c.y1, c.x2, c.y2);
        bgfx::frame();
        const bgfx::noop::Event* update = nullptr;
        std::vector<bgfx::noop::Event> events = bgfx::noop::takeEvents();
        for (const auto& e : events)
            if (e.kind == bgfx::noop::Event::UpdateTexture && e.handle == backgroundTexture.idx) update = &e;
        if (c.width == 0) {
            EXPECT_EQ(update, nullptr);
            continue;
        }
        ASSERT_NE(update, nullptr);
        EXPECT_EQ(update->x, c.x);
        EXPECT_EQ(update->y, c.y);
        EXPECT_EQ(update->width, c.width);
        EXPECT_EQ(update->height, c.height);
        ASSERT_EQ(update->bytes.size(), size_t(c.width) * c.height);
        // Each uploaded row must match the picture at its own position, so the bytes are packed
        // row after row with the upload's width as the stride.
        for (int r = 0; r < c.height; ++r)
            EXPECT_EQ(memcmp(update->bytes.data() + r * c.width, picture + (c.y + r) * 320 + c.x, c.width), 0);
    }
}

// --- Palettes ---

TEST(PaletteTest, GamePaletteConversionByGame)
{
    // Every byte lies in the 6-bit range 0 to 63.
    uint8_t source[768];
    for (int i = 0; i < 768; ++i) source[i] = static_cast<uint8_t>(i % 64);
    source[3] = 63;   // entry 1 reads 63, 5, 42: the second game's menu palette
    source[4] = 5;
    source[5] = 42;
    struct Case {
        int32_t game;
        bool scaled;
        bool menuColours;
    };
    // Games 0 and 4 keep their bytes, games 1 and 3 are scaled, and game 2 is scaled and also
    // given its menu colours.
    const Case cases[] = {{0, false, false}, {1, true, false}, {2, true, true}, {3, true, false}, {4, false, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.game);
        gameId = c.game;
        uint8_t p[768];
        memcpy(p, source, sizeof p);
        convertGamePalette(p);
        EXPECT_EQ(p[0], 0);
        // Scaling is byte × 255 / 63 with truncation, so 63 gives 255 and 5 gives 20.
        EXPECT_EQ(p[48 * 3 + 1], c.scaled ? source[48 * 3 + 1] * 255 / 63 : source[48 * 3 + 1]);
        EXPECT_EQ(p[16 * 3], c.scaled ? source[16 * 3] * 255 / 63 : source[16 * 3]);
        // The menu colours replace entries 1, 2, 7 and 15 with fixed values, whatever the source
        // holds there.
        if (c.menuColours) {
            EXPECT_EQ(p[3], 255);
            EXPECT_EQ(p[2 * 3 + 2], 59);
            EXPECT_EQ(p[7 * 3 + 1], 23);
            EXPECT_EQ(p[15 * 3 + 2], 255);
        } else {
            EXPECT_EQ(p[3], c.scaled ? 255 : 63);
            EXPECT_EQ(p[4], c.scaled ? 5 * 255 / 63 : 5);
        }
    }
    // Restored so that later tests see no game selected.
    gameId = -1;
}

TEST(PaletteTest, SixBitBytesAbove63Saturate)
{
    // A damaged picture's palette: bytes past the 6-bit range turn white, not
    // a wrapped dark value.
    struct Case { uint8_t in, out; };
    // Truncation gives 1 × 255 / 63 = 4 and 62 → 250. Bytes of 64 and above give 255 instead of a
    // wrapped value.
    const Case cases[] = {{0, 0}, {1, 4}, {62, 250}, {63, 255}, {64, 255}, {100, 255}, {255, 255}};
    // Game 3 uses the scaled form, as the table in the previous test shows.
    gameId = 3;
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.in));
        uint8_t p[768] = {};
        p[300] = c.in;
        convertGamePalette(p);
        EXPECT_EQ(p[300], c.out);
    }
    gameId = -1;
}

TEST(PaletteTest, ScaledPaletteAndFadeLevel)
{
    uint8_t source[768], out[768];
    for (int i = 0; i < 768; ++i) source[i] = static_cast<uint8_t>(i);
    // Level 256 copies the bytes unchanged and sets the renderer's fade level to 1.0.
    scalePalette(source, out, 256);
    EXPECT_EQ(memcmp(source, out, sizeof out), 0);
    EXPECT_EQ(rendererFadeLevel, 1.0f);
    scalePalette(source, out, 128);
    // Each byte becomes byte × level / 256, so 255 gives 127 and 3 gives 1 at level 128.
    EXPECT_EQ(out[255], 127);
    EXPECT_EQ(out[3], 1);
    scalePalette(source, out, 0);
    for (uint8_t b : out) EXPECT_EQ(b, 0);
    EXPECT_EQ(rendererFadeLevel, 0.0f);
}

TEST(PaletteTest, ColourFillDoublesAndKeepsEightBits)
{
    uint8_t p[768];
    // Every entry gets the components doubled: 10 becomes 20, 20 becomes 40, and 200 becomes 400,
    // which wraps to 144 (400 − 256).
    setPaletteToColour(p, 10, 20, 200);
    for (int i = 0; i < 256; ++i) {
        EXPECT_EQ(p[i * 3], 20);
        EXPECT_EQ(p[i * 3 + 1], 40);
        EXPECT_EQ(p[i * 3 + 2], 144);   // 400 kept to 8 bits
    }
}

} // namespace
