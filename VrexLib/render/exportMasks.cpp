// The mask export's readers over one entry or camera record: bounded by the
// entry, drawing with the camera loaders' rasteriser into a buffer of their
// own (any thread).
#include <algorithm>
#include <cstring>
#include <vector>

#include "data/entryReader.h"
#include "render/exports.h"
#include "render/services.h"

namespace {

constexpr size_t kPixels = 64000;

// Damaged data names thousands of masks that draw nothing: the 64,000-byte
// clear is paid only after a mask may have drawn.
void clearIfDrawn(std::vector<uint8_t>& buffer, bool drawn)
{
    if (drawn) std::fill(buffer.begin(), buffer.end(), 0);
}

} // namespace

int32_t readLaterGameMasks(const uint8_t* entry, size_t size, MaskSink sink, void* context, MaskReadLimits limits)
{
    int32_t handed = 0;
    bool ok = true;
    // The entry starts with a table of 32-bit view offsets, so the first offset divided by 4 is
    // the view count: 24 gives 6 views. The count is capped by limits.views.
    const uint32_t views = std::min<uint32_t>(entryU32At(entry, size, 0, ok) / 4, limits.views);
    std::vector<uint8_t> buffer(kPixels);
    bool drawn = false;
    for (uint32_t v = 0; ok && v < views; ++v) {
        bool viewOk = true;
        const size_t view = entryU32At(entry, size, size_t(v) * 4, viewOk);
        // Each view repeats this layout: offsets of its mask records, relative to the view, with
        // the first offset giving the count.
        const uint32_t masks = std::min<uint32_t>(entryU32At(entry, size, view, viewOk) / 4, limits.masksPerView);
        for (uint32_t m = 0; viewOk && m < masks; ++m) {
            // A record holds x at +0, y at +2 and the row count at +10; the runs follow from +12.
            const size_t record = view + entryU32At(entry, size, view + size_t(m) * 4, viewOk);
            const uint16_t x = entryU16At(entry, size, record, viewOk);
            const uint16_t y = entryU16At(entry, size, record + 2, viewOk);
            const uint16_t rows = entryU16At(entry, size, record + 10, viewOk);
            if (!viewOk) break;   // the rest of this view lies outside the entry
            // More than 200 rows cannot fit the screen, so the mask is skipped.
            if (rows > 200) continue;
            clearIfDrawn(buffer, drawn);
            // Set after the clear, so the next mask clears only when this one had rows to draw,
            // even if its run data then failed.
            drawn = rows > 0;
            if (!drawMaskRuns(entry, size, record + 12, x, y, rows, buffer.data())) continue;
            ++handed;
            // The sink returning false stops the whole read; the result is the number of masks
            // handed over.
            if (!sink(context, int32_t(v), int32_t(m), buffer.data())) return handed;
        }
    }
    return handed;
}

int32_t readFirstGameMasks(const uint8_t* block, size_t size, size_t record, MaskSink sink, void* context,
                           MaskReadLimits limits)
{
    // A record needs 20 bytes, since the view count is the word at byte 18.
    if (record > size || size - record < 20) return 0;
    int32_t handed = 0;
    bool ok = true;
    const uint32_t views = std::min<uint32_t>(entryU16At(block, size, record + 9 * 2, ok), limits.views);
    std::vector<uint8_t> buffer(kPixels);
    bool drawn = false;
    for (uint32_t v = 0; ok && v < views; ++v) {
        bool viewOk = true;
        // View v's mask-list offset is word 11 + 6v of the record (12 bytes per view) and counts
        // from the record.
        const size_t list = record + entryU16At(block, size, record + (11 + size_t(v) * 6) * 2, viewOk);
        const uint16_t masks = entryU16At(block, size, list, viewOk);
        // A list naming 0 masks, or more than 256, skips the view.
        if (!viewOk || masks < 1 || masks > 256) continue;
        const uint16_t read = uint16_t(std::min<uint32_t>(masks, limits.masksPerView));
        size_t pos = list + 2;
        for (uint16_t m = 0; m < read; ++m) {
            const uint16_t rects = entryU16At(block, size, pos, viewOk);
            const uint16_t polygons = entryU16At(block, size, pos + 2, viewOk);
            if (!viewOk) break;
            // Each mask header is its rect count and polygon-list offset, then 4 words per rect
            // that are skipped: 3 rects move pos by 28 bytes.
            pos += 2 * (2 + 4 * size_t{rects});
            clearIfDrawn(buffer, drawn);
            const MaskPolygons filled = fillMaskPolygons(block, size, list + polygons, buffer.data(), limits.polygonsPerMask);
            // Every other result may have drawn polygons before it failed, so the next mask clears
            // the buffer first.
            drawn = filled.result != MaskPolygons::listOutside && filled.result != MaskPolygons::tooManyPolygons;
            if (filled.result != MaskPolygons::complete)
                continue;   // only this mask is lost
            ++handed;
            if (!sink(context, int32_t(v), m, buffer.data())) return handed;
        }
    }
    return handed;
}

