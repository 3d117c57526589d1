#pragma once
// The background check of the game files against the known editions: each
// game file's size and CRC-32 are compared with built-in tables; the result is
// logged and measurements are cached in "fileCheck.cfg". Shared with the
// launcher: it touches no engine state beyond the folder state it is given.
#include <atomic>
#include <cstdint>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

struct FileCheckSource;

// One row of the known editions. A row without recorded values accepts any
// file of its name (see knownEditions.cpp).
struct KnownFile {
    const char* name;   // upper case
    uint32_t size;
    uint32_t crc;
    bool recorded;      // size and crc are the shipped file's
};

struct KnownFileGroup {
    const KnownFile* rows;
    int32_t count;
};

// The six groups: 0 first game, 1 Vethra, 2 second game, 3 second game's
// other language PAKs, 4 third game (ENGLISH.PAK edition), 5 third game
// (ESPAGNOL.PAK edition).
const std::vector<KnownFileGroup>& getKnownFileTables();
// Test seam: replaces the tables (an empty list restores the built-in ones).
void setKnownFileTablesForTests(const std::vector<KnownFileGroup>& groups);

// Language PAKs that are never needed.
extern const char* const languagePakNames[7];

struct FileCheckCacheEntry {
    std::string stamp;
    uint32_t crc = 0;
    uint32_t size = 0;
};

struct FileCheckCache {
    std::string accepted;   // kept as read; the launcher's business
    std::map<std::string, FileCheckCacheEntry> files;   // by cache key, byte order
};

struct FileCheckResult {
    std::vector<std::string> unmatchedFiles;
    std::vector<std::string> missingFiles;
};

// Starts the check on a detached thread when the game files were found;
// returns at once.
void startGameFileCheck();
void gameFileCheckThread();
// Reads the cache, checks, writes the cache, logs the result.
void runGameFileCheck();

FileCheckResult checkGameFiles(const std::vector<FileCheckSource>& sources, FileCheckCache& cache);
std::vector<std::string> listCheckSourceFiles(const FileCheckSource& source);
void checkGameFile(const FileCheckSource& source, const std::string& name, FileCheckCache& cache,
                   FileCheckResult& result);
void findMissingGameFiles(const FileCheckSource& source, const std::vector<std::string>& names,
                          FileCheckResult& result);
bool isCheckedFileName(const std::string& upperName);
// "<size>:<last write, 100 ns ticks since 1601 UTC>"; "" when unreadable.
std::string makeFileStamp(const std::filesystem::path& path);
void readFileCheckCache(FileCheckCache& cache, const std::filesystem::path& path);
void writeFileCheckCache(const FileCheckCache& cache, const std::filesystem::path& path);
// The log lines of a result.
void logFileCheckResult(const FileCheckResult& result);

// Test seam: counts whole game files read for measuring.
extern std::atomic<int32_t> fileCheckReads;
