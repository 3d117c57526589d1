// The screen-effect chain: its recorded passes and uniforms on the Noop
// executor, and what the passes do to pictures on llvmpipe.
#include "render/screenEffects.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "gfx/noop/recorder.h"
#include "image.h"
#include "platform/config.h"
#include "platform/window.h"
#include "render/batches.h"
#include "render/frame.h"
#include "render/masks.h"
#include "world/camera.h"

namespace {

// `gameConfig` is global, so each fixture calls this in both SetUp and TearDown. That way one
// test's options never reach the next, and every run starts with all effects off, scanline level 2
// and antialiasing 0.
void effectsOff()
{
    gameConfig.bloom = gameConfig.filmGrain = gameConfig.scanlines = gameConfig.ssao = false;
    gameConfig.scanlineLevel = 2;
    gameConfig.antialiasing = 0;
}

// Scans the uniforms recorded with one Noop draw and returns a pointer to the values of the first
// one with this name. It returns null when the draw set no such uniform, which is why the bloom
// test asserts non-null before dereferencing.
const std::vector<float>* uniform(const bgfx::noop::Event& e, const char* name)
{
    for (const auto& u : e.uniforms)
        if (u.first == name) return &u.second;
    return nullptr;
}

// Gives the handle index bound to the named sampler in a recorded draw, or `kInvalidHandle` when
// nothing was bound there. Tests can then expect "none" for an unused sampler instead of failing
// on a missing entry.
uint16_t textureAt(const bgfx::noop::Event& e, const char* sampler)
{
    for (const auto& t : e.textures)
        if (t.sampler == sampler) return t.texture;
    return bgfx::kInvalidHandle;
}

// --- Recorded on Noop ---

class NoopScreenEffectsTest : public ::testing::Test {
protected:
    // The renderer is declared before `effects`, so it exists before the effect targets are made
    // and is destroyed after them. On Noop, draws and creations become events to inspect instead
    // of pixels.
    fx::HeadlessRenderer renderer{bgfx::RendererType::Noop};
    ScreenEffects effects;

    void SetUp() override
    {
        ASSERT_TRUE(renderer.ok());
        effectsOff();
        // A 640x400 scene sits in an 800x400 back buffer starting at x 80, which leaves 80 columns
        // on each side. The projection scale of 300 shows up again in the `u_fxCamera`
        // expectation.
        fx::useSceneTargets(effects, 640, 400, false);
        effects.viewportX = 80;
        effects.viewportWidth = 640;
        effects.viewportHeight = 400;
        effects.backBufferWidth = 800;
        effects.backBufferHeight = 400;
        projection.scaleX = projection.scaleY = 300;
        // Ending a frame here and discarding its events drops the texture creations from the
        // target setup, so each test's `chain()` sees only the events it causes.
        bgfx::frame();
        bgfx::noop::takeEvents();
    }
    void TearDown() override
    {
        // The global `screenEffects` pointer is left null and the options are reset before this
        // fixture's `effects` member is destroyed, so the next test starts from the same state.
        screenEffects = nullptr;
        effectsOff();
    }

    // The draws of one chain, in execution order.
    std::vector<bgfx::noop::Event> chain(bool primitives = true, bool snapshot = false)
    {
        // Runs the chain once and ends the frame so the Noop backend records it. It then keeps
        // only the Draw events, in the order they were submitted. The first flag says whether
        // primitives were drawn this frame, and the second marks a snapshot frame; the occlusion
        // test shows how the two together decide whether occlusion is drawn, reused or replaced by
        // white.
        applyScreenEffects(&effects, primitives, snapshot);
        bgfx::frame();
        std::vector<bgfx::noop::Event> draws;
        for (auto& e : bgfx::noop::takeEvents())
            if (e.kind == bgfx::noop::Event::Draw) draws.push_back(std::move(e));
        return draws;
    }
    // Lists the view id of each draw, which is how the tests check which passes ran and in what
    // order.
    static std::vector<uint16_t> views(const std::vector<bgfx::noop::Event>& draws)
    {
        std::vector<uint16_t> v;
        for (const auto& d : draws) v.push_back(d.view);
        return v;
    }
};

// Every field is first set to a non-default value, so each expectation proves that
// `initScreenEffects` reset it rather than the constructor having left it so.
TEST(ScreenEffectsTest, DefaultsBeforeCreation)
{
    ScreenEffects fx;
    fx.width = 5;
    fx.sceneColour = bgfx::TextureHandle{3};
    fx.bloomDown[4] = bgfx::TextureHandle{4};
    initScreenEffects(&fx);
    EXPECT_EQ(fx.width, 0);
    EXPECT_EQ(fx.fadeLevel, 1.0f);
    EXPECT_EQ(fx.sideUStart, 0.0f);
    EXPECT_EQ(fx.sideUEnd, 1.0f);
    EXPECT_FALSE(bgfx::isValid(fx.sceneColour));
    EXPECT_FALSE(bgfx::isValid(fx.bloomDown[4]));
    EXPECT_FALSE(bgfx::isValid(fx.sidePicture));
}

TEST_F(NoopScreenEffectsTest, TargetsAreMadeOnceAndRemadeOnlyForANewSize)
{
    EXPECT_EQ(effects.width, 640);
    EXPECT_EQ(effects.height, 400);
    ASSERT_TRUE(bgfx::isValid(effects.sceneFrameBuffer));
    bgfx::TextureHandle colour = effects.sceneColour;
    // Resizing to the current size must keep the same colour texture. Sizes of zero or below are
    // raised to 1x1.
    resizeScreenEffects(&effects, 640, 400);
    EXPECT_EQ(effects.sceneColour.idx, colour.idx);
    resizeScreenEffects(&effects, 0, -3);
    EXPECT_EQ(effects.width, 1);
    EXPECT_EQ(effects.height, 1);
    resizeScreenEffects(&effects, 800, 500);
    bgfx::frame();
    // Only textures 800 wide are counted, so the smaller bloom levels made by the same resize are
    // left out. The flag values are compared exactly as written.
    int fullSize = 0;
    for (const auto& e : bgfx::noop::takeEvents()) {
        if (e.kind != bgfx::noop::Event::CreateTexture || e.width != 800) continue;
        ++fullSize;
        EXPECT_EQ(e.height, 500);
        if (e.handle == effects.sceneDepth.idx) EXPECT_EQ(e.flags, BGFX_TEXTURE_RT | 0x54Au);
        if (e.handle == effects.sceneColour.idx) EXPECT_EQ(e.flags, BGFX_TEXTURE_RT | 0x00Au);
        if (e.handle == effects.glassCopy.idx) EXPECT_EQ(e.flags, BGFX_TEXTURE_BLIT_DST | 0x54Au);
        if (e.handle == effects.occlusionTexture.idx) EXPECT_EQ(e.format, bgfx::TextureFormat::R8);
    }
    EXPECT_EQ(fullSize, 6) << "scene colour and depth, glass copy, antialiased scene, occlusion and its blur";
}

// Each bloom level is the one above it divided by two in integer arithmetic, never going below 1.
// For example, widths of 10 give 10, 5, 2, 1, 1 and heights of 6 give 6, 3, 1, 1, 1.
TEST(ScreenEffectsLevels, EveryBloomLevelTheChainNamesExists)
{
    fx::HeadlessRenderer renderer{bgfx::RendererType::Noop};
    ASSERT_TRUE(renderer.ok());
    struct Case {
        int32_t width, height;
        int32_t levelWidth[5], levelHeight[5];
    };
    const Case cases[] = {
        {640, 400, {640, 320, 160, 80, 40}, {400, 200, 100, 50, 25}},
        {10, 6, {10, 5, 2, 1, 1}, {6, 3, 1, 1, 1}},   // below 2 gives 1
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.width);
        ScreenEffects fx;
        initScreenEffects(&fx);
        createScreenEffects(&fx, c.width, c.height);
        for (int k = 0; k <= 4; ++k) {
            EXPECT_EQ(fx.levelWidth[k], c.levelWidth[k]) << k;
            EXPECT_EQ(fx.levelHeight[k], c.levelHeight[k]) << k;
        }
        // Down frame buffers exist for levels 1 to 4 and up frame buffers for levels 1 to 3. These
        // are exactly the levels the bloom chain draws into.
        for (int k = 1; k <= 4; ++k) EXPECT_TRUE(bgfx::isValid(fx.bloomDownFrameBuffer[k])) << k;
        for (int k = 1; k <= 3; ++k) EXPECT_TRUE(bgfx::isValid(fx.bloomUpFrameBuffer[k])) << k;
        // After destruction the handles must read as invalid, so a later destroy or create never
        // mistakes them for live targets.
        destroyEffectsTargets(&fx);
        EXPECT_FALSE(bgfx::isValid(fx.bloomDown[4]));
        EXPECT_FALSE(bgfx::isValid(fx.bloomUp[3]));
    }
}

TEST_F(NoopScreenEffectsTest, BloomRunsDownFourLevelsAndUpThreeIntoTheComposite)
{
    gameConfig.bloom = true;
    std::vector<bgfx::noop::Event> draws = chain();
    // Views 202 to 205 are the four down passes, 207 to 209 the three up passes, and 210 the
    // composite. No draw uses view 206.
    ASSERT_EQ(views(draws), (std::vector<uint16_t>{202, 203, 204, 205, 207, 208, 209, 210}));
    struct Expected {
        std::vector<float> bloom;
        uint16_t source, added;
    };
    const uint16_t none = bgfx::kInvalidHandle;
    // The first two bloom components are one over the source size. Draw 0 reads the 640x400 scene,
    // giving 1/640 and 1/400, and draw 4 reads level 4 at 40x25, giving 1/40 and 1/25. Only the
    // first down pass has a nonzero third component, and the up passes carry 0.6 there with a zero
    // fourth component. Each up pass adds the down level one step larger than the one it reads, so
    // `bloomDown[4]` is added to `bloomDown[3]`, and so on.
    const Expected expected[] = {
        {{1 / 640.f, 1 / 400.f, 0.5f, 0.25f}, effects.sceneColour.idx, none},
        {{1 / 320.f, 1 / 200.f, 0.0f, 0.25f}, effects.bloomDown[1].idx, none},
        {{1 / 160.f, 1 / 100.f, 0.0f, 0.25f}, effects.bloomDown[2].idx, none},
        {{1 / 80.f, 1 / 50.f, 0.0f, 0.25f}, effects.bloomDown[3].idx, none},
        {{1 / 40.f, 1 / 25.f, 0.6f, 0.0f}, effects.bloomDown[4].idx, effects.bloomDown[3].idx},
        {{1 / 80.f, 1 / 50.f, 0.6f, 0.0f}, effects.bloomUp[3].idx, effects.bloomDown[2].idx},
        {{1 / 160.f, 1 / 100.f, 0.6f, 0.0f}, effects.bloomUp[2].idx, effects.bloomDown[1].idx},
    };
    for (int i = 0; i < 7; ++i) {
        SCOPED_TRACE(draws[i].view);
        ASSERT_NE(uniform(draws[i], "u_fxBloom"), nullptr);
        EXPECT_EQ(*uniform(draws[i], "u_fxBloom"), expected[i].bloom);
        EXPECT_EQ(textureAt(draws[i], "s_fxScene"), expected[i].source);
        EXPECT_EQ(textureAt(draws[i], "s_fxBloom"), expected[i].added);
    }
    // The composite adds the last up level, `bloomUp[1]`. The first composite component is
    // compared with 1/2.176 as given.
    EXPECT_EQ(textureAt(draws[7], "s_fxBloom"), effects.bloomUp[1].idx);
    EXPECT_FLOAT_EQ((*uniform(draws[7], "u_fxComposite"))[0], 1.0f / 2.176f);
}

TEST_F(NoopScreenEffectsTest, OptionsChooseThePasses)
{
    struct Case {
        const char* name;
        bool bloom, ssao;
        int32_t antialiasing;
        int32_t suspend;
        std::vector<uint16_t> views;
    };
    // Antialiasing adds view 199 only when the setting is exactly 1. SSAO adds views 200 and 201.
    // A nonzero `suspendCount` skips every pass except the composite.
    const Case cases[] = {
        {"all off", false, false, 0, 0, {210}},
        {"antialiasing 1", false, false, 1, 0, {199, 210}},
        {"antialiasing 2 stays off", false, false, 2, 0, {210}},
        {"SSAO", false, true, 0, 0, {200, 201, 210}},
        {"all on", true, true, 1, 0, {199, 200, 201, 202, 203, 204, 205, 207, 208, 209, 210}},
        {"all on, suspended", true, true, 1, 1, {210}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        gameConfig.bloom = c.bloom;
        gameConfig.ssao = c.ssao;
        gameConfig.antialiasing = c.antialiasing;
        effects.suspendCount = c.suspend;
        effects.fadeLevel = 0.25f;
        std::vector<bgfx::noop::Event> draws = chain();
        EXPECT_EQ(views(draws), c.views);
        const bgfx::noop::Event& composite = draws.back();
        // The composite reads the antialiased texture only when the antialiasing pass actually
        // ran. Otherwise it reads the scene colour directly.
        EXPECT_EQ(textureAt(composite, "s_fxScene"),
                  c.antialiasing == 1 && !c.suspend ? effects.antialiasTexture.idx : effects.sceneColour.idx);
        EXPECT_EQ((*uniform(composite, "u_fxComposite"))[3], 0.25f) << "the fade applies whatever runs";
    }
}

TEST_F(NoopScreenEffectsTest, DepthSlicesChangeTheDepthDecoding)
{
    // SSAO and antialiasing are both on, so the two passes that decode depth (199 and 200) can be
    // checked together.
    gameConfig.antialiasing = 1;
    gameConfig.ssao = true;
    for (bool sliced : {false, true}) {
        SCOPED_TRACE(sliced);
        depthSlicedThisFrame = sliced;
        std::vector<bgfx::noop::Event> draws = chain();
        ASSERT_EQ(views(draws), (std::vector<uint16_t>{199, 200, 201, 210}));
        // With `depthSlicedThisFrame` set, the first depth component becomes 128 in both passes.
        // The second component is 1 in the antialiasing pass and 0 in the SSAO pass.
        const float S = sliced ? 128.0f : 0.0f;
        // Noop reports GL's conventions: homogeneous depth, origin bottom-left.
        EXPECT_EQ(*uniform(draws[0], "u_fxDepth"), (std::vector<float>{S, 1, 0, 0}));
        EXPECT_EQ(*uniform(draws[1], "u_fxDepth"), (std::vector<float>{S, 0, 0, 0})) << "H travels in u_fxSsao";
        EXPECT_EQ(*uniform(draws[1], "u_fxSsao"), (std::vector<float>{250, 1, 1, 1}));
        EXPECT_EQ(*uniform(draws[1], "u_fxCamera"), (std::vector<float>{300, 300, 160, 100}));
        EXPECT_EQ(*uniform(draws[0], "u_fxTexel"), (std::vector<float>{1 / 640.f, 1 / 400.f, 0, 0}));
    }
    // `depthSlicedThisFrame` is a global, so it is cleared here to keep later tests from running
    // sliced.
    depthSlicedThisFrame = false;
}

TEST_F(NoopScreenEffectsTest, OcclusionIsReusedOnlyForSnapshotFrames)
{
    gameConfig.ssao = true;
    auto ao = [](const std::vector<bgfx::noop::Event>& draws) { return textureAt(draws.back(), "s_fxAO"); };
    // A frame with primitives draws fresh occlusion and binds its blurred result. A snapshot frame
    // without primitives rebinds that result without drawing again. A frame with neither binds
    // white, which leaves the picture undarkened.
    EXPECT_EQ(ao(chain(true, false)), effects.occlusionBlurTexture.idx);
    EXPECT_EQ(views(chain(false, true)), std::vector<uint16_t>{210}) << "no new occlusion drawn";
    EXPECT_EQ(ao(chain(false, true)), effects.occlusionBlurTexture.idx);
    EXPECT_EQ(ao(chain(false, false)), effects.whiteTexture.idx);

    // While suspended, the composite binds white but the last occlusion stays marked valid. A
    // suspended chain with SSAO turned off is what clears it.
    effects.suspendCount = 1;
    EXPECT_EQ(ao(chain(true, false)), effects.whiteTexture.idx);
    EXPECT_TRUE(effects.occlusionValid) << "a menu keeps the last game frame's occlusion";
    gameConfig.ssao = false;
    chain(true, false);
    EXPECT_FALSE(effects.occlusionValid);
    effects.suspendCount = 0;

    gameConfig.ssao = true;
    // A zero horizontal projection scale removes both occlusion passes even with SSAO on, and the
    // composite falls back to white.
    projection.scaleX = 0;
    std::vector<bgfx::noop::Event> draws = chain(true, false);
    EXPECT_EQ(views(draws), std::vector<uint16_t>{210}) << "no projection: no occlusion";
    EXPECT_EQ(ao(draws), effects.whiteTexture.idx);
}

TEST_F(NoopScreenEffectsTest, ScanlineStrengthFollowsTheClampedLevel)
{
    struct Case {
        bool on;
        int32_t level;
        float strength;
    };
    // The level is clamped to 1 through 4, and the strength is 0.2 plus 0.15 for each level above
    // 1. Level 0 is treated as 1 and gives 0.2, level 3 gives 0.5, and level 9 is treated as 4 and
    // gives 0.65. With scanlines off the strength is 0 whatever the level.
    const Case cases[] = {{true, 0, 0.2f}, {true, 1, 0.2f}, {true, 2, 0.35f}, {true, 3, 0.5f},
                          {true, 4, 0.65f}, {true, 9, 0.65f}, {false, 3, 0.0f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.level);
        gameConfig.scanlines = c.on;
        gameConfig.scanlineLevel = c.level;
        std::vector<bgfx::noop::Event> draws = chain();
        // Besides the strength, the grain uniform is expected to hold 1 and, in this fixture, 400.
        EXPECT_EQ(*uniform(draws.back(), "u_fxGrain"), (std::vector<float>{1.0f, c.strength, 400.0f, 0.0f}));
    }
}

TEST_F(NoopScreenEffectsTest, TallRenderTargetsDoubleTheGrainCell)
{
    gameConfig.filmGrain = true;
    // At 1920x1440 the first grain component doubles from 1 to 2. The film grain value in the
    // composite's second component is 0.035.
    resizeScreenEffects(&effects, 1920, 1440);
    std::vector<bgfx::noop::Event> draws = chain();
    EXPECT_EQ((*uniform(draws.back(), "u_fxGrain"))[0], 2.0f);
    EXPECT_EQ((*uniform(draws.back(), "u_fxComposite"))[1], 0.035f);
}

TEST_F(NoopScreenEffectsTest, TheSidePictureFallsBehindTheViewportAtItsURange)
{
    // The white texture stands in as a side picture whose middle three quarters fall behind a
    // 960x600 viewport starting at x 200 in a 1400-wide back buffer.
    effects.sidePicture = effects.whiteTexture;
    effects.sideUStart = 0.125f;
    effects.sideUEnd = 0.875f;
    effects.viewportX = 200;
    effects.viewportWidth = 960;
    effects.viewportHeight = 600;
    effects.backBufferWidth = 1400;
    effects.backBufferHeight = 600;
    effects.smokeRadiusX = effects.smokeRadiusY = 0.2f;
    std::vector<bgfx::noop::Event> draws = chain();
    // The side picture is drawn first and the composite over it, both in view 210.
    ASSERT_EQ(views(draws), (std::vector<uint16_t>{210, 210}));
    EXPECT_EQ(textureAt(draws[0], "s_fxScene"), effects.whiteTexture.idx);
    // Only the radii were set, so the smoke centre stays at 0, 0.
    EXPECT_EQ(*uniform(draws[1], "u_fxSmoke"), (std::vector<float>{0.0f, 0.0f, 0.2f, 0.2f}));
    EXPECT_EQ(effects.smokeRadiusX, 0.0f) << "the smoke shows only in frames that set it";
    // Pixel edges from the clip-space quads: the sides 1280 wide from 40
    // (160 left of the viewport), the composite over the viewport.
    auto edges = [](const bgfx::noop::Event& d) {
        // Clip-space x maps to pixels as (x + 1) times 700, half the 1400-wide back buffer. The
        // side width comes from 960 / (0.875 - 0.125) = 1280, of which 0.125 x 1280 = 160 lies
        // left of the viewport. That puts the side from 200 - 160 = 40 to 40 + 1280 = 1320.
        const ScreenVertex* v = reinterpret_cast<const ScreenVertex*>(d.bytes.data());
        return std::vector<float>{(v[0].x + 1) * 700, (v[1].x + 1) * 700};
    };
    EXPECT_NEAR(edges(draws[0])[0], 40.0f, 0.01f);
    EXPECT_NEAR(edges(draws[0])[1], 1320.0f, 0.01f);
    EXPECT_NEAR(edges(draws[1])[0], 200.0f, 0.01f);
    EXPECT_NEAR(edges(draws[1])[1], 1160.0f, 0.01f);
}

// --- Pictures on llvmpipe ---

// The window after this frame, row 0 at the top.
fx::Image readWindow(int32_t width, int32_t height)
{
    fx::Image image;
    image.width = width;
    image.height = height;
    image.rgba.assign(size_t(width) * size_t(height) * 4, 0);
    // `readBackBuffer` returns the frame number at which the copy is complete, so frames are
    // submitted until that number is reached. Reading the buffer earlier would give zeros.
    const uint32_t ready = bgfx::readBackBuffer(image.rgba.data());
    while (bgfx::frame() < ready) {}
    // Row 0 of the GL back buffer is its bottom.
    const size_t row = size_t(width) * 4;
    std::vector<uint8_t> flipped(image.rgba.size());
    // Each output row y takes source row height - 1 - y, so callers can use top-down coordinates.
    for (int32_t y = 0; y < height; ++y) memcpy(&flipped[size_t(y) * row], &image.rgba[size_t(height - 1 - y) * row], row);
    image.rgba = flipped;
    return image;
}

// A 320x200 scene shown 1:1 in a 320x200 window.
class GlScreenEffectsTest : public ::testing::Test {
protected:
    fx::HeadlessRenderer renderer{bgfx::RendererType::OpenGL, 320, 200};
    ScreenEffects effects;
    // Both arrays start zeroed. SetUp fills the palette, and each test fills the 8-bit picture
    // before calling `frame()`.
    uint8_t palette[768] = {};
    uint8_t picture[320 * 200] = {};

    struct Quad {
        float x0, y0, x1, y1;
        // Each quad is drawn as four vertices. The top edge at y0 takes `zTop` and the bottom edge
        // at y1 takes `zBottom`, so different values give a surface that slopes in depth.
        float zTop, zBottom;   // depth of the top and bottom edges
        uint32_t colour;
    };
    std::vector<Quad> bodies;

    void SetUp() override
    {
        ASSERT_TRUE(renderer.ok()) << "no GL 3.3 through SDL's offscreen driver";
        effectsOff();
        fx::useSceneTargets(effects, 320, 200, true);
        effects.viewportWidth = effects.backBufferWidth = 320;
        effects.viewportHeight = effects.backBufferHeight = 200;
        setDepthSlice(-1);
        projection = Projection{};
        projection.scaleX = 300;
        projection.scaleY = 300;
        // A grey ramp, dark to bright; 200.. bright colours for bodies.
        for (int i = 0; i < 256; ++i) palette[i * 3] = palette[i * 3 + 1] = palette[i * 3 + 2] = static_cast<uint8_t>(i);
        palette[200 * 3] = 230;
        palette[200 * 3 + 1] = 120;
        palette[200 * 3 + 2] = 40;
        uploadPaletteTexture(palette);
    }
    void TearDown() override
    {
        screenEffects = nullptr;
        effectsOff();
        projection = Projection{};
    }

    // Draws the picture and the bodies, runs the chain and reads the window.
    fx::Image frame()
    {
        // The picture becomes the background before the frame begins, then the bodies are batched
        // and flushed, then the chain runs. The chain is told primitives were drawn only when
        // there are bodies, so occlusion is only attempted for frames that have them.
        osystem_copyToBackground(picture, 0, 0, 320, 200);
        beginRenderFrame();
        for (const Quad& q : bodies) {
            const float v[] = {q.x0, q.y0, q.zTop, q.x1, q.y0, q.zTop, q.x1, q.y1, q.zBottom, q.x0, q.y1, q.zBottom};
            osystem_addPolygon(v, 4, q.colour, kMaterialFlat, nullptr);
        }
        flushBatches();
        applyScreenEffects(&effects, !bodies.empty(), false);
        return readWindow(320, 200);
    }

    static int channelSum(const fx::Image& image, int x, int y)
    {
        // Packed pixels hold red in the top byte and alpha in the low byte. The sum adds red,
        // green and blue only, so alpha never affects comparisons.
        uint32_t p = image.pixel(x, y);
        return int(p >> 24) + int((p >> 16) & 255) + int((p >> 8) & 255);
    }
};

TEST_F(GlScreenEffectsTest, EveryEffectOffShowsTheSceneAndFadeZeroShowsBlack)
{
    for (int i = 0; i < 320 * 200; ++i) picture[i] = static_cast<uint8_t>((i * 7) & 255);
    bodies.push_back({100, 60, 220, 140, 3000, 3000, 200});
    fx::Image plain = frame();
    // Pixel (5, 0) is index 5, and 5 x 7 = 35 = 0x23 in each channel.
    EXPECT_EQ(plain.pixel(5, 0), 0x232323FFu) << "index 35";
    EXPECT_EQ(plain.pixel(160, 100), 0xE67828FFu) << "the body";

    gameConfig.bloom = gameConfig.filmGrain = gameConfig.scanlines = gameConfig.ssao = true;
    gameConfig.antialiasing = 1;
    // Every effect is switched on, but a fade of 0 must still leave the whole window black. This
    // shows the fade is applied after everything else.
    effects.fadeLevel = 0.0f;
    fx::Image black = frame();
    int lit = 0;
    for (int y = 0; y < 200; ++y)
        for (int x = 0; x < 320; ++x) lit += black.pixel(x, y) != 0x000000FFu;
    EXPECT_EQ(lit, 0);
}

TEST_F(GlScreenEffectsTest, BloomLeavesDarkPicturesAloneAndHalosABrightPixel)
{
    // The values run from 20 to 62, and 62 / 255 is about 0.243, just below 0.25. Bloom should
    // therefore add nothing anywhere.
    for (int i = 0; i < 320 * 200; ++i) picture[i] = static_cast<uint8_t>(20 + (i * 13) % 43);   // all below 0.25
    fx::Image off = frame();
    gameConfig.bloom = true;
    fx::Image on = frame();
    EXPECT_TRUE(fx::compareImages(off, on).same()) << "every channel below 0.25 adds nothing";

    // A bright spot of 8x8 pixels: the first bloom level thresholds filtered
    // taps, so a lone pixel is mostly averaged away.
    memset(picture, 20, sizeof picture);
    // The spot covers columns 156 to 163 and rows 96 to 103. The checks look d pixels right of its
    // right edge and d pixels above its top edge, where only a halo could brighten the picture.
    for (int y = 96; y < 104; ++y) memset(picture + y * 320 + 156, 255, 8);
    gameConfig.bloom = false;
    off = frame();
    gameConfig.bloom = true;
    on = frame();
    for (int d : {2, 6}) {
        SCOPED_TRACE(d);
        EXPECT_GT(channelSum(on, 163 + d, 100), channelSum(off, 163 + d, 100));
        EXPECT_GT(channelSum(on, 160, 96 - d), channelSum(off, 160, 96 - d));
    }
    // Pixel (20, 20) is far from the spot, so bloom must leave it exactly as it was.
    EXPECT_EQ(on.pixel(20, 20), off.pixel(20, 20)) << "far from the pixel";
}

TEST_F(GlScreenEffectsTest, OcclusionOnlyDarkensBodyPixels)
{
    memset(picture, 90, sizeof picture);
    // A floor running away from the camera and a wall standing on it, facing
    // the camera: the corner between them is occluded.
    bodies.push_back({40, 80, 280, 190, 6000, 1500, 200});
    bodies.push_back({120, 40, 200, 130, 3950, 3950, 200});
    fx::Image off = frame();
    gameConfig.ssao = true;
    fx::Image on = frame();
    int darker = 0;
    for (int y = 0; y < 200; ++y)
        for (int x = 0; x < 320; ++x) {
            const uint32_t a = off.pixel(x, y), b = on.pixel(x, y);
            if (a == b) continue;
            // A changed pixel must never be the flat background grey (90 = 0x5A) and must never
            // get brighter. Background pixels hold no body depth, so occlusion should only touch
            // body pixels.
            ASSERT_NE(a, 0x5A5A5AFFu) << "a background pixel changed at " << x << ", " << y;
            ASSERT_LE(channelSum(on, x, y), channelSum(off, x, y)) << x << ", " << y;
            ++darker;
        }
    EXPECT_GT(darker, 0);
}

TEST_F(GlScreenEffectsTest, AntialiasingChangesOnlyPixelsNextToBodies)
{
    // Hard background edges everywhere (columns of 0 and 255), and a body
    // with a slanted edge.
    for (int y = 0; y < 200; ++y)
        for (int x = 0; x < 320; ++x) picture[y * 320 + x] = (x / 3 + y / 5) % 2 ? 255 : 0;
    auto bodyAt = [&](const fx::Image& image, int x, int y) {
        return x >= 0 && y >= 0 && x < 320 && y < 200 && image.pixel(x, y) == 0xE67828FFu;
    };
    // The top edge runs from y 60 at x 100 to y 80 at x 220, so it slants while the other edges
    // stay straight.
    const float slanted[] = {100, 60, 3000, 220, 80, 3000, 220, 140, 3000, 100, 140, 3000};
    fx::Image off, on;
    for (int pass = 0; pass < 2; ++pass) {
        // Pass 0 runs with antialiasing off and pass 1 with it on.
        gameConfig.antialiasing = pass;
        osystem_copyToBackground(picture, 0, 0, 320, 200);
        beginRenderFrame();
        osystem_addPolygon(slanted, 4, 200, kMaterialFlat, nullptr);
        flushBatches();
        applyScreenEffects(&effects, true, false);
        fx::Image image;
        image.width = 320;
        image.height = 200;
        image.rgba.assign(320 * 200 * 4, 0);
        const uint32_t ready = bgfx::readBackBuffer(image.rgba.data());
        while (bgfx::frame() < ready) {}
        (pass ? on : off) = image;
    }
    int changed = 0;
    for (int y = 0; y < 200; ++y)
        for (int x = 0; x < 320; ++x) {
            if (off.pixel(x, y) == on.pixel(x, y)) continue;
            ++changed;
            // Read-back rows run bottom up: the neighbourhood is the same either way.
            bool nearBody = false;
            for (int dy = -1; dy <= 1; ++dy)
                for (int dx = -1; dx <= 1; ++dx) nearBody = nearBody || bodyAt(off, x + dx, y + dy);
            // Every changed pixel must have a body-coloured pixel within one step of it in the off
            // image.
            ASSERT_TRUE(nearBody) << x << ", " << y;
        }
    EXPECT_GT(changed, 0);
}

// A 320x200 view in a 480x200 window, bars of 80 on each side.
class GlSmokeAndSideTest : public ::testing::Test {
protected:
    fx::HeadlessRenderer renderer{bgfx::RendererType::OpenGL, 480, 200};
    ScreenEffects effects;

    void SetUp() override
    {
        ASSERT_TRUE(renderer.ok()) << "no GL 3.3 through SDL's offscreen driver";
        effectsOff();
        // A 320x200 scene sits at x 80 in a 480-wide window. The palette is all zero, so the whole
        // background draws black.
        fx::useSceneTargets(effects, 320, 200, true);
        effects.viewportX = 80;
        effects.viewportWidth = 320;
        effects.viewportHeight = effects.backBufferHeight = 200;
        effects.backBufferWidth = 480;
        setDepthSlice(-1);
        uint8_t palette[768] = {};
        uploadPaletteTexture(palette);
    }
    void TearDown() override
    {
        screenEffects = nullptr;
        effectsOff();
    }

    fx::Image frame()
    {
        static uint8_t black[320 * 200] = {};
        osystem_copyToBackground(black, 0, 0, 320, 200);
        beginRenderFrame();
        flushBatches();
        // No bodies are drawn, so the chain is told there were no primitives.
        applyScreenEffects(&effects, false, false);
        return readWindow(480, 200);
    }
};

TEST_F(GlSmokeAndSideTest, SmokeAndSidePictureAreRightSideUp)
{
    // The side picture: its own texture, uploaded top row first, red above
    // blue; its middle two thirds fall behind the viewport.
    uint8_t side[4 * 4 * 4];
    // The 4x4 texture holds 16 texels, and the first 8 fill the top two rows. The top half is
    // therefore red and the bottom half blue.
    for (int i = 0; i < 16; ++i) {
        const bool top = i < 8;
        const uint8_t texel[4] = {uint8_t(top ? 255 : 0), 0, uint8_t(top ? 0 : 255), 255};
        memcpy(side + i * 4, texel, 4);
    }
    const bgfx::TextureHandle sideTexture = bgfx::createTexture2D(
        4, 4, false, 1, bgfx::TextureFormat::RGBA8, BGFX_SAMPLER_POINT | BGFX_SAMPLER_UVW_CLAMP, bgfx::copy(side, 64));
    effects.sidePicture = sideTexture;
    // The middle two thirds, 1/6 to 5/6, cover the 320-wide viewport, so the whole picture is 480
    // wide and begins 80 left of the viewport, at x 0. It fills the full window, bars included.
    effects.sideUStart = 1.0f / 6.0f;
    effects.sideUEnd = 5.0f / 6.0f;
    // Smoke centred on picture row 40 (0.2 of the height), 20 rows each way.
    effects.smokeX = 0.5f;
    effects.smokeY = 0.2f;
    // In a 200-row view the centre is 0.2 x 200 = 40 and the radius is 0.1 x 200 = 20, giving rows
    // 20 to 60 before any noise.
    effects.smokeRadiusX = effects.smokeRadiusY = 0.1f;
    fx::Image image = frame();
    bgfx::destroy(sideTexture);

    EXPECT_EQ(image.pixel(20, 30), 0xFF0000FFu) << "the side picture's top is red";
    EXPECT_EQ(image.pixel(460, 170), 0x0000FFFFu) << "its bottom is blue";
    int smokeTop = 200, smokeBottom = -1;
    // The scan covers only the viewport columns 80 to 399, because the side picture fills the
    // bars.
    for (int y = 0; y < 200; ++y)
        for (int x = 80; x < 400; ++x)
            if (image.pixel(x, y) != 0x000000FFu) {
                smokeTop = std::min(smokeTop, y);
                smokeBottom = std::max(smokeBottom, y);
            }
    // The noise moves the edge with the clock by up to 0.35 of a radius
    // beyond it: rows 14 to 66 at the most.
    ASSERT_GE(smokeBottom, 0) << "the smoke shows";
    EXPECT_GE(smokeTop, 13);
    EXPECT_LE(smokeBottom, 67) << "no smoke near the bottom, where row 200 - 40 would put it";
    // On failure the image is saved so it can be inspected.
    if (HasFailure()) fx::saveForInspection("smokeAndSide", image, image);
}

} // namespace
