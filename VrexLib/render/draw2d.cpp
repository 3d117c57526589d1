// Rectangles, the rectangle-copy buffers, the entry byte counts and the
// scan-line polygon filler of the mask drawing.
#include "render/draw2d.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "data/engineData.h"
#include "render/services.h"

uint8_t* copySource = nullptr;
uint8_t* copyTarget = nullptr;

void setScreenBuffers(uint8_t* source, uint8_t* target)
{
    copySource = source;
    copyTarget = target;
}

void fillRect(int32_t x1, int32_t y1, int32_t x2, int32_t y2, uint8_t colour)
{
    x1 = std::max(x1, int32_t(0));
    y1 = std::max(y1, int32_t(0));
    x2 = std::min(x2, int32_t(319));
    y2 = std::min(y2, int32_t(199));
    if (x2 < x1 || y2 < y1)
        return;
    for (int32_t y = y1; y <= y2; ++y) {
        if (screenBuffer)
            memset(screenBuffer + y * 320 + x1, colour, size_t(x2 - x1 + 1));
        memset(uiLayer + y * 320 + x1, colour, size_t(x2 - x1 + 1));
    }
}

// --- Entry byte counts ---

namespace {
struct NotedEntry {
    const void* entry;
    size_t size;
};
std::vector<NotedEntry> s_entries;
} // namespace

void noteEntrySize(const void* entry, size_t size)
{
    if (!entry)
        return;
    for (NotedEntry& e : s_entries)
        if (e.entry == entry) {
            e.size = size;
            return;
        }
    s_entries.push_back({entry, size});
}

void forgetEntrySize(const void* entry)
{
    std::erase_if(s_entries, [entry](const NotedEntry& e) { return e.entry == entry; });
}

size_t getEntrySize(const void* entry)
{
    for (const NotedEntry& e : s_entries)
        if (e.entry == entry)
            return e.size;
    return 0;
}

// --- Mask drawing primitives ---

void plotDebugPixel(int32_t x, int32_t y, uint8_t colour)
{
    if (maskDrawTarget && x >= 0 && x < 320 && y >= 0 && y < 200)
        maskDrawTarget[y * 320 + x] = colour;
}

void drawDebugHLine(int32_t x1, int32_t x2, int32_t y, uint8_t colour)
{
    if (!maskDrawTarget || y < 0 || y >= 200)
        return;
    x1 = std::max(x1, int32_t(0));
    x2 = std::min(x2, int32_t(319));
    if (x2 < x1)
        return;
    memset(maskDrawTarget + y * 320 + x1, colour, size_t(x2 - x1 + 1));
}

// --- Polygon filler ---

namespace {
constexpr int32_t kMaxCrossings = 20;
int32_t s_crossings[200][kMaxCrossings];
int32_t s_crossingCount[200];

void addCrossing(int32_t row, int32_t x)
{
    if (row < 0 || row >= 200 || s_crossingCount[row] >= kMaxCrossings)
        return;
    s_crossings[row][s_crossingCount[row]++] = x;
}

enum class Direction { none, up, down, flat };
} // namespace

// The games' scan-line rule: an edge adds one crossing per row it spans, its
// end row left to the next edge; a vertex where the walk turns from up to
// down (or back) adds its x once more, so a peak row fills one pixel.
void fillMaskPolygon(const int16_t* points, int32_t count, uint8_t colour)
{
    if (!points || count <= 0)
        return;
    if (count == 1) {
        plotDebugPixel(points[0], points[1], colour);
        return;
    }
    if (count == 2) {
        drawDebugLine(points[0], points[1], points[2], points[3], colour);
        return;
    }
    std::fill(std::begin(s_crossingCount), std::end(s_crossingCount), 0);
    Direction state = Direction::none;
    int32_t x0 = points[(count - 1) * 2], y0 = points[(count - 1) * 2 + 1];
    for (int32_t i = 0; i < count; ++i) {
        const int32_t x1 = points[i * 2], y1 = points[i * 2 + 1];
        if (y0 == y1) {
            if (state != Direction::flat)
                addCrossing(y0, x0);
            state = Direction::flat;
        } else {
            const double slope = double(x1 - x0) / double(y1 - y0);
            double x = x0;
            if (y0 < y1) {
                for (int32_t row = y0; row < y1; ++row, x += slope)
                    addCrossing(row, int32_t(std::trunc(x + 0.5)));
                if (state == Direction::up)
                    addCrossing(y0, x0);
                state = Direction::down;
            } else {
                for (int32_t row = y0; row > y1; --row, x -= slope)
                    addCrossing(row, int32_t(std::trunc(x + 0.5)));
                if (state == Direction::down)
                    addCrossing(y0, x0);
                state = Direction::up;
            }
        }
        x0 = x1;
        y0 = y1;
    }
    const int32_t lastX = points[(count - 1) * 2], lastY = points[(count - 1) * 2 + 1];
    const int32_t firstY = points[1];
    if ((lastY < firstY && state == Direction::up) || (lastY > firstY && state == Direction::down) ||
        (lastY == firstY && state == Direction::flat))
        addCrossing(lastY, lastX);

    for (int32_t row = 0; row < 200; ++row) {
        int32_t* xs = s_crossings[row];
        const int32_t n = s_crossingCount[row];
        std::sort(xs, xs + n);
        for (int32_t k = 0; k + 1 < n; k += 2)
            drawDebugHLine(xs[k], xs[k + 1], row, colour);
    }
}
