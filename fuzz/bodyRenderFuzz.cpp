// The body renderer over any decoded body, camera, angles, scale and clip
// plane: no write past its tables, no endless bone walk, no undefined
// arithmetic (run under ASan and UBSan).
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>

#include "data/body.h"
#include "data/detect.h"
#include "render/bodyRenderer.h"
#include "world/camera.h"

static void check(bool ok)
{
    if (!ok)
        abort();
}

namespace {

// Input: a 48-byte header of settings, then the body entry.
//   u8 game, u8 render mode, u8 clip on, u8 unused,
//   i16 x, y, z, alpha, beta, gamma (the body),
//   i16 camera x, y, z, alpha, beta, gamma,
//   i16 depth offset, scale x, scale y, clip height (projection, plane),
//   u8 model scale codes x, y, z, i8 anchor modes x, y, z, 6 unused bytes.
constexpr size_t kHeaderSize = 48;

struct Cursor {
    const uint8_t* data;
    size_t pos = 0;
    uint8_t u8() { return data[pos++]; }
    int16_t s16()
    {
        const int16_t v = static_cast<int16_t>(data[pos] | (data[pos + 1] << 8));
        pos += 2;
        return v;
    }
};

// Ordinary scales, huge ones and non-numbers.
float modelScaleOf(uint8_t code)
{
    switch (code) {
    case 0: return 1.0f;
    case 252: return 1e30f;
    case 253: return -1e30f;
    case 254: return __builtin_inff();
    case 255: return __builtin_nanf("");
    default: return float(code) / 32.0f;
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // The renderer logs damaged bodies; keep the fuzzer's output readable.
    static const bool quiet = getenv("VREX_FUZZ_LOG") || freopen("/dev/null", "w", stdout);
    (void)quiet;
    if (size < kHeaderSize)
        return 0;
    Cursor c{data};
    gameId = c.u8() % 5;
    const uint8_t mode = c.u8();
    const bool clip = c.u8() & 1;
    c.u8();
    const int32_t x = c.s16(), y = c.s16(), z = c.s16();
    const int32_t alpha = c.s16(), beta = c.s16(), gamma = c.s16();
    const int32_t cx = c.s16(), cy = c.s16(), cz = c.s16();
    const int32_t calpha = c.s16(), cbeta = c.s16(), cgamma = c.s16();
    const int32_t depthOffset = c.s16(), scaleX = c.s16(), scaleY = c.s16(), clipHeight = c.s16();
    ModelScale scale;
    scale.scaleX = modelScaleOf(c.u8());
    scale.scaleY = modelScaleOf(c.u8());
    scale.scaleZ = modelScaleOf(c.u8());
    scale.anchorModeX = static_cast<int8_t>(c.u8());
    scale.anchorModeY = static_cast<int8_t>(c.u8());
    scale.anchorModeZ = static_cast<int8_t>(c.u8());
    check(c.pos <= kHeaderSize);

    setCameraPosition(cx, cy, cz);
    setCameraAngles(calpha, cbeta, cgamma);
    setProjection(160, 100, depthOffset, scaleX, scaleY);
    setModelScale(scale);
    setClipPlane(clip, clipHeight);

    const int32_t n = static_cast<int32_t>(std::min<size_t>(size - kHeaderSize, 0x7FFFFFFF));
    std::unique_ptr<Body> body(decodeBody(data + kHeaderSize, n));

    setModelRenderMode(mode == 255 ? -1 : mode % 16);
    renderModel(x, y, z, alpha, beta, gamma, body.get());
    check(modelRenderMode == -1);
    check(renderPrimCount >= 0 && size_t(renderPrimCount) <= (body ? body->primitives.size() : 0));
    for (int32_t i = 0; i < renderPrimCount; ++i)
        check(renderPrims[i].vertexCount <= kMaxPrimVertices);
    check(transformedPointCount >= 0 && transformedPointCount <= kMaxModelVertices);

    transformModelOnly(x, y, z, alpha, beta, gamma, body.get());
    transformAnimatedModelOnly(x, y, z, alpha, beta, gamma, body.get());
    for (int32_t bone = -1; bone <= static_cast<int32_t>(body->bones.size()); ++bone) {
        int16_t px = 0, py = 0, pz = 0;
        getPosedBonePivot(body.get(), bone, px, py, pz);
    }
    float sx = 0, sy = 0;
    projectPoint(float(x), float(y), float(z), sx, sy);
    setModelScale(ModelScale{});
    setClipPlane(false, 0);
    return 0;
}
