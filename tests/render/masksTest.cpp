// Masks, depth slices, stencil references and mask scissors: the dilation
// on the CPU, the recorded stream on the Noop executor, and the pictures on
// the GL executor (llvmpipe).
#include "render/masks.h"

#include <gtest/gtest.h>

#include <cstring>

#include "data/detect.h"
#include "gfx/noop/recorder.h"
#include "image.h"
#include "platform/hooks.h"
#include "platform/window.h"
#include "render/frame.h"
#include "render/services.h"

namespace {

// A 320 x 200 mask picture, zero except for a 1 at (x, y).
std::vector<uint8_t> onePixelMask(int x, int y)
{
    std::vector<uint8_t> picture(320 * 200, 0);
    picture[size_t(y) * 320 + size_t(x)] = 1;
    return picture;
}

// Reads only what the recorder already holds; callers submit a frame first.
std::vector<bgfx::noop::Event> takeDraws()
{
    std::vector<bgfx::noop::Event> draws;
    for (auto& e : bgfx::noop::takeEvents())
        if (e.kind == bgfx::noop::Event::Draw) draws.push_back(std::move(e));
    return draws;
}

// nullptr when the draw set no uniform of that name.
const std::vector<float>* findUniform(const bgfx::noop::Event& e, const std::string& name)
{
    for (const auto& u : e.uniforms)
        if (u.first == name) return &u.second;
    return nullptr;
}

} // namespace

TEST(MaskDilation, OnePixelCoversItsFourDoubledPixelsAndOneAround)
{
    std::vector<uint8_t> out(640 * 400);
    // Each source pixel doubles to 2 x 2 in the output and grows by one: (10, 10) covers 20..21,
    // then 19..22. At (0, 0) the growth to -1 is cut to 0. At (319, 199), 638..639 grows to
    // 637..640, cut to 639, and 398..399 becomes 397..399.
    const struct {
        int sx, sy;
        int x1, y1, x2, y2;   // covered output rectangle, inclusive
    } cases[] = {
        {10, 10, 19, 19, 22, 22},
        {0, 0, 0, 0, 2, 2},           // nothing before the picture
        {319, 199, 637, 397, 639, 399},   // nor past it
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.sx << "," << c.sy);
        std::vector<uint8_t> picture = onePixelMask(c.sx, c.sy);
        dilateMaskPicture(picture.data(), out.data());
        int covered = 0;
        for (int y = 0; y < 400; ++y)
            for (int x = 0; x < 640; ++x) {
                const bool inside = x >= c.x1 && x <= c.x2 && y >= c.y1 && y <= c.y2;
                // Every output pixel is checked, so anything outside the rectangle must stay 0.
                ASSERT_EQ(out[size_t(y) * 640 + size_t(x)], inside ? 255 : 0) << x << "," << y;
                covered += inside;
            }
        // Keeps an empty rectangle from passing trivially.
        EXPECT_GT(covered, 0);
    }
}

// --- The recorded stream (Noop) ---

class NoopMaskTest : public ::testing::Test {
protected:
    fx::HeadlessRenderer renderer{bgfx::RendererType::Noop};

    void SetUp() override
    {
        ASSERT_TRUE(renderer.ok());
        // A 640 x 400 render size, twice the 320 x 200 mask pictures.
        renderSize = {640, 400};
        gameId = 0;
        beginRenderFrame();
        bgfx::frame();
        bgfx::noop::takeEvents();
    }
    void TearDown() override
    {
        // Clears any hook a test installed.
        platformHooks = PlatformHooks{};
        setDepthSlice(-1);
        setStencilRef(0);
        shakeOffset = {};
    }
};

struct BuiltBox {
    int32_t view = -1, mask = -1, x1 = 0, y1 = 0, x2 = 0, y2 = 0;
};
BuiltBox s_built;

// Has the hook's signature and stores its arguments in s_built.
void recordBuilt(int32_t view, int32_t mask, const uint8_t*, int32_t x1, int32_t y1, int32_t x2, int32_t y2)
{
    s_built = {view, mask, x1, y1, x2, y2};
}

TEST_F(NoopMaskTest, BoxGrowsByOneAndIsClampedToTheScreen)
{
    // The hook is held as void*, so the function pointer is cast.
    platformHooks.hookMaskBuilt = reinterpret_cast<void*>(&recordBuilt);
    // Boxes grow by one on each side and are cut to 0..319 and 0..199. (0, 0, 320, 200) gives (0,
    // 0, 319, 199); (10, 20, 30, 40) gives (9, 19, 31, 41).
    const struct {
        int32_t x1, y1, x2, y2;
        int32_t hx1, hy1, hx2, hy2;   // handed to the hook
    } cases[] = {
        {0, 0, 320, 200, 0, 0, 319, 199},
        {10, 20, 30, 40, 9, 19, 31, 41},
    };
    std::vector<uint8_t> picture = onePixelMask(15, 25);
    for (const auto& c : cases) {
        buildMaskTexture(picture.data(), 1, 2, 0, c.x1, c.y1, c.x2, c.y2);
        EXPECT_EQ(s_built.view, 1);
        EXPECT_EQ(s_built.mask, 2);
        EXPECT_EQ(s_built.x1, c.hx1);
        EXPECT_EQ(s_built.y1, c.hy1);
        EXPECT_EQ(s_built.x2, c.hx2);
        EXPECT_EQ(s_built.y2, c.hy2);
        const MaskEntry& e = maskTable.at(1).at(2);
        EXPECT_EQ(e.x1, c.hx1);
        EXPECT_EQ(e.y1, c.hy1);
        // The stored right and bottom are one past the hook's: an exclusive edge.
        EXPECT_EQ(e.x2, c.hx2 + 1);
        EXPECT_EQ(e.y2, c.hy2 + 1);
    }
    // Rows and entries before it exist, empty and never drawn.
    EXPECT_TRUE(maskTable.at(0).empty());
    EXPECT_FALSE(bgfx::isValid(maskTable.at(1).at(0).texture));
}

TEST_F(NoopMaskTest, RebuildingAnEntryDestroysWhatItHeld)
{
    std::vector<uint8_t> picture = onePixelMask(5, 5);
    buildMaskTexture(picture.data(), 0, 0, 0, 5, 5, 5, 5);
    // The first texture's index, used to find its destroy event.
    const uint16_t first = maskTable[0][0].texture.idx;
    buildMaskTexture(picture.data(), 0, 0, 0, 5, 5, 5, 5);
    // The destroy is recorded only when the frame is submitted.
    bgfx::frame();
    bool destroyed = false;
    for (const auto& e : bgfx::noop::takeEvents())
        if (e.kind == bgfx::noop::Event::DestroyTexture && e.handle == first) destroyed = true;
    EXPECT_TRUE(destroyed);
    EXPECT_TRUE(bgfx::isValid(maskTable[0][0].texture));
}

TEST_F(NoopMaskTest, BadPicturesAndIndexesBuildNothing)
{
    std::vector<uint8_t> picture = onePixelMask(5, 5);
    buildMaskTexture(nullptr, 0, 0, 0, 0, 0, 10, 10);
    buildMaskTexture(picture.data(), -1, 0, 0, 0, 0, 10, 10);
    buildMaskTexture(picture.data(), 0, 70000, 0, 0, 0, 10, 10);
    // None of the three calls creates even the rows of the table.
    EXPECT_TRUE(maskTable.empty());
}

TEST_F(NoopMaskTest, PicturesAreRecordedOnlyForTests)
{
    recordedMasks.clear();
    const std::vector<uint8_t> picture = onePixelMask(7, 8);
    buildMaskTexture(picture.data(), 0, 0, 3, 7, 8, 7, 8);
    EXPECT_TRUE(recordedMasks.empty()) << "a game keeps no copy of its masks";

    recordMasksForTests = true;
    buildMaskTexture(picture.data(), 2, 1, 3, 7, 8, 7, 8);
    // Turned off at once, so later builds keep no copies.
    recordMasksForTests = false;
    ASSERT_EQ(recordedMasks.size(), 1u);
    EXPECT_EQ(recordedMasks[0].view, 2);
    EXPECT_EQ(recordedMasks[0].mask, 1);
    EXPECT_EQ(recordedMasks[0].pixels, picture);
    recordedMasks.clear();
}

TEST_F(NoopMaskTest, MaskQuadWordsTexturesAndShake)
{
    std::vector<uint8_t> picture = onePixelMask(50, 60);
    buildMaskTexture(picture.data(), 0, 0, 0, 50, 60, 50, 60);   // stored (49, 59)-(52, 62)
    bgfx::frame();
    bgfx::noop::takeEvents();

    // The shake moves the quad's vertices but not its texture coordinates.
    shakeOffset = {2.0f, -1.0f};
    setDepthSlice(5);
    // 16 + 21 = 37 lands in the low byte of the stencil word.
    setStencilRef(16 + 21);
    setScissor320(49, 59, 51, 61);
    drawMaskQuad(0, 0);
    setStencilRef(0);
    setDepthSlice(-1);
    drawMaskQuad(0, 0);
    bgfx::frame();
    std::vector<bgfx::noop::Event> draws = takeDraws();
    ASSERT_EQ(draws.size(), 2u);

    const bgfx::noop::Event& d = draws[0];
    EXPECT_EQ(d.state, kStateMask);
    EXPECT_EQ(d.stencilFront, 0x1113FF00u | 37u);
    EXPECT_EQ(d.numVertices, 4u);
    ASSERT_EQ(d.bytes.size(), 4 * sizeof(ScreenVertex));
    const ScreenVertex* v = reinterpret_cast<const ScreenVertex*>(d.bytes.data());
    // The stored box (49, 59)-(52, 62). Each corner is moved by the shake (2, -1), while u and v
    // take the unshaken corner over 320 and 200; for instance, 49 / 320 = 0.153125.
    const float corners[4][2] = {{49, 62}, {49, 59}, {52, 62}, {52, 59}};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(v[i].x, corners[i][0] + 2.0f);
        EXPECT_EQ(v[i].y, corners[i][1] - 1.0f);
        EXPECT_EQ(v[i].z, 0.0f);
        EXPECT_FLOAT_EQ(v[i].u, corners[i][0] / 320.0f);
        EXPECT_FLOAT_EQ(v[i].v, corners[i][1] / 200.0f);
    }
    ASSERT_EQ(d.textures.size(), 3u);
    for (const auto& t : d.textures) {
        if (t.stage == 0) {
            EXPECT_EQ(t.sampler, "s_maskTexture");
            EXPECT_EQ(t.texture, maskTable[0][0].texture.idx);
        }
        if (t.stage == 1) EXPECT_EQ(t.sampler, "s_paletteTexture");
        if (t.stage == 2) EXPECT_EQ(t.sampler, "s_backgroundTexture");
    }
    const std::vector<float>* slice = findUniform(d, "u_depthSlice");
    ASSERT_NE(slice, nullptr);
    EXPECT_EQ(*slice, (std::vector<float>{5.0f, 1.0f / 128.0f, 1.0f, 0.0f}));
    // Grown by a pixel each side, at twice the size: (48, 58) 4 x 4 pixels.
    EXPECT_TRUE(d.scissor);
    // 48 x 2 = 96, 58 x 2 = 116, 4 x 2 = 8.
    EXPECT_EQ(d.scissorX, 96);
    EXPECT_EQ(d.scissorY, 116);
    EXPECT_EQ(d.scissorWidth, 8);
    EXPECT_EQ(d.scissorHeight, 8);

    // Without a reference, the mask uses another stencil word.
    EXPECT_EQ(draws[1].stencilFront, 0x2108FF01u);
    EXPECT_EQ(*findUniform(draws[1], "u_depthSlice"), (std::vector<float>{0.0f, 1.0f, 0.0f, 0.0f}));
}

TEST_F(NoopMaskTest, NothingIsDrawnForMissingEntriesNorInQuenmar)
{
    std::vector<uint8_t> picture = onePixelMask(5, 5);
    // Only entry (0, 1) exists.
    buildMaskTexture(picture.data(), 0, 1, 0, 5, 5, 5, 5);
    drawMaskQuad(0, 0);    // an entry that was never built
    drawMaskQuad(0, 2);    // past the row
    drawMaskQuad(3, 0);    // past the table
    drawMaskQuad(-1, 1);
    gameId = 4;
    // Entry (0, 1) exists, but game 4 draws no mask.
    drawMaskQuad(0, 1);
    gameId = 0;
    bgfx::frame();
    EXPECT_TRUE(takeDraws().empty());
}

TEST(DepthSlice, SlicesClampAndTurnOff)
{
    // Slices above 127 clamp to 127. Any slice from 0 up sets the second component to 1/128 and
    // the third to 1, and marks the frame as sliced. A negative slice gives (0, 1, 0, 0).
    const struct {
        int32_t slice;
        bool flagBefore;
        float x, y, z;
        bool flagAfter;
    } cases[] = {
        {300, false, 127.0f, 1.0f / 128.0f, 1.0f, true},
        {0, false, 0.0f, 1.0f / 128.0f, 1.0f, true},
        {-5, false, 0.0f, 1.0f, 0.0f, false},
        {-5, true, 0.0f, 1.0f, 0.0f, true},   // turning off leaves the frame's flag alone
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.slice);
        depthSlicedThisFrame = c.flagBefore;
        setDepthSlice(c.slice);
        EXPECT_EQ(depthSliceVector[0], c.x);
        EXPECT_EQ(depthSliceVector[1], c.y);
        EXPECT_EQ(depthSliceVector[2], c.z);
        EXPECT_EQ(depthSliceVector[3], 0.0f);
        EXPECT_EQ(depthSlicedThisFrame, c.flagAfter);
    }
}

// --- Pictures (GL on llvmpipe) ---

namespace {

constexpr uint8_t kBackgroundIndex = 5;

void makePalette(uint8_t* palette)
{
    // Red equals the index, so every entry is a distinct colour and colourOf tells any two indices
    // apart.
    for (int i = 0; i < 256; ++i) {
        palette[i * 3 + 0] = uint8_t(i);
        palette[i * 3 + 1] = uint8_t((i * 37 + 11) & 255);
        palette[i * 3 + 2] = uint8_t(255 - i);
    }
}

// A flat rectangle in the batches' state, with an object's stencil word.
void drawBody(float x1, float y1, float x2, float y2, uint8_t colour, int32_t reference)
{
    bgfx::TransientVertexBuffer tvb;
    bgfx::allocTransientVertexBuffer(&tvb, 6, screenVertexLayout());
    // The low nibble over 15 goes in u and the high nibble in w: 200 = 0xC8 gives u = 8/15 and w =
    // 12/15.
    const float u = float(colour & 15) / 15.0f, w = float((colour >> 4) & 15) / 15.0f;
    const float corners[6][2] = {{x1, y1}, {x2, y1}, {x2, y2}, {x1, y1}, {x2, y2}, {x1, y2}};
    ScreenVertex* v = reinterpret_cast<ScreenVertex*>(tvb.data);
    for (int i = 0; i < 6; ++i) v[i] = {corners[i][0], corners[i][1], 100.0f, u, w};
    bgfx::setState(kStatePolygon);
    // The reference's low byte is written to the stencil, where a mask with that reference selects
    // it.
    bgfx::setStencil(kStencilPrimitives | uint32_t(reference & 0xFF));
    bgfx::setVertexBuffer(0, &tvb);
    // Created on the first call and reused afterwards.
    static bgfx::UniformHandle palette = bgfx::createUniform("s_paletteTexture", bgfx::UniformType::Sampler, 1);
    bgfx::setTexture(0, palette, paletteTexture);
    // Carries whatever slice setDepthSlice set before the call.
    setDepthSliceUniform();
    bgfx::submit(gameView, getFlatProgram());
}

uint32_t colourOf(const uint8_t* palette, int index)
{
    return uint32_t(palette[index * 3]) << 24 | uint32_t(palette[index * 3 + 1]) << 16 |
           uint32_t(palette[index * 3 + 2]) << 8 | 0xFF;
}

} // namespace

class GlMaskTest : public ::testing::Test {
protected:
    fx::HeadlessRenderer renderer;
    uint8_t palette[768];
    fx::RenderTarget target;

    void SetUp() override
    {
        ASSERT_TRUE(renderer.ok()) << "no GL 3.3 through SDL's offscreen driver";
        gameId = 0;
        makePalette(palette);
        // A 640 x 400 target bound to the game view, twice the 320 x 200 picture.
        target = fx::makeRenderTarget(640, 400);
        bgfx::setViewFrameBuffer(kViewGame, target.frameBuffer);
        bgfx::setViewRect(kViewGame, 0, 0, 640, 400);
        renderSize = {640, 400};
        uploadPaletteTexture(palette);
        // Every background pixel uses kBackgroundIndex, the colour a mask restores.
        std::vector<uint8_t> background(320 * 200, kBackgroundIndex);
        osystem_copyToBackground(background.data(), 0, 0, 320, 200);
    }
    void TearDown() override
    {
        setDepthSlice(-1);
        setStencilRef(0);
    }
};

TEST_F(GlMaskTest, OneMaskPixelRestoresTheBackgroundOverItsDilatedSquare)
{
    std::vector<uint8_t> picture = onePixelMask(10, 10);
    buildMaskTexture(picture.data(), 0, 0, 0, 10, 10, 10, 10);
    beginRenderFrame();
    // Body coordinates are in 320 space: (0, 0)..(40, 40) covers the image's (0, 0)..(80, 80).
    drawBody(0, 0, 40, 40, 200, 0);
    drawMaskQuad(0, 0);
    fx::Image image = fx::readBack(target.colour, 640, 400, kViewSnapshot);
    // 14..27 spans the dilated square 19..22 and the body around it.
    for (int y = 14; y < 28; ++y)
        for (int x = 14; x < 28; ++x) {
            const bool covered = x >= 19 && x <= 22 && y >= 19 && y <= 22;
            EXPECT_EQ(image.pixel(x, y), colourOf(palette, covered ? kBackgroundIndex : 200)) << x << "," << y;
        }
}

TEST_F(GlMaskTest, MaskWithAReferenceRestoresOnlyThatBody)
{
    std::vector<uint8_t> picture(320 * 200, 0);
    for (int y = 0; y < 100; ++y)
        for (int x = 0; x < 100; ++x) picture[size_t(y) * 320 + size_t(x)] = 1;
    buildMaskTexture(picture.data(), 0, 0, 0, 0, 0, 99, 99);
    beginRenderFrame();
    setDepthSlice(1);
    // Body 37 sits at slice 1 over (0, 0)..(60, 60); body 38 sits at slice 0 over (40, 40)..(80,
    // 80), in 320 space.
    drawBody(0, 0, 60, 60, 200, 37);
    setDepthSlice(0);
    drawBody(40, 40, 80, 80, 201, 38);
    setStencilRef(37);
    setDepthSlice(1);
    drawMaskQuad(0, 0);
    // Image pixels halve into body space: (40, 40) is (20, 20), (100, 100) is (50, 50), (140, 140)
    // is (70, 70) and (180, 180) is (90, 90). All lie inside the mask's 0..99.
    fx::Image image = fx::readBack(target.colour, 640, 400, kViewSnapshot);
    EXPECT_EQ(image.pixel(40, 40), colourOf(palette, kBackgroundIndex));   // only the first body
    EXPECT_EQ(image.pixel(100, 100), colourOf(palette, 201));               // both: the second one on top
    EXPECT_EQ(image.pixel(140, 140), colourOf(palette, 201));               // only the second body
    EXPECT_EQ(image.pixel(180, 180), colourOf(palette, kBackgroundIndex));  // neither
}

TEST_F(GlMaskTest, MaskWithoutAReferenceCoversEverythingDrawn)
{
    std::vector<uint8_t> picture(320 * 200, 0);
    for (int y = 0; y < 100; ++y)
        for (int x = 0; x < 100; ++x) picture[size_t(y) * 320 + size_t(x)] = 1;
    buildMaskTexture(picture.data(), 0, 0, 0, 0, 0, 99, 99);
    beginRenderFrame();
    drawBody(0, 0, 60, 60, 200, 37);
    drawBody(40, 40, 120, 120, 201, 38);
    // With no reference set, every drawn pixel inside the mask is restored, whichever body it
    // holds.
    drawMaskQuad(0, 0);
    fx::Image image = fx::readBack(target.colour, 640, 400, kViewSnapshot);
    EXPECT_EQ(image.pixel(40, 40), colourOf(palette, kBackgroundIndex));
    EXPECT_EQ(image.pixel(100, 100), colourOf(palette, kBackgroundIndex));
    // (220, 220) is (110, 110) in body space: past the mask's 99 but inside the second body.
    EXPECT_EQ(image.pixel(220, 220), colourOf(palette, 201));   // outside the mask
}
