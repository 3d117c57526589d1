/*
 * Rotates points with the 1024-step sine table. rotatePoint2D turns an (x, z) pair using the
 * games' wrapping 32-bit fixed-point arithmetic. rotateToCamera turns a camera-relative point
 * through the shared cameraAngles state, one axis at a time.
 */
#include "render/rotate.h"

#include "world/camera.h"
#include "world/sineTable.h"

void rotatePoint2D(int32_t angle, int32_t x, int32_t z, int32_t& rotatedZ, int32_t& rotatedX)
{
    if (angle == 0) {
        rotatedZ = z;
        rotatedX = x;
        return;
    }
    // Angles wrap at 1024 steps, so angle 1024 reads the same entry as angle 0 but still takes the
    // full path. The cosine is the sine a quarter turn, 256 steps, later.
    const uint32_t s = static_cast<uint32_t>(int32_t(sineTable[angle & 1023]));
    const uint32_t c = static_cast<uint32_t>(int32_t(sineTable[(angle + 256) & 1023]));
    const uint32_t ux = static_cast<uint32_t>(x);
    const uint32_t uz = static_cast<uint32_t>(z);
    // 32-bit products that wrap, as the games' own; shifts are arithmetic.
    const uint32_t xc = (2u * c * ux) & 0xFFFF0000u;
    const uint32_t zs = (2u * s * uz) & 0xFFFF0000u;
    const uint32_t zc = (2u * c * uz) & 0xFFFF0000u;
    // Both products lose their low 16 bits before the subtraction. In rotatedZ only z·cos is
    // masked, so the low half of x·sin can carry into the result.
    rotatedX = static_cast<int32_t>(xc - zs) >> 16;
    rotatedZ = static_cast<int32_t>(zc + 2u * s * ux) >> 16;
}

void rotateToCamera(float& x, float& y, float& z)
{
    int64_t px = truncateSaturated(x);
    int64_t py = truncateSaturated(y);
    int64_t pz = truncateSaturated(z);
    // (a b +- c d) / 65536 truncated toward zero, then doubled.
    auto mix = [](int64_t a, int64_t b, int64_t c, int64_t d, int sign) { return (a * b + sign * c * d) / 65536 * 2; };
    // Each axis reads the values the previous axis left, so the order beta, alpha, gamma matters.
    const CameraAxis& beta = cameraAngles.beta;
    if (beta.active) {
        const int64_t nx = mix(px, beta.cosine, pz, beta.sine, -1);
        pz = mix(pz, beta.cosine, px, beta.sine, 1);
        px = nx;
    }
    const CameraAxis& alpha = cameraAngles.alpha;
    if (alpha.active) {
        const int64_t ny = mix(py, alpha.cosine, pz, alpha.sine, -1);
        pz = mix(pz, alpha.cosine, py, alpha.sine, 1);
        py = ny;
    }
    const CameraAxis& gamma = cameraAngles.gamma;
    if (gamma.active) {
        const int64_t nx = mix(px, gamma.cosine, py, gamma.sine, -1);
        py = mix(py, gamma.cosine, px, gamma.sine, 1);
        px = nx;
    }
    x = static_cast<float>(px);
    y = static_cast<float>(py);
    z = static_cast<float>(pz);
}
