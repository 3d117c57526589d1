/*
 * Compares the game's files with the tables of known editions. Candidate names come from the data
 * folder or a CD image; each file's size and CRC-32 is measured, or taken from a cache entry whose
 * stamp still matches. Files whose values match no row are reported as unmatched, and a game's
 * listed rows with no file are reported as missing. runGameFileCheck reads the cache file, checks,
 * writes the cache back and then logs, on a detached thread that startGameFileCheck starts.
 */
#include "data/fileCheck.h"

#include <sys/stat.h>
#include <zlib.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <exception>
#include <fstream>
#include <thread>

#include "data/atomicFile.h"
#include "data/cdImage.h"
#include "data/folders.h"
#include "data/paths.h"

// Index:
//   --- Tables ---
//   --- Names and stamps ---
//   --- Checking ---
//   --- Cache file ---
//   --- Running ---

namespace fs = std::filesystem;

// Counts real reads, meaning cache misses; it is atomic because the check runs on its own thread.
std::atomic<int32_t> fileCheckReads{0};

// These names are never reported missing by findMissingGameFiles.
const char* const languagePakNames[7] = {"ENGLISH.PAK", "USA.PAK",      "FRANCAIS.PAK", "DEUTSCH.PAK",
                                         "ESPAGNOL.PAK", "ITALIANO.PAK", "KOREAN.PAK"};

// --- Tables ---

// Built into knownEditions.cpp.
std::vector<KnownFileGroup> makeKnownFileTables();

// While non-empty it replaces the built tables; setting it empty restores them.
static std::vector<KnownFileGroup> s_tablesForTests;

const std::vector<KnownFileGroup>& getKnownFileTables()
{
    if (!s_tablesForTests.empty())
        return s_tablesForTests;
    // Built once on the first call; C++ makes this static's initialisation thread-safe.
    static const std::vector<KnownFileGroup> s_tables = makeKnownFileTables();
    return s_tables;
}

void setKnownFileTablesForTests(const std::vector<KnownFileGroup>& groups)
{
    s_tablesForTests = groups;
}

// --- Names and stamps ---

bool isCheckedFileName(const std::string& upperName)
{
    // The last dot decides: "A.B.PAK" has the extension ".PAK".
    const size_t dot = upperName.rfind('.');
    if (dot == std::string::npos)
        return false;
    const std::string extension = upperName.substr(dot);
    if (extension == ".PAK")
        return true;
    // For example, "SAVE12.KVD" is left out, while "SAVE.KVD", "SAVEX.KVD" and "DEFINES.KVD" are
    // checked.
    if (extension == ".KVD") {
        // Saves ("SAVE" + digits + ".KVD") are the player's, not the game's.
        if (upperName.compare(0, 4, "SAVE") != 0 || dot == 4)
            return true;
        for (size_t i = 4; i < dot; ++i) {
            if (upperName[i] < '0' || upperName[i] > '9')
                return true;
        }
        return false;
    }
    // An EXE counts only when some table row names it exactly.
    if (extension == ".EXE") {
        for (const KnownFileGroup& group : getKnownFileTables()) {
            for (int32_t i = 0; i < group.count; ++i) {
                if (upperName == group.rows[i].name)
                    return true;
            }
        }
    }
    return false;
}

std::string makeFileStamp(const fs::path& path)
{
    struct stat st {};
    // A failed stat gives an empty stamp, which turns off caching for that file in checkGameFile.
    if (stat(path.c_str(), &st) != 0)
        return {};
    // The file system's own stamp on Windows: 100 ns ticks since 1601 UTC.
    constexpr int64_t kTicksFrom1601To1970 = 116444736000000000LL;
    // A modification time of 0 seconds gives 116444736000000000 ticks; the stamp reads
    // "size:ticks".
    const int64_t ticks = int64_t(st.st_mtim.tv_sec) * 10000000 + st.st_mtim.tv_nsec / 100 + kTicksFrom1601To1970;
    char text[64];
    snprintf(text, sizeof text, "%llu:%lld", static_cast<unsigned long long>(st.st_size),
             static_cast<long long>(ticks));
    return text;
}

// --- Checking ---

std::vector<std::string> listCheckSourceFiles(const FileCheckSource& source)
{
    std::vector<std::string> names;
    // Image names go to isCheckedFileName as listed, with no upper-casing and no sorting.
    if (source.image) {
        for (const std::string& name : source.image->listFiles(source.imageFolder.c_str())) {
            if (isCheckedFileName(name))
                names.push_back(name);
        }
        return names;
    }
    std::error_code ec;
    // The error_code forms report errors instead of throwing.
    fs::directory_iterator it(source.folder, ec);
    if (ec)
        return names;   // a folder that cannot be opened has no names
    // increment(ec) sets ec and ends the loop on a listing error.
    for (; !ec && it != fs::directory_iterator(); it.increment(ec)) {
        std::error_code typeError;
        // Skips entries that are not regular files, including those whose type cannot be read.
        if (!it->is_regular_file(typeError))
            continue;
        const std::string name = it->path().filename().string();
        if (isCheckedFileName(toUpperCopy(name)))
            names.push_back(name);
    }
    if (ec)   // what was listed is still checked
        printf("[MAIN] Game files: listing %s stopped early: %s\n", source.folder.string().c_str(),
               ec.message().c_str());
    // Sorting keeps the order of the checks and of the cache stable between runs.
    std::sort(names.begin(), names.end());
    return names;
}

// Size and CRC-32 of a disk file; one that cannot be opened measures as empty.
static void measureDiskFile(const fs::path& path, uint32_t& size, uint32_t& crc)
{
    // A file that cannot be opened keeps size 0 and this initial CRC.
    uLong value = crc32(0L, Z_NULL, 0);
    uint64_t total = 0;
    if (std::FILE* f = openRegularFile(path)) {
        std::vector<uint8_t> chunk(1 << 16);
        size_t n;
        while ((n = std::fread(chunk.data(), 1, chunk.size(), f)) > 0) {
            value = crc32(value, chunk.data(), uInt(n));
            total += n;
        }
        std::fclose(f);
    }
    size = uint32_t(total);
    crc = uint32_t(value);
}

// The groups of a file-check game: its own edition(s) and language PAKs.
static std::vector<size_t> groupsOfGame(int32_t gameKind)
{
    // Kinds 0 to 2 map to their own groups; every other kind, including -1, maps to groups 4 and
    // 5.
    switch (gameKind) {
    case 0: return {0};
    case 1: return {1};
    case 2: return {2, 3};
    default: return {4, 5};
    }
}

static bool isKnownFile(int32_t gameKind, const std::string& upperName, uint32_t size, uint32_t crc)
{
    const std::vector<KnownFileGroup>& groups = getKnownFileTables();
    bool nameOnlyRow = false;
    // A recorded match in any group, of any game, makes the file known.
    for (const KnownFileGroup& group : groups) {
        for (int32_t i = 0; i < group.count; ++i) {
            const KnownFile& row = group.rows[i];
            if (upperName != row.name)
                continue;
            if (row.recorded && row.size == size && row.crc == crc)
                return true;
            // Remembers whether some unrecorded row carries this name.
            nameOnlyRow = nameOnlyRow || !row.recorded;
        }
    }
    if (!nameOnlyRow)
        return false;
    // A row whose values were never recorded accepts its name alone, but not
    // where the game has the shipped file's values: a changed first-game
    // DEFINES.KVD is no known file because the third game's row of that name
    // is not filled in (FileCheck.NameAloneOnlyWithoutARecordedRow).
    for (size_t g : groupsOfGame(gameKind)) {
        // Group indices past the table's end are skipped.
        if (g >= groups.size())
            continue;
        for (int32_t i = 0; i < groups[g].count; ++i) {
            if (groups[g].rows[i].recorded && upperName == groups[g].rows[i].name)
                return false;
        }
    }
    return true;
}

void checkGameFile(const FileCheckSource& source, const std::string& name, FileCheckCache& cache,
                   FileCheckResult& result)
{
    // For an image the stamp comes from the image file itself, so any change to it invalidates all
    // of its entries; the key still names each file separately.
    const fs::path path = source.image ? source.folder : source.folder / name;
    const std::string key = source.folder.string() + "|" + source.imageFolder + "|" + name;
    const std::string stamp = makeFileStamp(path);

    uint32_t size = 0, crc = 0;
    const auto cached = cache.files.find(key);
    // The cache is used only when the stamp is non-empty and equals the stored one.
    if (!stamp.empty() && cached != cache.files.end() && cached->second.stamp == stamp) {
        size = cached->second.size;
        crc = cached->second.crc;
    } else {
        if (source.image) {
            std::vector<uint8_t> bytes;
            if (!source.image->readFile(source.imageFolder.c_str(), name.c_str(), bytes))
                return;   // left out of the result and the cache
            size = uint32_t(bytes.size());
            crc = uint32_t(crc32(crc32(0L, Z_NULL, 0), bytes.data(), uInt(bytes.size())));
        } else {
            measureDiskFile(path, size, crc);
        }
        // Counts only real reads; cache hits are not counted.
        ++fileCheckReads;
        // With no stamp the values are used but not cached.
        if (!stamp.empty())
            cache.files[key] = FileCheckCacheEntry{stamp, crc, size};
    }

    const std::string upperName = toUpperCopy(name);
    if (isKnownFile(source.gameKind, upperName, size, crc))
        return;
    char line[160];
    // Reads as label, upper-case name, decimal size and eight hex digits of CRC, for example
    // "DEFINES.KVD 90 0x0000ABCD"; longer text is cut at 159 characters.
    snprintf(line, sizeof line, "%s%s %u 0x%08X", source.label.c_str(), upperName.c_str(), size, crc);
    result.unmatchedFiles.push_back(line);
}

void findMissingGameFiles(const FileCheckSource& source, const std::vector<std::string>& names,
                          FileCheckResult& result)
{
    const std::vector<KnownFileGroup>& groups = getKnownFileTables();
    // Kinds 0 to 2 use their own group and all others use group 4, so groups 3 and 5 are never
    // checked for missing files.
    const size_t groupIndex = source.gameKind >= 0 && source.gameKind <= 2 ? size_t(source.gameKind) : 4;
    if (groupIndex >= groups.size())
        return;
    std::vector<std::string> listed;
    for (const std::string& name : names)
        listed.push_back(toUpperCopy(name));
    const KnownFileGroup& group = groups[groupIndex];
    for (int32_t i = 0; i < group.count; ++i) {
        const std::string rowName = group.rows[i].name;
        // EXE rows and language PAKs are optional here and are never reported missing.
        if (rowName.size() > 4 && rowName.compare(rowName.size() - 4, 4, ".EXE") == 0)
            continue;
        if (std::find(std::begin(languagePakNames), std::end(languagePakNames), rowName)
            != std::end(languagePakNames))
            continue;
        // Listed names were upper-cased above; the row names are compared exactly as stored.
        if (std::find(listed.begin(), listed.end(), rowName) == listed.end())
            result.missingFiles.push_back(source.label + rowName);
    }
}

FileCheckResult checkGameFiles(const std::vector<FileCheckSource>& sources, FileCheckCache& cache)
{
    FileCheckResult result;
    for (const FileCheckSource& source : sources) {
        // Each source is listed once, its files are checked, and then its missing rows are found.
        const std::vector<std::string> names = listCheckSourceFiles(source);
        for (const std::string& name : names)
            checkGameFile(source, name, cache, result);
        findMissingGameFiles(source, names, result);
    }
    return result;
}

// --- Cache file ---

void readFileCheckCache(FileCheckCache& cache, const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return;
    std::string line;
    while (std::getline(in, line)) {
        // Tolerates CRLF line ends.
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        if (line.size() >= 11 && line.compare(0, 11, "accepted = ") == 0) {
            cache.accepted = line.substr(11);
            continue;
        }
        // Any line that is neither form, such as the header comment, is ignored.
        if (line.size() <= 7 || line.compare(0, 7, "file = ") != 0)
            continue;
        // file = <stamp> <crc hex> <size> <key, may hold spaces>
        const size_t stampEnd = line.find(' ', 7);
        if (stampEnd == std::string::npos)
            continue;
        const size_t crcEnd = line.find(' ', stampEnd + 1);
        if (crcEnd == std::string::npos)
            continue;
        const size_t sizeEnd = line.find(' ', crcEnd + 1);
        if (sizeEnd == std::string::npos)
            continue;
        FileCheckCacheEntry entry;
        entry.stamp = line.substr(7, stampEnd - 7);
        // The CRC is parsed as hex and the size as decimal; the key is last, so it may hold
        // spaces. Lines with fewer than three spaces after the prefix are skipped.
        entry.crc = uint32_t(strtoul(line.substr(stampEnd + 1, crcEnd - stampEnd - 1).c_str(), nullptr, 16));
        entry.size = uint32_t(strtoul(line.substr(crcEnd + 1, sizeEnd - crcEnd - 1).c_str(), nullptr, 10));
        // If a key appears twice, the later line wins.
        cache.files[line.substr(sizeEnd + 1)] = entry;
    }
}

void writeFileCheckCache(const FileCheckCache& cache, const fs::path& path)
{
    std::string text = "# Noctavel: Ashgrove - what the check of the game files read\n";
    if (!cache.accepted.empty())
        text += "accepted = " + cache.accepted + "\n";
    for (const auto& [key, entry] : cache.files) {
        char fields[64];
        // Writes the same field order and bases that readFileCheckCache parses.
        snprintf(fields, sizeof fields, "%08X %u ", entry.crc, entry.size);
        text += "file = " + entry.stamp + " " + fields + key + "\n";
    }
    // A cache that cannot be written is not reported: the check still logs.
    writeFileAtomically(path, text);
}

// --- Running ---

void logFileCheckResult(const FileCheckResult& result)
{
    if (result.missingFiles.empty() && result.unmatchedFiles.empty()) {
        printf("[MAIN] Game files: a known edition\n");
        return;
    }
    if (!result.missingFiles.empty()) {
        printf("[MAIN] Game files: %d needed files are missing (the game will close or freeze when it needs them):\n",
               int(result.missingFiles.size()));
        for (const std::string& name : result.missingFiles)
            printf("[MAIN]   %s\n", name.c_str());
    }
    if (!result.unmatchedFiles.empty()) {
        printf("[MAIN] Game files: %d are in no edition we know (another edition, changed or damaged; it may not "
               "work well):\n",
               int(result.unmatchedFiles.size()));
        for (const std::string& line : result.unmatchedFiles)
            printf("[MAIN]   %s\n", line.c_str());
    }
}

void runGameFileCheck()
{
    FileCheckCache cache;
    readFileCheckCache(cache, fileCheckCachePath);
    // Only one source is checked.
    const std::vector<FileCheckSource> sources = {fileCheckSource};
    const FileCheckResult result = checkGameFiles(sources, cache);
    // The whole cache is rewritten, keeping every entry that was read in, even for files that are
    // gone, plus any new measurements.
    writeFileCheckCache(cache, fileCheckCachePath);
    logFileCheckResult(result);
}

void gameFileCheckThread()
{
    // An exception escaping a thread's function would call std::terminate, so everything is caught
    // and logged.
    try {
        runGameFileCheck();
    } catch (const std::exception& e) {
        printf("[MAIN] Game files: the check stopped: %s\n", e.what());
    } catch (...) {
        printf("[MAIN] Game files: the check stopped\n");
    }
}

void startGameFileCheck()
{
    // Without found game files there is nothing to check.
    if (!gameFilesFound)
        return;
    try {
        // std::thread throws std::system_error when the thread cannot start; detaching means no
        // one joins it.
        std::thread(gameFileCheckThread).detach();
    } catch (const std::exception& e) {
        printf("[MAIN] Game files: the check could not start: %s\n", e.what());
    }
}
