// Decoding replacement pictures ahead of need (game thread for the cache,
// workers for the decoding).
#include "render/decodeAhead.h"

#include <atomic>
#include <cstdio>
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

namespace {
constexpr size_t kCachePaths = 8;
constexpr int32_t kJobTag = 2;
constexpr int32_t kJobQueue = 1;

std::unordered_map<std::string, std::shared_ptr<DecodedPicture>> s_cache;
std::deque<std::string> s_order;   // first-entry order
std::atomic<uint64_t> s_jobs{0};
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

DecodedImage decodeImageFile(const std::filesystem::path& path, int channels)
{
    DecodedImage out;
    std::FILE* f = openRegularFile(path);
    if (!f) {
        out.error = "cannot open the file";
        return out;
    }
    int w = 0, h = 0, comp = 0;
    const uint32_t limit = largestPictureSide();
    if (!stbi_info_from_file(f, &w, &h, &comp)) {
        const char* why = stbi_failure_reason();
        out.error = why ? why : "unknown";
    } else if (w <= 0 || h <= 0 || uint32_t(w) > limit || uint32_t(h) > limit) {
        char text[96];
        snprintf(text, sizeof text, "%dx%d is larger than the largest texture, %u", w, h, limit);
        out.error = text;
    } else {
        out.pixels = stbi_load_from_file(f, &w, &h, &comp, channels);
        if (out.pixels) {
            out.width = w;
            out.height = h;
        } else {
            const char* why = stbi_failure_reason();
            out.error = why ? why : "unknown";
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
    if (found != s_cache.end() && found->second->fileTime == fileTime)
        return found->second;
    auto picture = std::make_shared<DecodedPicture>();
    picture->fileTime = fileTime;
    if (found == s_cache.end())
        s_order.push_back(key);
    s_cache[key] = picture;
    while (s_order.size() > kCachePaths) {
        s_cache.erase(s_order.front());
        s_order.pop_front();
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
