// The body renderer: both transforms and their fixed-point forms, the
// primitive list (depth rule, body 11, clip plane, abandoning types), the
// table limits and the bone-tree walk over damaged bone lists.
#include "render/bodyRenderer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "data/body.h"
#include "data/detect.h"
#include "fixtures/body.h"
#include "fixtures/support.h"
#include "render/batches.h"
#include "render/rotate.h"
#include "world/camera.h"

namespace {

struct DrawnPrim {
    int32_t type;
    int32_t vertexCount;
    std::vector<ModelPoint> screen;
};
std::vector<DrawnPrim> s_drawn;

void record(const RenderPrim& prim)
{
    DrawnPrim d{prim.type, prim.vertexCount, {}};
    for (int32_t k = 0; k < prim.vertexCount && k < kMaxPrimVertices; ++k)
        d.screen.push_back({prim.screen[k][0], prim.screen[k][1], prim.screen[k][2]});
    s_drawn.push_back(d);
}

std::unique_ptr<Body> decode(const fx::BodySpec& spec)
{
    const fx::Bytes entry = fx::makeBody(spec);
    return std::unique_ptr<Body>(decodeBody(entry.data(), static_cast<int32_t>(entry.size())));
}

BodyPrimitive prim(int32_t type, std::vector<uint16_t> points, int16_t size = 0)
{
    BodyPrimitive p;
    p.type = type;
    p.colour = 0x21;
    p.size = size;
    p.points = std::move(points);
    return p;
}

// A body built by hand (no decoder clamping), flat unless bones are added.
Body flatBody(std::vector<BodyVertex> vertices, std::vector<BodyPrimitive> primitives)
{
    Body b;
    b.vertices = std::move(vertices);
    b.primitives = std::move(primitives);
    return b;
}

BodyBone bone(int16_t first, int16_t count, int16_t pivot, uint8_t parent, uint8_t number, int16_t type = 0,
              int16_t x = 0, int16_t y = 0, int16_t z = 0)
{
    BodyBone b;
    b.firstVertex = first;
    b.vertexCount = count;
    b.pivotVertex = pivot;
    b.parent = parent;
    b.number = number;
    b.transformType = type;
    b.transformX = x;
    b.transformY = y;
    b.transformZ = z;
    return b;
}

void addBones(Body& b, std::vector<BodyBone> bones)
{
    b.flags |= 0x02;
    b.bones = std::move(bones);
    b.boneOrder.clear();
    for (size_t i = 0; i < b.bones.size(); ++i)
        b.boneOrder.push_back(static_cast<uint16_t>(i));
}

void expectPoint(const TransformedPoint& p, int16_t x, int16_t y, int16_t z)
{
    EXPECT_EQ(p.x, x);
    EXPECT_EQ(p.y, y);
    EXPECT_EQ(p.z, z);
}

void expectBox(int32_t xMin, int32_t yMin, int32_t xMax, int32_t yMax)
{
    EXPECT_EQ(bodyScreenBox.xMin, xMin);
    EXPECT_EQ(bodyScreenBox.yMin, yMin);
    EXPECT_EQ(bodyScreenBox.xMax, xMax);
    EXPECT_EQ(bodyScreenBox.yMax, yMax);
}

void emptyBatches()
{
    flatBatchCount = noiseBatchCount = transparentBatchCount = rampBatchCount = sphereBatchCount = 0;
    lineBatch.clear();
}

class BodyRenderer : public ::testing::Test {
protected:
    void SetUp() override
    {
        gameId = 0;
        setCameraAngles(0, 0, 0);
        setCameraPosition(0, 0, 0);
        // depth = camera z + 1000; screen = 300 x / depth + 160, 250 y / depth + 100.
        setProjection(160, 100, 1000, 300, 250);
        setModelScale(ModelScale{});
        setClipPlane(false, 0);
        setModelRenderMode(-1);
        for (int32_t t = 0; t < kPrimitiveTypeCount; ++t) {
            saved[t] = primitiveDrawTable[t];
            if (primitiveDrawTable[t])
                primitiveDrawTable[t] = record;
        }
        s_drawn.clear();
    }
    void TearDown() override
    {
        for (int32_t t = 0; t < kPrimitiveTypeCount; ++t)
            primitiveDrawTable[t] = saved[t];
    }
    PrimitiveDrawFunction saved[kPrimitiveTypeCount] = {};
};

// --- Transforms ---

TEST_F(BodyRenderer, FlatBodyAtRestProjectsItsVertices)
{
    Body b = flatBody({{100, -50, 0}, {-200, 100, 1000}}, {prim(0, {0, 1})});
    renderModel(0, 0, 2000, 0, 0, 0, &b);
    EXPECT_FLOAT_EQ(modelScreenPoints[0].x, 170.0f);
    EXPECT_FLOAT_EQ(modelScreenPoints[0].y, 250.0f * -50.0f / 3000.0f + 100.0f);
    EXPECT_FLOAT_EQ(modelScreenPoints[0].z, 3000.0f);
    EXPECT_FLOAT_EQ(modelScreenPoints[1].x, 145.0f);
    EXPECT_FLOAT_EQ(modelScreenPoints[1].y, 106.25f);
    EXPECT_FLOAT_EQ(modelWorldHeights[1], 100.0f);
    expectBox(145, 95, 170, 106);
    ASSERT_EQ(s_drawn.size(), 1u);
    EXPECT_EQ(s_drawn[0].type, 0);
    EXPECT_EQ(modelRenderMode, -1);
}

TEST_F(BodyRenderer, PositionIsTakenRelativeToTheCameraButHeightIsNot)
{
    setCameraPosition(1000, -300, 5000);
    Body b = flatBody({{0, 0, 0}}, {prim(2, {0})});
    renderModel(1100, 0, 7000, 0, 0, 0, &b);
    EXPECT_FLOAT_EQ(modelWorldHeights[0], 0.0f);
    EXPECT_FLOAT_EQ(modelCameraPoints[0].x, 100.0f);
    EXPECT_FLOAT_EQ(modelCameraPoints[0].y, 300.0f);
    EXPECT_FLOAT_EQ(modelCameraPoints[0].z, 2000.0f);
}

// A combined product of -32767: -2 in a bone rotation (shift by 15, bit 0
// cleared), 0 in the camera rotation (divided by 65536 toward zero, doubled).
TEST_F(BodyRenderer, RotationFixedPointForms)
{
    // Quarter turn about Y: sine 32767, cosine 0; x' = x cos - z sin = -32767 for (0, 0, 1).
    Body b = flatBody({{0, 0, 0}, {0, 0, 1}}, {});
    addBones(b, {bone(0, 2, 0, 255, 0)});
    transformAnimatedModelOnly(0, 0, 0, 0, 256, 0, &b);
    ASSERT_EQ(transformedPointCount, 2);
    expectPoint(transformedPoints[1], -2, 0, 0);

    setCameraAngles(0, 256, 0);
    float x = 0, y = 0, z = 1;
    rotateToCamera(x, y, z);
    EXPECT_EQ(x, 0.0f);
    EXPECT_EQ(z, 0.0f);

    // A camera angle of 0 leaves its axis alone, whatever the size.
    setCameraAngles(0, 0, 0);
    x = 12345, y = -678, z = 9;
    rotateToCamera(x, y, z);
    EXPECT_EQ(x, 12345.0f);
    EXPECT_EQ(y, -678.0f);
    EXPECT_EQ(z, 9.0f);

    // The flat body turns in floats divided by 32768, without rounding.
    Body flat = flatBody({{1000, 0, 0}}, {});
    transformModelOnly(0, 0, 0, 0, 256, 0, &flat);
    EXPECT_FLOAT_EQ(modelCameraPoints[0].x, 0.0f);
    EXPECT_FLOAT_EQ(modelCameraPoints[0].z, 999.0f);   // 999.97 truncated by the camera rotation
}

TEST_F(BodyRenderer, FlatRotationOrderIsYThenZThenX)
{
    // (1000, 0, 0): beta 256 sends it to +z, gamma 256 then leaves z, alpha 256 turns z into -y.
    Body b = flatBody({{1000, 0, 0}}, {});
    transformModelOnly(0, 0, 0, 256, 256, 256, &b);
    const float s = 32767.0f / 32768.0f;
    EXPECT_NEAR(modelWorldHeights[0], -1000.0f * s * s, 0.01f);
}

TEST_F(BodyRenderer, BonesPoseRotateTranslateAndFollowTheirPivots)
{
    fx::BodySpec spec = fx::boneBody();
    spec.bones[1].y = 256;   // the arm turns a quarter about Y
    spec.bones[2].x = 10;    // the hand moves 10 along x
    std::unique_ptr<Body> b = decode(spec);
    transformAnimatedModelOnly(0, 0, 0, 0, 0, 0, b.get());
    ASSERT_EQ(transformedPointCount, 10);
    expectPoint(transformedPoints[1], -100, -600, 0);
    expectPoint(transformedPoints[5], 100, -600, 0);    // the arm's joint sits on the shoulder
    expectPoint(transformedPoints[6], 100, -600, 198);  // 200 turned: 199.99 with bit 0 cleared
    expectPoint(transformedPoints[7], 100, -600, 98);
    expectPoint(transformedPoints[8], 110, -600, 198);  // the hand follows the turned tip
    expectPoint(transformedPoints[9], 110, -550, 198);

    // The body's angles ride on the first bone and turn its whole tree.
    transformAnimatedModelOnly(0, 0, 0, 0, 256, 0, b.get());
    expectPoint(transformedPoints[1], 0, -600, -100);

    int16_t x = 0, y = 0, z = 0;
    getPosedBonePivot(b.get(), 1, x, y, z);   // the shoulder, turned with the torso
    EXPECT_EQ(x, 0);
    EXPECT_EQ(y, -600);
    EXPECT_EQ(z, 98);
}

TEST_F(BodyRenderer, BonesWithOwnRotationsTurnOnlyTheirVerticesThenTheBody)
{
    fx::BodySpec spec = fx::boneBody(true);
    spec.bones[1].beta = 256;
    spec.bones[2].x = 10;
    spec.bones[0].beta = 300;   // bone number 0 is never turned by its own rotation
    std::unique_ptr<Body> b = decode(spec);
    transformAnimatedModelOnly(0, 0, 0, 0, 0, 0, b.get());
    expectPoint(transformedPoints[1], -100, -600, 0);
    expectPoint(transformedPoints[6], 100, -600, 198);
    expectPoint(transformedPoints[8], 10 + 100, -600, 198);

    // The body's own angles come last, over the posed points.
    transformAnimatedModelOnly(0, 0, 0, 0, 256, 0, b.get());
    expectPoint(transformedPoints[6], -198, -600, 98);
}

TEST_F(BodyRenderer, ScaleAnchors)
{
    struct Case {
        const char* name;
        bool bones;
        int32_t anchor;
        float top, bottom;   // world heights of y = -500 and y = 0 scaled by 2
    };
    const Case cases[] = {
        {"flat, origin", false, 0, -1000, 0},    {"flat, smallest", false, 1, -500, 500},
        {"flat, largest", false, -1, -1000, 0},  {"bones, origin", true, 0, -1000, 0},
        {"bones, smallest", true, 1, -500, 500}, {"bones, largest", true, -1, -1000, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Body b = flatBody({{0, 0, 0}, {0, -500, 2000}, {0, 0, 2000}}, {});
        if (c.bones)
            addBones(b, {bone(0, 3, 0, 255, 0)});
        ModelScale scale;
        scale.scaleY = 2.0f;
        scale.anchorModeY = c.anchor;
        setModelScale(scale);
        transformModelOnly(0, 0, 0, 0, 0, 0, &b);
        EXPECT_FLOAT_EQ(modelWorldHeights[1], c.top);
        EXPECT_FLOAT_EQ(modelWorldHeights[2], c.bottom);
        if (c.bones)
            EXPECT_EQ(transformedPoints[1].y, int16_t(c.top));
    }
}

// A vertex 50 or less in front of the camera: the flat body still projects
// it into the box, the bone-animated one marks it invisible.
TEST_F(BodyRenderer, NearVertexInBothTransforms)
{
    // Vertex 2 at camera z -960: depth 40.
    Body flat = flatBody({{0, -100, 2000}, {100, -100, 2000}, {10, 0, -960}, {0, 0, 0}}, {});
    transformModelOnly(0, 0, 0, 0, 0, 0, &flat);
    EXPECT_FLOAT_EQ(modelScreenPoints[2].x, 300.0f * 10.0f / 40.0f + 160.0f);
    EXPECT_EQ(bodyScreenBox.xMax, 235);

    Body boned = flat;
    addBones(boned, {bone(0, 4, 3, 255, 0)});
    transformModelOnly(0, 0, 0, 0, 0, 0, &boned);
    EXPECT_EQ(modelScreenPoints[2].x, -10000.0f);
    EXPECT_EQ(modelScreenPoints[2].z, -10000.0f);
    EXPECT_EQ(bodyScreenBox.xMax, 170);
}

TEST_F(BodyRenderer, HeightAbove10000IsInvisibleInBothTransforms)
{
    for (bool bones : {false, true}) {
        SCOPED_TRACE(bones ? "bones" : "flat");
        Body b = flatBody({{0, 0, 0}, {0, 1, 2000}, {0, 0, 2000}}, {});
        if (bones)
            addBones(b, {bone(0, 3, 0, 255, 0)});
        transformModelOnly(0, 10000, 0, 0, 0, 0, &b);
        EXPECT_EQ(modelScreenPoints[1].x, -10000.0f);
        EXPECT_EQ(modelScreenPoints[1].y, -10000.0f);
        EXPECT_EQ(modelScreenPoints[1].z, -10000.0f);
        EXPECT_NE(modelScreenPoints[2].z, -10000.0f);   // exactly 10000 stays
    }
}

// Safety: a flat vertex at the camera projects to infinities or NaN; the box
// takes them through a saturating conversion.
TEST_F(BodyRenderer, FlatVertexAtTheCameraSaturatesTheBox)
{
    Body b = flatBody({{100, 0, -1000}, {-100, 0, -1000}}, {});
    transformModelOnly(0, 0, 0, 0, 0, 0, &b);
    EXPECT_EQ(bodyScreenBox.xMax, 1 << 30);   // room left for (min + max) / 2
    EXPECT_EQ(bodyScreenBox.xMin, -(1 << 30));
    EXPECT_EQ(bodyScreenBox.yMin, 0);   // 0 / 0: NaN counts as 0

    Body behind = flatBody({{100, 0, -2000}}, {});
    transformModelOnly(0, 0, 0, 0, 0, 0, &behind);
    expectBox(130, 100, 130, 100);   // depth -1000: projected mirrored

    // A scale far past the int32 range reaches the camera rotation saturated.
    Body huge = flatBody({{100, 0, 0}}, {});
    ModelScale scale;
    scale.scaleX = 1e30f;
    setModelScale(scale);
    transformModelOnly(0, 0, 0, 0, 0, 0, &huge);
    EXPECT_EQ(modelCameraPoints[0].x, float(INT32_MAX));
}

TEST_F(BodyRenderer, ProjectPoint)
{
    float x = -1, y = -1;
    EXPECT_FALSE(projectPoint(10, 10, -950, x, y));   // depth 50
    EXPECT_EQ(x, -1.0f);
    EXPECT_EQ(y, -1.0f);
    ASSERT_TRUE(projectPoint(30, 60, 500, x, y));   // depth 1500
    EXPECT_FLOAT_EQ(x, 166.0f);
    EXPECT_FLOAT_EQ(y, 110.0f);
    setCameraPosition(30, 60, 500);
    ASSERT_TRUE(projectPoint(30, 60, 500, x, y));
    EXPECT_FLOAT_EQ(x, 160.0f);
    EXPECT_FLOAT_EQ(y, 100.0f);
}

// --- The primitive list ---

TEST_F(BodyRenderer, NearPrimitivesAndBody11)
{
    struct Case {
        const char* name;
        int32_t game, mode, type;
        bool bones, kept;
    };
    const Case cases[] = {
        {"polygon", 0, -1, 1, false, false},
        {"polygon of body 11", 0, 11, 1, false, true},
        {"polygon of body 11, bones", 0, 11, 1, true, true},
        {"polygon of body 11, Vethra", 1, 11, 1, false, false},
        {"line of body 11", 2, 11, 0, false, true},
        {"line of body 11, Vethra", 1, 11, 0, false, false},
        {"point", 0, -1, 2, false, false},
        {"point of body 11, Vethra", 1, 11, 2, false, true},
        {"large point of body 11", 3, 11, 6, false, true},
        {"sphere of body 11", 0, 11, 3, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        gameId = c.game;
        std::vector<uint16_t> points = c.type == 1 ? std::vector<uint16_t>{0, 1, 2}
                                       : c.type == 0 ? std::vector<uint16_t>{0, 2}
                                                     : std::vector<uint16_t>{2};
        Body b = flatBody({{0, -100, 2000}, {100, -100, 2000}, {10, 0, -960}, {0, 0, 0}},
                          {prim(c.type, points, 10)});
        if (c.bones)
            addBones(b, {bone(0, 4, 3, 255, 0)});
        setModelRenderMode(c.mode);
        s_drawn.clear();
        renderModel(0, 0, 0, 0, 0, 0, &b);
        EXPECT_EQ(renderPrimCount, c.kept ? 1 : 0);
        EXPECT_EQ(s_drawn.size(), c.kept ? 1u : 0u);
        EXPECT_EQ(modelRenderMode, -1);
        if (!c.kept)
            expectBox(32000, 32000, -32000, -32000);
    }
}

TEST_F(BodyRenderer, ClipPlaneCutsLinesAndPolygonsAndDropsPoints)
{
    // Heights -100 (kept side) and 100 (below the plane at 0).
    Body b = flatBody({{0, -100, 2000}, {0, 100, 2000}, {100, 100, 2000}, {-100, 100, 2000}, {0, 50, 2000}},
                      {prim(0, {0, 1}), prim(1, {0, 2, 3}), prim(2, {4})});
    setClipPlane(true, 0);
    renderModel(0, 0, 0, 0, 0, 0, &b);
    ASSERT_EQ(s_drawn.size(), 2u);

    const DrawnPrim& line = s_drawn[0];
    ASSERT_EQ(line.vertexCount, 2);
    EXPECT_FLOAT_EQ(line.screen[0].y, 250.0f * -100.0f / 3000.0f + 100.0f);
    EXPECT_FLOAT_EQ(line.screen[1].x, 160.0f);   // the crossing, recomputed from the camera point
    EXPECT_FLOAT_EQ(line.screen[1].y, 100.0f);
    EXPECT_FLOAT_EQ(line.screen[1].z, 3000.0f);

    const DrawnPrim& triangle = s_drawn[1];
    ASSERT_EQ(triangle.vertexCount, 3);
    EXPECT_FLOAT_EQ(triangle.screen[1].x, 165.0f);
    EXPECT_FLOAT_EQ(triangle.screen[1].y, 100.0f);
    EXPECT_FLOAT_EQ(triangle.screen[2].x, 155.0f);
    // Object vertices of a crossing: rest coordinates interpolated, w = depth / scaleX.
    EXPECT_FLOAT_EQ(renderPrims[1].object[1][0], 50.0f);
    EXPECT_FLOAT_EQ(renderPrims[1].object[1][1], 0.0f);
    EXPECT_FLOAT_EQ(renderPrims[1].object[1][3], 10.0f);

    // The same body with the plane off draws all three, uncut.
    setClipPlane(false, 0);
    s_drawn.clear();
    renderModel(0, 0, 0, 0, 0, 0, &b);
    ASSERT_EQ(s_drawn.size(), 3u);
    EXPECT_FLOAT_EQ(s_drawn[0].screen[1].y, 250.0f * 100.0f / 3000.0f + 100.0f);
}

TEST_F(BodyRenderer, ClipPlaneDropsWhatLiesWhollyBelow)
{
    Body b = flatBody({{0, 100, 2000}, {10, 100, 2000}, {0, 200, 2000}}, {prim(0, {0, 1}), prim(1, {0, 1, 2})});
    setClipPlane(true, 0);
    renderModel(0, 0, 0, 0, 0, 0, &b);
    EXPECT_TRUE(s_drawn.empty());
    expectBox(32000, 32000, -32000, -32000);
}

TEST_F(BodyRenderer, UnknownTypeAbandonsTheBodyButKeepsTheBox)
{
    for (int32_t type : {4, 5, 8, 11, 200}) {
        SCOPED_TRACE(type);
        Body b = flatBody({{0, 0, 2000}, {300, 0, 2000}, {0, 300, 2000}},
                          {prim(1, {0, 1, 2}), prim(0, {0, 1}), prim(type, {}), prim(2, {0})});
        s_drawn.clear();
        setModelRenderMode(3);
        renderModel(0, 0, 0, 0, 0, 0, &b);
        EXPECT_TRUE(s_drawn.empty());
        expectBox(160, 100, 190, 125);
        EXPECT_EQ(modelRenderMode, -1);
    }
}

TEST_F(BodyRenderer, RefusedAndEmptyBodies)
{
    Body prerendered = flatBody({{0, 0, 2000}}, {prim(2, {0})});
    prerendered.flags = 0x04;
    fx::LogCapture log;
    renderModel(0, 0, 0, 0, 0, 0, &prerendered);
    EXPECT_TRUE(log.contains("[RNDR] unsupported model type prerenderFlag4 in renderer !\n"));
    EXPECT_TRUE(s_drawn.empty());
    expectBox(32000, 32000, -32000, -32000);

    Body empty = flatBody({{0, 0, 2000}}, {});
    renderModel(0, 0, 0, 0, 0, 0, &empty);
    expectBox(32000, 32000, -32000, -32000);

    bodyScreenBox = {1, 2, 3, 4};
    renderModel(0, 0, 0, 0, 0, 0, nullptr);
    expectBox(1, 2, 3, 4);
}

TEST_F(BodyRenderer, KeptPrimitivesDrawInBodyOrderThenFlush)
{
    std::unique_ptr<Body> b = decode(fx::showcaseBody());
    renderModel(0, 0, 2000, 0, 0, 0, b.get());
    std::vector<int32_t> types;
    for (const DrawnPrim& d : s_drawn)
        types.push_back(d.type);
    EXPECT_EQ(types, (std::vector<int32_t>{1, 1, 1, 1, 1, 1, 1, 9, 10, 0, 2, 6, 7, 3, 3, 3}));
    expectBox(80, 50, 235, 92);
    EXPECT_EQ(renderPrims[13].size, 60);
    EXPECT_EQ(renderPrims[3].material, 3);
    EXPECT_EQ(renderPrims[3].colour, 0x43);

    // Through the real table: every body's primitives are flushed before
    // the next body.
    for (int32_t t = 0; t < kPrimitiveTypeCount; ++t)
        primitiveDrawTable[t] = saved[t];
    emptyBatches();
    primitivesDrawnThisFrame = false;
    renderModel(0, 0, 2000, 0, 0, 0, b.get());
    EXPECT_TRUE(primitivesDrawnThisFrame);
    EXPECT_EQ(flatBatchCount + noiseBatchCount + rampBatchCount + sphereBatchCount, 0);
    EXPECT_TRUE(lineBatch.empty());
}

// The draw table's calls into the batches: radii of the point kinds (the
// depth offset counting twice in spheres and projected points), object
// vertices for the noise material.
TEST_F(BodyRenderer, DrawFunctionsFeedTheBatches)
{
    emptyBatches();
    RenderPrim point;
    point.vertexCount = 1;
    point.colour = 0x43;
    point.material = 3;
    point.size = 60;
    point.screen[0][0] = 100;
    point.screen[0][1] = 50;
    point.screen[0][2] = 3000;   // depth offset 1000 included
    struct Case {
        void (*draw)(const RenderPrim&);
        float radius;
    };
    const Case cases[] = {{drawPrimSphere, 60.0f * 300.0f / 4000.0f},
                          {drawPrimPointProjected, 20.0f * 300.0f / 4000.0f},
                          {drawPrimPointSmall, 0.3f},
                          {drawPrimPointLarge, 1.0f}};
    for (const Case& c : cases) {
        sphereBatchCount = 0;
        c.draw(point);
        ASSERT_EQ(sphereBatchCount, 6);
        EXPECT_FLOAT_EQ(sphereBatch[0].t[2], c.radius);
        EXPECT_FLOAT_EQ(sphereBatch[0].t[3], 3.0f);
        EXPECT_FLOAT_EQ(sphereBatch[0].z, 3000.0f);
    }

    RenderPrim line;
    line.vertexCount = 2;
    line.screen[1][0] = 10;
    drawPrimLine(line);
    EXPECT_EQ(lineBatch.size(), 6u);

    RenderPrim quad;
    quad.type = 1;
    quad.material = 1;
    quad.vertexCount = 4;
    for (int k = 0; k < 4; ++k) {
        quad.screen[k][0] = float(k & 1) * 10;
        quad.screen[k][1] = float(k >> 1) * 10;
        quad.object[k][0] = float(k);
        quad.object[k][3] = 10.0f;
    }
    drawPrimPolygon(quad);
    ASSERT_EQ(noiseBatchCount, 6);
    EXPECT_EQ(noiseBatch[1].t[0], 1.0f);   // fan 0, 1, 2: the second vertex
    EXPECT_EQ(noiseBatch[1].t[3], 10.0f);
    emptyBatches();
}

// --- Table limits ---

// The tables grow to the body: past 800 vertices and 500 kept primitives a
// body is drawn whole. Safety: more vertices than an entry can count, or more
// than 64 in one primitive, are refused.
TEST_F(BodyRenderer, TableLimits)
{
    fx::LogCapture log;
    std::vector<BodyVertex> many(1000, BodyVertex{0, 0, 2000});
    std::vector<BodyPrimitive> points(700, prim(2, {0}));
    points.back() = prim(6, {999});
    Body large = flatBody(many, points);
    setModelRenderMode(7);
    renderModel(0, 0, 0, 0, 0, 0, &large);
    EXPECT_EQ(renderPrimCount, 700);
    ASSERT_EQ(s_drawn.size(), 700u);
    EXPECT_EQ(s_drawn.back().type, 6);
    EXPECT_FALSE(log.contains("[RNDR]")) << log.text();

    // A bone-animated body poses every vertex for the life script's box.
    Body posed = flatBody(std::vector<BodyVertex>(1500, BodyVertex{0, 0, 0}), {prim(2, {0})});
    posed.vertices.back() = {7, -8, 9};
    addBones(posed, {bone(0, 1500, 0, 255, 0)});
    ASSERT_EQ(transformAnimatedModelOnly(&posed, 0, 0, 0), 1500);
    expectPoint(transformedPoints[1499], 7, -8, 9);

    // Still a type past many primitives abandons the body.
    large.primitives.push_back(prim(5, {}));
    s_drawn.clear();
    renderModel(0, 0, 0, 0, 0, 0, &large);
    EXPECT_TRUE(s_drawn.empty());

    many.resize(65536);
    Body tooMany = flatBody(many, {prim(2, {0})});
    s_drawn.clear();
    setModelRenderMode(7);
    renderModel(0, 0, 0, 0, 0, 0, &tooMany);
    EXPECT_TRUE(log.contains("[RNDR] body 7 has 65536 vertices, over the 65535 the renderer holds: not drawn\n"));
    EXPECT_TRUE(s_drawn.empty());
    expectBox(32000, 32000, -32000, -32000);
    EXPECT_EQ(modelRenderMode, -1);

    many.resize(800);
    std::vector<uint16_t> ring65, ring64;
    for (uint16_t i = 0; i < 65; ++i)
        ring65.push_back(i);
    ring64.assign(ring65.begin(), ring65.begin() + 64);
    Body longPrims = flatBody(many, {prim(1, ring65), prim(1, ring64)});
    s_drawn.clear();
    setModelRenderMode(8);
    renderModel(0, 0, 0, 0, 0, 0, &longPrims);
    EXPECT_TRUE(log.contains("[RNDR] body 8: primitive 0 has 65 vertices, over 64: dropped\n"));
    ASSERT_EQ(s_drawn.size(), 1u);
    EXPECT_EQ(s_drawn[0].vertexCount, 64);
}

// A body built without the decoder can name vertices it does not have: those
// primitives are left out, the rest drawn, one log line a body.
TEST_F(BodyRenderer, PrimitivesNamingAMissingVertexAreLeftOut)
{
    Body b = flatBody({{0, 0, 2000}, {300, 0, 2000}, {0, 300, 2000}},
                      {prim(1, {0, 1, 2}), prim(1, {0, 1, 3}), prim(0, {2, 65535}), prim(2, {3}), prim(3, {9}, 20),
                       prim(2, {1})});
    fx::LogCapture log;
    setModelRenderMode(12);
    renderModel(0, 0, 0, 0, 0, 0, &b);
    ASSERT_EQ(s_drawn.size(), 2u);
    EXPECT_EQ(s_drawn[0].type, 1);
    EXPECT_EQ(s_drawn[0].vertexCount, 3);
    EXPECT_EQ(s_drawn[1].type, 2);
    EXPECT_FLOAT_EQ(s_drawn[1].screen[0].x, 190.0f);
    expectBox(160, 100, 190, 125);
    const std::string text = log.text();
    EXPECT_NE(text.find("[RNDR] body 12: primitive 1 names a vertex outside the 3: dropped\n"), std::string::npos);
    EXPECT_EQ(text.find("names a vertex"), text.rfind("names a vertex"));

    // Nothing left to draw: the body is not drawn at all.
    Body allBad = flatBody({{0, 0, 2000}}, {prim(2, {1}), prim(0, {0, 1})});
    s_drawn.clear();
    renderModel(0, 0, 0, 0, 0, 0, &allBad);
    EXPECT_TRUE(s_drawn.empty());
    expectBox(32000, 32000, -32000, -32000);
    EXPECT_EQ(modelRenderMode, -1);
}

// Safety: the walk of a bone's descendants stays inside the bone list and
// visits each record once, whatever the parents say.
TEST_F(BodyRenderer, BoneTreeCycles)
{
    // Every bone owns one vertex at (0, 0, 1); the root turns the tree a
    // quarter about Y, which sends (0, 0, 1) to (-2, 0, 0) once, and to
    // (0, 0, -2) if turned twice.
    auto figure = [](std::vector<std::pair<uint8_t, uint8_t>> parentAndNumber) {
        Body b;
        b.vertices.push_back({0, 0, 0});
        std::vector<BodyBone> bones;
        for (size_t i = 0; i < parentAndNumber.size(); ++i) {
            b.vertices.push_back({0, 0, 1});
            bones.push_back(bone(static_cast<int16_t>(i + 1), 1, 0, parentAndNumber[i].first,
                                 parentAndNumber[i].second));
        }
        bones[0].firstVertex = 0;
        bones[0].vertexCount = 2;
        addBones(b, bones);
        return b;
    };
    struct Case {
        const char* name;
        std::vector<std::pair<uint8_t, uint8_t>> bones;
        bool lastTurns = false;   // the last bone turns its own tree too
    };
    std::vector<std::pair<uint8_t, uint8_t>> doubling{{0, 0}};
    for (uint8_t level = 1; level <= 24; ++level) {
        doubling.push_back({uint8_t(level - 1), level});   // two records of each number:
        doubling.push_back({uint8_t(level - 1), level});   // 2^24 paths for a plain recursion
    }
    const Case cases[] = {
        {"root its own parent", {{0, 0}, {0, 1}, {1, 2}}},
        {"child its own parent", {{255, 0}, {0, 1}, {2, 2}}, true},
        {"last record with number 0", {{255, 0}, {0, 1}, {1, 0}}},
        {"number past the count", {{255, 0}, {0, 200}, {200, 201}}},
        {"duplicated numbers", doubling},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Body b = figure(c.bones);
        if (c.lastTurns)
            b.bones.back().transformY = 256;
        transformAnimatedModelOnly(0, 0, 0, 0, 256, 0, &b);
        for (int32_t i = 1; i < transformedPointCount; ++i) {
            SCOPED_TRACE(i);
            const TransformedPoint& p = transformedPoints[i];
            EXPECT_TRUE((p.x == -2 && p.z == 0) || (p.x == 0 && p.z == 1));
        }
        expectPoint(transformedPoints[1], -2, 0, 0);
    }
}

// Safety: a hot-point bone or pivot outside the body gives (0, 0, 0).
TEST_F(BodyRenderer, HotPoint)
{
    std::unique_ptr<Body> b = decode(fx::boneBody());
    transformAnimatedModelOnly(0, 0, 0, 0, 0, 0, b.get());
    int16_t x = 1, y = 1, z = 1;
    getPosedBonePivot(b.get(), 1, x, y, z);
    EXPECT_EQ(x, 100);
    EXPECT_EQ(y, -600);
    for (int32_t boneIndex : {-1, 3, 1000}) {
        x = y = z = 1;
        getPosedBonePivot(b.get(), boneIndex, x, y, z);
        EXPECT_EQ(x, 0);
        EXPECT_EQ(y, 0);
        EXPECT_EQ(z, 0);
    }
    b->bones[1].pivotVertex = 10;
    x = y = z = 1;
    getPosedBonePivot(b.get(), 1, x, y, z);
    EXPECT_EQ(x, 0);
    EXPECT_EQ(y, 0);
    EXPECT_EQ(z, 0);

    // A pivot outside the body adds nothing to the bone's vertices.
    transformAnimatedModelOnly(0, 0, 0, 0, 0, 0, b.get());
    expectPoint(transformedPoints[6], 200, 0, 0);

    // A bone body refused for its size has no posed points: its hot point is
    // (0, 0, 0), not the pivot of the body posed before it.
    b->bones[1].pivotVertex = 2;
    transformAnimatedModelOnly(0, 0, 0, 0, 0, 0, b.get());
    Body tooMany = flatBody(std::vector<BodyVertex>(65536, BodyVertex{0, 0, 2000}), {prim(2, {0})});
    addBones(tooMany, {bone(0, 1000, 2, 255, 0), bone(0, 1, 2, 0, 1)});
    fx::LogCapture log;
    renderModel(0, 0, 0, 0, 0, 0, &tooMany);
    x = y = z = 1;
    getPosedBonePivot(&tooMany, 1, x, y, z);
    EXPECT_EQ(x, 0);
    EXPECT_EQ(y, 0);
    EXPECT_EQ(z, 0);
}

TEST_F(BodyRenderer, TransformOnlyCalls)
{
    std::unique_ptr<Body> showcase = decode(fx::showcaseBody());
    transformModelOnly(0, 0, 2000, 0, 0, 0, showcase.get());
    expectBox(80, 50, 235, 92);
    EXPECT_TRUE(s_drawn.empty());

    // Without bones the animated transform leaves the posed points alone.
    std::unique_ptr<Body> figure = decode(fx::boneBody());
    EXPECT_EQ(transformAnimatedModelOnly(figure.get(), 0, 0, 0), 10);
    transformAnimatedModelOnly(0, 0, 2000, 0, 0, 0, showcase.get());
    expectBox(32767, 32767, -32767, -32767);
    EXPECT_EQ(transformedPointCount, 10);
    expectPoint(transformedPoints[9], 300, -550, 0);

    // The life script's box of a body without bones comes from its own
    // vertices, turned as the flat transform turns them, not from the last
    // bone-animated body.
    Body flat = flatBody({{1000, 0, 0}, {0, -40, 0}}, {});
    EXPECT_EQ(transformAnimatedModelOnly(&flat, 0, 256, 0), 2);
    EXPECT_EQ(transformedPoints[0].x, 0);
    EXPECT_EQ(transformedPoints[0].z, 999);
    EXPECT_EQ(transformedPoints[1].y, -39);   // -40 x (32767 / 32768)², truncated
}

} // namespace
