#include "data/explode.h"

// Index:
//   --- Shannon-Fano trees ---   descriptions, code assignment, lookup tables
//   --- Implode decoding ---     explodePakEntry
//   --- Deflate ---              inflatePakEntry (zlib)

#include <algorithm>
#include <cstring>
#include <vector>
#include <zlib.h>

namespace {

// --- Shannon-Fano trees ---

// A lookup entry: a leaf (value and full code length), a link to a sub-table
// (offset and its width), or an invalid code.
struct Entry {
    uint32_t value = 0;   // leaf: the tree value; link: sub-table offset
    uint8_t bits = 0;     // leaf: code length; link: sub-table width
    uint8_t kind = 0;     // 0 invalid, 1 leaf, 2 link
};

struct Tree {
    std::vector<Entry> table;   // primary (1 << width entries) then sub-tables
    int width = 0;
};

enum class TreeBuild { ok, failed };

// Bytes of the descriptions: input past compressedSize reads as zero.
struct ByteReader {
    const uint8_t* data;
    uint32_t size;
    uint32_t pos;
    uint8_t next() { return pos < size ? data[pos++] : (pos++, 0); }
};

// Description: a byte holding the pair count - 1, then pairs of
// (count - 1) << 4 | (bit length - 1), lengths given in value order.
// Returns how many lengths it gave; a pair that would overrun the tree ends
// the description.
int readDescription(ByteReader& r, uint8_t* lengths, int numValues)
{
    const int pairs = r.next() + 1;
    int filled = 0;
    for (int i = 0; i < pairs; ++i) {
        const uint8_t b = r.next();
        const int count = (b >> 4) + 1;
        const int length = (b & 15) + 1;
        if (count > numValues - filled)
            break;
        memset(lengths + filled, length, count);
        filled += count;
    }
    return filled;
}

uint32_t reverseBits(uint32_t code, int length)
{
    uint32_t r = 0;
    for (int i = 0; i < length; ++i) {
        r = (r << 1) | (code & 1);
        code >>= 1;
    }
    return r;
}

// Codes are assigned from the longest lengths (highest value first) upward,
// and sent most significant bit first; the table is indexed by the stream's
// next bits, least significant first, so each code goes in bit-reversed.
TreeBuild buildTree(Tree& tree, const uint8_t* lengths, int numValues, int width)
{
    uint32_t kraft = 0;   // in units of 2^-16
    for (int v = 0; v < numValues; ++v)
        kraft += 1u << (16 - lengths[v]);
    if (kraft > 65536)
        return TreeBuild::failed;   // over-subscribed: no code can be trusted
    // An incomplete tree is built: its unused codes are invalid entries that
    // end the decode when met.

    int order[256];
    for (int v = 0; v < numValues; ++v)
        order[v] = v;
    std::stable_sort(order, order + numValues, [&](int a, int b) { return lengths[a] < lengths[b]; });

    uint32_t codes[256];
    uint32_t code = 0, inc = 0;
    int last = 0;
    for (int i = numValues - 1; i >= 0; --i) {
        const int v = order[i];
        code += inc;
        if (lengths[v] != last) {
            last = lengths[v];
            inc = 1u << (16 - last);
            // Safety: in an incomplete tree the running code can sit inside a
            // shorter code's range, and two values would share a prefix; such
            // a tree is not built (explodeTest TreesThatCannotBeBuiltDecodeNothing).
            if (code & (inc - 1))
                return TreeBuild::failed;
        }
        codes[v] = reverseBits(code >> (16 - lengths[v]), lengths[v]);
    }

    // Widest code under each primary slot decides its sub-table's width.
    const uint32_t primary = 1u << width;
    uint8_t subWidth[512] = {};
    for (int v = 0; v < numValues; ++v)
        if (lengths[v] > width) {
            uint8_t& w = subWidth[codes[v] & (primary - 1)];
            w = std::max<uint8_t>(w, static_cast<uint8_t>(lengths[v] - width));
        }
    size_t total = primary;
    for (uint32_t p = 0; p < primary; ++p)
        if (subWidth[p])
            total += size_t(1) << subWidth[p];
    tree.width = width;
    tree.table.assign(total, Entry{});
    size_t next = primary;
    for (uint32_t p = 0; p < primary; ++p)
        if (subWidth[p]) {
            tree.table[p] = Entry{static_cast<uint32_t>(next), subWidth[p], 2};
            next += size_t(1) << subWidth[p];
        }

    for (int v = 0; v < numValues; ++v) {
        const int len = lengths[v];
        const Entry leaf{static_cast<uint32_t>(v), static_cast<uint8_t>(len), 1};
        if (len <= width) {
            for (uint32_t k = codes[v]; k < primary; k += 1u << len)
                tree.table[k] = leaf;
        } else {
            const Entry& link = tree.table[codes[v] & (primary - 1)];
            if (link.kind != 2)
                return TreeBuild::failed;   // unreachable for prefix-free codes
            const int subLen = len - width;
            const uint32_t subSize = 1u << link.bits;
            Entry* sub = &tree.table[link.value];
            for (uint32_t k = codes[v] >> width; k < subSize; k += 1u << subLen)
                sub[k] = leaf;
        }
    }
    return TreeBuild::ok;
}

// Per-thread tables, kept between calls so that a call allocates nothing once warm.
struct Trees {
    Tree literal, length, distance;
};
thread_local Trees t_trees;

// --- Implode decoding ---

class BitReader {
public:
    BitReader(const uint8_t* data, uint32_t size, uint32_t pos)
        : m_in(data + std::min(pos, size)), m_end(data + size)
    {
    }

    // Keeps at least 56 bits ready; input past the end reads as zero.
    void refill()
    {
        if (m_end - m_in >= 8) {
            uint64_t word;
            memcpy(&word, m_in, 8);
            m_bits |= word << m_count;   // little-endian host
            m_in += (63 - m_count) >> 3;
            m_count |= 56;
            return;
        }
        while (m_count <= 56) {
            const uint64_t byte = m_in < m_end ? *m_in++ : 0;
            m_bits |= byte << m_count;
            m_count += 8;
        }
    }
    uint32_t peek(int n) const { return static_cast<uint32_t>(m_bits & ((uint64_t(1) << n) - 1)); }
    void drop(int n)
    {
        m_bits >>= n;
        m_count -= n;
    }
    uint32_t take(int n)
    {
        const uint32_t v = peek(n);
        drop(n);
        return v;
    }
    // Next value of the tree, or -1 for an invalid code.
    int decode(const Tree& tree)
    {
        const Entry* e = &tree.table[peek(tree.width)];
        if (e->kind == 2)
            e = &tree.table[e->value + ((m_bits >> tree.width) & ((uint64_t(1) << e->bits) - 1))];
        if (e->kind != 1)
            return -1;
        drop(e->bits);
        return static_cast<int>(e->value);
    }

private:
    const uint8_t* m_in;
    const uint8_t* m_end;
    uint64_t m_bits = 0;
    int m_count = 0;
};

// Copies length bytes from distance back; bytes before the output's start are zero.
inline void copyMatch(uint8_t* out, size_t& pos, size_t length, size_t distance, size_t outSize)
{
    if (distance > pos) {
        const size_t zeros = std::min(length, distance - pos);
        memset(out + pos, 0, zeros);
        pos += zeros;
        length -= zeros;
    }
    if (length == 0)
        return;
    uint8_t* dst = out + pos;
    const uint8_t* src = dst - distance;
    if (distance == 1) {
        memset(dst, *src, length);
    } else if (distance >= 8 && outSize - pos >= length + 8) {
        // 8-byte steps may write up to 7 bytes past the match; later output
        // overwrites them and the slack keeps them inside the buffer.
        for (size_t i = 0; i < length; i += 8)
            memcpy(dst + i, src + i, 8);
    } else {
        for (size_t i = 0; i < length; ++i)
            dst[i] = src[i];
    }
    pos += length;
}

}  // namespace

int32_t explodePakEntry(const uint8_t* stored, uint8_t* out, uint32_t compressedSize, int32_t uncompressedSize,
                        int16_t info)
{
    if (uncompressedSize <= 0)
        return 0;
    const size_t outSize = static_cast<size_t>(uncompressedSize);
    const bool literalTree = (info & 0x04) != 0;
    const int lowBits = (info & 0x02) ? 7 : 6;
    const size_t minMatch = literalTree ? 3 : 2;

    // Lookup widths of the method: literals 9 bits, lengths 7, distances 7
    // (8 for streams above 200,000 bytes).
    Trees& trees = t_trees;
    ByteReader r{stored, compressedSize, 0};
    uint8_t lengths[256];
    if (literalTree) {
        if (readDescription(r, lengths, 256) != 256 || buildTree(trees.literal, lengths, 256, 9) != TreeBuild::ok)
            return 0;
    }
    if (readDescription(r, lengths, 64) != 64 || buildTree(trees.length, lengths, 64, 7) != TreeBuild::ok)
        return 0;
    if (readDescription(r, lengths, 64) != 64 ||
        buildTree(trees.distance, lengths, 64, compressedSize > 200000 ? 8 : 7) != TreeBuild::ok)
        return 0;

    BitReader bits(stored, compressedSize, r.pos);
    size_t pos = 0;
    bool invalid = false;
    while (pos < outSize) {
        bits.refill();   // 56 bits cover the longest symbol (1 + 7 + 16 + 16 + 8)
        if (bits.take(1)) {
            if (literalTree) {
                const int v = bits.decode(trees.literal);
                if (v < 0) {
                    invalid = true;
                    break;
                }
                out[pos++] = static_cast<uint8_t>(v);
            } else {
                out[pos++] = static_cast<uint8_t>(bits.take(8));
            }
            continue;
        }
        const uint32_t low = bits.take(lowBits);
        const int high = bits.decode(trees.distance);
        if (high < 0) {
            invalid = true;
            break;
        }
        const int lengthCode = bits.decode(trees.length);
        if (lengthCode < 0) {
            invalid = true;
            break;
        }
        size_t length = static_cast<size_t>(lengthCode) + minMatch;
        if (lengthCode == 63)
            length += bits.take(8);
        const size_t distance = ((static_cast<size_t>(high) << lowBits) | low) + 1;
        copyMatch(out, pos, std::min(length, outSize - pos), distance, outSize);
    }
    if (invalid) {
        // Quirk: output goes through a 32 KiB window flushed each time it
        // fills; an invalid code ends the decode without the last flush, so
        // the bytes since the last full window are lost (zero here).
        const size_t flushed = pos & ~size_t(32767);
        memset(out + flushed, 0, std::min(outSize, pos + 8) - flushed);
    }
    return 0;
}

// --- Deflate ---

int32_t inflatePakEntry(const uint8_t* stored, uint8_t* out, int32_t compressedSize, int32_t uncompressedSize)
{
    if (compressedSize <= 0 || uncompressedSize <= 0)
        return 0;
    z_stream stream{};
    stream.next_in = const_cast<Bytef*>(stored);
    stream.avail_in = static_cast<uInt>(compressedSize);
    stream.next_out = out;
    stream.avail_out = static_cast<uInt>(uncompressedSize);
    if (inflateInit2(&stream, -15) != Z_OK)
        return 0;
    // One call: zlib stops at the first error or when the output is full.
    inflate(&stream, Z_SYNC_FLUSH);
    inflateEnd(&stream);
    return 0;
}
