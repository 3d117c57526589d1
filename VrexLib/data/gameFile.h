#pragma once
// Game file layer: every game file is opened here by its plain name
// ("ETAGE00.PAK"). Sources, in order: the language folder, the language CD
// image, the data folder on disk, the player's CD image. Names on disk are
// found whatever their letter case (findPathNoCase). Files of a CD image are
// read whole into a cache on first use and served from memory afterwards.

#include <cstdint>
#include <cstdio>
#include <mutex>
#include <string>
#include <vector>

#include "data/cdImage.h"
#include "data/paths.h"

// The folder of the game's files, ending with a separator; empty: names are
// relative to the working folder. Set once at start-up.
extern std::string dataFolderPath;
// "Languages/<folder>/" while a language folder or language CD image is in use.
extern std::string languageFolderPrefix;
extern CdImage languageCdImage;
extern bool languageCdImageOpen;   // languageCdImage holds the language in use
// Guards both CD-image file caches (game thread against picture-export threads).
extern std::mutex cdImageCacheMutex;

// One open game file, used by one thread at a time. Over a disk file or over
// bytes borrowed from a CD-image cache (never freed here).
class GameFile {
public:
    GameFile() = default;
    ~GameFile() { close(); }
    GameFile(const GameFile&) = delete;
    GameFile& operator=(const GameFile&) = delete;

    bool open(const char* name);
    // Bytes copied; 0 when closed, at the end, or after a failed seek.
    size_t read(void* buffer, size_t length);
    // SEEK_SET, SEEK_CUR or SEEK_END (any other origin counts from the end).
    // A target before the start or past the end fails: reads return 0 until
    // the next good seek.
    bool seek(int64_t offset, int origin);
    int64_t size() const;   // 0 when closed
    int64_t tell() const;   // -1 when closed or after a failed seek
    void close();
    bool isOpen() const { return file != nullptr || memory != nullptr; }

    std::FILE* file = nullptr;
    const std::vector<uint8_t>* memory = nullptr;
    int64_t position = 0;   // read position in memory

private:
    bool openDisk(const std::filesystem::path& path);
    int64_t fileSize = 0;
    bool seekFailed = false;
};

// Whether GameFile::open would find name. A file of the language CD image is
// read into its cache by this test.
bool gameFileExists(const char* name);

// The cached bytes of a file of the player's / language CD image, read out of
// the image on first use; null when absent or unreadable (retried next time).
const std::vector<uint8_t>* cachedPlayerCdImageFile(const char* name);
const std::vector<uint8_t>* cachedLanguageCdImageFile(const char* name);
