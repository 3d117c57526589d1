#pragma once
// PAK archives: numbered entries, each stored, imploded or raw-deflated.
// Every call opens the archive anew through GameFile; nothing is cached.
#include <cstddef>
#include <cstdint>

// Entry header at offset[i]:
//   u32 extraHeaderSize   0, or N >= 4: skip N-4 more bytes
//   u32 compressedSize, u32 uncompressedSize
//   u8  compressionFlag   0 stored | 1 imploded | 4 raw deflate
//   u8  info              implode options (0x02 8 KiB window, 0x04 literal tree)
//   i16 nameLength        name bytes that follow, skipped
struct PakEntryHeader {
    uint32_t extraHeaderSize = 0;
    uint32_t compressedSize = 0;     // size rule applied: 1..16 MiB, else 4,096
    uint32_t uncompressedSize = 0;   // size rule applied
    uint32_t rawCompressedSize = 0;  // as stored in the file
    uint32_t rawUncompressedSize = 0;
    uint8_t compressionFlag = 0;
    uint8_t info = 0;
    int16_t nameLength = 0;
    int64_t entryOffset = 0;         // where the header starts
    int64_t dataOffset = 0;          // where the data starts
};

constexpr uint32_t kPakMaxEntrySize = 16 * 1024 * 1024;
constexpr uint32_t kPakDummySize = 4096;

extern int32_t loadedFileSize;   // byte count of the last loadFileOrFatal

int32_t getPakNumFiles(const char* name);
int32_t getPakSize(const char* name, int32_t index);
// New buffer of the decoded entry, released with free(); null only when the
// archive cannot be opened. outSize (optional) gets the buffer's byte count.
char* loadPak(const char* name, int32_t index, size_t* outSize = nullptr);
// Copies at most capacity bytes of the decoded entry into dest; 1, or 0 when
// loadPak gave null.
int32_t loadPakToPtr(const char* name, int32_t index, void* dest, size_t capacity);
char* loadPakOrFatal(const char* name, int32_t index);
char* loadFileOrFatal(const char* fileName);
[[noreturn]] void fatalFileError(const char* name);
// The message box text of fatalFileError, cut at 511 characters.
void formatFatalFileError(const char* name, char (&text)[512]);

enum class PakEntryStatus { ok, noArchive, missing };

// Reads the header of entry index without the index warning of the loaders.
// missing (logged): a negative index, or a table slot, header field or name
// lying outside the file. Used by the loaders above and by tools/pakTool.
PakEntryStatus readPakEntryHeader(const char* name, int32_t index, PakEntryHeader& out);

// Size an entry decodes to, by its (size-ruled) header: 0 for a flag without decoder.
int32_t pakDecodedSize(const PakEntryHeader& h);
const char* pakCodingName(uint8_t compressionFlag);   // "stored", "implode", "deflate" or "unknown"
