#pragma once
// CD image reader: raw 2352-byte (Mode 1, Mode 2 Form 1) or 2048-byte sectors,
// the ISO 9660 index of the files in the root's directories, and the track list
// of a cue sheet. Holds no open stream between calls: after open, hasFile,
// readFile and listFiles only read the object and may run on many threads.

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "data/paths.h"

struct CdImageFile {
    uint32_t lba = 0;    // first logical sector (extent location)
    uint32_t size = 0;   // bytes
};

struct CdTrack {
    int32_t number = 0;            // TRACK number, 0 when unreadable
    bool isAudio = false;
    std::filesystem::path file;    // empty: no readable file
    int64_t startByte = 0;         // INDEX 01 inside file
    int64_t endByte = 0;
};

class CdImage {
public:
    std::filesystem::path imagePath;
    int32_t sectorSize = 2352;   // bytes a sector takes in the image file
    int32_t dataOffset = 16;     // where the 2048 user bytes start in a sector
    std::map<std::string, CdImageFile> files;   // "DIR/NAME", upper case
    std::vector<CdTrack> tracks;                // in cue-sheet order
    int64_t imageSize = 0;       // bytes of the image file, read at open

    // True when the image holds ISO 9660 with at least one indexed file.
    // cuePath may be empty. Replaces the index and tracks of an earlier open.
    bool open(const std::filesystem::path& path, const std::filesystem::path& cuePath);

    bool hasFile(const char* dir, const char* name) const;
    bool readFile(const char* dir, const char* name, std::vector<uint8_t>& out) const;
    // Names of the files indexed under dir, in key order.
    std::vector<std::string> listFiles(const char* dir) const;

    // Reads size bytes of user data from sector first on. A short read of any
    // sector fails the whole read.
    bool readSectors(std::FILE* stream, uint32_t first, uint32_t size, std::vector<uint8_t>& out) const;

    void parseCueSheet(const std::filesystem::path& cuePath);

private:
    int64_t sectorUserDataPosition(uint32_t sector) const;
    bool fitsInImage(uint32_t first, uint32_t size) const;
    void indexDirectory(const std::vector<uint8_t>& data, const std::string& dirName, std::FILE* stream);
};

// The lines of a cue sheet (line feeds removed). False when it is no regular
// file (never blocks on a FIFO), cannot be read, or is over 1 MiB (logged).
bool readCueSheet(const std::filesystem::path& cuePath, std::vector<std::string>& lines);
// The file a FILE line of the sheet names, found beside the sheet in any
// letter case. Empty, with a log line, when the name is absolute, holds "..",
// or names no regular file there.
std::filesystem::path resolveCueSheetFile(const std::filesystem::path& cuePath, const std::string& name);

// Splits a cue sheet's FILE line: name (backslashes made "/") and the type word
// upper-cased. False when the line is no FILE line.
bool parseCueFileLine(const std::string& line, std::string& name, std::string& type);
