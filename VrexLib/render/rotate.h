#pragma once
// Software rotations with the 10-bit sine table, shared by the movement code
// and the 3D view. Game thread only.
#include <cstdint>

// Rotates (x, z) by a 10-bit angle: x cos - z sin, z cos + x sin, in the
// games' 16.16 fixed point; angle 0 gives the point back unchanged.
void rotatePoint2D(int32_t angle, int32_t x, int32_t z, int32_t& rotatedZ, int32_t& rotatedX);

// Rotates a camera-relative point in place by the current camera's angles
// (beta, then alpha, then gamma; axes at angle 0 are skipped). The inputs are
// truncated to integers first (saturating).
void rotateToCamera(float& x, float& y, float& z);

// float to int32 toward zero, saturating at the int32 range; NaN gives 0.
// Points at or behind the camera project to infinities, which a plain cast
// would turn into undefined behaviour.
inline int32_t truncateSaturated(float v)
{
    if (!(v == v))
        return 0;
    if (v >= 2147483648.0f)
        return INT32_MAX;
    if (v <= -2147483648.0f)
        return INT32_MIN;
    return static_cast<int32_t>(v);
}
