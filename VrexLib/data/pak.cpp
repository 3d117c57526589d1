/*
 * Reads PAK archives without keeping state: every public call opens the archive through GameFile,
 * reads the table of 32-bit offsets from byte 4 and then an entry header, with each read bounded
 * by the file size. The data is copied or decoded into a zeroed calloc buffer that the caller
 * frees. Damaged input does not fail the caller: a missing entry, an unknown coding flag and a
 * failed allocation each give a zeroed 4,096-byte buffer, and short reads are padded with zeros.
 * Only loadPakOrFatal, loadFileOrFatal and fatalFileError end the program, after a log line and a
 * message box.
 */
#include "data/pak.h"

// Index:
//   --- Entry headers ---   table slot, header and name, bounded by the file
//   --- Loaders ---         getPakNumFiles, getPakSize, loadPak, loadPakToPtr
//   --- Whole files and the fatal error ---

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "data/explode.h"
#include "data/gameFile.h"
#include "platform/messageBox.h"
#include "platform/platformMain.h"

// Written only by loadFileOrFatal after its read; the PAK loaders leave it as it is.
int32_t loadedFileSize = 0;

namespace {

std::string pakFileName(const char* name)
{
    return std::string(name) + ".PAK";
}

// Reads n bytes at pos; false when any of them lies outside the file.
bool readAt(GameFile& f, int64_t fileSize, int64_t pos, void* out, size_t n)
{
    // The comparison is unsigned and pos is already known to be at most fileSize, so fileSize -
    // pos cannot go negative: with fileSize 100, pos 98 and n 4, 4 > 2 refuses the read.
    if (pos < 0 || pos > fileSize || static_cast<uint64_t>(n) > static_cast<uint64_t>(fileSize - pos))
        return false;
    if (!f.seek(pos, SEEK_SET))
        return false;
    return f.read(out, n) == n;
}

uint32_t u32le(const uint8_t* p)
{
    // The top byte is widened to uint32_t before the shift so that values of 0x80 and above do not
    // land in int's sign bit.
    return p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<uint32_t>(p[3]) << 24);
}

uint32_t applySizeRule(uint32_t size)
{
    // Zero and anything over 16,777,216 become 4,096, so a damaged field never asks for more than
    // 16 MiB: 20,000,000 gives 4,096, while 1,000 stays 1,000.
    return (size == 0 || size > kPakMaxEntrySize) ? kPakDummySize : size;
}

// Opened archive's entry count, or 0 when the table cannot be read.
int32_t numFilesOf(GameFile& f, int64_t fileSize, const char* name)
{
    uint8_t b[4];
    if (!readAt(f, fileSize, 4, b, 4))
        return 0;
    // The first offset also marks where the table ends: a first offset of 44 gives 44/4 - 1 = 10
    // entries, and a first offset of 0 wraps round to 0xFFFFFFFF, which the test below turns into
    // 0.
    const uint32_t count = u32le(b) / 4 - 1;
    // Safety: a first offset below 4 would give a negative count, and one past
    // the end a count of entries whose offsets the file cannot hold, which a
    // caller would walk one by one (pakTest NumFiles).
    const int64_t slots = (fileSize - 4) / 4;
    // For a 100-byte file whose first offset is 1,000, the count is 249, but only (100 - 4)/4 = 24
    // slots fit, so 24 is returned.
    if (count > 0x7FFFFFFFu || count > slots) {
        printf("[PAK] %s: first offset %u does not fit the file (%lld bytes), taking %lld entries\n", name, u32le(b),
               static_cast<long long>(fileSize), static_cast<long long>(count > 0x7FFFFFFFu ? 0 : slots));
        return count > 0x7FFFFFFFu ? 0 : static_cast<int32_t>(slots);
    }
    return static_cast<int32_t>(count);
}

PakEntryStatus readHeader(GameFile& f, const char* name, int32_t index, PakEntryHeader& out)
{
    const int64_t fileSize = f.size();
    // Safety: a negative index would seek before the table (pakTest EntryMissingCases).
    if (index < 0) {
        printf("[PAK] %s: entry %d has a negative index, treated as missing\n", name, index);
        return PakEntryStatus::missing;
    }
    uint8_t b[16];
    // Entry 3's offset sits at byte 16; the 64-bit product keeps 4 * index from overflowing for
    // large indices.
    const int64_t slot = 4 + 4 * static_cast<int64_t>(index);
    if (!readAt(f, fileSize, slot, b, 4)) {
        printf("[PAK] %s: entry %d has no offset in the file (%lld bytes), treated as missing\n", name, index,
               static_cast<long long>(fileSize));
        return PakEntryStatus::missing;
    }
    PakEntryHeader h;
    h.entryOffset = u32le(b);
    int64_t pos = h.entryOffset;
    if (!readAt(f, fileSize, pos, b, 4)) {
        printf("[PAK] %s: entry %d header at %lld lies past the end of the file (%lld bytes), treated as missing\n",
               name, index, static_cast<long long>(pos), static_cast<long long>(fileSize));
        return PakEntryStatus::missing;
    }
    h.extraHeaderSize = u32le(b);
    pos += 4;
    // With N = 8 the size fields start at entryOffset + 8; with N = 0 they start at entryOffset +
    // 4.
    if (h.extraHeaderSize != 0)
        pos += static_cast<int64_t>(h.extraHeaderSize) - 4;   // N < 4 steps back, as the format reads
    if (!readAt(f, fileSize, pos, b, 12)) {
        printf("[PAK] %s: entry %d header at %lld lies past the end of the file (%lld bytes), treated as missing\n",
               name, index, static_cast<long long>(pos), static_cast<long long>(fileSize));
        return PakEntryStatus::missing;
    }
    h.rawCompressedSize = u32le(b);
    h.rawUncompressedSize = u32le(b + 4);
    h.compressionFlag = b[8];
    h.info = b[9];
    // The value is read as signed 16 bits, so a stored value of 0x8000 or more is negative and is
    // refused below.
    h.nameLength = static_cast<int16_t>(b[10] | (b[11] << 8));
    pos += 12;
    if (h.nameLength < 0 || h.nameLength > fileSize - pos) {
        printf("[PAK] %s: entry %d has a name length of %d past the end of the file, treated as missing\n", name,
               index, h.nameLength);
        return PakEntryStatus::missing;
    }
    h.dataOffset = pos + h.nameLength;
    // The loaders use only the ruled sizes; the raw ones are kept in out exactly as stored.
    h.compressedSize = applySizeRule(h.rawCompressedSize);
    h.uncompressedSize = applySizeRule(h.rawUncompressedSize);
    out = h;
    return PakEntryStatus::ok;
}

void warnIndex(const char* what, const char* name, int32_t index)
{
    // Counting the entries opens the archive one more time for every warned call.
    const int32_t n = getPakNumFiles(name);
    // Quirk: the warning does not stop the read; an index past the table reads on.
    if (index < 0 || index >= n)
        printf("[PAK] Warning: DOS buffer skipover - %s index %d for '%s' (numFiles=%d)\n", what, index, name, n);
}

// Reads count bytes of data into out; a short read leaves the rest zero.
// index < 0: a whole file rather than an entry.
void readData(GameFile& f, const char* name, int32_t index, int64_t pos, uint8_t* out, size_t count)
{
    size_t got = 0;
    // A failed seek leaves got at 0, so the whole buffer is zeroed and logged.
    if (f.seek(pos, SEEK_SET))
        got = f.read(out, count);
    if (got < count && index < 0)
        printf("[FILE] %s: read cut short (%zu of %zu bytes), the rest is zero\n", name, got, count);
    else if (got < count)
        printf("[PAK] %s: entry %d data cut short (%zu of %zu bytes), the rest is zero\n", name, index, got, count);
    if (got < count) {
        memset(out + got, 0, count - got);
    }
}

}  // namespace

// --- Entry headers ---

PakEntryStatus readPakEntryHeader(const char* name, int32_t index, PakEntryHeader& out)
{
    GameFile f;
    if (!f.open(pakFileName(name).c_str()))
        return PakEntryStatus::noArchive;
    return readHeader(f, name, index, out);
}

int32_t pakDecodedSize(const PakEntryHeader& h)
{
    // An unknown flag gives 0 here, although loadPak hands back a 4,096-byte dummy for it, so
    // loadPakToPtr copies nothing for such an entry.
    switch (h.compressionFlag) {
    case 0: return static_cast<int32_t>(h.compressedSize);
    case 1:
    case 4: return static_cast<int32_t>(h.uncompressedSize);
    default: return 0;
    }
}

const char* pakCodingName(uint8_t compressionFlag)
{
    switch (compressionFlag) {
    case 0: return "stored";
    case 1: return "implode";
    case 4: return "deflate";
    default: return "unknown";
    }
}

// --- Loaders ---

int32_t getPakNumFiles(const char* name)
{
    GameFile f;
    if (!f.open(pakFileName(name).c_str()))
        return 0;
    return numFilesOf(f, f.size(), name);
}

int32_t getPakSize(const char* name, int32_t index)
{
    warnIndex("getPakSize", name, index);
    GameFile f;
    if (!f.open(pakFileName(name).c_str()))
        return 0;
    PakEntryHeader h;
    if (readHeader(f, name, index, h) != PakEntryStatus::ok)
        return 0;
    return pakDecodedSize(h);
}

char* loadPak(const char* name, int32_t index, size_t* outSize)
{
    // Zeroed first, so a null return always reports a size of 0.
    if (outSize)
        *outSize = 0;
    warnIndex("loadPak", name, index);
    GameFile f;
    if (!f.open(pakFileName(name).c_str()))
        return nullptr;

    uint8_t* result = nullptr;
    size_t resultSize = 0;
    PakEntryHeader h;
    if (readHeader(f, name, index, h) == PakEntryStatus::ok) {
        // Buffers are zeroed so that short reads and stopped decoders leave zeros.
        switch (h.compressionFlag) {
        case 0:
            result = static_cast<uint8_t*>(calloc(h.compressedSize, 1));
            resultSize = h.compressedSize;
            if (result)
                readData(f, name, index, h.dataOffset, result, h.compressedSize);
            break;
        case 1:
        case 4: {
            // The coded bytes are read whole, decoded into a second buffer of uncompressedSize
            // bytes and then freed; if this allocation fails, result stays null and the dummy
            // below is used.
            uint8_t* stored = static_cast<uint8_t*>(calloc(h.compressedSize, 1));
            if (!stored)
                break;
            readData(f, name, index, h.dataOffset, stored, h.compressedSize);
            result = static_cast<uint8_t*>(calloc(h.uncompressedSize, 1));
            resultSize = h.uncompressedSize;
            if (result) {
                // Only the implode decoder gets the info byte with its options; deflate gets the
                // two sizes alone.
                if (h.compressionFlag == 1)
                    explodePakEntry(stored, result, h.compressedSize, static_cast<int32_t>(h.uncompressedSize), h.info);
                else
                    inflatePakEntry(stored, result, static_cast<int32_t>(h.compressedSize),
                                    static_cast<int32_t>(h.uncompressedSize));
            }
            free(stored);
            break;
        }
        default:
            printf("[PAK] Warning: DOS buffer skipover - unknown compressionFlag %d\n",
                   static_cast<int8_t>(h.compressionFlag));
            result = static_cast<uint8_t*>(calloc(kPakDummySize, 1));
            resultSize = kPakDummySize;
            break;
        }
        if (!result)
            printf("[PAK] Warning: DOS buffer skipover - malloc failed, returning dummy buffer\n");
    }
    // Also reached when the header read fails, so a missing or negative index still returns a
    // zeroed 4,096-byte buffer instead of null.
    if (!result) {
        // A missing entry gets the same zeroed dummy as a failed allocation.
        result = static_cast<uint8_t*>(calloc(kPakDummySize, 1));
        resultSize = result ? kPakDummySize : 0;
    }
    if (outSize)
        *outSize = resultSize;
    return reinterpret_cast<char*>(result);
}

int32_t loadPakToPtr(const char* name, int32_t index, void* dest, size_t capacity)
{
    size_t bufferSize = 0;
    char* buffer = loadPak(name, index, &bufferSize);
    if (!buffer)
        return 0;
    // The size comes from the header, which means a second opening of the archive; a missing entry
    // gives 0, so nothing is copied even though a dummy buffer came back.
    const size_t wanted = static_cast<size_t>(std::max(getPakSize(name, index), 0));
    // Safety: the destination's capacity bounds the copy (pakTest LoadPakToPtrBounds).
    if (wanted > capacity)
        printf("[PAK] %s: entry %d has %zu bytes, the destination holds %zu; copy cut\n", name, index, wanted,
               capacity);
    const size_t span = std::min(wanted, capacity);
    // If the dummy came back after a failed allocation (4,096 bytes) for an entry of 10,000 bytes
    // and the capacity is 20,000, then span is 10,000, 4,096 bytes are copied and the other 5,904
    // are zeroed.
    const size_t copied = std::min(span, bufferSize);
    memcpy(dest, buffer, copied);
    memset(static_cast<char*>(dest) + copied, 0, span - copied);
    free(buffer);
    return 1;
}

char* loadPakOrFatal(const char* name, int32_t index)
{
    char* buffer = loadPak(name, index);
    // loadPak returns null only when the archive cannot be opened or when even its dummy
    // allocation fails.
    if (!buffer)
        fatalFileError(name);
    return buffer;
}

// --- Whole files and the fatal error ---

char* loadFileOrFatal(const char* fileName)
{
    GameFile f;
    if (!f.open(fileName))
        fatalFileError(fileName);
    const int64_t size = f.size();
    // Sizes that do not fit int32 are refused, so the value stored in loadedFileSize below is
    // exact.
    if (size < 0 || size > 0x7FFFFFFF)
        fatalFileError(fileName);
    // At least one byte is allocated, so an empty file still yields a non-null buffer.
    char* buffer = static_cast<char*>(malloc(static_cast<size_t>(std::max<int64_t>(size, 1))));
    if (!buffer)
        fatalFileError(fileName);
    // Index -1 makes readData log a short read as a whole-file read.
    readData(f, fileName, -1, 0, reinterpret_cast<uint8_t*>(buffer), static_cast<size_t>(size));
    loadedFileSize = static_cast<int32_t>(size);
    return buffer;
}

void formatFatalFileError(const char* name, char (&text)[512])
{
    // snprintf cuts an over-long name so that the text always fits 511 characters plus the
    // terminator.
    snprintf(text, sizeof text,
             "A file of the game is missing or cannot be read: %s\n\nCheck the game folder chosen in the launcher.",
             name);
}

void fatalFileError(const char* name)
{
    printf("[FILE] Error: %s\n", name);
    char text[512];
    formatFatalFileError(name, text);
    showErrorMessageBox("Noctavel: Ashgrove", text);
    exitProgram(1);
}
