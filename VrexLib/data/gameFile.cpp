/*
 * Serves the game's files by plain name from up to four sources in a fixed order, through one
 * GameFile handle over either a disk file or a cached byte buffer. open, read, seek, size and tell
 * make the two kinds of handle behave alike, and a failed seek makes reads return 0. CD-image
 * files are read whole, once, into two maps guarded by cdImageCacheMutex, and handles borrow
 * pointers into those maps.
 */
#include "data/gameFile.h"

#include <sys/stat.h>
#include <sys/types.h>

#include <algorithm>
#include <cstring>
#include <map>

#include "data/folders.h"
#include "data/playerCdImage.h"

namespace fs = std::filesystem;

std::string dataFolderPath;
std::string languageFolderPrefix;
CdImage languageCdImage;
bool languageCdImageOpen = false;
std::mutex cdImageCacheMutex;

// Keyed by the name as asked for (case kept). Entries are only ever added, so a
// returned pointer stays valid for the run (std::map nodes never move).
static std::map<std::string, std::vector<uint8_t>> s_playerCdImageFileCache;
static std::map<std::string, std::vector<uint8_t>> s_languageCdImageFileCache;

// --- GameFile ---

bool GameFile::openDisk(const fs::path& path)
{
    // A folder of that name would open on Linux but read nothing; a FIFO
    // would block the loader.
    std::FILE* f = openRegularFile(path);
    if (!f)
        return false;
    struct stat st {};
    fstat(fileno(f), &st);
    file = f;
    // The size is taken once at open; size() never rereads it.
    fileSize = int64_t(st.st_size);
    return true;
}

bool GameFile::open(const char* name)
{
    // Closing first lets one handle be reopened without leaking the previous file.
    close();
    if (!name)
        return false;
    // A language file found on disk wins outright: if it fails to open, the data folder is not
    // tried.
    if (!languageFolderPrefix.empty()) {
        const fs::path languagePath = findPathNoCase(languageFolderPrefix, name);
        if (!languagePath.empty())
            return openDisk(languagePath);   // no other source, also when this fails
        memory = cachedLanguageCdImageFile(name);
        if (memory)
            return true;
    }
    // A disk file that is found but fails to open still falls through to the player's CD image.
    const fs::path diskPath = findPathNoCase(dataFolderPath, name);
    if (!diskPath.empty() && openDisk(diskPath))
        return true;
    memory = cachedPlayerCdImageFile(name);
    return memory != nullptr;
}

size_t GameFile::read(void* buffer, size_t length)
{
    if (seekFailed || !buffer)
        return 0;
    // Disk reads use stdio's own position; position is advanced only for memory handles.
    if (file)
        return std::fread(buffer, 1, length, file);
    if (!memory || position < 0 || position >= int64_t(memory->size()))
        return 0;
    // For example, with 100 bytes, position 90 and length 32, n is 10 and position becomes 100, so
    // the next read returns 0.
    const size_t n = std::min(size_t(int64_t(memory->size()) - position), length);
    std::memcpy(buffer, memory->data() + position, n);
    position += int64_t(n);
    return n;
}

bool GameFile::seek(int64_t offset, int origin)
{
    if (!isOpen())
        return false;
    const int64_t total = size();
    int64_t base;
    if (origin == SEEK_SET)
        base = 0;
    else if (origin == SEEK_CUR)
        base = tell();
    else
        base = total;
    // Safety: a position outside the file is refused, and reads give 0 until
    // the next good seek (GameFileTest.DiskAndImageHandlesReadAndSeekAlike).
    if (base < 0 || (offset < 0 && offset < -base) || (offset > 0 && offset > total - base)) {
        seekFailed = true;
        return false;
    }
    // Here the target lies within 0..total. For example, total 100 and base 90 from SEEK_CUR:
    // offset 10 reaches 100 (the end, allowed), while 11 or -91 were refused above.
    const int64_t target = base + offset;
    // Disk files are always moved to the absolute target, whatever the origin.
    if (file && fseeko(file, off_t(target), SEEK_SET) != 0) {
        seekFailed = true;
        return false;
    }
    position = target;
    seekFailed = false;
    return true;
}

int64_t GameFile::size() const
{
    if (file)
        return fileSize;
    if (memory)
        return int64_t(memory->size());
    return 0;
}

int64_t GameFile::tell() const
{
    // After a failed seek, a SEEK_CUR seek starts from base -1 and is refused, so only SEEK_SET or
    // SEEK_END recovers the handle.
    if (seekFailed)
        return -1;
    if (file)
        return int64_t(ftello(file));
    if (memory)
        return position;
    return -1;
}

void GameFile::close()
{
    // Memory buffers are not freed here; they belong to the CD-image caches.
    if (file)
        std::fclose(file);
    file = nullptr;
    memory = nullptr;
    position = 0;
    fileSize = 0;
    seekFailed = false;
}

// --- Sources ---

bool gameFileExists(const char* name)
{
    if (!name)
        return false;
    if (!languageFolderPrefix.empty()) {
        if (!findPathNoCase(languageFolderPrefix, name).empty())
            return true;
        if (cachedLanguageCdImageFile(name))
            return true;
    }
    if (!findPathNoCase(dataFolderPath, name).empty())
        return true;
    // The player's CD image is consulted only when a CD-image game folder was set at start-up.
    const std::string& folder = getPlayerCdImageGameFolder();
    if (folder.empty())
        return false;
    return playerCdImageHasFile(folder.c_str(), name);
}

const std::vector<uint8_t>* cachedPlayerCdImageFile(const char* name)
{
    const std::string& folder = getPlayerCdImageGameFolder();
    if (!name || folder.empty())
        return nullptr;
    // The presence test runs before the mutex is taken.
    if (!playerCdImageHasFile(folder.c_str(), name))   // opens the image on first use
        return nullptr;
    std::lock_guard<std::mutex> lock(cdImageCacheMutex);
    // "pere.pak" and "PERE.PAK" are cached as separate entries.
    auto it = s_playerCdImageFileCache.find(name);
    if (it != s_playerCdImageFileCache.end())
        return &it->second;
    std::vector<uint8_t> bytes;
    if (!readPlayerCdImageFile(folder.c_str(), name, bytes))
        return nullptr;
    return &s_playerCdImageFileCache.emplace(name, std::move(bytes)).first->second;
}

const std::vector<uint8_t>* cachedLanguageCdImageFile(const char* name)
{
    static const char* const kFolder = "KORVYN3";   // only the third game has language images
    // Nothing comes from the language image unless it holds the language in use.
    if (!name || !languageCdImageOpen)
        return nullptr;
    if (!languageCdImage.hasFile(kFolder, name))
        return nullptr;
    std::lock_guard<std::mutex> lock(cdImageCacheMutex);
    auto it = s_languageCdImageFileCache.find(name);
    if (it != s_languageCdImageFileCache.end())
        return &it->second;
    std::vector<uint8_t> bytes;
    if (!languageCdImage.readFile(kFolder, name, bytes))
        return nullptr;
    return &s_languageCdImageFileCache.emplace(name, std::move(bytes)).first->second;
}
