/*
 * Encodes 8-bit grey, RGB or RGBA pixels as a PNG file in memory. Each row gets a filter byte of
 * 0, and all rows are compressed as one zlib stream. The result is the signature followed by IHDR,
 * IDAT and IEND chunks, each written by putChunk.
 */
#include "data/pngWriter.h"

#include <algorithm>
#include <vector>
#include <zlib.h>

namespace {

void putU32(std::string& out, uint32_t v)
{
    // Big-endian, as PNG stores every length and header number.
    out.push_back(char(v >> 24));
    out.push_back(char(v >> 16));
    out.push_back(char(v >> 8));
    out.push_back(char(v));
}

void putChunk(std::string& out, const char type[4], const uint8_t* data, size_t size)
{
    putU32(out, uint32_t(size));
    const size_t start = out.size();
    out.append(type, 4);
    if (size) out.append(reinterpret_cast<const char*>(data), size);
    // The CRC covers the type and the data but not the length, so it starts at start, where the
    // type begins.
    const uLong crc = crc32(0L, reinterpret_cast<const Bytef*>(out.data() + start), uInt(size + 4));
    putU32(out, uint32_t(crc));
}

} // namespace

std::string encodePng(const uint8_t* pixels, int32_t width, int32_t height, int32_t channels, int32_t stride,
                      int32_t level)
{
    uint8_t colourType = 0;
    switch (channels) {
    case 1: colourType = 0; break;
    case 3: colourType = 2; break;
    case 4: colourType = 6; break;
    default: return {};
    }
    const size_t rowBytes = size_t(width) * size_t(channels);
    if (!pixels || width <= 0 || height <= 0 || width > 65535 || height > 65535)
        return {};
    // A stride above width x channels skips the padding bytes after each row. A smaller stride
    // would make rows overlap and is refused.
    if (stride == 0) stride = int32_t(rowBytes);
    if (size_t(stride) < rowBytes)
        return {};

    // Filter 0 on every row: simple and plenty for 320x200 exports.
    std::vector<uint8_t> raw((rowBytes + 1) * size_t(height));
    for (int32_t y = 0; y < height; ++y) {
        // Each row takes rowBytes + 1 bytes. For 320 RGB pixels that is a leading 0 filter byte
        // and 960 pixel bytes, 961 in all.
        uint8_t* row = raw.data() + size_t(y) * (rowBytes + 1);
        row[0] = 0;
        std::copy_n(pixels + size_t(y) * size_t(stride), rowBytes, row + 1);
    }
    uLongf packedSize = compressBound(uLong(raw.size()));
    std::vector<uint8_t> packed(packedSize);
    if (compress2(packed.data(), &packedSize, raw.data(), uLong(raw.size()), level) != Z_OK)
        return {};

    std::string out("\x89PNG\r\n\x1a\n", 8);
    // Bytes 10 to 12 (compression, filter, interlace) stay 0: the standard deflate method, the
    // standard filter set, and no interlacing.
    uint8_t header[13] = {};
    for (int i = 0; i < 4; ++i) {
        header[i] = uint8_t(uint32_t(width) >> (24 - 8 * i));
        header[4 + i] = uint8_t(uint32_t(height) >> (24 - 8 * i));
    }
    header[8] = 8;   // bit depth
    header[9] = colourType;
    putChunk(out, "IHDR", header, sizeof header);
    putChunk(out, "IDAT", packed.data(), packedSize);
    putChunk(out, "IEND", nullptr, 0);
    return out;
}
