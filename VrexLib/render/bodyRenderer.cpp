#include "render/bodyRenderer.h"

// Index:
//   --- State ---
//   --- Rotation arithmetic ---     bone (16-bit fixed point) and flat (float)
//   --- Bone-animated transform --- posing, bone tree, pivots, scale, camera
//   --- Flat transform ---
//   --- Primitives ---              building, depth rule, clip plane
//   --- Draw table ---
//   --- Entry points ---

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "data/body.h"
#include "data/detect.h"
#include "render/batches.h"
#include "render/rotate.h"
#include "world/camera.h"
#include "world/sineTable.h"

// --- State ---

int32_t modelRenderMode = -1;
ModelScale modelScale;
uint8_t clipPlaneEnabled = 0;
float clipPlaneHeight = 0.0f;

std::vector<ModelPoint> modelRestPoints;
std::vector<float> modelWorldHeights;
std::vector<ModelPoint> modelCameraPoints;
std::vector<ModelPoint> modelScreenPoints;
std::vector<TransformedPoint> transformedPoints;
int32_t transformedPointCount = 0;
std::vector<RenderPrim> renderPrims;
int32_t renderPrimCount = 0;
BodyScreenBox bodyScreenBox;

PrimitiveDrawFunction primitiveDrawTable[kPrimitiveTypeCount] = {
    drawPrimLine,           // 0
    drawPrimPolygon,        // 1
    drawPrimPointSmall,     // 2
    drawPrimSphere,         // 3
    nullptr,                // 4
    nullptr,                // 5
    drawPrimPointLarge,     // 6
    drawPrimPointProjected, // 7
    nullptr,                // 8
    drawPrimPolygon,        // 9
    drawPrimPolygon,        // 10
};

namespace {

constexpr float kInvisible = -10000.0f;
constexpr int32_t kBodyKeepingNearPrimitives = 11;
constexpr int32_t kMaxBones = 65536;   // the entry's u16 bone count

// One log line per body and fault, not one a frame.
enum Fault { kTooManyVertices, kPrimitiveTooLong, kBadIndex, kFaultCount };
bool firstReport(const Body* body, Fault fault)
{
    static const Body* s_lastReported[kFaultCount] = {};
    if (s_lastReported[fault] == body)
        return false;
    s_lastReported[fault] = body;
    return true;
}

void resetBox(int32_t low, int32_t high)
{
    bodyScreenBox.xMin = low;
    bodyScreenBox.yMin = low;
    bodyScreenBox.xMax = high;
    bodyScreenBox.yMax = high;
}

// Saturated box edges stay within +-2^30, so the scene's centre of a box,
// (min + max) / 2, never overflows.
constexpr int32_t kBoxLimit = 1 << 30;

void widenBox(float screenX, float screenY)
{
    const int32_t x = std::clamp(truncateSaturated(screenX), -kBoxLimit, kBoxLimit);
    const int32_t y = std::clamp(truncateSaturated(screenY), -kBoxLimit, kBoxLimit);
    bodyScreenBox.xMin = std::min(bodyScreenBox.xMin, x);
    bodyScreenBox.xMax = std::max(bodyScreenBox.xMax, x);
    bodyScreenBox.yMin = std::min(bodyScreenBox.yMin, y);
    bodyScreenBox.yMax = std::max(bodyScreenBox.yMax, y);
}

void markInvisible(int32_t i)
{
    modelScreenPoints[i] = {kInvisible, kInvisible, kInvisible};
}

// Grows the vertex tables to the body; they keep their size for the next.
bool fitsTables(const Body& body)
{
    const size_t count = body.vertices.size();
    if (count > size_t(kMaxModelVertices)) {
        // Safety: no body entry holds more (bodyRendererTest TableLimits).
        if (firstReport(&body, kTooManyVertices))
            printf("[RNDR] body %d has %zu vertices, over the %d the renderer holds: not drawn\n", modelRenderMode,
                   count, kMaxModelVertices);
        return false;
    }
    if (modelRestPoints.size() < count) {
        modelRestPoints.resize(count);
        modelWorldHeights.resize(count);
        modelCameraPoints.resize(count);
        modelScreenPoints.resize(count);
        transformedPoints.resize(count);
    }
    return true;
}

bool scaled()
{
    return modelScale.scaleX != 1.0f || modelScale.scaleY != 1.0f || modelScale.scaleZ != 1.0f;
}

// Per axis: anchor mode 0 gives 0, above 0 the smallest coordinate, below 0
// the largest.
template <typename Point>
void computeModelScaleBounds(const Point* points, int32_t count, float anchor[3])
{
    const int32_t modes[3] = {modelScale.anchorModeX, modelScale.anchorModeY, modelScale.anchorModeZ};
    for (int axis = 0; axis < 3; ++axis) {
        anchor[axis] = 0.0f;
        if (modes[axis] == 0 || count == 0)
            continue;
        auto coord = [&](int32_t i) -> float {
            return axis == 0 ? float(points[i].x) : axis == 1 ? float(points[i].y) : float(points[i].z);
        };
        float low = coord(0), high = coord(0);
        for (int32_t i = 1; i < count; ++i) {
            low = std::min(low, coord(i));
            high = std::max(high, coord(i));
        }
        anchor[axis] = modes[axis] > 0 ? low : high;
    }
}

void copyModelVertices(const Body& body)
{
    const int32_t count = static_cast<int32_t>(body.vertices.size());
    for (int32_t i = 0; i < count; ++i) {
        const BodyVertex& v = body.vertices[i];
        modelRestPoints[i] = {float(v.x), float(v.y), float(v.z)};
    }
}

// Projects a camera-frame point; depth = z + depth offset.
void projectCameraPoint(float cx, float cy, float cz, ModelPoint& screen)
{
    const float depth = cz + float(projection.depthOffset);
    screen.x = float(projection.scaleX) * cx / depth + float(projection.centreX);
    screen.y = float(projection.scaleY) * cy / depth + float(projection.centreY);
    screen.z = depth;
}

float unitsPerPixel(float depth)
{
    return projection.scaleX != 0 ? depth / float(projection.scaleX) : 0.0f;
}

// --- Rotation arithmetic ---

struct BoneRotation {
    bool onX = false, onY = false, onZ = false;
    int32_t sinX = 0, cosX = 0, sinY = 0, cosY = 0, sinZ = 0, cosZ = 0;
};
BoneRotation s_rotation;

int32_t sine(int32_t angle) { return sineTable[angle & 1023]; }
int32_t cosine(int32_t angle) { return sineTable[(angle + 256) & 1023]; }

// a about X, b about Y, c about Z; an angle of exactly 0 switches its axis off.
void setBoneRotation(int32_t a, int32_t b, int32_t c)
{
    s_rotation.onX = a != 0;
    s_rotation.sinX = sine(a);
    s_rotation.cosX = cosine(a);
    s_rotation.onY = b != 0;
    s_rotation.sinY = sine(b);
    s_rotation.cosY = cosine(b);
    s_rotation.onZ = c != 0;
    s_rotation.sinZ = sine(c);
    s_rotation.cosZ = cosine(c);
}

// Two 16-bit products combined in 32 bits (at most 2 x 32768 x 32767, no
// overflow), shifted right arithmetically by 15, bit 0 cleared.
int16_t combine(int32_t a, int32_t b, int32_t c, int32_t d, bool minus)
{
    const int32_t sum = minus ? a * b - c * d : a * b + c * d;
    return static_cast<int16_t>((sum >> 15) & ~1);
}

// About Y (b), then X (a), then Z (c), in place.
void rotateVertices(TransformedPoint* points, int32_t count)
{
    const BoneRotation& r = s_rotation;
    for (int32_t i = 0; i < count; ++i) {
        TransformedPoint& p = points[i];
        int32_t x = p.x, y = p.y, z = p.z;
        if (r.onY) {
            const int16_t nx = combine(x, r.cosY, z, r.sinY, true);
            z = combine(z, r.cosY, x, r.sinY, false);
            x = nx;
        }
        if (r.onX) {
            const int16_t ny = combine(y, r.cosX, z, r.sinX, true);
            z = combine(z, r.cosX, y, r.sinX, false);
            y = ny;
        }
        if (r.onZ) {
            const int16_t nx = combine(x, r.cosZ, y, r.sinZ, true);
            y = combine(y, r.cosZ, x, r.sinZ, false);
            x = nx;
        }
        p = {static_cast<int16_t>(x), static_cast<int16_t>(y), static_cast<int16_t>(z)};
    }
}

// --- Bone-animated transform ---

// The bone's vertex range inside the body (the decoder clamps it; bodies
// built by hand may not be).
void boneRange(const BodyBone& bone, int32_t vertexCount, int32_t& first, int32_t& count)
{
    first = std::clamp<int32_t>(bone.firstVertex, 0, vertexCount);
    count = std::clamp<int32_t>(bone.vertexCount, 0, vertexCount - first);
}

void rotateBone(const Body& body, int32_t boneIndex)
{
    int32_t first = 0, count = 0;
    boneRange(body.bones[boneIndex], transformedPointCount, first, count);
    rotateVertices(transformedPoints.data() + first, count);
}

void translateBone(const BodyBone& bone, int32_t x, int32_t y, int32_t z)
{
    int32_t first = 0, count = 0;
    boneRange(bone, transformedPointCount, first, count);
    for (int32_t i = first; i < first + count; ++i) {
        TransformedPoint& p = transformedPoints[i];
        p = {static_cast<int16_t>(p.x + x), static_cast<int16_t>(p.y + y), static_cast<int16_t>(p.z + z)};
    }
}

// Each axis times (value + 256) / 256, truncated toward zero.
void scaleBoneVertices(const BodyBone& bone, int32_t x, int32_t y, int32_t z)
{
    int32_t first = 0, count = 0;
    boneRange(bone, transformedPointCount, first, count);
    for (int32_t i = first; i < first + count; ++i) {
        TransformedPoint& p = transformedPoints[i];
        p = {static_cast<int16_t>(p.x * (x + 256) / 256), static_cast<int16_t>(p.y * (y + 256) / 256),
             static_cast<int16_t>(p.z * (z + 256) / 256)};
    }
}

// Walk state of transformBoneTree: a record is visited at most once a walk
// (stamped with the walk's generation), and the walk keeps its own stack.
uint32_t s_walkStamp[kMaxBones];
uint32_t s_walkGeneration = 0;
struct WalkFrame {
    int32_t record, next, end;
};
WalkFrame s_walkStack[kMaxBones];

// Rotates, with the prepared rotation, every descendant of bone `start`: the
// children of a bone are the records whose parent is its own number, looked
// for among (bone count - own number) records from the bone itself.
// Safety: the window is cut at the end of the bone list, and a record already
// visited in this walk (a bone its own parent, a cycle) is passed over, so
// the walk ends (bodyRendererTest BoneTreeCycles).
void transformBoneTree(const Body& body, int32_t start)
{
    const int32_t boneCount = static_cast<int32_t>(std::min<size_t>(body.bones.size(), kMaxBones));
    if (start >= boneCount)
        return;
    if (++s_walkGeneration == 0) {
        std::memset(s_walkStamp, 0, sizeof(s_walkStamp));
        s_walkGeneration = 1;
    }
    auto window = [&](int32_t record) {
        const int32_t records = boneCount - body.bones[record].number;
        return WalkFrame{record, record, record + std::clamp(records, 0, boneCount - record)};
    };
    s_walkStamp[start] = s_walkGeneration;
    int32_t depth = 0;
    s_walkStack[depth++] = window(start);
    while (depth > 0) {
        WalkFrame& frame = s_walkStack[depth - 1];
        if (frame.next >= frame.end) {
            --depth;
            continue;
        }
        const int32_t r = frame.next++;
        if (s_walkStamp[r] == s_walkGeneration || body.bones[r].parent != body.bones[frame.record].number)
            continue;
        s_walkStamp[r] = s_walkGeneration;
        rotateBone(body, r);
        s_walkStack[depth++] = window(r);
    }
}

void poseRotatingBones(const Body& body)
{
    for (uint16_t index : body.boneOrder) {
        if (index >= body.bones.size())
            continue;
        const BodyBone& bone = body.bones[index];
        if ((bone.transformType == 1 || bone.transformType == 2) &&
            (bone.transformX != 0 || bone.transformY != 0 || bone.transformZ != 0)) {
            if (bone.transformType == 1)
                translateBone(bone, bone.transformX, bone.transformY, bone.transformZ);
            else
                scaleBoneVertices(bone, bone.transformX, bone.transformY, bone.transformZ);
        }
        const AnimRotation rotation = bone.rotation.value_or(AnimRotation{});
        setBoneRotation(rotation.alpha, rotation.beta, rotation.gamma);
        if (bone.number != 0)
            rotateBone(body, index);
    }
}

// The first bone carries the body's angles.
void poseTreeBones(const Body& body, int32_t alpha, int32_t beta, int32_t gamma)
{
    for (uint16_t index : body.boneOrder) {
        if (index >= body.bones.size())
            continue;
        const BodyBone& bone = body.bones[index];
        int32_t vx = bone.transformX, vy = bone.transformY, vz = bone.transformZ;
        if (index == 0) {
            vx = static_cast<int16_t>(alpha);
            vy = static_cast<int16_t>(beta);
            vz = static_cast<int16_t>(gamma);
        }
        if (vx == 0 && vy == 0 && vz == 0)
            continue;
        switch (bone.transformType) {
        case 0:
            setBoneRotation(vx, vy, vz);
            rotateBone(body, index);
            transformBoneTree(body, index);
            break;
        case 1: translateBone(bone, vx, vy, vz); break;
        case 2: scaleBoneVertices(bone, vx, vy, vz); break;
        default: break;
        }
    }
}

// Each bone's vertices move by the current position of its pivot vertex.
void applyPivots(const Body& body)
{
    for (const BodyBone& bone : body.bones) {
        if (bone.pivotVertex < 0 || bone.pivotVertex >= transformedPointCount)
            continue;   // Safety: a pivot outside the body adds nothing.
        const TransformedPoint pivot = transformedPoints[bone.pivotVertex];
        translateBone(bone, pivot.x, pivot.y, pivot.z);
    }
}

int16_t saturateToInt16(float v)
{
    return static_cast<int16_t>(std::clamp<int32_t>(truncateSaturated(v), INT16_MIN, INT16_MAX));
}

int16_t scaleToInt16(int16_t v, float anchor, float scale)
{
    return saturateToInt16((float(v) - anchor) * scale + anchor);
}

void transformAnimatedModel(int32_t x, int32_t y, int32_t z, int32_t alpha, int32_t beta, int32_t gamma,
                            const Body& body)
{
    const int32_t dx = x - cameraPosition.x;
    const int32_t dz = z - cameraPosition.z;
    const int32_t count = static_cast<int32_t>(body.vertices.size());
    for (int32_t i = 0; i < count; ++i) {
        const BodyVertex& v = body.vertices[i];
        transformedPoints[i] = {v.x, v.y, v.z};
    }
    copyModelVertices(body);
    transformedPointCount = count;

    const bool ownRotations = (body.flags & 0x08) != 0;
    if (ownRotations)
        poseRotatingBones(body);
    else
        poseTreeBones(body, alpha, beta, gamma);
    applyPivots(body);

    if (scaled()) {
        float anchor[3];
        computeModelScaleBounds(transformedPoints.data(), count, anchor);
        for (int32_t i = 0; i < count; ++i) {
            TransformedPoint& p = transformedPoints[i];
            p = {scaleToInt16(p.x, anchor[0], modelScale.scaleX), scaleToInt16(p.y, anchor[1], modelScale.scaleY),
                 scaleToInt16(p.z, anchor[2], modelScale.scaleZ)};
        }
    }
    if (ownRotations) {
        setBoneRotation(alpha, beta, gamma);
        rotateVertices(transformedPoints.data(), count);
    }

    for (int32_t i = 0; i < count; ++i) {
        const TransformedPoint& p = transformedPoints[i];
        const int32_t height = p.y + y;
        modelWorldHeights[i] = float(height);
        if (height > 10000) {
            modelCameraPoints[i] = {kInvisible, kInvisible, kInvisible};
            markInvisible(i);
            continue;
        }
        float cx = float(p.x + dx), cy = float(height - cameraPosition.y), cz = float(p.z + dz);
        rotateToCamera(cx, cy, cz);
        // The camera point is kept as int16, as the projection reads it.
        const int16_t ix = static_cast<int16_t>(truncateSaturated(cx));
        const int16_t iy = static_cast<int16_t>(truncateSaturated(cy));
        const int16_t iz = static_cast<int16_t>(truncateSaturated(cz));
        modelCameraPoints[i] = {float(ix), float(iy), float(iz)};
        const int32_t depth = iz + projection.depthOffset;
        if (depth <= 50) {
            markInvisible(i);
            continue;
        }
        projectCameraPoint(float(ix), float(iy), float(iz), modelScreenPoints[i]);
        widenBox(modelScreenPoints[i].x, modelScreenPoints[i].y);
    }
}

// --- Flat transform ---

// The flat body's own rotation: about Y, then Z, then X, in floats divided
// by 32768 without rounding; none when all three angles are 0.
struct FlatRotation {
    bool on;
    float sa, ca, sb, cb, sg, cg;
    FlatRotation(int32_t alpha, int32_t beta, int32_t gamma)
        : on(alpha != 0 || beta != 0 || gamma != 0), sa(float(sine(alpha))), ca(float(cosine(alpha))),
          sb(float(sine(beta))), cb(float(cosine(beta))), sg(float(sine(gamma))), cg(float(cosine(gamma)))
    {
    }
    void apply(float& vx, float& vy, float& vz) const
    {
        if (!on)
            return;
        const float x1 = (vx * cb - vz * sb) / 32768.0f;
        const float z1 = (vx * sb + vz * cb) / 32768.0f;
        const float x2 = (x1 * cg - vy * sg) / 32768.0f;
        const float y1 = (x1 * sg + vy * cg) / 32768.0f;
        vy = (y1 * ca - z1 * sa) / 32768.0f;
        vz = (z1 * ca + y1 * sa) / 32768.0f;
        vx = x2;
    }
};

void transformFlatModel(int32_t x, int32_t y, int32_t z, int32_t alpha, int32_t beta, int32_t gamma,
                        const Body& body)
{
    const float dx = float(x - cameraPosition.x);
    const float dz = float(z - cameraPosition.z);
    const FlatRotation rotation(alpha, beta, gamma);
    const int32_t count = static_cast<int32_t>(body.vertices.size());
    copyModelVertices(body);

    const bool scaling = scaled();
    float anchor[3] = {0.0f, 0.0f, 0.0f};
    if (scaling)
        computeModelScaleBounds(body.vertices.data(), count, anchor);

    for (int32_t i = 0; i < count; ++i) {
        float vx = modelRestPoints[i].x, vy = modelRestPoints[i].y, vz = modelRestPoints[i].z;
        if (scaling) {
            vx = (vx - anchor[0]) * modelScale.scaleX + anchor[0];
            vy = (vy - anchor[1]) * modelScale.scaleY + anchor[1];
            vz = (vz - anchor[2]) * modelScale.scaleZ + anchor[2];
        }
        rotation.apply(vx, vy, vz);
        const float height = vy + float(y);
        modelWorldHeights[i] = height;
        if (height > 10000.0f) {
            modelCameraPoints[i] = {kInvisible, kInvisible, kInvisible};
            markInvisible(i);
            continue;
        }
        float cx = vx + dx, cy = height - float(cameraPosition.y), cz = vz + dz;
        rotateToCamera(cx, cy, cz);
        modelCameraPoints[i] = {cx, cy, cz};
        // Quirk: projected whatever the depth; a point at or behind the
        // camera still widens the box (through the saturating conversion).
        projectCameraPoint(cx, cy, cz, modelScreenPoints[i]);
        widenBox(modelScreenPoints[i].x, modelScreenPoints[i].y);
    }
}

// Bone-animated or flat, by the body's flags.
void transformModel(int32_t x, int32_t y, int32_t z, int32_t alpha, int32_t beta, int32_t gamma, const Body& body)
{
    if (body.flags & 0x02)
        transformAnimatedModel(x, y, z, alpha, beta, gamma, body);
    else
        transformFlatModel(x, y, z, alpha, beta, gamma, body);
}

// --- Primitives ---

// The entry after the kept ones, its fields set but the vertices. Entries
// are never cleared whole: nothing reads past renderPrimCount or past an
// entry's vertexCount, and an entry is 1.8 KB.
RenderPrim& nextPrim(const BodyPrimitive& p, int32_t vertexCount)
{
    RenderPrim& prim = renderPrims[renderPrimCount];
    prim.type = p.type;
    prim.material = p.material;
    prim.colour = p.colour;
    prim.size = 0;
    prim.vertexCount = static_cast<uint16_t>(vertexCount);
    return prim;
}

void setObjectVertex(RenderPrim& prim, int32_t k, const ModelPoint& rest, float depth)
{
    prim.object[k][0] = rest.x;
    prim.object[k][1] = rest.y;
    prim.object[k][2] = rest.z;
    prim.object[k][3] = unitsPerPixel(depth);
}

bool nearKept(bool polygonOrLine)
{
    if (modelRenderMode != kBodyKeepingNearPrimitives)
        return false;
    return !polygonOrLine || gameId != 1;
}

// Sutherland-Hodgman against the clip plane over the primitive's vertex
// indexes; writes the kept and crossing vertices into prim. Returns false when
// too few remain (2 for a line, 3 for a polygon).
bool clipPolygonToClipPlane(const uint16_t* indexes, int32_t n, bool closed, RenderPrim& prim)
{
    const float plane = clipPlaneHeight;
    int32_t out = 0;
    auto emit = [&](const ModelPoint& rest, const ModelPoint& screen) {
        if (out >= kMaxPrimVertices)
            return;
        prim.screen[out][0] = screen.x;
        prim.screen[out][1] = screen.y;
        prim.screen[out][2] = screen.z;
        setObjectVertex(prim, out, rest, screen.z);
        ++out;
    };
    const int32_t edges = closed ? n : n - 1;
    for (int32_t k = 0; k < n; ++k) {
        const int32_t i0 = indexes[k];
        const float h0 = modelWorldHeights[i0];
        if (!(h0 > plane))
            emit(modelRestPoints[i0], modelScreenPoints[i0]);
        if (k >= edges)
            continue;
        const int32_t i1 = indexes[(k + 1) % n];
        const float h1 = modelWorldHeights[i1];
        if ((h0 > plane) == (h1 > plane))
            continue;
        const float t = (plane - h0) / (h1 - h0);
        auto lerp = [t](const ModelPoint& a, const ModelPoint& b) {
            return ModelPoint{a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t, a.z + (b.z - a.z) * t};
        };
        const ModelPoint camera = lerp(modelCameraPoints[i0], modelCameraPoints[i1]);
        ModelPoint screen;
        projectCameraPoint(camera.x, camera.y, camera.z, screen);
        emit(lerp(modelRestPoints[i0], modelRestPoints[i1]), screen);
    }
    if (out < (closed ? 3 : 2))
        return false;
    prim.vertexCount = static_cast<uint16_t>(out);
    return true;
}

// Nothing happens with the plane off, without vertices, or with none below
// the plane.
bool clipPrimitiveToClipPlane(const uint16_t* indexes, int32_t n, bool closed, RenderPrim& prim)
{
    if (!clipPlaneEnabled || n == 0)
        return true;
    const bool below =
        std::any_of(indexes, indexes + n, [](uint16_t i) { return modelWorldHeights[i] > clipPlaneHeight; });
    if (!below)
        return true;
    return clipPolygonToClipPlane(indexes, n, closed, prim);
}

bool indexesInBody(const BodyPrimitive& p, int32_t vertexCount)
{
    return std::all_of(p.points.begin(), p.points.end(), [&](uint16_t i) { return i < vertexCount; });
}

// Lines (type 0) and polygons (1, 9, 10): kept when the clip keeps them and
// their nearest vertex is beyond depth 100 (body 11: any depth, but for
// Vethra).
void emitPolygonPrim(const Body& body, size_t number, const BodyPrimitive& p)
{
    const bool line = p.type == 0;
    const int32_t n = line ? 2 : static_cast<int32_t>(p.points.size());
    if (int32_t(p.points.size()) < n)
        return;
    if (n > kMaxPrimVertices) {
        // Safety: a primitive holds 64 vertices (bodyRendererTest TableLimits).
        if (firstReport(&body, kPrimitiveTooLong))
            printf("[RNDR] body %d: primitive %zu has %d vertices, over %d: dropped\n", modelRenderMode, number, n,
                   kMaxPrimVertices);
        return;
    }
    RenderPrim& prim = nextPrim(p, n);
    float nearest = 32000.0f;
    for (int32_t k = 0; k < n; ++k) {
        const int32_t i = p.points[k];
        const ModelPoint& s = modelScreenPoints[i];
        prim.screen[k][0] = s.x;
        prim.screen[k][1] = s.y;
        prim.screen[k][2] = s.z;
        setObjectVertex(prim, k, modelRestPoints[i], s.z);
        nearest = std::min(nearest, s.z);
    }
    if (!clipPrimitiveToClipPlane(p.points.data(), n, !line, prim))
        return;
    if (nearest > 100.0f || nearKept(true))
        ++renderPrimCount;
}

// Points (2, 6, 7) and spheres (3): one vertex; gone below the clip plane.
void emitPointPrim(const BodyPrimitive& p)
{
    if (p.points.empty())
        return;
    const int32_t i = p.points[0];
    if (clipPlaneEnabled && modelWorldHeights[i] > clipPlaneHeight)
        return;
    RenderPrim& prim = nextPrim(p, 1);
    const ModelPoint& s = modelScreenPoints[i];
    prim.screen[0][0] = s.x;
    prim.screen[0][1] = s.y;
    prim.screen[0][2] = s.z;
    if (p.type == 3) {
        prim.size = static_cast<uint16_t>(p.size);
        if (s.z > 100.0f)
            ++renderPrimCount;
        return;
    }
    if (s.z > 100.0f || nearKept(false))
        ++renderPrimCount;
}

void emptyBox() { resetBox(32000, -32000); }

} // namespace

// --- Draw table ---

void drawPrimLine(const RenderPrim& prim)
{
    addLine(prim.screen[0][0], prim.screen[0][1], prim.screen[0][2], prim.screen[1][0], prim.screen[1][1],
            prim.screen[1][2], prim.colour);
}

void drawPrimPolygon(const RenderPrim& prim)
{
    osystem_addPolygon(&prim.screen[0][0], prim.vertexCount, prim.colour, prim.material, &prim.object[0][0]);
}

void drawPrimPointSmall(const RenderPrim& prim)
{
    osystem_addSphere(prim.screen[0][0], prim.screen[0][1], prim.screen[0][2], prim.colour, prim.material, 0.3f);
}

// Quirk: the depth already holds the depth offset, which counts twice here.
void drawPrimSphere(const RenderPrim& prim)
{
    const float depth = prim.screen[0][2];
    const float radius = float(prim.size) * float(projection.scaleX) / (depth + float(projection.depthOffset));
    osystem_addSphere(prim.screen[0][0], prim.screen[0][1], depth, prim.colour, prim.material, radius);
}

void drawPrimPointLarge(const RenderPrim& prim)
{
    osystem_addSphere(prim.screen[0][0], prim.screen[0][1], prim.screen[0][2], prim.colour, prim.material, 1.0f);
}

// 20 world units wide; the depth offset counts twice as for spheres.
void drawPrimPointProjected(const RenderPrim& prim)
{
    const float depth = prim.screen[0][2];
    const float radius = 20.0f * float(projection.scaleX) / (depth + float(projection.depthOffset));
    osystem_addSphere(prim.screen[0][0], prim.screen[0][1], depth, prim.colour, prim.material, radius);
}

// --- Entry points ---

void setModelRenderMode(int32_t bodyNumber) { modelRenderMode = bodyNumber; }

void setModelScale(const ModelScale& scale) { modelScale = scale; }

void setClipPlane(bool enabled, int32_t height)
{
    clipPlaneEnabled = enabled ? 1 : 0;
    clipPlaneHeight = float(height);
}

bool projectPoint(float x, float y, float z, float& screenX, float& screenY)
{
    float cx = x - float(cameraPosition.x);
    float cy = y - float(cameraPosition.y);
    float cz = z - float(cameraPosition.z);
    rotateToCamera(cx, cy, cz);
    if (!(cz + float(projection.depthOffset) > 50.0f))
        return false;
    ModelPoint screen;
    projectCameraPoint(cx, cy, cz, screen);
    screenX = screen.x;
    screenY = screen.y;
    return true;
}

void renderModel(int32_t x, int32_t y, int32_t z, int32_t alpha, int32_t beta, int32_t gamma, const Body* body)
{
    if (!body)
        return;
    renderPrimCount = 0;
    resetBox(32767, -32767);
    if (!fitsTables(*body)) {
        // The posed points of the last body are not this body's: its hot
        // point reads (0, 0, 0), not another body's pivot.
        if (body->flags & 0x02)
            transformedPointCount = 0;
        emptyBox();
        modelRenderMode = -1;
        return;
    }
    if (body->flags & 0x02) {
        transformAnimatedModel(x, y, z, alpha, beta, gamma, *body);
    } else if (body->flags & 0x04) {
        printf("[RNDR] unsupported model type prerenderFlag4 in renderer !\n");
        emptyBox();
        modelRenderMode = -1;
        return;
    } else {
        transformFlatModel(x, y, z, alpha, beta, gamma, *body);
    }
    if (body->primitives.empty()) {
        emptyBox();
        modelRenderMode = -1;
        return;
    }

    const int32_t vertexCount = static_cast<int32_t>(body->vertices.size());
    // Room for every primitive of the body; an entry holds at most 65535.
    if (renderPrims.size() < body->primitives.size())
        renderPrims.resize(body->primitives.size());
    for (size_t i = 0; i < body->primitives.size(); ++i) {
        const BodyPrimitive& p = body->primitives[i];
        const bool known = p.type >= 0 && p.type < kPrimitiveTypeCount && p.type != 4 && p.type != 5 && p.type != 8;
        if (!known) {
            // A type outside the table abandons the whole body; the box stays.
            modelRenderMode = -1;
            return;
        }
        if (!indexesInBody(p, vertexCount)) {
            // Safety: the decoder drops these; a body built otherwise may not
            // (bodyRendererTest PrimitivesNamingAMissingVertexAreLeftOut).
            if (firstReport(body, kBadIndex))
                printf("[RNDR] body %d: primitive %zu names a vertex outside the %d: dropped\n", modelRenderMode, i,
                       vertexCount);
            continue;
        }
        switch (p.type) {
        case 0:
        case 1:
        case 9:
        case 10: emitPolygonPrim(*body, i, p); break;
        default: emitPointPrim(p); break;
        }
    }
    if (renderPrimCount == 0) {
        emptyBox();
        modelRenderMode = -1;
        return;
    }
    for (int32_t i = 0; i < renderPrimCount; ++i) {
        const RenderPrim& prim = renderPrims[i];
        if (prim.type >= 0 && prim.type < kPrimitiveTypeCount && primitiveDrawTable[prim.type])
            primitiveDrawTable[prim.type](prim);
    }
    flushBatches();
    modelRenderMode = -1;
}

void transformModelOnly(int32_t x, int32_t y, int32_t z, int32_t alpha, int32_t beta, int32_t gamma,
                        const Body* body)
{
    resetBox(32767, -32767);
    if (body && fitsTables(*body))
        transformModel(x, y, z, alpha, beta, gamma, *body);
}

void transformAnimatedModelOnly(int32_t x, int32_t y, int32_t z, int32_t alpha, int32_t beta, int32_t gamma,
                                const Body* body)
{
    resetBox(32767, -32767);
    if (!body || !(body->flags & 0x02))
        return;
    if (!fitsTables(*body)) {
        transformedPointCount = 0;
        return;
    }
    transformAnimatedModel(x, y, z, alpha, beta, gamma, *body);
}

int32_t transformAnimatedModelOnly(const Body* body, int32_t alpha, int32_t beta, int32_t gamma)
{
    if (!body || (body->flags & 0x02)) {
        transformAnimatedModelOnly(0, 0, 0, alpha, beta, gamma, body);
        return body ? transformedPointCount : 0;
    }
    // Safety: a body without bones would leave the points of the last
    // bone-animated body for the life script's box; it gets its own
    // vertices, turned as the flat transform turns them (bodyRendererTest
    // TransformOnlyCalls).
    resetBox(32767, -32767);
    if (!fitsTables(*body)) {
        transformedPointCount = 0;
        return 0;
    }
    const FlatRotation rotation(alpha, beta, gamma);
    const int32_t count = static_cast<int32_t>(body->vertices.size());
    for (int32_t i = 0; i < count; ++i) {
        const BodyVertex& v = body->vertices[i];
        float x = v.x, y = v.y, z = v.z;
        rotation.apply(x, y, z);
        transformedPoints[i] = {saturateToInt16(x), saturateToInt16(y), saturateToInt16(z)};
    }
    transformedPointCount = count;
    return count;
}

void getPosedBonePivot(const Body* body, int32_t bone, int16_t& x, int16_t& y, int16_t& z)
{
    x = y = z = 0;
    if (!body || !(body->flags & 0x02) || bone < 0 || size_t(bone) >= body->bones.size())
        return;
    // Safety: a hot-point bone or pivot outside the body gives (0, 0, 0)
    // (bodyRendererTest HotPoint).
    const int32_t pivot = body->bones[bone].pivotVertex;
    if (pivot < 0 || pivot >= transformedPointCount || size_t(pivot) >= body->vertices.size())
        return;
    const TransformedPoint& p = transformedPoints[pivot];
    x = p.x;
    y = p.y;
    z = p.z;
}
