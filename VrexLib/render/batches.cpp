// Primitive batches: polygons, lines and spheres of a frame collected per
// material and submitted as one draw each into the game view (game thread).
//
// Index:
//   --- State ---
//   --- Adding primitives ---
//   --- Flushing ---
#include "render/batches.h"

#include <cmath>
#include <cstddef>
#include <cstdlib>
#include <cstring>

#include "render/masks.h"
#include "render/shaders.h"

// --- State ---

ScreenVertex flatBatch[kFlatBatchCapacity];
// Counts are in vertices and are reset to 0 by each flushBatches.
int32_t flatBatchCount = 0;
ScreenVertex4 noiseBatch[kNoiseBatchCapacity];
int32_t noiseBatchCount = 0;
ScreenVertex transparentBatch[kTransparentBatchCapacity];
int32_t transparentBatchCount = 0;
ScreenVertex rampBatch[kRampBatchCapacity];
int32_t rampBatchCount = 0;
ScreenVertex4 sphereBatch[kSphereBatchCapacity];
int32_t sphereBatchCount = 0;
// Grows without a capacity, six vertices per line.
std::vector<ScreenVertex> lineBatch;

// Each handle is created on the first flush that needs it and kept after.
static bgfx::ProgramHandle s_noiseProgram = BGFX_INVALID_HANDLE;
static bgfx::ProgramHandle s_rampProgram = BGFX_INVALID_HANDLE;
static bgfx::ProgramHandle s_sphereProgram = BGFX_INVALID_HANDLE;
static bgfx::UniformHandle s_paletteSampler = BGFX_INVALID_HANDLE;
static bgfx::UniformHandle s_noiseSampler = BGFX_INVALID_HANDLE;
static bgfx::TextureHandle s_noiseTexture = BGFX_INVALID_HANDLE;

// --- Adding primitives ---

static float lowNibble(uint32_t colour)
{
    // A 4-bit part of the palette index scaled to 0..1, e.g. colour 0x3A gives low 10/15 and high
    // 3/15.
    return static_cast<float>(colour & 15) / 15.0f;
}

static float highNibble(uint32_t colour)
{
    return static_cast<float>((colour >> 4) & 15) / 15.0f;
}

void osystem_addPolygon(const float* vertices, int32_t count, uint32_t colour, uint8_t material,
                        const float* objectVertices)
{
    // The unsigned compare wraps counts below 3 to huge values, so only 3..49 pass.
    if (static_cast<uint32_t>(count - 3) > 46u || !vertices) return;

    // The x range and top y feed the ramp gradients below.
    float minX = vertices[0], maxX = vertices[0], minY = vertices[1];
    for (int32_t i = 1; i < count; ++i) {
        const float* p = vertices + i * 3;
        if (p[0] < minX) minX = p[0];
        if (p[0] > maxX) maxX = p[0];
        if (p[1] < minY) minY = p[1];
    }
    // Maps the polygon's width onto 15 steps; a zero-width polygon uses 15.
    float widthScale = maxX - minX > 0.0f ? 15.0f / (maxX - minX) : 15.0f;
    float high = highNibble(colour);
    // Kept unscaled, as the ramp formulas add it in 0..15 steps.
    float low = static_cast<float>(colour & 15);
    // A fan of count - 2 triangles, e.g. a pentagon adds 9 vertices.
    int32_t added = 3 * count - 6;

    // Fan (0, 1, 2), (0, 2, 3), ...: the polygon vertex of each new vertex.
    int32_t order[3 * 49];
    for (int32_t t = 0, n = 0; t < count - 2; ++t) {
        order[n++] = 0;
        order[n++] = t + 1;
        order[n++] = t + 2;
    }

    if (material == kMaterialNoise) {
        // A polygon that does not fit is dropped whole, so the batch holds only whole triangles.
        if (noiseBatchCount + added > kNoiseBatchCapacity) return;
        for (int32_t i = 0; i < added; ++i) {
            const float* p = vertices + order[i] * 3;
            ScreenVertex4& v = noiseBatch[noiseBatchCount++];
            // t defaults to the screen position; object-space data replaces it when given.
            v = {p[0], p[1], p[2], low / 15.0f, high, {p[0], p[1], 0.0f, 1.0f}};
            if (objectVertices) memcpy(v.t, objectVertices + order[i] * 4, sizeof v.t);
        }
        return;
    }

    // u is the low index plus a gradient: horizontal runs 15 steps across the width (low/15 at
    // minX, (15 + low)/15 at maxX), vertical one step per pixel down, half-vertical one per two
    // pixels, and inverted mirrors horizontal.
    if (material >= kMaterialRampHorizontal && material <= kMaterialRampInvertedHorizontal) {
        if (rampBatchCount + added > kRampBatchCapacity) return;
        for (int32_t i = 0; i < added; ++i) {
            const float* p = vertices + order[i] * 3;
            float u;
            switch (material) {
            case kMaterialRampHorizontal: u = ((p[0] - minX) * widthScale + low) / 15.0f; break;
            case kMaterialRampVertical: u = ((p[1] - minY) * 1.0f + low) / 15.0f; break;
            case kMaterialRampHalfVertical: u = ((p[1] - minY) * 0.5f + low) / 15.0f; break;
            default: u = 1.0f - ((p[0] - minX) * widthScale + low) / 15.0f; break;
            }
            rampBatch[rampBatchCount++] = {p[0], p[1], p[2], u, high};
        }
        return;
    }

    // Every other material, 0 and 7..255, goes to the flat batch.
    ScreenVertex* batch = flatBatch;
    int32_t* batchCount = &flatBatchCount;
    int32_t capacity = kFlatBatchCapacity;
    if (material == kMaterialTransparent) {
        batch = transparentBatch;
        batchCount = &transparentBatchCount;
        capacity = kTransparentBatchCapacity;
    }
    if (*batchCount + added > capacity) return;
    for (int32_t i = 0; i < added; ++i) {
        const float* p = vertices + order[i] * 3;
        batch[(*batchCount)++] = {p[0], p[1], p[2], low / 15.0f, high};
    }
}

void addLine(float x1, float y1, float z1, float x2, float y2, float z2, uint32_t colour)
{
    float dx = x2 - x1, dy = y2 - y1;
    float length = std::sqrt(dx * dx + dy * dy);
    float ox, oy;
    // Offsets half a pixel each way across the line, e.g. a horizontal line gets ox 0, oy 0.5.
    if (length > 0.001f) {
        ox = -dy / length * 0.5f;
        oy = dx / length * 0.5f;
    } else {
        // A point: a 1x1 square centred on it.
        ox = 0.5f;
        oy = 0.0f;
        y1 -= 0.5f;
        y2 += 0.5f;
    }
    float u = lowNibble(colour), v = highNibble(colour);
    ScreenVertex a{x1 + ox, y1 + oy, z1, u, v};
    ScreenVertex b{x1 - ox, y1 - oy, z1, u, v};
    ScreenVertex c{x2 - ox, y2 - oy, z2, u, v};
    ScreenVertex d{x2 + ox, y2 + oy, z2, u, v};
    // Two triangles, a b c and a c d.
    lineBatch.insert(lineBatch.end(), {a, b, c, a, c, d});
}

void osystem_addSphere(float x, float y, float z, int32_t colour, int32_t material, float radius)
{
    addSphereQuad(x, y, z, static_cast<uint32_t>(colour), static_cast<uint32_t>(material), radius);
}

void addSphereQuad(float x, float y, float z, uint32_t colour, uint32_t material, float radius)
{
    // The negated test also rejects NaN.
    if (!(radius > 0.0f)) return;
    // A square of half side 1.2 x radius around the centre, e.g. radius 5 gives a 12 x 12 square.
    float h = radius * 1.2f;
    const float corners[6][2] = {{x + h, y + h}, {x + h, y - h}, {x - h, y - h},
                                 {x + h, y + h}, {x - h, y - h}, {x - h, y + h}};
    float u = lowNibble(colour), v = highNibble(colour);
    for (const auto& c : corners) {
        // The batch only grows by whole spheres, so a sphere is added whole or not at all.
        if (sphereBatchCount >= kSphereBatchCapacity) return;
        // t carries the centre, radius and low byte of the material.
        sphereBatch[sphereBatchCount++] = {c[0], c[1], z, u, v, {x, y, radius, static_cast<float>(material & 255)}};
    }
}

// --- Flushing ---

void applyShakeOffset(void* vertices, int32_t count, int32_t stride)
{
    if (shakeOffset.x == 0.0f && shakeOffset.y == 0.0f) return;
    uint8_t* p = static_cast<uint8_t*>(vertices);
    for (int32_t i = 0; i < count; ++i, p += stride) {
        float xy[2];
        // memcpy reads x, y at any byte offset, including the sphere centres at offsetof t.
        memcpy(xy, p, sizeof xy);
        xy[0] += shakeOffset.x;
        xy[1] += shakeOffset.y;
        memcpy(p, xy, sizeof xy);
    }
}

static bgfx::ProgramHandle lazyProgram(bgfx::ProgramHandle& handle, const char* vs, const char* fs)
{
    if (!bgfx::isValid(handle)) handle = createProgramByName(vs, fs);
    return handle;
}

static bgfx::UniformHandle paletteSampler()
{
    if (!bgfx::isValid(s_paletteSampler))
        s_paletteSampler = bgfx::createUniform("s_paletteTexture", bgfx::UniformType::Sampler, 1);
    return s_paletteSampler;
}

// Filled once from the process's shared generator, so a seeded run repeats.
static bgfx::TextureHandle noiseTexture()
{
    if (!bgfx::isValid(s_noiseTexture)) {
        // 65536 bytes, one per texel of the 256 x 256 R8U texture, sampled with points.
        const bgfx::Memory* mem = bgfx::alloc(256 * 256);
        for (uint32_t i = 0; i < 256 * 256; ++i) mem->data[i] = static_cast<uint8_t>(rand() & 255);
        s_noiseTexture = bgfx::createTexture2D(256, 256, false, 1, bgfx::TextureFormat::R8U, kSamplerPoint, mem);
    }
    return s_noiseTexture;
}

static void setObjectStencil()
{
    // A reference of 0 sets no stencil test; only its low 8 bits are used.
    if (stencilReference != 0)
        bgfx::setStencil(kStencilPrimitives | (static_cast<uint32_t>(stencilReference) & 255));
}

// Copies count vertices into a transient buffer, shakes them and sets the
// per-draw state shared by every batch; false when the frame has no room.
static bool setBatchDraw(const void* data, int32_t count, const bgfx::VertexLayout& layout, bool sphereCentres,
                         uint64_t state, uint32_t blendFactor = 0)
{
    uint32_t n = static_cast<uint32_t>(count);
    // Checked before allocating; on false nothing is set and the caller skips its submit.
    if (bgfx::getAvailTransientVertexBuffer(n, layout) < n) return false;
    bgfx::TransientVertexBuffer tvb;
    bgfx::allocTransientVertexBuffer(&tvb, n, layout);
    if (!tvb.valid) return false;
    memcpy(tvb.data, data, size_t(n) * layout.getStride());
    // Shake goes onto the copy, so the batches stay unshaken.
    applyShakeOffset(tvb.data, count, layout.getStride());
    // Sphere centres move with their corners, keeping each centre inside its quad.
    if (sphereCentres) applyShakeOffset(tvb.data + offsetof(ScreenVertex4, t), count, layout.getStride());

    bgfx::setState(state, blendFactor);
    bgfx::setTexture(1, paletteSampler(), paletteTexture);
    bgfx::setVertexBuffer(0, &tvb);
    setObjectStencil();
    setDepthSliceUniform();
    return true;
}

static void flushTransparent()
{
    const bgfx::VertexLayout& layout = screenVertexLayout();
    // A third component at or below 0.5 means no depth slice is active.
    if (depthSliceVector[2] <= 0.5f) {
        // Half the polygon, half what lies behind it.
        if (setBatchDraw(transparentBatch, transparentBatchCount, layout, false, kStateTransparent,
                         kTransparentBlend))
            bgfx::submit(gameView, getFlatProgram());
        return;
    }

    // A sliced object: mark its pixels in the stencil for its masks, then
    // leave the colour to the glass pass, at the same depth without slices.
    uint32_t n = static_cast<uint32_t>(transparentBatchCount);
    // The stencil pass runs only with a non-zero reference and room in the frame.
    if (stencilReference != 0 && bgfx::getAvailTransientVertexBuffer(n, layout) >= n
        && setBatchDraw(transparentBatch, transparentBatchCount, layout, false, kStateTransparentStencil))
        bgfx::submit(gameView, getFlatProgram());

    float slice = depthSliceVector[0], scale = depthSliceVector[1];
    glassQueue.reserve(glassQueue.size() + transparentBatchCount);
    for (int32_t i = 0; i < transparentBatchCount; ++i) {
        ScreenVertex v = transparentBatch[i];
        // Queued vertices skip setBatchDraw, so the shake is added here.
        v.x += shakeOffset.x;
        v.y += shakeOffset.y;
        // E.g. slice 1, scale 0.5, z 1000 gives (1000 + 40960) x 0.5 = 20980.
        v.z = (v.z + slice * 40960.0f) * scale;
        glassQueue.push_back(v);
    }
}

void flushBatches()
{
    bool lines = !lineBatch.empty();
    // Set whenever any batch holds data, even if its draw finds no room.
    if (flatBatchCount || noiseBatchCount || rampBatchCount || sphereBatchCount || lines || transparentBatchCount)
        primitivesDrawnThisFrame = true;

    if (flatBatchCount
        && setBatchDraw(flatBatch, flatBatchCount, screenVertexLayout(), false, kStatePolygon))
        bgfx::submit(gameView, getFlatProgram());

    if (noiseBatchCount) {
        bgfx::TextureHandle noise = noiseTexture();
        if (setBatchDraw(noiseBatch, noiseBatchCount, screenVertex4Layout(), false, kStatePolygon)) {
            // The sampler is created only once a noise draw has been set up.
            if (!bgfx::isValid(s_noiseSampler))
                s_noiseSampler = bgfx::createUniform("s_noiseTexture", bgfx::UniformType::Sampler, 1);
            bgfx::setTexture(0, s_noiseSampler, noise);
            bgfx::submit(gameView, lazyProgram(s_noiseProgram, "noise_vs", "noise_ps"));
        }
    }

    if (rampBatchCount && setBatchDraw(rampBatch, rampBatchCount, screenVertexLayout(), false, kStatePolygon))
        bgfx::submit(gameView, lazyProgram(s_rampProgram, "ramp_vs", "ramp_ps"));

    if (sphereBatchCount
        && setBatchDraw(sphereBatch, sphereBatchCount, screenVertex4Layout(), true, kStateSphereLine))
        bgfx::submit(gameView, lazyProgram(s_sphereProgram, "sphere_vs", "sphere_ps"));

    if (lines
        && setBatchDraw(lineBatch.data(), static_cast<int32_t>(lineBatch.size()), screenVertexLayout(), false,
                        kStateSphereLine))
        bgfx::submit(gameView, getFlatProgram());

    // Transparent goes after every opaque batch of this flush.
    if (transparentBatchCount) flushTransparent();

    // Every batch is emptied whether or not its draw fitted, so a draw without room is lost for
    // the frame.
    flatBatchCount = noiseBatchCount = transparentBatchCount = rampBatchCount = sphereBatchCount = 0;
    lineBatch.clear();
}

void osystem_submitPrimitives()
{
    flushBatches();
}
