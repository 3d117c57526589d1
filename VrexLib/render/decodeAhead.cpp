// Decoding replacement pictures ahead of need (game thread for the cache,
// workers for the decoding).
#include "render/decodeAhead.h"

#include <atomic>
#include <cstdio>
#include <cstring>
#include <deque>
#include <exception>
#include <unordered_map>

#include "data/paths.h"
#include "gfx/bgfx.h"
#include "platform/jobSystem.h"

#define STB_IMAGE_STATIC
#define STB_IMAGE_IMPLEMENTATION
#define STBI_ONLY_PNG
#define STBI_ONLY_JPEG
#include <stb_image.h>

uint64_t decodeCachePixelBudget = 2 * kMaxPicturePixels;

namespace {
constexpr size_t kCachePaths = 8;
constexpr int32_t kJobTag = 2;
constexpr int32_t kJobQueue = 1;

struct CacheEntry {
    std::shared_ptr<DecodedPicture> picture;
    uint64_t pixels = 0;   // as the header announced; 0 when it is refused
};
std::unordered_map<std::string, CacheEntry> s_cache;
std::deque<std::string> s_order;   // first-entry order
std::atomic<uint64_t> s_jobs{0};

// The decoder's reason, never empty: an unknown chunk type of zero bytes
// names itself with an empty string.
std::string failureReason()
{
    const char* why = stbi_failure_reason();
    return why && *why ? why : "unknown";
}

// The reason a picture of w x h is not decoded, or empty.
std::string refusedSize(int w, int h)
{
    char text[96] = "";
    const uint32_t limit = largestPictureSide();
    if (w <= 0 || h <= 0 || uint32_t(w) > limit || uint32_t(h) > limit)
        snprintf(text, sizeof text, "%dx%d is larger than the largest texture, %u", w, h, limit);
    else if (uint64_t(w) * uint64_t(h) > kMaxPicturePixels)
        snprintf(text, sizeof text, "%dx%d is more than %llu megapixels", w, h,
                 static_cast<unsigned long long>(kMaxPicturePixels >> 20));
    return text;
}

// The pixels a file's header announces when it would be decoded, else 0.
uint64_t announcedPixels(const std::filesystem::path& path)
{
    std::FILE* f = openRegularFile(path);
    if (!f) return 0;
    int w = 0, h = 0, comp = 0;
    const bool known = stbi_info_from_file(f, &w, &h, &comp) != 0;
    std::fclose(f);
    return known && refusedSize(w, h).empty() ? uint64_t(w) * uint64_t(h) : 0;
}

uint64_t cachedPixels()
{
    uint64_t total = 0;
    for (const auto& [path, entry] : s_cache) total += entry.pixels;
    return total;
}
} // namespace

DecodedPicture::~DecodedPicture()
{
    if (pixels) stbi_image_free(pixels);
}

void DecodedPicture::wait()
{
    std::unique_lock lock(mutex);
    readyChanged.wait(lock, [this] { return ready; });
}

bool DecodedPicture::isReady()
{
    std::lock_guard lock(mutex);
    return ready;
}

uint32_t largestPictureSide()
{
    const bgfx::Caps* caps = bgfx::getCaps();
    return caps && caps->maxTextureSize ? caps->maxTextureSize : 16384u;
}

bool pngChunksFit(uint64_t size, const std::function<bool(uint64_t offset, uint8_t out[8])>& readAt)
{
    static const uint8_t kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    uint8_t head[8];
    if (size < 8 || !readAt(0, head) || memcmp(head, kSignature, 8) != 0) return true;
    // Chunk: u32 big-endian length, 4 type bytes, length data bytes, u32 CRC.
    // What is cut short inside a chunk header the decoder refuses itself.
    // Safety: a chunk longer than the file is refused before the decoder
    // sizes a buffer by it (DecodeAhead.AChunkLongerThanTheFileIsRefused).
    for (uint64_t pos = 8; size - pos >= 12;) {
        if (!readAt(pos, head)) return true;
        const uint64_t length = uint64_t(head[0]) << 24 | uint64_t(head[1]) << 16 | uint64_t(head[2]) << 8 | head[3];
        if (length > size - pos - 12) return false;
        if (memcmp(head + 4, "IEND", 4) == 0) return true;
        pos += 12 + length;
    }
    return true;
}

bool pngChunksFit(const uint8_t* bytes, size_t size)
{
    return pngChunksFit(size, [bytes](uint64_t offset, uint8_t out[8]) {
        memcpy(out, bytes + offset, 8);
        return true;
    });
}

DecodedImage decodeImageFile(const std::filesystem::path& path, int channels)
{
    DecodedImage out;
    std::FILE* f = openRegularFile(path);
    if (!f) {
        out.error = "cannot open the file";
        return out;
    }
    std::error_code ec;
    const uint64_t size = std::filesystem::file_size(path, ec);
    const bool chunksFit = !ec && pngChunksFit(size, [f](uint64_t offset, uint8_t head[8]) {
        return std::fseek(f, long(offset), SEEK_SET) == 0 && std::fread(head, 1, 8, f) == 8;
    });
    std::fseek(f, 0, SEEK_SET);
    int w = 0, h = 0, comp = 0;
    if (!chunksFit) {
        out.error = "a chunk runs past the end of the file";
    } else if (!stbi_info_from_file(f, &w, &h, &comp)) {
        out.error = failureReason();
    } else if (std::string why = refusedSize(w, h); !why.empty()) {
        out.error = why;
    } else {
        out.pixels = stbi_load_from_file(f, &w, &h, &comp, channels);
        if (out.pixels) {
            out.width = w;
            out.height = h;
        } else {
            out.error = failureReason();
        }
    }
    std::fclose(f);
    return out;
}

void freeDecodedImage(DecodedImage& image)
{
    if (image.pixels) stbi_image_free(image.pixels);
    image.pixels = nullptr;
}

void decodePictureFile(const std::filesystem::path& path, DecodedPicture& picture)
{
    DecodedImage image;
    try {
        image = decodeImageFile(path, 4);
    } catch (const std::exception& e) {
        freeDecodedImage(image);
        image = DecodedImage{};
        image.error = e.what();
    } catch (...) {
        freeDecodedImage(image);
        image = DecodedImage{};
        image.error = "unknown";
    }
    {
        std::lock_guard lock(picture.mutex);
        picture.pixels = image.pixels;
        picture.width = image.width;
        picture.height = image.height;
        if (!image.pixels) picture.error = image.error.empty() ? "unknown" : image.error;
        picture.ready = true;
    }
    picture.readyChanged.notify_all();
}

std::shared_ptr<DecodedPicture> requestDecode(const std::filesystem::path& path,
                                              std::filesystem::file_time_type fileTime)
{
    const std::string key = path.string();
    auto found = s_cache.find(key);
    if (found != s_cache.end() && found->second.picture->fileTime == fileTime)
        return found->second.picture;
    auto picture = std::make_shared<DecodedPicture>();
    picture->fileTime = fileTime;
    if (found == s_cache.end())
        s_order.push_back(key);
    s_cache[key] = CacheEntry{picture, announcedPixels(path)};
    while (s_order.size() > kCachePaths) {
        s_cache.erase(s_order.front());
        s_order.pop_front();
    }
    // Large pictures also leave by their size, oldest first; the one just
    // asked for stays, its caller wants it.
    for (auto it = s_order.begin(); it != s_order.end() && cachedPixels() > decodeCachePixelBudget;) {
        if (*it == key) {
            ++it;
            continue;
        }
        s_cache.erase(*it);
        it = s_order.erase(it);
    }
    // Running, not started: after shutdown no worker would take the job.
    if (JobSystem::instance().isRunning()) {
        s_jobs.fetch_add(1);
        JobSystem::instance().submit(kJobTag, kJobQueue, [path, picture] { decodePictureFile(path, *picture); },
                                     nullptr);
    } else {
        decodePictureFile(path, *picture);
    }
    return picture;
}

void clearDecodeCache()
{
    s_cache.clear();
    s_order.clear();
}

std::vector<std::string> decodeCachePaths()
{
    return {s_order.begin(), s_order.end()};
}

uint64_t decodeJobsSubmitted()
{
    return s_jobs.load();
}
