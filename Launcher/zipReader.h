#pragma once
// The update package's zip: its central directory is read and every entry
// checked (names, kinds, sizes, CRC-32) before a single byte is written, and
// the files are then created new under a folder of our own. Anything odd
// refuses the whole package: no ZIP64, no encryption, no links, no names
// that leave the folder, no duplicates.
#include <cstdint>
#include <filesystem>
#include <functional>
#include <span>
#include <string>
#include <vector>

struct ZipEntry {
    std::string name;       // "/"-separated; a folder's ends with "/"
    bool folder = false;
    uint16_t method = 0;    // 0 stored, 8 deflated
    uint32_t crc = 0;
    uint32_t compressedSize = 0;
    uint32_t size = 0;
    uint64_t dataOffset = 0;   // of the entry's data, past its local header
};

// Fixed limits of a package.
constexpr uint32_t kZipMaxEntries = 4096;
constexpr uint32_t kZipMaxEntrySize = 256u << 20;
constexpr uint64_t kZipMaxTotalSize = 1024ull << 20;
constexpr size_t kZipMaxNameLength = 512;

// Reads and checks the central directory of a whole zip; entries in the
// archive's order. false with a reason in error.
bool readZipDirectory(std::span<const uint8_t> zip, std::vector<ZipEntry>& entries, std::string& error);
// The entry's bytes, inflated and checked against its size and CRC-32.
bool readZipEntry(std::span<const uint8_t> zip, const ZipEntry& entry, std::vector<uint8_t>& out,
                  std::string& error);
// Checks every entry, then creates the folders and files new under folder
// (which must exist and be empty); the files named in programs get mode
// 0755, the others 0644. Before each file stop is asked: true gives up
// there with the error "stopped".
bool unpackZip(std::span<const uint8_t> zip, const std::filesystem::path& folder,
               const std::vector<std::string>& programs, std::string& error,
               const std::function<bool()>& stop = {});
