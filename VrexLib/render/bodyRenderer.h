#pragma once
// The 3D body renderer (game thread, inside a frame): poses, scales, turns
// and projects one decoded body for the current camera, keeps or drops each
// primitive by depth and the clip plane, and hands the kept ones to the
// primitive batches. Works over tables that grow to the largest body drawn
// and then keep their size.
//
// Side products read by the scene drawing and the life scripts:
// bodyScreenBox (render/services.h), the extent of the projected vertices,
// and transformedPoints (life/lifeServices.h), the posed vertices of the
// last bone-animated body relative to its position.
#include <cstdint>
#include <vector>

#include "life/lifeServices.h"
#include "render/services.h"

struct Body;

// The tables grow to the body drawn: a body entry counts its vertices and
// primitives in 16 bits. A body built with more vertices is refused; a
// primitive with more vertex indexes is dropped.
constexpr int32_t kMaxModelVertices = 65535;
constexpr int32_t kMaxPrimVertices = 64;

// Per-axis scale of the next bodies. An anchor mode above 0 scales about the
// body's smallest coordinate on that axis, below 0 about its largest, 0
// about the body's origin.
struct ModelScale {
    float scaleX = 1.0f, scaleY = 1.0f, scaleZ = 1.0f;
    int32_t anchorModeX = 0, anchorModeY = 0, anchorModeZ = 0;
};

struct ModelPoint {
    float x = 0.0f, y = 0.0f, z = 0.0f;
};

// A kept primitive. Screen vertices: screen x, y and depth (camera z plus
// the depth offset); object vertices: rest x, y, z and w = depth / scaleX
// (object units per pixel, for the noise material).
struct RenderPrim {
    uint8_t material = 0;
    uint8_t colour = 0;
    uint16_t size = 0;          // spheres
    uint16_t vertexCount = 0;   // at most kMaxPrimVertices
    int32_t type = 0;
    float screen[kMaxPrimVertices][3] = {};
    float object[kMaxPrimVertices][4] = {};
};

// --- Per-call settings ---
extern int32_t modelRenderMode;   // number of the body about to be drawn, or -1
extern ModelScale modelScale;
extern uint8_t clipPlaneEnabled;
extern float clipPlaneHeight;     // world height; y grows downward

// --- Tables of the last transform (one entry per body vertex) ---
extern std::vector<ModelPoint> modelRestPoints;
extern std::vector<float> modelWorldHeights;
extern std::vector<ModelPoint> modelCameraPoints;   // before the depth offset
extern std::vector<ModelPoint> modelScreenPoints;   // x, y, depth; -10000 all three: not visible
extern int32_t transformedPointCount;
extern std::vector<RenderPrim> renderPrims;         // renderPrimCount entries in use
extern int32_t renderPrimCount;

// How each primitive type (0..10) reaches the batches; null: the type
// abandons the whole body (4, 5, 8). Tests may swap entries to record calls.
using PrimitiveDrawFunction = void (*)(const RenderPrim& prim);
constexpr int32_t kPrimitiveTypeCount = 11;
extern PrimitiveDrawFunction primitiveDrawTable[kPrimitiveTypeCount];
void drawPrimLine(const RenderPrim& prim);
void drawPrimPolygon(const RenderPrim& prim);
void drawPrimPointSmall(const RenderPrim& prim);
void drawPrimSphere(const RenderPrim& prim);
void drawPrimPointLarge(const RenderPrim& prim);
void drawPrimPointProjected(const RenderPrim& prim);

// Draws body at world (x, y, z) of the current room with the three 10-bit
// angles, using modelRenderMode, modelScale and the clip plane, then flushes
// the batches. x and z are taken relative to the camera; y is a world
// height. Resets modelRenderMode to -1. A null body changes nothing.
void renderModel(int32_t x, int32_t y, int32_t z, int32_t alpha, int32_t beta, int32_t gamma, const Body* body);
void setModelRenderMode(int32_t bodyNumber);
// Callers restore ModelScale{} after their render.
void setModelScale(const ModelScale& scale);
void setClipPlane(bool enabled, int32_t height);

// Projects a world point with the current camera; false, nothing written,
// when its depth (camera z + depth offset) is 50 or less.
bool projectPoint(float x, float y, float z, float& screenX, float& screenY);

// The transform and projection of renderModel without primitives, from a
// box reset to (32767, 32767, -32767, -32767): bodyScreenBox holds the
// projected extent afterwards.
void transformModelOnly(int32_t x, int32_t y, int32_t z, int32_t alpha, int32_t beta, int32_t gamma,
                        const Body* body);
// The same reset, then the bone-animated transform when the body has bones,
// else nothing: transformedPoints holds the posed body.
void transformAnimatedModelOnly(int32_t x, int32_t y, int32_t z, int32_t alpha, int32_t beta, int32_t gamma,
                                const Body* body);

// The posed position (transformedPoints, relative to the body) of the pivot
// vertex of bone `bone` after the last bone-animated transform of body; (0, 0,
// 0) when the body has no bones or the bone or its pivot lies outside it.
void getPosedBonePivot(const Body* body, int32_t bone, int16_t& x, int16_t& y, int16_t& z);
