/*
 * Tests decodeBody and decodeAnim on entries built by the body fixtures; both return heap objects
 * the caller owns. cube gives a boneless body with eight vertices and a spread of primitive types.
 * The tests then add bones, byte-offset vertex references, out-of-range indexes and cut-short
 * entries. They check that bad indexes are clamped or dropped with a log line and that no prefix
 * of an entry is read past.
 */
#include "data/body.h"

#include <gtest/gtest.h>

#include <memory>

#include "data/anim.h"
#include "fixtures/body.h"

namespace {

// decodeBody returns a new Body, and the unique_ptr takes ownership of it.
std::unique_ptr<Body> decode(const fx::Bytes& entry)
{
    return std::unique_ptr<Body>(decodeBody(entry.data(), static_cast<int32_t>(entry.size())));
}

std::unique_ptr<Anim> decodeA(const fx::Bytes& entry)
{
    return std::unique_ptr<Anim>(decodeAnim(entry.data(), static_cast<int32_t>(entry.size())));
}

// Vertex i is (i, -i, i * 100), so vertex 7 reads (7, -7, 700). The primitives cover types 0 to 10
// and 200, and the last repeats type 2 with its fields at their defaults.
fx::BodySpec cube()
{
    fx::BodySpec s;
    s.zv = {-10, 10, -20, 0, -5, 5};
    s.extraHeader = {1, 2, 3, 4, 5, 6, 7};
    for (int i = 0; i < 8; ++i)
        s.vertices.push_back({static_cast<int16_t>(i), static_cast<int16_t>(-i), static_cast<int16_t>(i * 100)});
    s.primitives = {
        {.type = 0, .material = 1, .colour = 2, .extra = 3, .points = {0, 7}},
        {.type = 1, .material = 4, .colour = 5, .points = {0, 1, 2, 3}},
        {.type = 2, .material = 6, .colour = 7, .extra = 8, .points = {4}},
        {.type = 3, .material = 9, .colour = 10, .extra = 11, .size = 300, .points = {5}},
        {.type = 4},
        {.type = 6, .points = {6}},
        {.type = 7, .points = {7}},
        {.type = 8, .points = {1, 2, 3}},
        {.type = 9, .colour = 12, .points = {3, 4, 5, 6}},
        {.type = 10, .points = {7, 6, 5}},
        {.type = 5},
        {.type = 200},
        {.type = 2, .points = {3}},
    };
    return s;
}

TEST(Body, FlatBody)
{
    const auto body = decode(fx::makeBody(cube()));
    EXPECT_EQ(body->flags, 0);
    EXPECT_EQ(body->zv[0], -10);
    EXPECT_EQ(body->zv[5], 5);
    EXPECT_EQ(body->extraHeader, (std::vector<uint8_t>{1, 2, 3, 4, 5, 6, 7}));
    ASSERT_EQ(body->vertices.size(), 8u);
    EXPECT_EQ(body->vertices[7].x, 7);
    EXPECT_EQ(body->vertices[7].y, -7);
    EXPECT_EQ(body->vertices[7].z, 700);
    EXPECT_TRUE(body->boneOrder.empty());
    EXPECT_TRUE(body->bones.empty());
    EXPECT_EQ(body->currentKeyframe, nullptr);

    struct Expect {
        int32_t type;
        uint8_t material, colour, extra;
        int16_t size;
        std::vector<uint16_t> points;
    };
    // Fields a primitive does not set decode as 0, and types 4, 5 and 200 keep no points.
    const Expect expected[] = {
        {0, 1, 2, 3, 0, {0, 7}}, {1, 4, 5, 0, 0, {0, 1, 2, 3}}, {2, 6, 7, 8, 0, {4}}, {3, 9, 10, 11, 300, {5}},
        {4, 0, 0, 0, 0, {}},     {6, 0, 0, 0, 0, {6}},          {7, 0, 0, 0, 0, {7}}, {8, 0, 0, 0, 0, {1, 2, 3}},
        {9, 0, 12, 0, 0, {3, 4, 5, 6}}, {10, 0, 0, 0, 0, {7, 6, 5}}, {5, 0, 0, 0, 0, {}}, {200, 0, 0, 0, 0, {}},
        {2, 0, 0, 0, 0, {3}},
    };
    ASSERT_EQ(body->primitives.size(), std::size(expected));
    for (size_t i = 0; i < std::size(expected); ++i) {
        SCOPED_TRACE(i);
        const BodyPrimitive& p = body->primitives[i];
        EXPECT_EQ(p.type, expected[i].type);
        EXPECT_EQ(p.material, expected[i].material);
        EXPECT_EQ(p.colour, expected[i].colour);
        EXPECT_EQ(p.extra, expected[i].extra);
        EXPECT_EQ(p.size, expected[i].size);
        EXPECT_EQ(p.points, expected[i].points);
    }
}

// Flags 0x02 give 16-byte bone records; 0x0A, which adds the 0x08 bit, gives 24-byte records
// carrying a rotation.
TEST(Body, Bones)
{
    struct Case {
        const char* name;
        uint16_t flags;
        bool rotation;
    };
    const Case cases[] = {{"16-byte records", 0x02, false}, {"24-byte records with rotation", 0x0A, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fx::BodySpec s = cube();
        s.flags = c.flags;
        // Parent 0xFF marks the root bone.
        s.bones = {
            {.firstVertex = 0, .vertexCount = 4, .pivotVertex = 0, .parent = 0xFF, .number = 0, .type = 1, .x = 10},
            {.firstVertex = 4, .vertexCount = 2, .pivotVertex = 3, .parent = 0, .number = 1, .type = 0, .y = -20,
             .alpha = 100, .beta = 200, .gamma = 300},
            {.firstVertex = 6, .vertexCount = 2, .pivotVertex = 5, .parent = 1, .number = 2, .type = 2, .z = 30},
        };
        const auto body = decode(fx::makeBody(s));
        EXPECT_EQ(body->boneOrder, (std::vector<uint16_t>{0, 1, 2}));
        ASSERT_EQ(body->bones.size(), 3u);
        const BodyBone& b = body->bones[1];
        EXPECT_EQ(b.firstVertex, 4);
        EXPECT_EQ(b.vertexCount, 2);
        EXPECT_EQ(b.pivotVertex, 3);
        EXPECT_EQ(b.parent, 0);
        EXPECT_EQ(b.number, 1);
        EXPECT_EQ(b.transformType, 0);
        EXPECT_EQ(b.transformY, -20);
        EXPECT_EQ(body->bones[0].parent, 0xFF);
        EXPECT_EQ(body->bones[2].transformZ, 30);
        EXPECT_EQ(b.rotation.has_value(), c.rotation);
        if (c.rotation) {
            EXPECT_EQ(b.rotation->alpha, 100);
            EXPECT_EQ(b.rotation->gamma, 300);
        }
        // The primitives follow the bone section.
        EXPECT_EQ(body->primitives.size(), cube().primitives.size());
    }

    // Bone offsets are kept as record indexes, in their order.
    fx::BodySpec s = cube();
    // Offsets 32, 0 and 16 over 16-byte records are indexes 2, 0 and 1.
    s.flags = 0x02;
    s.bones.resize(3);
    s.boneOffsets = std::vector<uint16_t>{32, 0, 16};
    EXPECT_EQ(decode(fx::makeBody(s))->boneOrder, (std::vector<uint16_t>{2, 0, 1}));
}

// Primitives name vertices by byte offset into 6-byte vertices: 18 / 6 is 3, and 23 / 6 also
// truncates to 3.
TEST(Body, VertexReferencesAreByteOffsets)
{
    fx::BodySpec s = cube();
    s.primitives = {{.type = 2, .pointOffsets = std::vector<uint16_t>{18}},
                    {.type = 2, .pointOffsets = std::vector<uint16_t>{23}}};
    const auto body = decode(fx::makeBody(s));
    ASSERT_EQ(body->primitives.size(), 2u);
    EXPECT_EQ(body->primitives[0].points[0], 3);
    EXPECT_EQ(body->primitives[1].points[0], 3);
}

// Bones are clamped into the 8 vertices: bone 1's 6 + 5 is cut to 2 and its pivot 9 becomes the
// last vertex, 7, and a negative count becomes 0. The order entry 48 * 16 is clamped to the last
// bone, 2. A primitive naming a missing vertex is dropped whole, so types 0 and 2 remain.
TEST(Body, BadIndexes)
{
    fx::BodySpec s = cube();   // 8 vertices
    s.flags = 0x02;
    s.bones = {
        {.firstVertex = -1, .vertexCount = 2, .pivotVertex = 0},   // -6 / 6 = -1: clamped to 0
        {.firstVertex = 6, .vertexCount = 5, .pivotVertex = 9},    // runs past the end, pivot missing
        {.firstVertex = 2, .vertexCount = -3, .pivotVertex = 1},
    };
    s.boneOffsets = std::vector<uint16_t>{0, 16, 48 * 16};   // bone 48 does not exist
    s.primitives = {
        {.type = 1, .points = {0, 1, 8}},   // vertex 8 of 8: dropped
        {.type = 0, .points = {1, 2}},
        {.type = 3, .points = {500}},       // dropped
        {.type = 2, .points = {7}},
    };
    fx::LogCapture log;
    const auto body = decode(fx::makeBody(s));
    ASSERT_EQ(body->bones.size(), 3u);
    EXPECT_EQ(body->bones[0].firstVertex, 0);
    EXPECT_EQ(body->bones[0].vertexCount, 2);
    EXPECT_EQ(body->bones[1].firstVertex, 6);
    EXPECT_EQ(body->bones[1].vertexCount, 2);
    EXPECT_EQ(body->bones[1].pivotVertex, 7);
    EXPECT_EQ(body->bones[2].vertexCount, 0);
    EXPECT_EQ(body->boneOrder, (std::vector<uint16_t>{0, 1, 2}));
    ASSERT_EQ(body->primitives.size(), 2u);
    EXPECT_EQ(body->primitives[0].type, 0);
    EXPECT_EQ(body->primitives[1].type, 2);
    const std::string text = log.text();
    EXPECT_NE(text.find("[HQR] body primitive 0 (type 1) names vertex 8 of 8, dropped\n"), std::string::npos);
    EXPECT_NE(text.find("[HQR] body bone order 2 names bone 48 of 3, clamped\n"), std::string::npos);
    EXPECT_NE(text.find("[HQR] body bone 0: vertices -1+2, pivot 0 outside the 8 vertices, clamped\n"),
              std::string::npos);
}

TEST(Body, CutShortEntries)
{
    // Every prefix of a full body decodes without reading past it, and what
    // comes back is consistent: bones and bone order match, indexes in range.
    fx::BodySpec s = cube();
    // 0x0A gives bones with rotation, so cuts fall inside 24-byte records too.
    s.flags = 0x0A;
    s.bones = {{.firstVertex = 0, .vertexCount = 4}, {.firstVertex = 4, .vertexCount = 4, .pivotVertex = 4}};
    const fx::Bytes full = fx::makeBody(s);
    for (size_t n = 0; n <= full.size(); ++n) {
        SCOPED_TRACE(n);
        // An exact-size heap copy lets ASan catch any read past it.
        std::unique_ptr<uint8_t[]> copy(new uint8_t[std::max<size_t>(n, 1)]);
        // For n = 0 one byte is allocated but the size passed is 0.
        std::copy(full.begin(), full.begin() + n, copy.get());
        std::unique_ptr<Body> body(decodeBody(copy.get(), static_cast<int32_t>(n)));
        ASSERT_NE(body, nullptr);
        // However short the entry, bones and order stay in step and no primitive names a vertex
        // that was not read.
        EXPECT_EQ(body->boneOrder.size(), body->bones.size());
        for (const BodyPrimitive& p : body->primitives)
            for (uint16_t v : p.points)
                EXPECT_LT(v, body->vertices.size());
        if (n == full.size()) {
            EXPECT_EQ(body->primitives.size(), s.primitives.size());
            EXPECT_EQ(body->bones.size(), 2u);
        }
    }
}

// Short form: 4 bytes, then per frame 8 bytes plus 8 per bone, so 4 + 2 * (8 + 3 * 8) = 68. The
// long form's 16-byte bones give 4 + 2 * (8 + 3 * 16) = 116.
TEST(Anim, Forms)
{
    fx::AnimSpec spec;
    spec.numBones = 3;
    spec.frames = {
        {.duration = 10, .stepX = 1, .stepY = 2, .stepZ = 3,
         .bones = {{.type = 0, .x = 10, .y = 11, .z = 12, .alpha = 1, .beta = 2, .gamma = 3}, {}, {.type = 1, .z = -5}}},
        {.duration = 20, .stepX = -1, .bones = {{}, {.type = 2, .x = 7, .gamma = 9}, {}}},
    };
    struct Case {
        const char* name;
        bool longForm;
        size_t size;
        bool rotation;
    };
    const Case cases[] = {{"long form", true, 116, true}, {"short form", false, 68, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        spec.longForm = c.longForm;
        const fx::Bytes entry = fx::makeAnim(spec);
        ASSERT_EQ(entry.size(), c.size);
        const auto anim = decodeA(entry);
        EXPECT_EQ(anim->numFrames, 2);
        EXPECT_EQ(anim->numBones, 3);
        ASSERT_EQ(anim->frames.size(), 2u);
        EXPECT_EQ(anim->frames[0].duration, 10);
        EXPECT_EQ(anim->frames[0].stepZ, 3);
        EXPECT_EQ(anim->frames[1].stepX, -1);
        ASSERT_EQ(anim->frames[0].bones.size(), 3u);
        EXPECT_EQ(anim->frames[0].bones[0].transformY, 11);
        EXPECT_EQ(anim->frames[0].bones[2].transformZ, -5);
        EXPECT_EQ(anim->frames[1].bones[1].transformType, 2);
        EXPECT_EQ(anim->frames[0].bones[0].rotation.has_value(), c.rotation);
        if (c.rotation) {
            EXPECT_EQ(anim->frames[0].bones[0].rotation->beta, 2);
            EXPECT_EQ(anim->frames[1].bones[1].rotation->gamma, 9);
        }
    }

    // 70 bytes is not the long form's size: short form, two trailing bytes unread.
    spec.longForm = false;
    fx::Bytes entry = fx::makeAnim(spec);
    entry.push_back(0);
    entry.push_back(0);
    const auto anim = decodeA(entry);
    EXPECT_EQ(anim->numFrames, 2);
    EXPECT_FALSE(anim->frames[1].bones[1].rotation.has_value());
    EXPECT_EQ(anim->frames[1].bones[1].transformX, 7);
}

TEST(Anim, CutShortEntries)
{
    fx::AnimSpec spec;
    spec.numBones = 2;
    spec.frames.resize(3);
    const fx::Bytes full = fx::makeAnim(spec);   // 4 + 3 * 24 = 76 bytes
    for (size_t n = 0; n <= full.size(); ++n) {
        SCOPED_TRACE(n);
        std::unique_ptr<uint8_t[]> copy(new uint8_t[std::max<size_t>(n, 1)]);
        std::copy(full.begin(), full.begin() + n, copy.get());
        std::unique_ptr<Anim> anim(decodeAnim(copy.get(), static_cast<int32_t>(n)));
        EXPECT_EQ(anim->numFrames, anim->frames.size());
        // 4 header bytes, then 24 per frame with 2 bones: n = 51 gives (51 - 4) / 24 = 1 frame,
        // and a partial frame is not kept.
        EXPECT_EQ(anim->numFrames, n < 4 ? 0u : (n - 4) / 24);
        for (const AnimFrame& f : anim->frames)
            EXPECT_EQ(f.bones.size(), anim->numBones);
    }
    // Counts far beyond the entry: nothing read past it, nothing huge allocated.
    const fx::Bytes huge = {0xFF, 0xFF, 0xFF, 0xFF, 1, 2, 3};
    // The 0xFFFF counts are bounded by the 7 bytes present, which leaves no frame.
    const auto anim = decodeA(huge);
    EXPECT_EQ(anim->numFrames, 0);
}

} // namespace
