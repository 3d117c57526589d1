/*
 * Parses a sprite-set resource into frames, images and sequences, with every read bounded by the
 * resource's size. It draws a frame by blitting its pictures into the 320 by 200 spriteOverlay and
 * adding its line elements, and it steps sprite actors through their sequences. parseSpriteSet
 * resets the set, reads a three-entry header of section offsets, and hands each present section to
 * its reader. Each section opens with a table of u32 item offsets whose first entry also yields
 * the item count. The readers keep what fits and log what they drop, so a cut resource gives a
 * shorter set rather than an error.
 */
#include "render/spriteSet.h"

// Index:
//   --- Reading ---        parseSpriteSet and its sections
//   --- Drawing ---        drawSpriteSetFrame, blitSpriteImage
//   --- Sprite actors ---  advanceSpriteActorAnim

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "data/hqr.h"
#include "render/batches.h"
#include "render/glass.h"
#include "world/actors.h"
#include "world/gameTime.h"
#include "world/mainLoop.h"

// 0 marks an empty entry; drawn pixels are stored as 0x100 | palette index, so colour 0 stays
// distinct from empty.
uint16_t spriteOverlay[kSpriteOverlayPixels];

// --- Reading ---

namespace {

// Reads inside [0, size); a read past the end gives 0 and clears ok.
struct SpriteReader {
    const uint8_t* data;
    size_t size;
    size_t pos;
    bool ok;

    // Compares n with size − pos instead of adding pos + n, so a huge n cannot overflow.
    bool has(size_t n) const { return ok && pos <= size && n <= size - pos; }
    uint8_t u8()
    {
        // Failure is sticky: once ok is false, every later read gives 0.
        if (!has(1)) { ok = false; return 0; }
        return data[pos++];
    }
    uint16_t u16()
    {
        if (!has(2)) { ok = false; return 0; }
        const uint16_t v = uint16_t(data[pos] | data[pos + 1] << 8);
        pos += 2;
        return v;
    }
    uint32_t u32()
    {
        if (!has(4)) { ok = false; return 0; }
        const uint32_t v = uint32_t(data[pos]) | uint32_t(data[pos + 1]) << 8 | uint32_t(data[pos + 2]) << 16 |
                           uint32_t(data[pos + 3]) << 24;
        pos += 4;
        return v;
    }
};

// Bytes left after the cursor; reservations never exceed what can be read.
size_t left(const SpriteReader& r) { return r.pos < r.size ? r.size - r.pos : 0; }

SpriteReader readerAt(const uint8_t* data, size_t size, size_t pos)
{
    // A start past the end gives a reader that has already failed.
    return SpriteReader{data, size, pos, pos <= size};
}

// The item count a section's offset table announces (first offset - bias,
// divided by 4), cut to the slots that lie inside the resource.
uint32_t tableCount(const uint8_t* data, size_t size, size_t section, uint32_t bias, const char* what)
{
    SpriteReader r = readerAt(data, size, section);
    // The first offset also marks where the table ends, so the count comes from its value.
    const uint32_t first = r.u32();
    if (!r.ok) {
        printf("[SPRITE] %s table at %zu lies past the end (%zu bytes), dropped\n", what, section, size);
        return 0;
    }
    // A first offset of 24 with bias 0 gives 6 items; for images, with bias 2, 26 gives 6. A value
    // below the bias gives 0.
    const uint32_t announced = first >= bias ? (first - bias) / 4 : 0;
    // At most one entry per 4 bytes left: size 100 with the section at 90 keeps 2.
    const uint32_t fits = uint32_t((size - section) / 4);
    if (announced > fits) {
        printf("[SPRITE] %s table of %u entries runs past the end, %u kept\n", what, announced, fits);
        return fits;
    }
    return announced;
}

// Item i's position: section + table[i] + base shift, or false past the end.
bool itemAt(const uint8_t* data, size_t size, size_t section, uint32_t i, int64_t shift, size_t& at)
{
    SpriteReader r = readerAt(data, size, section + size_t(i) * 4);
    // A signed 64-bit sum, so the image shift of −2 and large offsets cannot wrap.
    const int64_t pos = int64_t(section) + int64_t(r.u32()) + shift;
    if (!r.ok || pos < 0 || uint64_t(pos) >= size) return false;
    at = size_t(pos);
    return true;
}

void readFrames(SpriteSet& set, const uint8_t* data, size_t size, size_t section)
{
    const uint32_t count = tableCount(data, size, section, 0, "Frame");
    // Items that fail stay default-constructed in place, so indices still match the table.
    set.frames.resize(count);
    for (uint32_t i = 0; i < count; ++i) {
        size_t at = 0;
        if (!itemAt(data, size, section, i, 0, at)) {
            printf("[SPRITE] Frame %u lies past the end, dropped\n", i);
            continue;
        }
        SpriteReader r = readerAt(data, size, at);
        SpriteFrame& frame = set.frames[i];
        frame.header = r.u16();
        // The high byte of the header is the element count.
        const int elements = frame.header >> 8;
        // Each element takes at least 4 bytes, so bytes left / 4 caps the reservation.
        frame.elements.reserve(std::min<size_t>(size_t(elements), left(r) / 4));
        for (int e = 0; e < elements && r.ok; ++e) {
            SpriteElement el;
            el.type = r.u8();
            el.pointCount = r.u8();
            el.b2 = r.u8();
            el.b3 = r.u8();
            // pointCount pairs of int16, 4 bytes per point.
            if (!r.has(size_t(el.pointCount) * 4)) r.ok = false;
            if (!r.ok) break;
            el.points.resize(size_t(el.pointCount) * 2);
            const uint8_t* p = data + r.pos;
            for (size_t k = 0; k < el.points.size(); ++k) el.points[k] = int16_t(p[2 * k] | p[2 * k + 1] << 8);
            r.pos += el.points.size() * 2;
            frame.elements.push_back(std::move(el));
        }
        if (!r.ok)
            printf("[SPRITE] Frame %u: %zu of %d elements inside the resource, the rest dropped\n", i,
                   frame.elements.size(), elements);
    }
}

void readImages(SpriteSet& set, const uint8_t* data, size_t size, size_t section)
{
    // The offsets count from 2 bytes before the section.
    const uint32_t count = tableCount(data, size, section, 2, "Image");
    set.images.resize(count);
    for (uint32_t i = 0; i < count; ++i) {
        size_t at = 0;
        if (!itemAt(data, size, section, i, -2, at)) {
            printf("[SPRITE] Image %u lies past the end, dropped\n", i);
            continue;
        }
        SpriteReader r = readerAt(data, size, at);
        SpriteImage& image = set.images[i];
        // Image header: a word, a byte, then the row count.
        image.word = r.u16();
        image.byte = r.u8();
        image.rowCount = r.u8();
        // Each row takes at least one byte, so bytes left caps the reservation.
        image.rows.reserve(std::min<size_t>(image.rowCount, left(r)));
        for (int row = 0; row < image.rowCount && r.ok; ++row) {
            SpriteRow line;
            const int runs = r.u8();
            // Each run takes at least its 3 header bytes.
            line.runs.reserve(std::min<size_t>(size_t(runs), left(r) / 3));
            for (int k = 0; k < runs && r.ok; ++k) {
                SpriteRun run;
                run.skip = r.u8();
                run.quads = r.u8();
                run.singles = r.u8();
                // The pixel bytes follow the run header: 2 quads and 3 singles give 11 bytes.
                const size_t n = size_t(run.quads) * 4 + run.singles;
                if (!r.has(n)) r.ok = false;
                if (!r.ok) break;
                run.pixels.assign(data + r.pos, data + r.pos + n);
                r.pos += n;
                line.runs.push_back(std::move(run));
            }
            // A row whose closing byte is missing is dropped.
            line.closing = r.u8();
            if (!r.ok) break;
            image.rows.push_back(std::move(line));
        }
        if (!r.ok)
            printf("[SPRITE] Image %u: %zu of %d rows inside the resource, the rest dropped\n", i, image.rows.size(),
                   int(image.rowCount));
    }
}

void readSequences(SpriteSet& set, const uint8_t* data, size_t size, size_t section)
{
    const uint32_t count = tableCount(data, size, section, 0, "Sequence");
    set.sequences.resize(count);
    for (uint32_t i = 0; i < count; ++i) {
        size_t at = 0;
        if (!itemAt(data, size, section, i, 0, at)) {
            printf("[SPRITE] Sequence %u lies past the end, dropped\n", i);
            continue;
        }
        SpriteReader r = readerAt(data, size, at);
        SpriteSequence& sequence = set.sequences[i];
        sequence.header = r.u8();
        sequence.stepCount = r.u8();
        sequence.steps.reserve(std::min<size_t>(sequence.stepCount, left(r) / 8));
        // Steps are 8 bytes each; the loop stops when fewer remain.
        for (int s = 0; s < sequence.stepCount && r.has(8); ++s) {
            SpriteStep step;
            step.frame = r.u16();
            step.duration = r.u16();
            step.unused0 = int16_t(r.u16());
            step.unused1 = int16_t(r.u16());
            sequence.steps.push_back(step);
        }
        if (sequence.steps.size() < sequence.stepCount)
            printf("[SPRITE] Sequence %u: %zu of %d steps inside the resource, the rest dropped\n", i,
                   sequence.steps.size(), int(sequence.stepCount));
    }
}

} // namespace

// Safety: every read is bounded by size, which the resource's own tables
// would not respect (SpriteSetParseTest.EveryCutOfTheResourceStaysInside).
void parseSpriteSet(SpriteSet& set, const uint8_t* data, uint32_t size)
{
    // Reset first, so null data or a cut header leaves an empty set.
    set = SpriteSet{};
    if (!data) return;
    // Header: u32 offsets of the frames, images and sequences sections (0:
    // absent), then three unused ones.
    for (int k = 0; k < 3; ++k) {
        SpriteReader r = readerAt(data, size, size_t(k) * 4);
        const uint32_t offset = r.u32();
        if (!r.ok) {
            printf("[SPRITE] Header cut at %u bytes: section %d dropped\n", size, k);
            // A cut header stops the loop, so later sections are not read.
            break;
        }
        // An offset of 0 marks an absent section.
        if (offset == 0) continue;
        if (offset >= size) {
            printf("[SPRITE] Section %d at %u lies past the end (%u bytes), dropped\n", k, offset, size);
            continue;
        }
        if (k == 0) readFrames(set, data, size, offset);
        if (k == 1) readImages(set, data, size, offset);
        if (k == 2) readSequences(set, data, size, offset);
    }
}

void freeSpriteSet(SpriteSet& set)
{
    // Sequences and images are cleared here before destroySpriteSet runs.
    set.sequences.clear();
    set.images.clear();
    destroySpriteSet(set);
}

// --- Drawing ---

void blitSpriteImage(int32_t image, int32_t x, int32_t y, uint16_t* overlay, const std::vector<SpriteImage>& images)
{
    // An index out of range draws nothing.
    if (image < 0 || size_t(image) >= images.size()) return;
    const SpriteImage& picture = images[size_t(image)];
    // Rows from the top: the bottom one lies on screen row y - 1.
    const int32_t top = y - int32_t(picture.rowCount);
    for (size_t r = 0; r < picture.rows.size(); ++r) {
        const int32_t screenRow = top + int32_t(r);
        if (screenRow < 0 || screenRow > 199) continue;
        // Quirk: runs are not clipped at the screen's sides; one past column
        // 319 goes on along the next row.
        int32_t offset = screenRow * 320 + x;
        for (const SpriteRun& run : picture.rows[r].runs) {
            offset += run.skip;
            const int32_t length = int32_t(run.pixels.size());
            // A run that would leave the overlay is skipped whole, but the offset still advances
            // past it.
            if (offset >= 0 && offset + length <= kSpriteOverlayPixels)
                for (int32_t i = 0; i < length; ++i) overlay[offset + i] = uint16_t(0x100 | run.pixels[size_t(i)]);
            offset += length;
        }
    }
}

void drawSpriteSetFrame(int32_t frame, int32_t dx, int32_t dy, const SpriteSet& set)
{
    if (frame < 0 || size_t(frame) >= set.frames.size()) return;
    // Cleared on every call, so only this frame's pictures reach the overlay.
    memset(spriteOverlay, 0, sizeof spriteOverlay);
    for (const SpriteElement& el : set.frames[size_t(frame)].elements) {
        const size_t points = el.points.size() / 2;
        if (el.type == 1) {
            // Safety: a picture without a point has no position and draws
            // nothing (SpriteDrawTest.PictureWithoutPointsDrawsNothing).
            if (points == 0) continue;
            // The image index is little-endian across b2 and b3; the +1 makes the picture's bottom
            // row land on the point's y.
            blitSpriteImage(el.b2 + 256 * el.b3, dx + el.points[0], dy + el.points[1] + 1, spriteOverlay,
                            set.images);
        } else if (el.type == 6) {
            // Type 6 joins consecutive points with lines: n points give n − 1 lines.
            for (size_t p = 1; p < points; ++p)
                addLine(float(el.points[2 * p - 2]), float(el.points[2 * p - 1]), 0.0f, float(el.points[2 * p]),
                        float(el.points[2 * p + 1]), 0.0f, el.b3);
        }
    }
    drawSpriteOverlay(reinterpret_cast<const uint8_t*>(spriteOverlay));
}

// --- Sprite actors ---

void advanceSpriteActorAnim()
{
    if (!currentActor) return;
    Actor& a = *currentActor;
    // END_ANIM is cleared on every call and set only on the call where the sequence wraps.
    a.END_ANIM = 0;
    // ANIM selects the sprite set, BODY the sequence, and FRAME the step within it.
    if (a.ANIM == -1 || a.BODY < 0) return;
    const SpriteSet* set = spriteSetHqrCache ? spriteSetHqrCache->getSpriteSet(a.ANIM) : nullptr;
    if (!set || size_t(a.BODY) >= set->sequences.size()) return;
    const SpriteSequence& sequence = set->sequences[size_t(a.BODY)];
    if (sequence.steps.empty() || a.FRAME < 0 || size_t(a.FRAME) >= sequence.steps.size()) return;
    // The step is held until duration gameTimer units have passed; the unsigned difference stays
    // right across a wrap.
    if (gameTimer - a.spriteFrameTime < sequence.steps[size_t(a.FRAME)].duration) return;
    // The time is reset to now rather than advanced by the duration, so any overshoot is not
    // carried into the next step.
    a.spriteFrameTime = gameTimer;
    ++a.FRAME;
    // With 4 steps, FRAME 3 becomes 4, wraps to 0, and END_ANIM is set.
    if (size_t(a.FRAME) >= sequence.steps.size()) {
        a.FRAME = 0;
        a.END_ANIM = 1;
        // Without bit 0 of animType the sequence plays once and the animation is cleared.
        if (!(a.animType & 1)) a.ANIM = -1;
        actorListChanged = 1;
    }
}
