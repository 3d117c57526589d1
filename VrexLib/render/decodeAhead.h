#pragma once
// Replacement pictures decoded on the job system's workers ahead of need,
// with a small cache keyed by path, file time and size. The cache is
// game-thread only; each picture hands its fields over under its own mutex.
#include <condition_variable>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "data/pictureDecoder.h"

struct DecodedPicture {
    std::filesystem::file_time_type fileTime = std::filesystem::file_time_type::min();
    uint8_t* pixels = nullptr;   // RGBA, width x height x 4; null when decoding failed
    int32_t width = 0, height = 0;
    std::string error;           // the reason when pixels is null
    bool ready = false;
    std::mutex mutex;
    std::condition_variable readyChanged;

    DecodedPicture() = default;
    DecodedPicture(const DecodedPicture&) = delete;
    DecodedPicture& operator=(const DecodedPicture&) = delete;
    ~DecodedPicture();

    // Blocks until decoding finished.
    void wait();
    bool isReady();
};

// The cached picture for (path, fileTime) while the file keeps its size, or
// a new one being decoded: on a worker (tag 2, queue 1) while the job system
// runs, else at once here.
std::shared_ptr<DecodedPicture> requestDecode(const std::filesystem::path& path,
                                              std::filesystem::file_time_type fileTime);
// Decodes path into picture and marks it ready, whatever happens.
void decodePictureFile(const std::filesystem::path& path, DecodedPicture& picture);
// Empties the cache; pictures held elsewhere live on.
void clearDecodeCache();

// The most pixels a replacement picture or mask may hold: 8192 x 8192,
// 256 MiB decoded as RGBA.
constexpr uint64_t kMaxPicturePixels = uint64_t(64) << 20;
// The most pixels the cache keeps, as the files' headers announce them, a
// picture whose size cannot be told counting as the largest (two of the
// largest pictures); tests may lower it.
extern uint64_t decodeCachePixelBudget;

// The largest picture file read: an uncompressed RGBA picture at the pixel
// budget, with room for its chunks.
constexpr uint64_t kMaxPictureFileBytes = kMaxPicturePixels * 5;

// A picture file decoded at once with the given channel count (1 grey, 4
// RGBA). A header larger than the largest texture or above
// kMaxPicturePixels is refused before any pixel is decoded, so a small file
// cannot make us allocate gigabytes.
DecodedImage decodeImageFile(const std::filesystem::path& path, int channels);
// The largest side decodeImageFile accepts: the renderer's largest texture,
// 16384 before the renderer reports one.
uint32_t largestPictureSide();

// Test seams: paths in the cache, oldest first; jobs submitted so far.
std::vector<std::string> decodeCachePaths();
uint64_t decodeJobsSubmitted();
