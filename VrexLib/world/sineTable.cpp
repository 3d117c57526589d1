// The sine table, computed at compile time so that it is ready before any
// static initialiser runs.
#include "world/sineTable.h"

#include <array>

namespace {

constexpr double kPi = 3.14159265358979323846;

// Taylor series on [-pi/4, pi/4] after reduction by quadrant: far below the
// 1/65534 that would change a rounded entry.
constexpr double taylorSin(double x)
{
    double term = x, sum = x;
    for (int n = 1; n < 15; ++n) {
        term *= -x * x / ((2 * n) * (2 * n + 1));
        sum += term;
    }
    return sum;
}

constexpr double taylorCos(double x)
{
    double term = 1, sum = 1;
    for (int n = 1; n < 15; ++n) {
        term *= -x * x / ((2 * n - 1) * (2 * n));
        sum += term;
    }
    return sum;
}

// sin(2 pi i / 1024) for 0 <= i < 1024, by octant so the series stays short.
constexpr double stepSin(int i)
{
    const int quadrant = i / 256;
    const int r = i % 256;   // 0..255 within the quadrant
    const double s = r <= 128 ? taylorSin(2 * kPi * r / 1024) : taylorCos(2 * kPi * (256 - r) / 1024);
    const double c = r <= 128 ? taylorCos(2 * kPi * r / 1024) : taylorSin(2 * kPi * (256 - r) / 1024);
    switch (quadrant) {
    case 0: return s;
    case 1: return c;
    case 2: return -s;
    default: return -c;
    }
}

constexpr int16_t roundToInt16(double v)
{
    return static_cast<int16_t>(v >= 0 ? static_cast<int32_t>(v + 0.5) : -static_cast<int32_t>(-v + 0.5));
}

constexpr std::array<int16_t, 1024> makeSineTable()
{
    std::array<int16_t, 1024> t{};
    for (int i = 0; i < 1024; ++i)
        t[i] = roundToInt16(32767 * stepSin(i));
    t[0] = 4;   // Quirk: the games' table holds 4 here
    return t;
}

} // namespace

constinit const std::array<int16_t, 1024> sineTable = makeSineTable();
static_assert(makeSineTable()[256] == 32767 && makeSineTable()[768] == -32767 && makeSineTable()[512] == 0);
