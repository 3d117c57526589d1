// The picture decoder and the checks before it.
// Index: the decoder's memory, PNG chunks, JPEG segments, decoding.
#include "data/pictureDecoder.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include <zlib.h>

namespace {

// --- The decoder's memory ---

// What one decode may hold at once, and the most it held. The decoder's
// inflater grows its buffer until the data ends, whatever size the header
// announced; the limit stops it there.
struct DecoderMemory {
    size_t limit = SIZE_MAX;
    size_t held = 0, peak = 0;
    bool refused = false;
};
thread_local DecoderMemory* t_memory = nullptr;

// Each block carries its size in front of it; 16 bytes keep malloc's
// alignment.
constexpr size_t kBlockHead = 16;

bool admit(size_t bytes)
{
    DecoderMemory* m = t_memory;
    if (!m) return true;
    if (bytes > m->limit - m->held) {
        m->refused = true;
        return false;
    }
    m->held += bytes;
    m->peak = std::max(m->peak, m->held);
    return true;
}

void release(size_t bytes)
{
    if (t_memory) t_memory->held -= std::min(t_memory->held, bytes);
}

size_t blockSize(void* p)
{
    size_t size = 0;
    std::memcpy(&size, static_cast<unsigned char*>(p) - kBlockHead, sizeof size);
    return size;
}

// Every buffer starts zeroed: a JPEG component that no scan covers, or a
// block a cut scan never reached, decodes the same every time instead of
// showing whatever the heap held.
void* decoderMalloc(size_t size)
{
    if (size > SIZE_MAX - kBlockHead || !admit(size)) return nullptr;
    auto* block = static_cast<unsigned char*>(std::calloc(1, kBlockHead + size));
    if (!block) {
        release(size);
        return nullptr;
    }
    std::memcpy(block, &size, sizeof size);
    return block + kBlockHead;
}

// The old block counts until the new one is had: realloc may copy.
void* decoderRealloc(void* p, size_t size)
{
    if (!p) return decoderMalloc(size);
    const size_t old = blockSize(p);
    if (size > SIZE_MAX - kBlockHead || !admit(size)) return nullptr;
    auto* block = static_cast<unsigned char*>(std::realloc(static_cast<unsigned char*>(p) - kBlockHead, kBlockHead + size));
    if (!block) {
        release(size);
        return nullptr;
    }
    release(old);
    std::memcpy(block, &size, sizeof size);
    return block + kBlockHead;
}

void decoderFree(void* p)
{
    if (!p) return;
    release(blockSize(p));
    std::free(static_cast<unsigned char*>(p) - kBlockHead);
}

} // namespace

#define STBI_MALLOC(size) decoderMalloc(size)
#define STBI_REALLOC(p, size) decoderRealloc(p, size)
#define STBI_FREE(p) decoderFree(p)
#define STB_IMAGE_STATIC
#define STB_IMAGE_IMPLEMENTATION
#define STBI_ONLY_PNG
#define STBI_ONLY_JPEG
#define STBI_NO_STDIO
#include <stb_image.h>

namespace {

// --- PNG chunks ---

const uint8_t kPngSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};

bool isPng(const uint8_t* bytes, size_t size)
{
    return size >= 8 && memcmp(bytes, kPngSignature, 8) == 0;
}

uint32_t be32(const uint8_t* p)
{
    return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3];
}

// Chunk: u32 big-endian length, 4 type bytes, length data bytes, u32 CRC.
// The walk checks what the decoder would trust: that each chunk lies in the
// file up to the end chunk, whose length and CRC it never reads; that the
// header chunk comes first (after any CgBI chunk); that no critical chunk
// is of a type it does not know, whose name it would write into one buffer
// shared by every thread; that there is one palette at most, as the
// format wants, so that the decoder's copy holds no more than the file and
// one palette; that a palette picture's transparency lists no more entries
// than its palette, which the decoder checks only against the palette it
// is given (a short one is completed, see decoderCopy).
std::string pngFault(const uint8_t* bytes, size_t size)
{
    bool headerSeen = false, paletted = false, paletteSeen = false;
    uint64_t paletteEntries = 0;
    for (size_t pos = 8;;) {
        if (size - pos < 8) return "the file ends before its end chunk";
        const uint64_t length = be32(bytes + pos);
        const uint8_t* type = bytes + pos + 4;
        auto is = [type](const char* name) { return memcmp(type, name, 4) == 0; };
        if (is("IEND")) return headerSeen ? "" : "the first chunk is not the header";
        if (size - pos < 12 || length > size - pos - 12) return "a chunk runs past the end of the file";
        if (!headerSeen && !is("IHDR") && !is("CgBI")) return "the first chunk is not the header";
        if (is("IHDR") && !headerSeen) paletted = length > 9 && bytes[pos + 8 + 9] == 3;
        headerSeen = headerSeen || is("IHDR");
        if (is("PLTE")) {
            if (paletteSeen) return "the file holds more than one palette";
            paletteSeen = true;
            paletteEntries = length / 3;
        }
        if (is("tRNS") && paletted && paletteEntries > 0 && length > paletteEntries)
            return "the transparency chunk lists more entries than the palette";
        // Bit 5 of the first byte clear: critical.
        if (!(type[0] & 0x20) && !is("IHDR") && !is("PLTE") && !is("IDAT") && !is("CgBI")) {
            char name[5] = {};
            for (int i = 0; i < 4; ++i) name[i] = type[i] >= 0x20 && type[i] < 0x7F ? char(type[i]) : '?';
            return std::string("a critical chunk of unknown type \"") + name + "\"";
        }
        pos += 12 + size_t(length);
    }
}

// Where the header chunk's data starts, or 0: first, or after CgBI chunks
// as the decoder takes them.
size_t pngHeaderData(const uint8_t* bytes, size_t size)
{
    for (size_t pos = 8; size - pos >= 8;) {
        const uint64_t length = be32(bytes + pos);
        if (memcmp(bytes + pos + 4, "IHDR", 4) == 0) return pos + 8;
        if (memcmp(bytes + pos + 4, "CgBI", 4) != 0 || size - pos < 12 || length > size - pos - 12) return 0;
        pos += 12 + size_t(length);
    }
    return 0;
}

// The file as the decoder may read it, or empty when it needs no change:
// - without its empty data chunks: the decoder copies a data chunk into a
//   buffer it allocates for the first chunk with data, so an empty first
//   chunk is copied to a null pointer. An empty chunk adds nothing.
// - with a short palette completed to 256 entries of opaque black: the
//   decoder looks up every index in a 256-entry array it never clears, so
//   an index past the palette would show whatever that memory held.
std::vector<uint8_t> decoderCopy(const uint8_t* bytes, size_t size)
{
    std::vector<uint8_t> out;
    size_t copied = 0;   // bytes before this have been handled
    auto copyTo = [&](size_t pos) {
        if (out.empty()) out.reserve(size + 768);
        out.insert(out.end(), bytes + copied, bytes + pos);
    };
    for (size_t pos = 8; size - pos >= 12;) {
        const uint64_t length = be32(bytes + pos);
        const uint8_t* type = bytes + pos + 4;
        if (length > size - pos - 12 || memcmp(type, "IEND", 4) == 0) break;
        if (length == 0 && memcmp(type, "IDAT", 4) == 0) {
            copyTo(pos);
            copied = pos + 12;
        } else if (memcmp(type, "PLTE", 4) == 0 && length > 0 && length < 768 && length % 3 == 0) {
            // An empty or uneven palette is the decoder's to refuse.
            copyTo(pos);
            const uint8_t head[8] = {0, 0, 3, 0, 'P', 'L', 'T', 'E'};
            out.insert(out.end(), head, head + 8);
            out.insert(out.end(), bytes + pos + 8, bytes + pos + 8 + length);
            out.resize(out.size() + 768 - length, 0);
            const uint32_t crc = uint32_t(crc32(0, out.data() + out.size() - 772, 772));
            for (int shift = 24; shift >= 0; shift -= 8) out.push_back(uint8_t(crc >> shift));
            copied = pos + 12 + size_t(length);
        }
        pos += 12 + size_t(length);
    }
    if (copied > 0) copyTo(size);
    return out;
}

// --- JPEG segments ---

// The frame codings the decoder reads: baseline and extended sequential,
// and progressive, all Huffman-coded.
bool isReadFrame(uint8_t marker)
{
    return marker >= 0xC0 && marker <= 0xC2;
}

// RST0 to RST7, between the intervals of a scan's data.
bool isRestart(int marker)
{
    return marker >= 0xD0 && marker <= 0xD7;
}

// SOF3, SOF5 to SOF7 and SOF9 to SOF15 (0xC4 defines Huffman tables, 0xC8
// is reserved, 0xCC defines arithmetic conditioning): the codings the
// decoder does not read. Its own refusal names a table instead.
const char* unreadCoding(uint8_t marker)
{
    switch (marker) {
    case 0xC3: return "the JPEG is lossless, a coding the decoder does not read";
    case 0xC5:
    case 0xC6: return "the JPEG is hierarchical, a coding the decoder does not read";
    case 0xC7: return "the JPEG is hierarchical and lossless, a coding the decoder does not read";
    case 0xC9:
    case 0xCA: return "the JPEG is arithmetic-coded, a coding the decoder does not read";
    case 0xCB: return "the JPEG is arithmetic-coded and lossless, a coding the decoder does not read";
    case 0xCD:
    case 0xCE: return "the JPEG is arithmetic-coded and hierarchical, a coding the decoder does not read";
    case 0xCF: return "the JPEG is arithmetic-coded, hierarchical and lossless, a coding the decoder does not read";
    default: return nullptr;
    }
}

// What the scans may decode, counted in coefficients: each scan costs, per
// block it covers, its band of coefficients plus kScanBlockCost for the
// block itself. A picture's scans together may cost kScanWorkPerBlock per
// block of its frame: ten passes over every coefficient and its block,
// where encoders' own progressions make two or three, and a scan script
// that refines every coefficient from bit 5 down about seven. So a file's
// scans, however many, decode in about the time a real picture of its size
// takes.
constexpr uint64_t kScanBlockCost = 8;
constexpr uint64_t kScanWorkPerBlock = 768;

// A frame component as the decoder lays it out: its sampling, and its
// blocks in an interleaved scan (whole MCUs) and in a scan of its own
// (its pixels only).
struct FrameComponent {
    uint8_t id = 0, quant = 0;
    uint8_t h = 0, v = 0;   // 1..4, or 0 when the decoder refuses the frame
    uint64_t interleavedBlocks = 0, ownBlocks = 0;
    bool coded = false;       // sequential: a scan coded it
    int8_t bits[64] = {};     // progressive: the bit each coefficient is coded down to, -1 none yet
};

// The frame's components with their blocks; the frame's blocks in all.
uint64_t layOutFrame(FrameComponent* components, size_t count, uint32_t width, uint32_t height)
{
    uint32_t hMax = 1, vMax = 1;
    for (size_t c = 0; c < count; ++c) {
        if (components[c].h < 1 || components[c].h > 4 || components[c].v < 1 || components[c].v > 4) {
            for (size_t i = 0; i < count; ++i) components[i].h = 0;   // the decoder refuses the frame
            return 0;
        }
        hMax = std::max<uint32_t>(hMax, components[c].h);
        vMax = std::max<uint32_t>(vMax, components[c].v);
    }
    const uint64_t mcusX = (uint64_t(width) + 8 * hMax - 1) / (8 * hMax);
    const uint64_t mcusY = (uint64_t(height) + 8 * vMax - 1) / (8 * vMax);
    uint64_t total = 0;
    for (size_t c = 0; c < count; ++c) {
        FrameComponent& f = components[c];
        f.interleavedBlocks = mcusX * f.h * mcusY * f.v;
        const uint64_t x = (uint64_t(width) * f.h + hMax - 1) / hMax, y = (uint64_t(height) * f.v + vMax - 1) / vMax;
        f.ownBlocks = ((x + 7) / 8) * ((y + 7) / 8);
        std::fill(std::begin(f.bits), std::end(f.bits), int8_t(-1));
        total += f.interleavedBlocks;
    }
    return total;
}

// Segments: 0xFF, the marker, then (but for RSTn, SOI, EOI and TEM) a u16
// big-endian length that counts itself. Any marker may follow a run of 0xFF
// fill bytes. The walk follows the decoder's: between segments it looks for
// a marker byte by byte, in entropy-coded data it takes 0xFF... 0x00 as a
// data byte and 0xFF... RSTn as a restart, and it reads zeros past the end.
// whole: the bytes are the whole file, not its first part. A first part's
// walk judges nothing it has not read: a fault found in a segment that the
// part cuts is no fault, and the walk stops at that segment.
//
// The decoder decodes every block a scan covers even when the scan holds
// no data (it reads zeros), so a few bytes per scan would decode the
// picture again and again. A scan is refused when it codes what an earlier
// one coded: a sequential frame codes each component in one scan; a
// progressive one codes each coefficient once, then refines it one bit at
// a time. Within those rules the scans' work is held to kScanWorkPerBlock.
const char* jpegFault(const uint8_t* bytes, size_t size, bool whole)
{
    bool unread = false;   // a byte past a first part was consulted
    auto byteAt = [&](size_t i) {
        if (i < size) return bytes[i];
        if (!whole) unread = true;
        return uint8_t(0);
    };
    auto fault = [&](const char* why) { return unread ? nullptr : why; };
    bool defined[2][4] = {};        // Huffman tables: DC, AC x 4
    bool quantDefined[4] = {};
    FrameComponent components[4];   // of the frame; the decoder takes at most 4
    size_t componentCount = 0;
    bool framed = false, progressive = false;
    uint64_t work = 0, workLimit = 0;
    // The start of image, after any fill bytes.
    size_t pos = 1;
    while (pos < size && bytes[pos] == 0xFF) ++pos;
    if (pos == size || bytes[pos] != 0xD8) return nullptr;
    ++pos;
    while (size - pos >= 2) {
        if (bytes[pos] != 0xFF) {
            ++pos;
            continue;
        }
        const uint8_t marker = bytes[pos + 1];
        pos += 2;
        if (marker == 0xFF) {
            --pos;   // fill byte
            continue;
        }
        if (marker == 0xD9) return nullptr;
        if (marker == 0x01 || (marker >= 0xD0 && marker <= 0xD8)) continue;
        // Before the frame the decoder takes any other frame marker for an
        // unknown segment; say what it is.
        if (const char* coding = unreadCoding(marker); coding && !framed) return coding;
        // The first part of a file may end inside a length field; the rest
        // of the file is not ours to judge.
        if (!whole && size - pos < 2) return nullptr;
        const size_t length = size_t(byteAt(pos)) << 8 | byteAt(pos + 1);
        // The decoder refuses such a segment too, but a walk that stopped
        // here would pass whatever follows unchecked.
        if (length < 2) return fault("a segment is shorter than its length field");
        if (whole && length > size - pos) return "a segment runs past the end of the file";
        const size_t seg = pos + 2, segSize = length - 2;
        if (isReadFrame(marker) && !framed) {
            // The first frame header ends the decoder's header; it refuses
            // any other. Precision, height, width, count, then per
            // component its id, sampling and quantisation table.
            framed = true;
            progressive = marker == 0xC2;
            componentCount = byteAt(seg + 5) <= 4 ? byteAt(seg + 5) : 0;
            for (size_t c = 0; c < componentCount; ++c) {
                const uint8_t sampling = byteAt(seg + 7 + c * 3);
                components[c].id = byteAt(seg + 6 + c * 3);
                components[c].h = sampling >> 4;
                components[c].v = sampling & 15;
                components[c].quant = byteAt(seg + 8 + c * 3);
            }
            const uint32_t height = uint32_t(byteAt(seg + 1)) << 8 | byteAt(seg + 2);
            const uint32_t width = uint32_t(byteAt(seg + 3)) << 8 | byteAt(seg + 4);
            workLimit = kScanWorkPerBlock * layOutFrame(components, componentCount, width, height);
        } else if (marker == 0xDB) {
            // Tables as the decoder reads them: precision and number, then
            // 64 values of 8 or 16 bits, even past the segment's end.
            for (size_t at = seg; at < seg + segSize;) {
                const uint8_t pq = byteAt(at) >> 4, tq = byteAt(at) & 15;
                if (pq > 1 || tq > 3) break;   // the decoder refuses the file
                quantDefined[tq] = true;
                at += pq ? 129 : 65;
            }
        } else if (marker == 0xC4) {
            // A table wherever one starts inside the segment, its counts
            // even past the segment's end.
            for (size_t at = seg; at < seg + segSize;) {
                const uint8_t tc = byteAt(at) >> 4, th = byteAt(at) & 15;
                if (tc > 1 || th > 3) return fault("a Huffman table has a bad class or number");
                size_t symbols = 0;
                for (size_t i = 1; i <= 16; ++i) symbols += byteAt(at + i);
                if (symbols > 256) return fault("a Huffman table holds more than 256 symbols");
                defined[tc][th] = true;
                at += 17 + symbols;
            }
        } else if (marker == 0xDA) {
            // A sequential scan decodes with both tables whatever its
            // spectral selection says; a progressive one with the DC table
            // for coefficient 0, the AC table past it. Each component's
            // quantisation table must be known by its scan, as libjpeg
            // wants it: the decoder would multiply by an undefined one.
            // The header's components are read only where its segment
            // holds them, and a count the decoder refuses is refused first:
            // read from the bytes after it, 5 bytes of header could make
            // the walk read 253 components.
            const size_t n = byteAt(seg);
            if (n == 0) return fault("a scan names no component");
            if (n > 4) return fault("a scan names more than 4 components");
            if (framed && n > componentCount) return fault("a scan names more components than the frame holds");
            if (segSize != 4 + 2 * n) return fault("a scan header's length does not fit its components");
            const uint8_t ss = byteAt(seg + 1 + n * 2), se = byteAt(seg + 2 + n * 2);
            const uint8_t ah = byteAt(seg + 3 + n * 2) >> 4, al = byteAt(seg + 3 + n * 2) & 15;
            const bool usesDc = !progressive || ss == 0, usesAc = !progressive || se > 0;
            // The decoder refuses a scan of a bad band or bit, and fails at
            // the first block of a progressive scan mixing DC and AC or
            // interleaving AC: such scans decode nothing.
            const bool decodes = n >= 1 && n <= 4 &&
                                 (progressive ? ss <= se && se <= 63 && ah <= 13 && al <= 13 && (ss == 0 ? se == 0 : n == 1)
                                              : ss == 0 && ah == 0 && al == 0);
            for (size_t c = 0; c < n; ++c) {
                const uint8_t id = byteAt(seg + 1 + c * 2);
                const uint8_t td = byteAt(seg + 2 + c * 2) >> 4, ta = byteAt(seg + 2 + c * 2) & 15;
                if ((usesDc && (td > 3 || !defined[0][td])) || (usesAc && (ta > 3 || !defined[1][ta])))
                    return fault("a scan uses a Huffman table never defined");
                FrameComponent* f = nullptr;
                for (size_t i = 0; i < componentCount; ++i)
                    if (components[i].id == id) {
                        f = &components[i];
                        break;
                    }
                if (!f) continue;   // the decoder refuses an unknown component
                if (f->quant <= 3 && !quantDefined[f->quant]) return fault("a scan uses a quantisation table never defined");
                if (!decodes || f->h == 0) continue;
                if (!progressive) {
                    if (f->coded) return fault("a scan codes a component an earlier scan coded");
                    f->coded = true;
                    continue;
                }
                for (size_t k = ss; k <= se; ++k) {
                    if (ah == 0 && f->bits[k] >= 0) return fault("a scan codes a coefficient an earlier scan coded");
                    if (ah > 0 && (f->bits[k] != ah || al != ah - 1)) return fault("a scan refines a coefficient out of order");
                    f->bits[k] = int8_t(al);
                }
                work += (n == 1 ? f->ownBlocks : f->interleavedBlocks) * (se - ss + 1 + kScanBlockCost);
                if (work > workLimit) return fault("the scans need more decoding than a picture of its size");
            }
            if (length > size - pos || unread) return nullptr;
            pos += length;
            while (size - pos >= 2) {
                if (bytes[pos] != 0xFF) {
                    ++pos;
                    continue;
                }
                size_t next = pos + 1;
                while (next < size && bytes[next] == 0xFF) ++next;
                if (next < size && (bytes[next] == 0x00 || isRestart(bytes[next]))) {
                    pos = next + 1;
                    continue;
                }
                pos = next - 1;   // the marker's last 0xFF, or the end
                break;
            }
            continue;
        }
        if (length > size - pos || unread) return nullptr;
        pos += length;
    }
    return nullptr;
}

// --- The decoder's loop over a JPEG ---

// A progressive picture's coefficients become pixels only at its end
// marker: a decoder that stops before one (the data ends, or a segment it
// cannot read follows the scans) returns every pixel of a flat colour, and
// one that reaches no scan at all returns a flat picture of any frame.
// readDecoderLoop reads the file as the decoder's loop does: it says
// whether the loop reaches a scan, and where it stops short of an end
// marker, so that the decoder can be given the file cut there and ended
// with one, and shows what the scans decoded, as libjpeg does. Between
// segments the decoder's reading is exact; after a scan's data it takes
// the first marker in it, restarts included unless the file set a restart
// interval.
class DecoderReading {
public:
    static constexpr int kNone = STBI__MARKER_none;
    DecoderReading(const uint8_t* bytes, size_t size) : m_bytes(bytes), m_size(size) {}

    size_t pos() const { return m_pos; }
    bool atEnd() const { return m_pos >= m_size; }
    // Past the end the decoder reads zeros and stays there; a skip may
    // take it further.
    int get8() { return m_pos < m_size ? m_bytes[m_pos++] : 0; }
    int get16() { return get8() << 8 | get8(); }
    void skip(size_t n) { m_pos += n; }
    // A marker where the reading stands: 0xFF, any fill, the marker byte.
    int marker()
    {
        int x = get8();
        if (x != 0xFF) return kNone;
        while (x == 0xFF) x = get8();
        return x;
    }
    // A segment between scans, as the decoder takes it; false where it
    // stops. restartInterval is set by a DRI segment.
    bool segment(int marker, int& restartInterval)
    {
        if (marker == 0xDD) {
            if (get16() != 4) return false;
            restartInterval = get16();
            return true;
        }
        if (marker == 0xDB || marker == 0xC4) {
            int left = get16() - 2;
            while (left > 0) {
                // Precision or class, then the table's number.
                const int q = get8();
                if (q >> 4 > 1 || (q & 15) > 3) return false;
                if (marker == 0xDB) {
                    skip(q >> 4 ? 128 : 64);
                    left -= q >> 4 ? 129 : 65;
                    continue;
                }
                int counts[16], symbols = 0;
                for (int& c : counts) symbols += c = get8();
                if (symbols > 256) return false;
                stbi__huffman table;
                if (!stbi__build_huffman(&table, counts)) return false;
                skip(size_t(symbols));
                left -= 17 + symbols;
            }
            return left == 0;
        }
        if ((marker >= 0xE0 && marker <= 0xEF) || marker == 0xFE) {
            const int length = get16();
            if (length < 2) return false;
            skip(size_t(length - 2));
            return true;
        }
        return false;   // the decoder knows no other
    }
    // Past a scan's entropy-coded data to the first marker in it; its
    // first 0xFF's place, or SIZE_MAX when the data runs to the end.
    size_t scanData(bool restarts, int& found)
    {
        while (m_pos < m_size) {
            if (m_bytes[m_pos++] != 0xFF) continue;
            const size_t at = m_pos - 1;
            while (m_pos < m_size && m_bytes[m_pos] == 0xFF) ++m_pos;
            if (m_pos == m_size) break;
            const int c = m_bytes[m_pos++];
            if (c == 0 || (restarts && isRestart(c))) continue;
            found = c;
            return at;
        }
        return SIZE_MAX;
    }

private:
    const uint8_t* m_bytes;
    size_t m_size;
    size_t m_pos = 0;
};

struct DecoderLoop {
    bool refused = false;        // the decoder refuses the file before its loop ends
    bool progressive = false;
    bool scanned = false;        // the loop reaches a scan
    bool strangerScan = false;   // a scan it reaches names a component the frame does not have
    size_t stop = SIZE_MAX;      // where it stops short of an end marker; SIZE_MAX: it reaches one
};

DecoderLoop readDecoderLoop(const uint8_t* bytes, size_t size)
{
    DecoderLoop loop;
    loop.refused = true;   // until the loop is reached
    DecoderReading r(bytes, size);
    int restartInterval = 0;
    if (r.marker() != 0xD8) return loop;
    int m = r.marker();
    while (!isReadFrame(uint8_t(m))) {
        if (!r.segment(m, restartInterval)) return loop;
        m = r.marker();
        while (m == DecoderReading::kNone) {
            if (r.atEnd()) return loop;
            m = r.marker();
        }
    }
    loop.progressive = m == 0xC2;
    // The frame: length, precision, height, width, count, then per
    // component its id, sampling and quantisation table.
    const int frameLength = r.get16();
    r.skip(1);
    const int height = r.get16();
    r.skip(2);
    const int count = r.get8();
    if (count < 1 || count > 4 || frameLength != 8 + 3 * count) return loop;
    int ids[4] = {};
    for (int c = 0; c < count; ++c) {
        ids[c] = r.get8();
        r.skip(2);
    }
    loop.refused = false;
    size_t markerAt = r.pos();
    for (m = r.marker(); m != 0xD9;) {
        if (m == 0xDA) {
            const int length = r.get16(), n = r.get8();
            if (n < 1 || n > count || length != 6 + 2 * n) {
                loop.refused = true;
                return loop;
            }
            loop.scanned = true;
            for (int i = 0; i < n; ++i) {
                const int id = r.get8();
                r.skip(1);
                if (std::find(ids, ids + count, id) == ids + count) {
                    loop.strangerScan = loop.refused = true;
                    return loop;
                }
            }
            r.skip(3);
            markerAt = r.scanData(restartInterval > 0, m);
            if (markerAt == SIZE_MAX) {
                loop.stop = size;
                return loop;
            }
            if (isRestart(m)) {
                markerAt = r.pos();
                m = r.marker();
            }
            continue;
        }
        if (m == 0xDC) {   // the height, once more; the decoder refuses another
            if (r.get16() != 4 || r.get16() != height) {
                loop.refused = true;
                return loop;
            }
        } else if (!r.segment(m, restartInterval)) {
            loop.stop = std::min(markerAt, size);
            return loop;
        }
        markerAt = r.pos();
        m = r.marker();
    }
    return loop;
}

// --- Decoding ---

// The decoder's own tables (the JPEG decoder's Huffman and quantisation
// tables, about 20 KB) and small buffers.
constexpr size_t kDecoderTables = 64 * 1024;
static_assert(sizeof(stbi__jpeg) <= kDecoderTables / 2);

// Holds the calling thread's decoder calls to a limit while it lives.
class DecoderMemoryScope {
public:
    explicit DecoderMemoryScope(size_t limit) : m_outer(t_memory)
    {
        m_memory.limit = limit;
        t_memory = &m_memory;
    }
    ~DecoderMemoryScope() { t_memory = m_outer; }
    DecoderMemoryScope(const DecoderMemoryScope&) = delete;
    DecoderMemoryScope& operator=(const DecoderMemoryScope&) = delete;
    const DecoderMemory& memory() const { return m_memory; }

private:
    DecoderMemory* m_outer;
    DecoderMemory m_memory;
};

// A progressive JPEG cut where the decoder's loop stops and ended with an
// end marker, or empty when it needs no change. At most the file and two
// bytes.
std::vector<uint8_t> endedJpeg(const uint8_t* bytes, const DecoderLoop& loop)
{
    if (!loop.progressive || !loop.scanned || loop.refused || loop.stop == SIZE_MAX) return {};
    std::vector<uint8_t> out;
    out.reserve(loop.stop + 2);
    out.assign(bytes, bytes + loop.stop);
    out.push_back(0xFF);
    out.push_back(0xD9);
    return out;
}

// The decoder's JPEG load, told whether a progressive picture was turned
// into pixels: its blocks' inverse transform runs only then, so a loop
// that stopped where readDecoderLoop did not foresee is seen, never shown.
thread_local void (*t_inverseTransform)(stbi_uc*, int, short*) = nullptr;
thread_local bool t_transformed = false;

void countedInverseTransform(stbi_uc* out, int stride, short* data)
{
    t_transformed = true;
    t_inverseTransform(out, stride, data);
}

uint8_t* loadJpeg(const uint8_t* bytes, size_t size, int channels, int& width, int& height, bool& unfinished)
{
    stbi__context context;
    stbi__start_mem(&context, bytes, int(size));
    auto* j = static_cast<stbi__jpeg*>(stbi__malloc(sizeof(stbi__jpeg)));
    if (!j) {
        stbi__err("outofmem", "Out of memory");
        return nullptr;
    }
    memset(j, 0, sizeof *j);
    j->s = &context;
    stbi__setup_jpeg(j);
    t_inverseTransform = j->idct_block_kernel;
    t_transformed = false;
    j->idct_block_kernel = countedInverseTransform;
    int comp = 0;
    uint8_t* pixels = load_jpeg_image(j, &width, &height, &comp, channels);
    unfinished = pixels && j->progressive && !t_transformed;
    STBI_FREE(j);
    return pixels;
}

// The decoder leaves its reason (one a thread) as it was where it fails
// without one, and sets one where it goes on: each decode starts clear.
void clearDecoderReason()
{
    stbi__g_failure_reason = nullptr;
}

// The decoder's reason, or ours where it gives none.
std::string failureReason(const char* ours)
{
    const char* why = stbi_failure_reason();
    return why && *why ? why : ours;
}

// A limit and the copy's size: a limit of no bound stays one.
size_t addToLimit(size_t limit, size_t bytes)
{
    return bytes > SIZE_MAX - limit ? SIZE_MAX : limit + bytes;
}

} // namespace

// What decoding a width x height picture from a file of fileSize bytes may
// hold at once. A PNG: its data chunks gathered into one block, grown by
// doubling (old and new block, three times the file at most), beside the
// inflated rows, grown the same way; then those rows, the picture and one
// interlace pass; then a conversion. A JPEG: per component its samples and
// coefficients, then the picture. Each at the widest pixel the formats
// have, 16-bit RGBA, on a size rounded up to whole JPEG blocks: four such
// pictures cover every step.
size_t pictureDecodeMemoryLimit(size_t fileSize, int32_t width, int32_t height)
{
    if (width > (1 << 24) || height > (1 << 24)) return SIZE_MAX;   // the decoder refuses such sizes
    const uint64_t widest = 8 * (uint64_t(width) + 32) * (uint64_t(height) + 32);
    const uint64_t limit = 3 * uint64_t(fileSize) + 4 * widest + kDecoderTables;
    return limit > SIZE_MAX ? SIZE_MAX : size_t(limit);
}

// Safety: the decoder sizes a buffer by a PNG data chunk's claimed length
// before reading it, copies an empty first data chunk to a null pointer,
// names an unknown critical chunk in a buffer shared by all threads, writes
// past a Huffman table of more than 256 symbols and reads a Huffman or
// quantisation table no segment defined, and looks up indices past a short
// palette in memory it never clears; such files are refused first (empty
// data chunks left out, short palettes completed), the tables after scan
// data too (DecodeAhead.StructuresTheDecoderTrustsAreCheckedFirst,
// DecodeAhead.PixelsPastAShortPaletteAreBlack,
// DecodeAhead.ScanDataIsWalkedAsTheDecoderReadsIt,
// DecodeAhead.CorruptFilesGiveAReasonAndNothingUndefined,
// DecodeAheadThreads.EachThreadGetsItsOwnReason).
std::string pictureBytesFault(const uint8_t* bytes, size_t size, bool whole)
{
    if (bytes && isPng(bytes, size)) return whole ? pngFault(bytes, size) : "";
    const char* fault = nullptr;
    if (bytes && size >= 2 && bytes[0] == 0xFF) fault = jpegFault(bytes, size, whole);
    return fault ? fault : "";
}

// A PNG's size is its header chunk's: the decoder reads on to the first
// data chunk, which large metadata may put past the first part of a file,
// and a picture whose size is refused need not be read further.
bool readPictureSize(const uint8_t* bytes, size_t size, int32_t& width, int32_t& height)
{
    if (!bytes || size > size_t(INT32_MAX)) return false;
    if (isPng(bytes, size)) {
        const size_t header = pngHeaderData(bytes, size);
        if (header == 0 || size - header < 8) return false;
        const uint32_t w = be32(bytes + header), h = be32(bytes + header + 4);
        if (w == 0 || h == 0 || w > uint32_t(INT32_MAX) || h > uint32_t(INT32_MAX)) return false;
        width = int32_t(w);
        height = int32_t(h);
        return true;
    }
    DecoderMemoryScope scope(kDecoderTables);
    clearDecoderReason();
    int w = 0, h = 0, comp = 0;
    if (!stbi_info_from_memory(bytes, int(size), &w, &h, &comp)) return false;
    width = w;
    height = h;
    return true;
}

DecodedImage decodePictureBytes(const uint8_t* bytes, size_t size, int channels, const PictureSizeCheck& refuse)
{
    DecodedImage out;
    if (!bytes || size == 0) {
        out.error = "the file is empty";
        return out;
    }
    if (size > size_t(INT32_MAX)) {
        out.error = "the file is larger than any picture may be";
        return out;
    }
    // A PNG's size is read from its header chunk alone, so a refused size
    // is told first, whatever follows; a JPEG's is read by the decoder, so
    // only after the checks.
    const bool png = isPng(bytes, size);
    int32_t w = 0, h = 0;
    const bool pngSized = png && readPictureSize(bytes, size, w, h);
    std::string why = pngSized ? refuse(w, h) : "";
    if (why.empty()) why = pictureBytesFault(bytes, size, true);
    if (why.empty() && !pngSized) {
        if (png)
            why = "the header chunk announces no size";
        else
            why = readPictureSize(bytes, size, w, h) ? refuse(w, h) : failureReason("the picture's header cannot be read");
    }
    const DecoderLoop loop = png || !why.empty() ? DecoderLoop{} : readDecoderLoop(bytes, size);
    // Nothing of the picture would be decoded: a flat picture is no picture.
    if (why.empty() && !png && !loop.refused && !loop.scanned) why = "the JPEG holds no scan the decoder reaches";
    if (!why.empty()) {
        out.error = why;
        return out;
    }
    // The copy holds at most the file and one palette, or two bytes more,
    // and counts in what the decode holds.
    const std::vector<uint8_t> copy = png ? decoderCopy(bytes, size) : endedJpeg(bytes, loop);
    DecoderMemoryScope scope(addToLimit(pictureDecodeMemoryLimit(size, w, h), copy.size()));
    admit(copy.size());
    if (!copy.empty()) {
        bytes = copy.data();
        size = copy.size();
    }
    int decodedW = 0, decodedH = 0, comp = 0;
    bool unfinished = false;
    clearDecoderReason();
    if (png)
        out.pixels = stbi_load_from_memory(bytes, int(size), &decodedW, &decodedH, &comp, channels);
    else
        out.pixels = loadJpeg(bytes, size, channels, decodedW, decodedH, unfinished);
    out.peakBytes = scope.memory().peak;
    if (unfinished) {
        freePicturePixels(out.pixels);
        out.pixels = nullptr;
        out.error = "the JPEG's scans stop where the decoder cannot finish the picture";
    } else if (out.pixels) {
        out.width = decodedW;
        out.height = decodedH;
    } else if (scope.memory().refused) {
        char text[96];
        snprintf(text, sizeof text, "the data needs more memory than a %dx%d picture", w, h);
        out.error = text;
    } else if (png) {
        // Where it gives no reason: a compressed block of a type deflate
        // does not have.
        out.error = failureReason("the compressed picture data is corrupt");
    } else {
        out.error = failureReason(loop.strangerScan ? "a scan names a component the frame does not have"
                                                    : "the JPEG is corrupt where the decoder names no fault");
    }
    return out;
}

void freeDecodedImage(DecodedImage& image)
{
    freePicturePixels(image.pixels);
    image.pixels = nullptr;
}

// Outside any decode's limit: the pixels outlive it.
void freePicturePixels(uint8_t* pixels)
{
    if (pixels) stbi_image_free(pixels);
}
