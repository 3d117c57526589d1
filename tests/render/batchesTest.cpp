// The primitive batches: triangulation, capacities and colour pairs on the
// CPU, the flushed draws on the Noop executor, and ramps and colour pairs as
// llvmpipe draws them.
#include "render/batches.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "gfx/noop/recorder.h"
#include "image.h"
#include "platform/window.h"
#include "render/frame.h"
#include "render/masks.h"

namespace {

// Every batch is a global, so the counts and queues outlive a test. Zeroing the five counts marks
// their arrays empty without wiping the old vertices. Each test calls this before adding, and most
// call it again at the end so the next test starts from nothing.
void emptyBatches()
{
    flatBatchCount = noiseBatchCount = transparentBatchCount = rampBatchCount = sphereBatchCount = 0;
    lineBatch.clear();
    glassQueue.clear();
}

// A convex polygon of n vertices around (cx, cy), depth z.
std::vector<float> polygon(int32_t n, float cx = 100, float cy = 100, float z = 500)
{
    // Flattened as x, y, z triples, radius 20. The depth grows by one per vertex, so each vertex's
    // z shows where it ended up after triangulation. For example, n = 4 gives about (120, 100,
    // 500), (100, 120, 501), (80, 100, 502) and (100, 80, 503).
    std::vector<float> v;
    for (int32_t i = 0; i < n; ++i) {
        float a = 6.2831853f * static_cast<float>(i) / static_cast<float>(n);
        v.insert(v.end(), {cx + 20 * std::cos(a), cy + 20 * std::sin(a), z + static_cast<float>(i)});
    }
    return v;
}

// --- Adding primitives ---

TEST(BatchesTest, PolygonsAreCutIntoAFanOfThreeToFortyNineVertices)
{
    struct Case {
        int32_t count;
        int32_t added;
    };
    // A fan of n vertices adds 3 × (n − 2) vertices: 4 gives 6 and 49 gives 141. Counts under 3,
    // over 49 or negative add nothing at all.
    const Case cases[] = {{2, 0}, {3, 3}, {4, 6}, {49, 141}, {50, 0}, {-1, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.count);
        emptyBatches();
        // A negative count cannot size the vector, so a triangle's data is built for it, but the
        // count passed on is still c.count.
        std::vector<float> v = polygon(c.count > 0 ? c.count : 3);
        osystem_addPolygon(v.data(), c.count, 0x43, kMaterialFlat, nullptr);
        EXPECT_EQ(flatBatchCount, c.added);
    }

    // A quad's vertices 0, 1, 2, 0, 2, 3 with the colour pair of 0x4B.
    emptyBatches();
    const float quad[] = {10, 20, 1, 30, 20, 2, 30, 40, 3, 10, 40, 4};
    // Only the low byte of 0x14B reaches the pair; the bits above it leave u and v unchanged.
    osystem_addPolygon(quad, 4, 0x14B, kMaterialFlat, nullptr);
    ASSERT_EQ(flatBatchCount, 6);
    const int order[6] = {0, 1, 2, 0, 2, 3};
    for (int i = 0; i < 6; ++i) {
        EXPECT_EQ(flatBatch[i].x, quad[order[i] * 3]);
        EXPECT_EQ(flatBatch[i].y, quad[order[i] * 3 + 1]);
        EXPECT_EQ(flatBatch[i].z, quad[order[i] * 3 + 2]);
        // The colour is split into a pair: u is the low nibble over 15 (0xB → 11/15) and v is the
        // high nibble over 15 (4 → 4/15).
        EXPECT_EQ(flatBatch[i].u, 11.0f / 15.0f);
        EXPECT_EQ(flatBatch[i].v, 4.0f / 15.0f);
    }
}

TEST(BatchesTest, APolygonThatDoesNotFitIsDroppedWhole)
{
    struct Case {
        const char* name;
        uint8_t material;
        int32_t* count;
        int32_t capacity;
    };
    // The two ramp materials share one batch and its capacity. Material 200 matches no named
    // material and lands in the flat batch.
    const Case cases[] = {
        {"flat", kMaterialFlat, &flatBatchCount, 15000},
        {"flat, material 200", 200, &flatBatchCount, 15000},
        {"noise", kMaterialNoise, &noiseBatchCount, 6000},
        {"transparent", kMaterialTransparent, &transparentBatchCount, 2000},
        {"horizontal ramp", kMaterialRampHorizontal, &rampBatchCount, 9000},
        {"inverted ramp", kMaterialRampInvertedHorizontal, &rampBatchCount, 9000},
    };
    std::vector<float> triangle = polygon(3), quad = polygon(4);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        emptyBatches();
        *c.count = c.capacity - 3;
        osystem_addPolygon(quad.data(), 4, 7, c.material, nullptr);
        EXPECT_EQ(*c.count, c.capacity - 3) << "6 new vertices do not fit";
        osystem_addPolygon(triangle.data(), 3, 7, c.material, nullptr);
        EXPECT_EQ(*c.count, c.capacity);
        osystem_addPolygon(triangle.data(), 3, 7, c.material, nullptr);
        EXPECT_EQ(*c.count, c.capacity);
    }
    emptyBatches();
}

TEST(BatchesTest, MaterialsChooseTheirBatchAndTheirU)
{
    // A 30 x 10 quad at (10, 50); colour 0x43: bank 4, shade 3.
    const float quad[] = {10, 50, 0, 40, 50, 0, 40, 60, 0, 10, 60, 0};
    struct Case {
        uint8_t material;
        float u[4];   // at the quad's four corners
    };
    // For the 30 × 10 quad at x 10..40, y 50..60 with shade 3, u × 15 works out as follows:
    // horizontal is 3 + (x − 10) / 2, so 18 at x = 40; vertical is 3 + (y − 50), so 13 at y = 60;
    // half vertical is 3 + (y − 50) / 2, so 8. The inverted ramp is 1 minus the horizontal u.
    // Values above 15/15 are expected here, not clamped.
    const Case cases[] = {
        {kMaterialRampHorizontal, {3 / 15.f, 18 / 15.f, 18 / 15.f, 3 / 15.f}},
        {kMaterialRampVertical, {3 / 15.f, 3 / 15.f, 13 / 15.f, 13 / 15.f}},
        {kMaterialRampHalfVertical, {3 / 15.f, 3 / 15.f, 8 / 15.f, 8 / 15.f}},
        {kMaterialRampInvertedHorizontal, {1 - 3 / 15.f, 1 - 18 / 15.f, 1 - 18 / 15.f, 1 - 3 / 15.f}},
    };
    const int order[6] = {0, 1, 2, 0, 2, 3};
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.material));
        emptyBatches();
        osystem_addPolygon(quad, 4, 0x43, c.material, nullptr);
        ASSERT_EQ(rampBatchCount, 6);
        for (int i = 0; i < 6; ++i) {
            EXPECT_FLOAT_EQ(rampBatch[i].u, c.u[order[i]]) << i;
            EXPECT_EQ(rampBatch[i].v, 4.0f / 15.0f);
        }
    }

    // A vertical extent of 0 width still gets a finite horizontal ramp.
    emptyBatches();
    // All three x values are 10, so the extent the horizontal ramp spreads over is zero. Every
    // vertex keeps the bare shade, 3/15, with no division blowing up.
    const float sliver[] = {10, 50, 0, 10, 60, 0, 10, 70, 0};
    osystem_addPolygon(sliver, 3, 0x43, kMaterialRampHorizontal, nullptr);
    EXPECT_EQ(rampBatch[0].u, 3.0f / 15.0f);

    // Noise: the object vertices, or the screen position when none.
    emptyBatches();
    // Four floats per object vertex, one for each of the quad's corners, in corner order. The
    // noise vertex's t takes them through the same 0, 1, 2, 0, 2, 3 fan order as the screen
    // position.
    const float object[] = {1, 2, 3, 0.5f, 4, 5, 6, 0.25f, 7, 8, 9, 2, 10, 11, 12, 1};
    osystem_addPolygon(quad, 4, 0x43, kMaterialNoise, object);
    osystem_addPolygon(quad, 4, 0x43, kMaterialNoise, nullptr);
    ASSERT_EQ(noiseBatchCount, 12);
    for (int i = 0; i < 6; ++i) {
        // The memcmp covers 16 bytes, which is the four floats of t compared bit for bit. Without
        // object vertices t is (x, y, 0, 1) of the screen position.
        EXPECT_EQ(memcmp(noiseBatch[i].t, object + order[i] * 4, 16), 0) << i;
        const float screen[4] = {quad[order[i] * 3], quad[order[i] * 3 + 1], 0, 1};
        EXPECT_EQ(memcmp(noiseBatch[6 + i].t, screen, 16), 0) << i;
        EXPECT_EQ(noiseBatch[i].u, 3.0f / 15.0f);
    }

    emptyBatches();
    // The transparent material has its own batch; nothing of it spills into the flat batch.
    osystem_addPolygon(quad, 4, 0x43, kMaterialTransparent, nullptr);
    EXPECT_EQ(transparentBatchCount, 6);
    EXPECT_EQ(flatBatchCount, 0);
    emptyBatches();
}

TEST(BatchesTest, LinesAreOnePixelWideAndAPointIsASquare)
{
    emptyBatches();
    // The arguments are start (10, 20, 100), end (30, 20, 200) and colour 0x5A, which gives u
    // 10/15 and v 5/15.
    addLine(10, 20, 100, 30, 20, 200, 0x5A);
    ASSERT_EQ(lineBatch.size(), 6u);
    // Horizontal: the half-width offset is (0, 0.5). A, B, C, A, C, D.
    const float expected[6][3] = {{10, 20.5f, 100}, {10, 19.5f, 100}, {30, 19.5f, 200},
                                  {10, 20.5f, 100}, {30, 19.5f, 200}, {30, 20.5f, 200}};
    for (int i = 0; i < 6; ++i) {
        EXPECT_FLOAT_EQ(lineBatch[i].x, expected[i][0]) << i;
        EXPECT_FLOAT_EQ(lineBatch[i].y, expected[i][1]) << i;
        EXPECT_EQ(lineBatch[i].z, expected[i][2]) << i;
        EXPECT_EQ(lineBatch[i].u, 10.0f / 15.0f);
        EXPECT_EQ(lineBatch[i].v, 5.0f / 15.0f);
    }

    lineBatch.clear();
    // A zero-length line has no direction, so it becomes a square reaching half a pixel each way
    // from the point: 49.5..50.5 by 59.5..60.5.
    addLine(50, 60, 0, 50, 60, 0, 1);
    ASSERT_EQ(lineBatch.size(), 6u);
    float minX = 1e9f, maxX = -1e9f, minY = 1e9f, maxY = -1e9f;
    for (const ScreenVertex& v : lineBatch) {
        minX = std::min(minX, v.x);
        maxX = std::max(maxX, v.x);
        minY = std::min(minY, v.y);
        maxY = std::max(maxY, v.y);
    }
    EXPECT_EQ(minX, 49.5f);
    EXPECT_EQ(maxX, 50.5f);
    EXPECT_EQ(minY, 59.5f);
    EXPECT_EQ(maxY, 60.5f);
    emptyBatches();
}

TEST(BatchesTest, SpheresAreWholeQuadsAndTheOneThousandFiveHundredFirstIsDropped)
{
    emptyBatches();
    // Centre (100, 50), depth 300, colour 0x27, material 0x103 and radius 10. The quad reaches 1.2
    // × radius, that is 12, each way, giving the corners at 88 and 112.
    addSphereQuad(100, 50, 300, 0x27, 0x103, 10);
    ASSERT_EQ(sphereBatchCount, 6);
    const float corners[6][2] = {{112, 62}, {112, 38}, {88, 38}, {112, 62}, {88, 38}, {88, 62}};
    for (int i = 0; i < 6; ++i) {
        EXPECT_FLOAT_EQ(sphereBatch[i].x, corners[i][0]);
        EXPECT_FLOAT_EQ(sphereBatch[i].y, corners[i][1]);
        EXPECT_EQ(sphereBatch[i].z, 300);
        EXPECT_EQ(sphereBatch[i].u, 7.0f / 15.0f);
        EXPECT_EQ(sphereBatch[i].v, 2.0f / 15.0f);
        // t carries the centre and the radius for the sphere shader, and the material masked to
        // its low byte (0x103 → 3).
        const float t[4] = {100, 50, 10, 3};   // material & 255
        EXPECT_EQ(memcmp(sphereBatch[i].t, t, 16), 0);
    }

    // A radius of 0 or below is rejected before any vertex is written.
    addSphereQuad(1, 1, 1, 1, 0, 0);
    addSphereQuad(1, 1, 1, 1, 0, -2);
    EXPECT_EQ(sphereBatchCount, 6) << "radius <= 0 adds nothing";

    // Together with the first sphere this makes 1500 quads of 6 vertices, 9000 in all, which fills
    // the sphere batch; the next whole quad is refused.
    for (int i = 1; i < 1500; ++i) osystem_addSphere(1, 1, 1, 1, 0, 1);
    EXPECT_EQ(sphereBatchCount, 9000);
    osystem_addSphere(1, 1, 1, 1, 0, 1);
    EXPECT_EQ(sphereBatchCount, 9000);
    emptyBatches();
}

// --- Flushing (Noop) ---

class NoopBatchesTest : public ::testing::Test {
protected:
    // The Noop renderer draws nothing but records each submitted draw as an event, so the tests
    // can read state, strides, vertex counts and bindings.
    fx::HeadlessRenderer renderer{bgfx::RendererType::Noop};

    void SetUp() override
    {
        ASSERT_TRUE(renderer.ok());
        renderSize = {640, 400};
        emptyBatches();
        setDepthSlice(-1);
        setStencilRef(0);
        shakeOffset = {};
        // The frame's background draws are submitted and their events taken away here, so
        // drawsOfFrame sees only what flushBatches submits.
        beginRenderFrame();
        bgfx::frame();
        bgfx::noop::takeEvents();
    }
    void TearDown() override
    {
        setDepthSlice(-1);
        setStencilRef(0);
        shakeOffset = {};
        emptyBatches();
    }

    // The draws of the next frame after the background.
    std::vector<bgfx::noop::Event> drawsOfFrame()
    {
        // The frame submits the flushed draws; takeEvents drains everything recorded since the
        // last call, and only the Draw events are kept.
        bgfx::frame();
        std::vector<bgfx::noop::Event> draws;
        for (auto& e : bgfx::noop::takeEvents())
            if (e.kind == bgfx::noop::Event::Draw) draws.push_back(e);
        return draws;
    }

    // The adds come in a different order from the flush (transparent first, flat last), so the
    // draw order checked below has to come from flushBatches itself. Each polygon is one triangle
    // of 3 vertices; the line and the sphere add 6 each.
    void addOneOfEach()
    {
        std::vector<float> triangle = polygon(3);
        osystem_addPolygon(triangle.data(), 3, 0x12, kMaterialTransparent, nullptr);
        addLine(1, 2, 3, 4, 5, 6, 0x34);
        addSphereQuad(50, 60, 7, 0x56, 3, 4);
        osystem_addPolygon(triangle.data(), 3, 0x78, kMaterialRampVertical, nullptr);
        osystem_addPolygon(triangle.data(), 3, 0x9A, kMaterialNoise, nullptr);
        osystem_addPolygon(triangle.data(), 3, 0xBC, kMaterialFlat, nullptr);
    }
};

const bgfx::noop::TextureBinding* binding(const bgfx::noop::Event& e, const char* sampler)
{
    for (const auto& t : e.textures)
        if (t.sampler == sampler) return &t;
    return nullptr;
}

const std::vector<float>* uniform(const bgfx::noop::Event& e, const char* name)
{
    for (const auto& u : e.uniforms)
        if (u.first == name) return &u.second;
    return nullptr;
}

TEST_F(NoopBatchesTest, FlushDrawsEachBatchOnceInItsOrderWithItsWords)
{
    // Reference 0 means no stencil test; 37 must show up in every draw's stencil word.
    for (int32_t reference : {0, 37}) {
        SCOPED_TRACE(reference);
        setStencilRef(reference);
        primitivesDrawnThisFrame = false;
        addOneOfEach();
        flushBatches();
        EXPECT_TRUE(primitivesDrawnThisFrame);
        // The flush empties every batch, counts and line vector alike, so a second flush would
        // submit nothing.
        EXPECT_EQ(flatBatchCount + noiseBatchCount + rampBatchCount + sphereBatchCount + transparentBatchCount, 0);
        EXPECT_TRUE(lineBatch.empty());
        std::vector<bgfx::noop::Event> draws = drawsOfFrame();
        ASSERT_EQ(draws.size(), 6u);

        struct Expected {
            const char* name;
            uint64_t state;
            uint32_t blend;
            uint16_t stride;
            uint32_t vertices;
        };
        // The stride of 20 bytes is the five floats x, y, z, u and v. The 36 of noise and spheres
        // adds the four t floats. The state and blend words are compared as whole values.
        const Expected expected[6] = {
            {"flat", 0x010000600000002f, 0, 20, 3},        {"noise", 0x010000600000002f, 0, 36, 3},
            {"ramp", 0x010000600000002f, 0, 20, 3},        {"spheres", 0x010000400656502f, 0, 36, 6},
            {"lines", 0x010000400656502f, 0, 20, 6},       {"transparent", 0x010000200dcdc02f, 0x80808080, 20, 3},
        };
        for (int i = 0; i < 6; ++i) {
            SCOPED_TRACE(expected[i].name);
            const bgfx::noop::Event& d = draws[size_t(i)];
            EXPECT_EQ(d.view, kViewGame);
            EXPECT_EQ(d.state, expected[i].state);
            EXPECT_EQ(d.blendFactor, expected[i].blend);
            EXPECT_EQ(d.stride, expected[i].stride);
            EXPECT_EQ(d.numVertices, expected[i].vertices);
            // With a reference, the stencil word is a fixed pattern with the reference ORed into
            // its low byte. Without one, the stencil word is 0.
            EXPECT_EQ(d.stencilFront, reference ? 0x2118FF00u | 37u : 0u);
            const bgfx::noop::TextureBinding* palette = binding(d, "s_paletteTexture");
            ASSERT_NE(palette, nullptr);
            EXPECT_EQ(palette->stage, 1);
            EXPECT_EQ(palette->texture, paletteTexture.idx);
            const std::vector<float>* slice = uniform(d, "u_depthSlice");
            ASSERT_NE(slice, nullptr);
            // Without a slice (−1, set in SetUp), every draw carries this same value.
            EXPECT_EQ(*slice, (std::vector<float>{0, 1, 0, 0}));
            const bgfx::noop::TextureBinding* noise = binding(d, "s_noiseTexture");
            // Only the noise draw, the second in flush order, binds the noise texture, on stage 0.
            // The palette sits on stage 1 in all six draws.
            EXPECT_EQ(noise != nullptr, i == 1);
            if (noise) EXPECT_EQ(noise->stage, 0);
        }
        // Flat, lines and transparent share the flat program.
        EXPECT_EQ(draws[0].handle, getFlatProgram().idx);
        EXPECT_EQ(draws[4].handle, getFlatProgram().idx);
        EXPECT_EQ(draws[5].handle, getFlatProgram().idx);
        EXPECT_NE(draws[1].handle, draws[0].handle);
        EXPECT_NE(draws[2].handle, draws[0].handle);
        EXPECT_NE(draws[3].handle, draws[0].handle);
    }

    // An empty flush draws nothing and marks nothing.
    primitivesDrawnThisFrame = false;
    flushBatches();
    EXPECT_FALSE(primitivesDrawnThisFrame);
    EXPECT_TRUE(drawsOfFrame().empty());
}

TEST_F(NoopBatchesTest, ShakeMovesTheDrawnCopyNotTheBatch)
{
    // The offset is added only to the copy handed to the renderer: (10, 10) is drawn at (13, 8),
    // while flatBatch keeps (10, 10).
    shakeOffset = {3.0f, -2.0f};
    const float triangle[] = {10, 10, 5, 20, 10, 5, 10, 20, 5};
    osystem_addPolygon(triangle, 3, 1, kMaterialFlat, nullptr);
    addSphereQuad(50, 60, 7, 1, 0, 4);
    flushBatches();
    std::vector<bgfx::noop::Event> draws = drawsOfFrame();
    ASSERT_EQ(draws.size(), 2u);
    const ScreenVertex* flat = reinterpret_cast<const ScreenVertex*>(draws[0].bytes.data());
    EXPECT_EQ(flat[0].x, 13.0f);
    EXPECT_EQ(flat[0].y, 8.0f);
    EXPECT_EQ(flatBatch[0].x, 10.0f) << "the batch stays unshaken";
    const ScreenVertex4* sphere = reinterpret_cast<const ScreenVertex4*>(draws[1].bytes.data());
    // Radius 4 reaches 1.2 × 4 = 4.8 from the centre, and the shake adds 3. The centre in t moves
    // too (50 + 3, 60 − 2), but the radius in t[2] does not.
    EXPECT_FLOAT_EQ(sphere[0].x, 50 + 4.8f + 3);
    EXPECT_EQ(sphere[0].t[0], 53.0f) << "the centre moves with the quad";
    EXPECT_EQ(sphere[0].t[1], 58.0f);
    EXPECT_EQ(sphere[0].t[2], 4.0f);
}

TEST_F(NoopBatchesTest, TransparentPolygonsBlendWithoutASliceAndGoToTheGlassWithOne)
{
    const float triangle[] = {10, 10, 100, 20, 10, 200, 10, 20, 300};
    struct Case {
        const char* name;
        int32_t slice;
        int32_t reference;
        bool blended;
        bool stencilOnly;
        bool queued;
    };
    // Without a slice the triangle is blended in the game view. With a slice its three vertices go
    // to the glass queue; a reference then adds a stencil-only draw through the flat program, and
    // no reference means nothing is drawn now.
    const Case cases[] = {
        {"no slice", -1, 0, true, false, false},
        {"no slice, reference", -1, 37, true, false, false},
        {"slice, reference", 5, 37, false, true, true},
        {"slice, no reference", 5, 0, false, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Clearing the queue makes each case count only its own queued vertices.
        glassQueue.clear();
        setDepthSlice(c.slice);
        setStencilRef(c.reference);
        shakeOffset = {2.0f, -1.0f};
        osystem_addPolygon(triangle, 3, 0x3C, kMaterialTransparent, nullptr);
        flushBatches();
        std::vector<bgfx::noop::Event> draws = drawsOfFrame();
        ASSERT_EQ(draws.size(), size_t(c.blended || c.stencilOnly ? 1 : 0));
        if (c.blended) {
            EXPECT_EQ(draws[0].state, 0x010000200dcdc02fu);
            EXPECT_EQ(draws[0].blendFactor, 0x80808080u);
        }
        if (c.stencilOnly) {
            EXPECT_EQ(draws[0].state, 0x0100002000000020u);
            EXPECT_EQ(draws[0].stencilFront, 0x2118FF00u | 37u);
            EXPECT_EQ(draws[0].handle, getFlatProgram().idx);
        }
        ASSERT_EQ(glassQueue.size(), size_t(c.queued ? 3 : 0));
        for (size_t i = 0; i < glassQueue.size(); ++i) {
            EXPECT_EQ(glassQueue[i].x, triangle[i * 3] + 2.0f);
            EXPECT_EQ(glassQueue[i].y, triangle[i * 3 + 1] - 1.0f);
            // The queued copy is shaken, and its depth is moved by the slice and scaled. For the
            // first vertex with slice 5: (100 + 204800) / 128 = 1600.78125.
            EXPECT_FLOAT_EQ(glassQueue[i].z, (triangle[i * 3 + 2] + 5 * 40960.0f) / 128.0f);
            EXPECT_EQ(glassQueue[i].v, 3.0f / 15.0f);
        }
    }
}

// --- On llvmpipe ---

// Palette index i is (i, 255 - i, 7i): every index tells itself apart.
void makeIndexPalette(uint8_t* palette)
{
    // Red plus green is 255 for every entry, while blue (7i, wrapping past 255) plays no part. A
    // pixel that mixes two entries or the background almost never keeps that sum.
    for (int i = 0; i < 256; ++i) {
        palette[i * 3 + 0] = static_cast<uint8_t>(i);
        palette[i * 3 + 1] = static_cast<uint8_t>(255 - i);
        palette[i * 3 + 2] = static_cast<uint8_t>(i * 7);
    }
}

int32_t indexAt(const fx::Image& image, int32_t x, int32_t y)
{
    // The pixel is read with red in the top byte and green in the next.
    uint32_t p = image.pixel(x, y);
    int32_t r = int32_t(p >> 24), g = int32_t((p >> 16) & 255);
    // A pixel that matches no palette entry returns −1, so blending or filtering shows up as a
    // wrong index rather than a near one.
    return r + g == 255 ? r : -1;
}

class GlBatchesTest : public ::testing::Test {
protected:
    fx::HeadlessRenderer renderer;
    fx::RenderTarget target;
    uint8_t palette[768];

    void SetUp() override
    {
        ASSERT_TRUE(renderer.ok()) << "no GL 3.3 through SDL's offscreen driver";
        emptyBatches();
        target = fx::makeRenderTarget(320, 200);
        bgfx::setViewFrameBuffer(kViewGame, target.frameBuffer);
        bgfx::setViewRect(kViewGame, 0, 0, 320, 200);
        renderSize = {320, 200};
        makeIndexPalette(palette);
        uploadPaletteTexture(palette);
        // An all-zero background, so every pixel no primitive covers reads index 0.
        static uint8_t picture[320 * 200] = {};
        osystem_copyToBackground(picture, 0, 0, 320, 200);
    }
};

TEST_F(GlBatchesTest, HorizontalRampRunsUpItsBankAndBackDown)
{
    // 30 pixels from 10.5, so the pixel centre at 34.5 meets the top of the
    // ramp exactly. Clockwise on screen (y down): kept by the culling.
    const float quad[] = {10.5f, 50, 100, 40.5f, 50, 100, 40.5f, 60, 100, 10.5f, 60, 100};
    beginRenderFrame();
    osystem_addPolygon(quad, 4, 0x43, kMaterialRampHorizontal, nullptr);
    flushBatches();
    fx::Image image = fx::readBack(target.colour, 320, 200, kViewSnapshot);

    std::vector<int32_t> shades;
    // The pixel centres from 11.5 to 39.5 lie inside the quad's 10.5..40.5. For x = 39: 3 + 29 / 2
    // = 17.5, mirrored to 30 − 17.5 = 12.5, then truncated to 12.
    for (int32_t x = 11; x <= 39; ++x) {
        int32_t index = indexAt(image, x, 55);
        ASSERT_EQ(index >> 4, 4) << "the bank stays 4 at x " << x;
        shades.push_back(index & 15);
    }
    // u x 15 = 3 + (x + 0.5 - 10.5) / 2 at the pixel centres, mirrored above
    // 15 (15.5 shows 14.5), truncated: 15 only at x = 34.
    const std::vector<int32_t> expected = {3,  4,  4,  5,  5,  6,  6,  7,  7,  8,  8,  9,  9,  10, 10,
                                           11, 11, 12, 12, 13, 13, 14, 14, 15, 14, 14, 13, 13, 12};
    EXPECT_EQ(shades, expected);
    EXPECT_EQ(shades.front(), 3);
    EXPECT_EQ(*std::max_element(shades.begin(), shades.end()), 15);
    EXPECT_EQ(shades.back(), 12);
}

TEST_F(GlBatchesTest, EveryPixelOfAPrimitiveShowsItsExactIndex)
{
    // The colours include the first and last index and both edges of a bank (0x0F, 0x10). A pair
    // that decodes even one step off would show here.
    const uint32_t colours[] = {0x00, 0x0F, 0x10, 0x7B, 0xE1, 0xFF};
    for (uint32_t colour : colours) {
        SCOPED_TRACE(colour);
        beginRenderFrame();
        // A long sliver and a wide fan make the varyings interpolate far.
        const float sliver[] = {0.3f, 0.7f, 10, 319.6f, 3.1f, 40000, 0.2f, 5.9f, 20};
        osystem_addPolygon(sliver, 3, colour, kMaterialFlat, nullptr);
        std::vector<float> fan = polygon(49, 160, 100, 700);
        // The fan is stretched four times about y = 100, so it spans y 20..180. The sample point
        // (160, 30) lies inside it only because of the stretch.
        for (size_t i = 0; i < fan.size(); i += 3) fan[i + 1] = 100 + (fan[i + 1] - 100) * 4;   // taller
        osystem_addPolygon(fan.data(), 49, colour, kMaterialFlat, nullptr);
        addSphereQuad(40, 150, 100, colour, 0, 12);
        addLine(200, 180, 10, 300, 190, 10, colour);
        flushBatches();
        fx::Image image = fx::readBack(target.colour, 320, 200, kViewSnapshot);
        // The samples hit the fan centre, the stretched top and bottom, the sphere's centre, the
        // line's midpoint and the sliver's thin end.
        const int32_t points[][2] = {{160, 100}, {160, 30}, {165, 160}, {40, 150}, {250, 185}, {5, 2}};
        for (const auto& p : points) EXPECT_EQ(indexAt(image, p[0], p[1]), int32_t(colour)) << p[0] << "," << p[1];
        // Any covered pixel that is neither the background 0 nor the exact colour counts, and edge
        // pixels that blended to −1 count too.
        int32_t wrong = 0;
        for (int32_t y = 0; y < 200; ++y)
            for (int32_t x = 0; x < 320; ++x) {
                int32_t index = indexAt(image, x, y);
                if (index != 0 && index != int32_t(colour)) ++wrong;
            }
        EXPECT_EQ(wrong, 0);
    }
}

TEST_F(GlBatchesTest, ColourPairsDecodeByRoundingAndRampsKeepTheirTruncation)
{
    // Pairs a little below their steps, as interpolation may leave them.
    const float error = 0.004f;
    // The flat square sits at 20..60, the ramp over 100..160 and the noise square at 180..220. The
    // sphere's centre at (40, 120) lies below them all.
    const float square[] = {20, 20, 100, 60, 20, 100, 60, 60, 100, 20, 60, 100};
    const float wide[] = {100, 20, 100, 160, 20, 100, 160, 60, 100, 100, 60, 100};
    const float right[] = {180, 20, 100, 220, 20, 100, 220, 60, 100, 180, 60, 100};
    beginRenderFrame();
    osystem_addPolygon(square, 4, 0x4B, kMaterialFlat, nullptr);
    osystem_addPolygon(right, 4, 0x5C, kMaterialNoise, nullptr);
    for (int i = 0; i < 6; ++i) noiseBatch[i].t[3] = 1e6f;   // one noise cell over the square
    addSphereQuad(40, 120, 100, 0x6D, 0, 15);
    osystem_addPolygon(wide, 4, 0x73, kMaterialRampHorizontal, nullptr);
    for (int i = 0; i < 6; ++i) {
        // 0.004 is 0.06 of a step once multiplied by 15. Rounding recovers 0x4B, 0x6D and the
        // ramp's bank 7, whereas truncation would drop each to the step below.
        flatBatch[i].u -= error;
        flatBatch[i].v -= error;
        noiseBatch[i].u -= error;
        noiseBatch[i].v -= error;
        sphereBatch[i].u -= error;
        sphereBatch[i].v -= error;
        rampBatch[i].v -= error;
        rampBatch[i].u -= 0.5f / 15.0f;   // the ramp's own shade still truncates
    }
    flushBatches();
    fx::Image image = fx::readBack(target.colour, 320, 200, kViewSnapshot);
    EXPECT_EQ(indexAt(image, 40, 40), 0x4B) << "flat";
    EXPECT_EQ(indexAt(image, 40, 120), 0x6D) << "sphere";
    EXPECT_EQ(indexAt(image, 100, 40), 0x72) << "ramp: bank 7 rounded, shade 3 - 0.5 truncated to 2";
    // Noise darkens its colour by up to half; red against green still tells the index.
    uint32_t noise = image.pixel(200, 40);
    // Noise scales red and green by the same factor, so r / (r + g) keeps index / 255. For 0x5C
    // that is 92 / (92 + 163).
    float r = float(noise >> 24), g = float((noise >> 16) & 255);
    EXPECT_NEAR(255.0f * r / (r + g), 0x5C, 2.0f) << "noise";
}

TEST_F(GlBatchesTest, NearerPolygonsWinWhateverTheirOrder)
{
    const float near[] = {50, 50, 100, 150, 50, 100, 150, 150, 100, 50, 150, 100};
    const float far[] = {100, 100, 30000, 200, 100, 30000, 200, 180, 30000, 100, 180, 30000};
    beginRenderFrame();
    // Both quads go into the one flat batch, the far one added last. Index 0x21 at (120, 120),
    // where they overlap, comes from the depth test, not from draw order.
    osystem_addPolygon(near, 4, 0x21, kMaterialFlat, nullptr);
    osystem_addPolygon(far, 4, 0x22, kMaterialFlat, nullptr);
    flushBatches();
    fx::Image image = fx::readBack(target.colour, 320, 200, kViewSnapshot);
    // (180, 170) is covered only by the far quad and (60, 60) only by the near one, so both
    // colours are really drawn.
    EXPECT_EQ(indexAt(image, 120, 120), 0x21);
    EXPECT_EQ(indexAt(image, 180, 170), 0x22);
    EXPECT_EQ(indexAt(image, 60, 60), 0x21);
}

} // namespace
