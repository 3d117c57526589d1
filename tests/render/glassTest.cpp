// Glass, sprite overlays and darkness: pictures on llvmpipe and recorded
// streams on Noop.
#include "render/glass.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "data/detect.h"
#include "fixtures/support.h"
#include "gfx/noop/recorder.h"
#include "image.h"
#include "platform/window.h"
#include "render/batches.h"
#include "render/frame.h"
#include "render/masks.h"
#include "render/screenEffects.h"

namespace {

// Packs palette entry index into the 0xRRGGBBAA word that fx::Image::pixel is compared against,
// with alpha always 255. For example, index 1, white in the fixture, gives 0xFFFFFFFF. The index
// must lie in 0..255 so that index * 3 + 2 stays inside a 768-byte palette.
uint32_t rgba(const uint8_t* palette, int32_t index)
{
    const uint8_t* c = palette + index * 3;
    return uint32_t(c[0]) << 24 | uint32_t(c[1]) << 16 | uint32_t(c[2]) << 8 | 255;
}

// --- On llvmpipe, in the scene targets ---

class GlGlassTest : public ::testing::Test {
protected:
    fx::HeadlessRenderer renderer;
    ScreenEffects effects;
    // Zero-initialised, so every entry SetUp leaves alone is black, including index 0, which fills
    // the unpainted right half in the first test.
    uint8_t palette[768] = {};
    // One palette index per pixel at 320 x 200, the size handed to osystem_copyToBackground.
    uint8_t picture[320 * 200] = {};

    void SetUp() override
    {
        ASSERT_TRUE(renderer.ok()) << "no GL 3.3 through SDL's offscreen driver";
        // The scene targets are 320 x 200, the same size scene() reads back.
        fx::useSceneTargets(effects, 320, 200, true);
        // Slicing off and stencil reference 0, so state left by an earlier test cannot change
        // these pictures.
        setDepthSlice(-1);
        setStencilRef(0);
        // 1 white, 2 grey; bank 2 (32..47) a tinted ramp, brightest last, none black.
        palette[3] = palette[4] = palette[5] = 255;
        palette[6] = palette[7] = palette[8] = 128;
        // Entry 32 gets (20, 30, 10) and entry 47 gets (170, 210, 100). Every channel grows with i
        // and none is zero, so any shade of the bank is told apart from black.
        for (int i = 0; i < 16; ++i) {
            palette[(32 + i) * 3 + 0] = static_cast<uint8_t>(20 + i * 10);
            palette[(32 + i) * 3 + 1] = static_cast<uint8_t>(30 + i * 12);
            palette[(32 + i) * 3 + 2] = static_cast<uint8_t>(10 + i * 6);
        }
        palette[7 * 3] = 200;   // 7: a red for sprites
        palette[9 * 3 + 2] = 200;   // 9: a blue
        // The tests below edit entries and upload again; the shader only sees what was last
        // uploaded.
        uploadPaletteTexture(palette);
    }
    void TearDown() override
    {
        // Drops the global pointer to this fixture's effects, which are destroyed with the
        // fixture.
        screenEffects = nullptr;
        setDepthSlice(-1);
        setStencilRef(0);
    }

    void showPicture() { osystem_copyToBackground(picture, 0, 0, 320, 200); }
    // Reads the scene colour target back through the snapshot view, at the targets' 320 x 200.
    fx::Image scene() { return fx::readBack(effects.sceneColour, 320, 200, kViewSnapshot); }
};

TEST_F(GlGlassTest, GlassTakesTheShadeOfItsBankAtTheBrightnessBehindIt)
{
    // White on the left half, black on the right.
    for (int y = 0; y < 200; ++y) memset(picture + y * 320, 1, 160);
    showPicture();
    // Entries 48..63 get red 200 and a blue equal to their own index, so each is distinct and the
    // shifted shade chosen for game 3 can be identified.
    for (int i = 48; i < 64; ++i) {
        palette[i * 3] = 200;
        palette[i * 3 + 2] = static_cast<uint8_t>(i);
    }
    uploadPaletteTexture(palette);
    struct Case {
        int32_t game;
        int32_t overWhite;   // palette index shown over the white wall
    };
    // The third game moves the chosen shade along the palette by the polygon's shade (10).
    const Case cases[] = {{1, 47}, {3, 57}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.game);
        gameId = c.game;
        beginRenderFrame();
        setDepthSlice(3);
        setStencilRef(20);
        // Four vertices (x, y, z) spanning x 100..220 and y 50..150 at depth 200. So (130, 100)
        // lies over the white half, (200, 100) over the black half and (50, 100) outside.
        const float pane[] = {100, 50, 200, 220, 50, 200, 220, 150, 200, 100, 150, 200};
        // A transparent material is queued for the glass pass instead of being drawn with the
        // batches.
        osystem_addPolygon(pane, 4, 0x2A, kMaterialTransparent, nullptr);
        flushBatches();
        // The slice and reference surround only the polygon and are restored before the pass.
        setDepthSlice(-1);
        setStencilRef(0);
        // Four corners become two triangles, six vertices.
        EXPECT_EQ(glassQueue.size(), 6u);
        drawGlassPass();
        EXPECT_TRUE(glassQueue.empty());
        fx::Image image = scene();
        // Reset so the game id does not leak into the next case or test.
        gameId = -1;

        EXPECT_EQ(image.pixel(130, 100), rgba(palette, c.overWhite)) << "white: the brightest shade of bank 2";
        EXPECT_EQ(image.pixel(200, 100), 0x000000FFu) << "black: the darkest shade scaled down to black";
        EXPECT_EQ(image.pixel(50, 100), rgba(palette, 1)) << "outside the pane";
    }
}

TEST_F(GlGlassTest, DarknessLeavesAnEllipseAroundTheLightOpen)
{
    // Every pixel is white, so an open point reads 0xFFFFFFFF and a darkened one 0x000000FF.
    memset(picture, 1, sizeof picture);
    showPicture();
    struct Point {
        int32_t x, y;
        bool open;   // keeps the picture, else blacked out
    };
    struct Case {
        const char* name;
        bool lit;
        int32_t x, y;
        std::vector<Point> points;
    };
    // Lit at (160, 100), the ellipse is open 30 to the side and 25 up, but closed at 40 to the
    // side and 32 down. A light at (2000, 2000) leaves the whole screen outside the darkened ring,
    // whose outer edge the Noop test puts 1000 to the side of the light, so nothing darkens.
    const Case cases[] = {
        {"lit at (160, 100)", true, 160, 100,
         {{160, 100, true}, {190, 100, true}, {160, 75, true}, {200, 100, false}, {160, 132, false}, {10, 10, false}}},
        {"not lit", false, 160, 100, {{160, 100, false}, {0, 0, false}, {319, 199, false}}},
        {"lit far away", true, 2000, 2000, {{0, 0, true}, {160, 100, true}, {319, 199, true}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        beginRenderFrame();
        // Each case starts a fresh frame so the previous case's darkness is not kept.
        drawDarkness(c.lit, c.x, c.y);
        EXPECT_TRUE(darknessDrawnThisFrame);
        fx::Image image = scene();
        for (const Point& p : c.points)
            EXPECT_EQ(image.pixel(p.x, p.y), p.open ? 0xFFFFFFFFu : 0x000000FFu) << p.x << "," << p.y;
    }
}

TEST_F(GlGlassTest, AFrameWithDarknessDropsItsGlass)
{
    memset(picture, 1, sizeof picture);
    showPicture();
    beginRenderFrame();
    setDepthSlice(0);
    const float pane[] = {100, 50, 200, 220, 50, 200, 220, 150, 200, 100, 150, 200};
    // The pane covers (160, 100), so glass drawn there would change that pixel.
    osystem_addPolygon(pane, 4, 0x2A, kMaterialTransparent, nullptr);
    flushBatches();
    setDepthSlice(-1);
    // Darkness comes after the glass was queued but before the pass, which then drops the queue.
    drawDarkness(true, 160, 100);
    drawGlassPass();
    EXPECT_TRUE(glassQueue.empty());
    EXPECT_EQ(scene().pixel(160, 100), 0xFFFFFFFFu) << "the open ellipse shows the wall, not the glass";
}

TEST_F(GlGlassTest, TwoOverlaysOfAFrameKeepTheirOwnTexturesAndBothAppear)
{
    memset(picture, 2, sizeof picture);
    showPicture();
    // Two bytes per pixel: a palette index, then a byte set to 1 where the sprite covers; pixels
    // left at 0 show the background. first covers x and y 10..19 in index 7; second covers the
    // same square moved by 40, in index 9.
    std::vector<uint8_t> first(320 * 200 * 2, 0), second(320 * 200 * 2, 0);
    for (int y = 10; y < 20; ++y)
        for (int x = 10; x < 20; ++x) {
            first[size_t(y * 320 + x) * 2] = 7;
            first[size_t(y * 320 + x) * 2 + 1] = 1;
            second[size_t((y + 40) * 320 + x + 40) * 2] = 9;
            second[size_t((y + 40) * 320 + x + 40) * 2 + 1] = 1;
        }
    // The second frame checks that the pool is reused: it still holds two textures, not four.
    for (int frame = 0; frame < 2; ++frame) {
        SCOPED_TRACE(frame);
        beginRenderFrame();
        drawSpriteOverlay(first.data());
        drawSpriteOverlay(second.data());
        EXPECT_EQ(spriteOverlayPool.size(), 2u);
        // Distinct textures, so the second overlay's upload does not overwrite the first's.
        EXPECT_NE(spriteOverlayPool[0].idx, spriteOverlayPool[1].idx);
        fx::Image image = scene();
        EXPECT_EQ(image.pixel(15, 15), rgba(palette, 7));
        EXPECT_EQ(image.pixel(55, 55), rgba(palette, 9));
        EXPECT_EQ(image.pixel(30, 30), rgba(palette, 2)) << "uncovered: the background";
    }
}

// --- Recorded streams (Noop) ---

class NoopGlassTest : public ::testing::Test {
protected:
    // Noop records draws, blits and uniforms as events instead of drawing.
    fx::HeadlessRenderer renderer{bgfx::RendererType::Noop};
    ScreenEffects effects;

    void SetUp() override
    {
        ASSERT_TRUE(renderer.ok());
        // 640 x 400 targets; the glass test checks the texel size 1/640, 1/400 that follows from
        // them.
        fx::useSceneTargets(effects, 640, 400, false);
        setDepthSlice(-1);
        setStencilRef(0);
        glassQueue.clear();
        // The frame and takeEvents after beginRenderFrame discard setup's events, so each test
        // sees only its own.
        beginRenderFrame();
        bgfx::frame();
        bgfx::noop::takeEvents();
    }
    void TearDown() override
    {
        screenEffects = nullptr;
        glassQueue.clear();
        shakeOffset = {};
        gameId = -1;
    }

    // Submits the current frame so the recorder holds its events, then keeps only those of the
    // given kind. Every other event of that frame is discarded.
    std::vector<bgfx::noop::Event> eventsOfFrame(bgfx::noop::Event::Kind kind)
    {
        bgfx::frame();
        std::vector<bgfx::noop::Event> out;
        for (auto& e : bgfx::noop::takeEvents())
            if (e.kind == kind) out.push_back(e);
        return out;
    }
};

// Linear search by name. Returns nullptr when the draw did not set the uniform, so callers assert
// before dereferencing.
const std::vector<float>* uniform(const bgfx::noop::Event& e, const char* name)
{
    for (const auto& u : e.uniforms)
        if (u.first == name) return &u.second;
    return nullptr;
}

TEST_F(NoopGlassTest, GlassPassCopiesTheSceneThenDrawsTheQueueInViewOne)
{
    for (int32_t game : {1, 3}) {
        SCOPED_TRACE(game);
        gameId = game;
        // Nine vertices, three triangles.
        glassQueue.assign(9, ScreenVertex{1, 2, 3, 4.0f / 15, 5.0f / 15});
        // A slice set before the pass checks that the pass turns slicing off.
        setDepthSlice(7);
        drawGlassPass();
        EXPECT_TRUE(glassQueue.empty());
        EXPECT_EQ(depthSliceVector[2], 0.0f) << "slicing is off for the glass";
        bgfx::frame();
        std::vector<bgfx::noop::Event> events = bgfx::noop::takeEvents();
        const bgfx::noop::Event *blit = nullptr, *draw = nullptr;
        for (const auto& e : events) {
            if (e.kind == bgfx::noop::Event::Blit) blit = &e;
            if (e.kind == bgfx::noop::Event::Draw && e.view == kViewGlass) draw = &e;
        }
        // The blit copies the scene colour into glassCopy in the glass view. The draw then samples
        // glassCopy as s_sceneCopy, seeing the scene behind the glass.
        ASSERT_NE(blit, nullptr);
        EXPECT_EQ(blit->view, kViewGlass);
        EXPECT_EQ(blit->handle, effects.glassCopy.idx);
        EXPECT_EQ(blit->source, effects.sceneColour.idx);
        ASSERT_NE(draw, nullptr);
        EXPECT_EQ(draw->state, 0x0000002000000027u);
        EXPECT_EQ(draw->numVertices, 9u);
        // A stencil word of 0: the glass draw sets no stencil test.
        EXPECT_EQ(draw->stencilFront, 0u);
        ASSERT_EQ(draw->textures.size(), 2u);
        EXPECT_EQ(draw->textures[0].sampler, "s_sceneCopy");
        EXPECT_EQ(draw->textures[0].texture, effects.glassCopy.idx);
        EXPECT_EQ(draw->textures[1].sampler, "s_paletteTexture");
        ASSERT_NE(uniform(*draw, "u_glassParams"), nullptr);
        // The texel size of the 640 x 400 targets, then 1 only for game 3, whose shade shift the
        // GL test checks.
        EXPECT_EQ(*uniform(*draw, "u_glassParams"),
                  (std::vector<float>{1.0f / 640, 1.0f / 400, game == 3 ? 1.0f : 0.0f, 0}));
        ASSERT_NE(uniform(*draw, "u_depthSlice"), nullptr);
        // The same vector setDepthSlice gives when slicing is off.
        EXPECT_EQ(*uniform(*draw, "u_depthSlice"), (std::vector<float>{0, 1, 0, 0}));
    }
}

TEST_F(NoopGlassTest, GlassIsDroppedWithoutTheSceneTargetsOrAfterDarkness)
{
    // First without scene targets, then after darkness: both times the queue is cleared and
    // nothing is drawn.
    glassQueue.assign(3, ScreenVertex{});
    screenEffects = nullptr;
    drawGlassPass();
    EXPECT_TRUE(glassQueue.empty());
    EXPECT_TRUE(eventsOfFrame(bgfx::noop::Event::Draw).empty());

    screenEffects = &effects;
    glassQueue.assign(3, ScreenVertex{});
    darknessDrawnThisFrame = true;
    drawGlassPass();
    EXPECT_TRUE(glassQueue.empty());
    // Reset by hand, as this test starts no new frame after setting the global.
    darknessDrawnThisFrame = false;
    EXPECT_TRUE(eventsOfFrame(bgfx::noop::Event::Draw).empty());
}

TEST_F(NoopGlassTest, OverlayFlushesTheBatchesFirstAndFollowsTheShake)
{
    std::vector<uint8_t> overlay(320 * 200 * 2, 0);
    const float triangle[] = {10, 10, 5, 20, 10, 5, 10, 20, 5};
    // Left pending in the batches, so the overlay must flush it first to keep the draw order.
    osystem_addPolygon(triangle, 3, 1, kMaterialFlat, nullptr);
    shakeOffset = {2.0f, 3.0f};
    setDepthSlice(4);
    drawSpriteOverlay(overlay.data());
    // A null overlay adds no draw, leaving two.
    drawSpriteOverlay(nullptr);   // logged and skipped
    setDepthSlice(-1);
    std::vector<bgfx::noop::Event> draws = eventsOfFrame(bgfx::noop::Event::Draw);
    ASSERT_EQ(draws.size(), 2u);
    EXPECT_EQ(draws[0].state, 0x010000600000002fu) << "the polygon first";
    EXPECT_EQ(draws[1].state, 0x0101004000000087u);
    ASSERT_EQ(draws[1].numVertices, 4u);
    const ScreenVertex* v = reinterpret_cast<const ScreenVertex*>(draws[1].bytes.data());
    // The full 320 x 200 quad moved by the shake (2, 3): x 0 + 2 = 2 and 320 + 2 = 322, y 3 and
    // 200 + 3 = 203, with v = 1 at the bottom. The corners run bottom-left, top-left,
    // bottom-right, top-right.
    const float expected[4][4] = {{2, 203, 0, 1}, {2, 3, 0, 0}, {322, 203, 1, 1}, {322, 3, 1, 0}};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(v[i].x, expected[i][0]);
        EXPECT_EQ(v[i].y, expected[i][1]);
        EXPECT_EQ(v[i].u, expected[i][2]);
        EXPECT_EQ(v[i].v, expected[i][3]);
    }
    EXPECT_EQ(draws[1].textures[0].sampler, "s_spriteTexture");
    EXPECT_EQ(draws[1].textures[0].texture, spriteOverlayPool[0].idx);
    ASSERT_NE(uniform(draws[1], "u_depthSlice"), nullptr);
    // Slice 4 as set before the overlay, with 1/128 and 1 as for any slice from setDepthSlice.
    EXPECT_EQ(*uniform(draws[1], "u_depthSlice"), (std::vector<float>{4, 1.0f / 128, 1, 0}));
}

TEST_F(NoopGlassTest, FailedOverlayTextureIsNotKept)
{
    // Every texture handle taken: the overlay cannot get one.
    spriteOverlayPool.clear();
    // An empty pool at position 0, so the overlay must create a texture.
    spriteOverlayPoolPosition = 0;
    std::vector<bgfx::TextureHandle> taken;
    // Creates 1x1 textures until bgfx refuses one, leaving no free handle.
    for (;;) {
        bgfx::TextureHandle t = bgfx::createTexture2D(1, 1, false, 1, bgfx::TextureFormat::R8);
        if (!bgfx::isValid(t)) break;
        taken.push_back(t);
    }
    std::vector<uint8_t> overlay(320 * 200 * 2, 0);
    {
        fx::LogCapture log;
        drawSpriteOverlay(overlay.data());
        EXPECT_TRUE(log.contains("[RNDR] sprite overlay texture could not be created, overlay skipped\n"));
    }
    // The invalid handle is not put in the pool, so no later frame reuses it.
    EXPECT_TRUE(spriteOverlayPool.empty());
    EXPECT_TRUE(eventsOfFrame(bgfx::noop::Event::Draw).empty());

    // Once a handle is free again the next frame's overlay gets it.
    for (bgfx::TextureHandle t : taken) bgfx::destroy(t);
    // Destroyed handles come back to bgfx only once a frame is submitted.
    bgfx::frame();
    // Back to the pool's start, as at the start of a frame.
    spriteOverlayPoolPosition = 0;
    drawSpriteOverlay(overlay.data());
    ASSERT_EQ(spriteOverlayPool.size(), 1u);
    EXPECT_TRUE(bgfx::isValid(spriteOverlayPool[0]));
    EXPECT_EQ(eventsOfFrame(bgfx::noop::Event::Draw).size(), 1u);
}

TEST_F(NoopGlassTest, DarknessIsARingOrTheWholePictureWithoutShake)
{
    shakeOffset = {5.0f, 5.0f};
    drawDarkness(true, 160, 100);
    drawDarkness(false, 0, 0);
    std::vector<bgfx::noop::Event> draws = eventsOfFrame(bgfx::noop::Event::Draw);
    ASSERT_EQ(draws.size(), 2u);
    // The lit call draws a ring of 384 vertices; the unlit one covers the picture with two
    // triangles.
    EXPECT_EQ(draws[0].numVertices, 384u);
    EXPECT_EQ(draws[1].numVertices, 6u);
    for (const auto& d : draws) {
        EXPECT_EQ(d.state, 0x0000000000000087u);
        ASSERT_NE(uniform(d, "u_fadeLevel"), nullptr);
        EXPECT_EQ(*uniform(d, "u_fadeLevel"), (std::vector<float>{1, 0, 0, 0}));
        EXPECT_EQ(d.handle, getImageBackgroundProgram().idx);
    }
    const ScreenVertex* ring = reinterpret_cast<const ScreenVertex*>(draws[0].bytes.data());
    // 196 = 160 + 36: the inner edge sits 36 to the right of the light, without the 5 of shake.
    // The outer edge, at 1160, is 1000 away.
    EXPECT_FLOAT_EQ(ring[0].x, 196.0f) << "inner(0), unshaken";
    EXPECT_FLOAT_EQ(ring[0].y, 100.0f);
    EXPECT_FLOAT_EQ(ring[1].x, 1160.0f) << "outer(0)";
    const ScreenVertex* full = reinterpret_cast<const ScreenVertex*>(draws[1].bytes.data());
    // (320, 200), the picture's far corner, unshaken.
    EXPECT_EQ(full[1].x, 320.0f);
    EXPECT_EQ(full[1].y, 200.0f);
}

} // namespace
