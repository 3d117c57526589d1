#include "audio/voc.h"

#include <cstdio>
#include <cstring>
#include <new>
#include <vector>

// File header:
//   char[20] "Creative Voice File" 0x1A
//   u16 headerSize   offset of the first block, 26..size
//   u16 version, u16 check   not read
// Block: u8 type, u24 length L of what follows, then by type
//   0 end | 1 u8 timeConstant, u8 codec, L-2 samples | 2 L samples
//   8 u16 timeConstant, u8 pack, u8 mode (0 mono, 1 stereo): the format
//     of the next type 1 block, whose own time constant is then not read
//   9 u32 rate, u8 bits, u8 channels, u16 codec, u32 reserved, L-12 samples
//   other: skipped by its length

static const char kVocSignature[20] = {'C', 'r', 'e', 'a', 't', 'i', 'v', 'e', ' ', 'V',
                                       'o', 'i', 'c', 'e', ' ', 'F', 'i', 'l', 'e', 0x1A};

static uint32_t readU16le(const uint8_t* p) { return (uint32_t)p[0] | ((uint32_t)p[1] << 8); }
static uint32_t readU24le(const uint8_t* p) { return readU16le(p) | ((uint32_t)p[2] << 16); }
static uint32_t readU32le(const uint8_t* p) { return readU24le(p) | ((uint32_t)p[3] << 24); }

static void writeU16le(uint8_t* p, uint32_t v)
{
    p[0] = (uint8_t)v;
    p[1] = (uint8_t)(v >> 8);
}

static void writeU32le(uint8_t* p, uint32_t v)
{
    writeU16le(p, v);
    writeU16le(p + 2, v >> 16);
}

bool hasVocSignature(const uint8_t* data, size_t size)
{
    return data && size >= sizeof(kVocSignature) && memcmp(data, kVocSignature, sizeof(kVocSignature)) == 0;
}

bool convertVocToWav(const uint8_t* data, size_t size, uint8_t** outWav, size_t* outSize)
{
    if (!data || !outWav || !outSize)
        return false;
    *outWav = nullptr;
    *outSize = 0;
    if (size < 26 || !hasVocSignature(data, size))
        return false;
    size_t headerSize = readU16le(data + 20);
    if (headerSize < 26 || headerSize > size)
        return false;

    std::vector<uint8_t> pcm;
    pcm.reserve(size);
    uint32_t rate = 0, bits = 8, channels = 1;
    bool formatSet = false;
    // A type 8 block waiting for its type 1 block.
    bool extended = false;
    uint32_t extendedRate = 0, extendedChannels = 1;

    size_t pos = headerSize;
    while (pos < size) {
        uint8_t type = data[pos];
        if (type == 0)
            break;
        if (size - pos < 4)
            break;
        size_t length = readU24le(data + pos + 1);
        // Safety: the length is checked against what is left of the file
        // before any byte of the block is read (vocTest.TruncatedLastBlockKeepsEarlierBlocks).
        if (length > size - pos - 4) {
            printf("[VO] VOC block type %d truncated at offset %zu\n", type, pos);
            break;
        }
        const uint8_t* body = data + pos + 4;
        switch (type) {
        case 1:
            if (length < 2)
                break;
            if (body[1] != 0) {
                printf("[VO] VOC unsupported codec %d in type 1 block\n", body[1]);
                break;
            }
            if (!formatSet) {
                rate = extended ? extendedRate : 1000000u / (256u - body[0]);
                bits = 8;
                channels = extended ? extendedChannels : 1;
                formatSet = true;
            }
            extended = false;
            pcm.insert(pcm.end(), body + 2, body + length);
            break;
        case 8:
            if (length < 4)
                break;
            if (body[2] != 0) {
                printf("[VO] VOC unsupported codec %d in type 8 block\n", body[2]);
                break;
            }
            // Stereo files carry this block: their type 1 time constant
            // does not give the rate (vocExtendedTest).
            extendedChannels = body[3] != 0 ? 2 : 1;
            extendedRate = 256000000u / (extendedChannels * (65536u - readU16le(body)));
            extended = true;
            break;
        case 2:
            pcm.insert(pcm.end(), body, body + length);
            break;
        case 9: {
            if (length < 12)
                break;
            uint32_t codec = readU16le(body + 6);
            if (codec != 0) {
                printf("[VO] VOC unsupported codec %d in type 9 block\n", (int)codec);
                break;
            }
            if (!formatSet) {
                rate = readU32le(body);
                bits = body[4];
                channels = body[5];
                formatSet = true;
            }
            pcm.insert(pcm.end(), body + 12, body + length);
            break;
        }
        default:
            break;
        }
        pos += 4 + length;
    }

    if (!formatSet || pcm.empty()) {
        printf("[VO] VOC file contained no playable audio data\n");
        return false;
    }
    // Safety: a RIFF size field holds 32 bits.
    if (pcm.size() > 0xFFFFFFFFu - 44u)
        return false;

    size_t total = 44 + pcm.size();
    uint8_t* wav = new (std::nothrow) uint8_t[total];
    if (!wav)
        return false;
    uint32_t blockAlign = ((bits / 8) * channels) & 0xFFFF;
    memcpy(wav, "RIFF", 4);
    writeU32le(wav + 4, (uint32_t)(total - 8));
    memcpy(wav + 8, "WAVE", 4);
    memcpy(wav + 12, "fmt ", 4);
    writeU32le(wav + 16, 16);
    writeU16le(wav + 20, 1);
    writeU16le(wav + 22, channels);
    writeU32le(wav + 24, rate);
    writeU32le(wav + 28, rate * blockAlign);
    writeU16le(wav + 32, blockAlign);
    writeU16le(wav + 34, bits);
    memcpy(wav + 36, "data", 4);
    writeU32le(wav + 40, (uint32_t)pcm.size());
    memcpy(wav + 44, pcm.data(), pcm.size());
    *outWav = wav;
    *outSize = total;
    return true;
}
