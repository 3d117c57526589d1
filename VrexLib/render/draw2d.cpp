// Rectangles, the rectangle-copy buffers, the entry byte counts and the
// scan-line polygon filler of the mask drawing.
#include "render/draw2d.h"
#include "render/debugLines.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "data/engineData.h"
#include "render/services.h"

// Null until setScreenBuffers stores them; nothing in this file reads them.
uint8_t* copySource = nullptr;
uint8_t* copyTarget = nullptr;

// Stores both pointers as given, with no size check; per the header each must address a 320x200
// 8-bit buffer.
void setScreenBuffers(uint8_t* source, uint8_t* target)
{
    copySource = source;
    copyTarget = target;
}

void fillRect(int32_t x1, int32_t y1, int32_t x2, int32_t y2, uint8_t colour)
{
    // The bounds are clamped to 0..319 and 0..199 before the empty test. So fillRect(-5, 10, 400,
    // 10, c) fills x 0..319 of row 10. A rectangle wholly off screen, such as x1 = 330, ends with
    // x2 < x1 and draws nothing.
    x1 = std::max(x1, int32_t(0));
    y1 = std::max(y1, int32_t(0));
    x2 = std::min(x2, int32_t(319));
    y2 = std::min(y2, int32_t(199));
    if (x2 < x1 || y2 < y1)
        return;
    for (int32_t y = y1; y <= y2; ++y) {
        // screenBuffer may be null and is then skipped, but uiLayer is written without a test. Row
        // y starts at byte y * 320.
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

// Null entries are ignored. A linear search keeps one record per entry, so noting the same entry
// again replaces its size instead of adding a second record.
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
    // Removes the record, if any; getEntrySize then reports 0 for that entry again.
    std::erase_if(s_entries, [entry](const NotedEntry& e) { return e.entry == entry; });
}

// Linear search over every noted entry. It returns 0 for an unknown or forgotten entry, so a
// reader bounded by this size reads nothing.
size_t getEntrySize(const void* entry)
{
    for (const NotedEntry& e : s_entries)
        if (e.entry == entry)
            return e.size;
    return 0;
}

// --- Polygon filler ---

namespace {
// Crossings kept per row. add drops any beyond this, so a polygon crossing one row more than 20
// times loses spans on that row.
constexpr int32_t kMaxCrossings = 20;

// Per call, on the stack: the export fills polygons on its own thread.
struct Crossings {
    // Only the first count[row] values of a row are written and read; the rest stays
    // uninitialised.
    int32_t xs[200][kMaxCrossings];
    int32_t count[200] = {};
    // These start inverted so the first add sets both; with no crossing at all, the fill loop runs
    // over no rows.
    int32_t firstRow = 200, lastRow = -1;   // rows holding any crossing

    void add(int32_t row, int32_t x)
    {
        // Rows outside 0..199 are dropped here, so callers may pass any row.
        if (row < 0 || row >= 200 || count[row] >= kMaxCrossings)
            return;
        xs[row][count[row]++] = x;
        firstRow = std::min(firstRow, row);
        lastRow = std::max(lastRow, row);
    }
};

enum class Direction { none, up, down, flat };
} // namespace

void fillMaskPolygon(const int16_t* points, int32_t count, uint8_t colour)
{
    // Draws into maskDrawTarget; does nothing while that is null.
    fillMaskPolygonInto(maskDrawTarget, points, count, colour);
}

void fillMaskPolygonInto(uint8_t* target, const int16_t* points, int32_t count, uint8_t colour)
{
    // points holds count (x, y) int16 pairs. One point plots a pixel and two draw a line, both
    // without the scan-line pass.
    if (!target || !points || count <= 0)
        return;
    if (count == 1) {
        plotPixelInto(target, points[0], points[1], colour);
        return;
    }
    if (count == 2) {
        drawLineInto(target, points[0], points[1], points[2], points[3], colour);
        return;
    }
    Crossings crossings;
    Direction state = Direction::none;
    // Each edge runs from the previous point to the current one, starting with the closing edge
    // from the last point to the first, so each of the count edges is walked once.
    int32_t x0 = points[(count - 1) * 2], y0 = points[(count - 1) * 2 + 1];
    for (int32_t i = 0; i < count; ++i) {
        const int32_t x1 = points[i * 2], y1 = points[i * 2 + 1];
        // A flat edge crosses no row by stepping; its start x is recorded once, when a flat
        // stretch begins.
        if (y0 == y1) {
            if (state != Direction::flat)
                crossings.add(y0, x0);
            state = Direction::flat;
        } else {
            // x advances by slope per row and is rounded by trunc(x + 0.5). An edge from (0, 0) to
            // (3, 2) has slope 1.5 and gives crossing 0 at row 0 and 2 at row 1.
            const double slope = double(x1 - x0) / double(y1 - y0);
            double x = x0;
            // Only rows 0..199 keep a crossing: the walk starts at the first
            // of them and ends after the last, so a damaged point far off
            // screen costs no 65,535-row walk (exportMasksFuzz).
            if (y0 < y1) {
                // A downward edge (y increasing) covers rows y0..y1-1; its end row is left to the
                // next edge, so a vertex between two downward edges counts once. For y0 = -1000,
                // y1 = 10, x jumps by 1000 * slope and only rows 0..9 are walked.
                int32_t row = y0;
                if (row < 0) {
                    x += slope * double(std::min(y1, 0) - row);
                    row = std::min(y1, 0);
                }
                for (const int32_t end = std::min(y1, 200); row < end; ++row, x += slope)
                    crossings.add(row, int32_t(std::trunc(x + 0.5)));
                // Coming from an upward edge, y0 is a turning point: the previous edge stopped
                // short of it and this edge added it once. A second crossing at x0 keeps the row's
                // count even, so the vertex fills as a span.
                if (state == Direction::up)
                    crossings.add(y0, x0);
                state = Direction::down;
            } else {
                // An upward edge mirrors the downward one: rows y0 down to y1+1, clipped to start
                // at 199 and stop after row 0.
                int32_t row = y0;
                if (row > 199) {
                    x -= slope * double(row - std::max(y1, 199));
                    row = std::max(y1, 199);
                }
                for (const int32_t end = std::max(y1, -1); row > end; --row, x -= slope)
                    crossings.add(row, int32_t(std::trunc(x + 0.5)));
                // The same turning-point pairing for a vertex reached after a downward edge.
                if (state == Direction::down)
                    crossings.add(y0, x0);
                state = Direction::up;
            }
        }
        x0 = x1;
        y0 = y1;
    }
    // The first edge began at the last point while state was none, so its turning-point test was
    // skipped. This repeats it, using the last edge's state and the first edge's direction.
    const int32_t lastX = points[(count - 1) * 2], lastY = points[(count - 1) * 2 + 1];
    const int32_t firstY = points[1];
    if ((lastY < firstY && state == Direction::up) || (lastY > firstY && state == Direction::down) ||
        (lastY == firstY && state == Direction::flat))
        crossings.add(lastY, lastX);

    // Each row's crossings are sorted and filled in pairs (1st to 2nd, 3rd to 4th); an odd last
    // crossing gets no span.
    for (int32_t row = crossings.firstRow; row <= crossings.lastRow; ++row) {
        int32_t* xs = crossings.xs[row];
        const int32_t n = crossings.count[row];
        std::sort(xs, xs + n);
        for (int32_t k = 0; k + 1 < n; k += 2)
            drawHLineInto(target, xs[k], xs[k + 1], row, colour);
    }
}

// --- Mask readers ---

namespace {
// Little-endian 16-bit read. pos > size is tested first so that size - pos cannot wrap.
bool readWord(const uint8_t* data, size_t size, size_t pos, uint16_t& out)
{
    if (pos > size || size - pos < 2)
        return false;
    out = static_cast<uint16_t>(data[pos] | (data[pos + 1] << 8));
    return true;
}
} // namespace

// Each of rowCount rows is a word giving its run count, then that many byte pairs (skip, length).
// skip moves the cursor, and length pixels are then set to 255.
bool drawMaskRuns(const uint8_t* data, size_t size, size_t pos, int32_t x, int32_t y, uint32_t rowCount,
                  uint8_t* target)
{
    for (uint32_t k = 0; k < rowCount; ++k) {
        uint16_t runs = 0;
        // readWord has ensured size - pos >= 2, so this subtraction cannot wrap, and the whole run
        // list is checked before any of it is read. A failure returns false with the earlier rows
        // already drawn.
        if (!readWord(data, size, pos, runs) || size_t{runs} * 2 > size - pos - 2)
            return false;
        pos += 2;
        // A linear index into the 64,000-byte buffer, held in 64 bits so any y and x stay exact;
        // writes outside 0..63999 are skipped.
        int64_t pixel = (int64_t{y} + k) * 320 + x;
        for (uint16_t r = 0; r < runs; ++r, pos += 2) {
            pixel += data[pos];
            for (uint8_t n = 0; n < data[pos + 1]; ++n, ++pixel)
                if (pixel >= 0 && pixel < 64000)
                    target[static_cast<size_t>(pixel)] = 255;
        }
    }
    return true;
}

// Layout at pos: a word polygon count, then per polygon a word point count and that many 4-byte
// points (x, y as little-endian int16). polygon records the index reached, so a failure names its
// polygon; the bounds span the points of every polygon read.
MaskPolygons fillMaskPolygons(const uint8_t* data, size_t size, size_t pos, uint8_t* target, uint32_t maxPolygons)
{
    MaskPolygons out;
    uint16_t polyCount = 0;
    if (!readWord(data, size, pos, polyCount)) {
        out.result = MaskPolygons::listOutside;
        return out;
    }
    // Refused before anything is drawn; value carries the count read.
    if (polyCount > maxPolygons) {
        out.result = MaskPolygons::tooManyPolygons;
        out.value = polyCount;
        return out;
    }
    pos += 2;
    for (uint16_t p = 0; p < polyCount; ++p) {
        out.polygon = p;
        uint16_t points = 0;
        const bool ok = readWord(data, size, pos, points);
        // Over 64 points would not fit xy (128 values); this is refused before the points are
        // read, with earlier polygons already drawn.
        if (ok && points > 64) {
            out.result = MaskPolygons::tooManyPoints;
            out.value = points;
            return out;
        }
        pos += 2;
        // pos > size is tested before size - pos so that the subtraction cannot wrap.
        if (!ok || pos > size || size_t{points} * 4 > size - pos) {
            out.result = MaskPolygons::polygonOutside;
            return out;
        }
        int16_t xy[128];
        for (uint16_t k = 0; k < points; ++k, pos += 4) {
            xy[k * 2] = static_cast<int16_t>(data[pos] | (data[pos + 1] << 8));
            xy[k * 2 + 1] = static_cast<int16_t>(data[pos + 2] | (data[pos + 3] << 8));
            out.minX = std::min<int32_t>(out.minX, xy[k * 2]);
            out.maxX = std::max<int32_t>(out.maxX, xy[k * 2]);
            out.minY = std::min<int32_t>(out.minY, xy[k * 2 + 1]);
            out.maxY = std::max<int32_t>(out.maxY, xy[k * 2 + 1]);
        }
        fillMaskPolygonInto(target, xy, points, 255);
    }
    return out;
}
