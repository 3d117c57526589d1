#pragma once
// Primitive batches (game thread): the frame's screen-space polygons, lines
// and spheres, one CPU batch per material, each submitted as one draw into
// the game view by flushBatches.
#include <cstdint>
#include <vector>

#include "render/frame.h"

// Capacities in vertices (three per triangle); a polygon or sphere that does
// not fit is dropped whole.
constexpr int32_t kFlatBatchCapacity = 15000;          // materials 0 and 7..255
constexpr int32_t kNoiseBatchCapacity = 6000;          // material 1
constexpr int32_t kTransparentBatchCapacity = 2000;    // material 2
constexpr int32_t kRampBatchCapacity = 9000;           // materials 3..6
constexpr int32_t kSphereBatchCapacity = 9000;         // 1,500 spheres

// Polygon materials.
enum : uint8_t {
    kMaterialFlat = 0,
    kMaterialNoise = 1,
    kMaterialTransparent = 2,
    kMaterialRampHorizontal = 3,
    kMaterialRampVertical = 4,
    kMaterialRampHalfVertical = 5,
    kMaterialRampInvertedHorizontal = 6,
};

// The batches, in unshaken screen coordinates. Noise vertices carry the
// object-space position and units per pixel in t; sphere vertices the centre,
// radius and material.
extern ScreenVertex flatBatch[kFlatBatchCapacity];
extern int32_t flatBatchCount;
extern ScreenVertex4 noiseBatch[kNoiseBatchCapacity];
extern int32_t noiseBatchCount;
extern ScreenVertex transparentBatch[kTransparentBatchCapacity];
extern int32_t transparentBatchCount;
extern ScreenVertex rampBatch[kRampBatchCapacity];
extern int32_t rampBatchCount;
extern ScreenVertex4 sphereBatch[kSphereBatchCapacity];
extern int32_t sphereBatchCount;
extern std::vector<ScreenVertex> lineBatch;

// vertices: count x (screen x, screen y, depth 0..40960); objectVertices:
// null or count x 4 floats for the noise material. count outside 3..49 is
// ignored; colour is a palette index in the low 8 bits.
void osystem_addPolygon(const float* vertices, int32_t count, uint32_t colour, uint8_t material,
                        const float* objectVertices);
// A line one pixel wide; a zero-length line is a 1x1 square on its point.
void addLine(float x1, float y1, float z1, float x2, float y2, float z2, uint32_t colour);
// A point or sphere; radius <= 0 adds nothing.
void osystem_addSphere(float x, float y, float z, int32_t colour, int32_t material, float radius);
void addSphereQuad(float x, float y, float z, uint32_t colour, uint32_t material, float radius);

// Submits and empties every batch: flat, noise, ramp, spheres, lines, then
// transparent (blended, or queued as glass while a depth slice is active).
void flushBatches();
void osystem_submitPrimitives();   // flushBatches

// Adds shakeOffset to the x, y of count vertices stride bytes apart;
// nothing when both offsets are 0.
void applyShakeOffset(void* vertices, int32_t count, int32_t stride);
