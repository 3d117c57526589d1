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

uint64_t decodeCachePixelBudget = 2 * kMaxPicturePixels;

namespace {
constexpr size_t kCachePaths = 8;
constexpr int32_t kJobTag = 2;
constexpr int32_t kJobQueue = 1;

struct CacheEntry {
    std::shared_ptr<DecodedPicture> picture;
    uint64_t pixels = 0;   // as the header announced; 0 when it is refused
    uintmax_t fileSize = 0;   // with the time, tells a file rewritten in place
};
std::unordered_map<std::string, CacheEntry> s_cache;
std::deque<std::string> s_order;   // first-entry order
std::atomic<uint64_t> s_jobs{0};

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

constexpr size_t kHeaderBytes = 64 * 1024;
// Segments walked to a JPEG frame header past the first part; metadata
// split in segments of 64 KB needs about 16 per MB.
constexpr int kMaxHeaderSegments = 4096;

// A JPEG's size from its frame header, found by walking the segments the
// decoder reads before it with a seek over each, so metadata of any size
// costs a few reads. False when the walk cannot tell (padding between
// segments, a segment that may not stand there, a cut file, too many).
bool jpegFrameSize(std::FILE* f, int32_t& w, int32_t& h)
{
    auto marker = [f] {
        if (std::fgetc(f) != 0xFF) return EOF;
        int m = 0xFF;
        while (m == 0xFF) m = std::fgetc(f);   // fill bytes
        return m;
    };
    if (std::fseek(f, 0, SEEK_SET) != 0 || marker() != 0xD8) return false;
    for (int i = 0; i < kMaxHeaderSegments; ++i) {
        const int m = marker();
        // Length, then for a frame: precision, height, width, components.
        uint8_t b[8];
        if (m == EOF || std::fread(b, 1, 2, f) != 2) return false;
        if (m >= 0xC0 && m <= 0xC2) {
            if (std::fread(b + 2, 1, 6, f) != 6) return false;
            // The decoder takes 8-bit grey, YCbCr or CMYK only.
            const bool decoded = b[2] == 8 && (b[7] == 1 || b[7] == 3 || b[7] == 4);
            w = decoded ? b[5] << 8 | b[6] : 0;
            h = decoded ? b[3] << 8 | b[4] : 0;
            return true;
        }
        const long length = long(b[0]) << 8 | b[1];
        const bool header = m == 0xC4 || m == 0xDB || m == 0xDD || (m >= 0xE0 && m <= 0xEF) || m == 0xFE;
        if (!header || length < 2 || std::fseek(f, length - 2, SEEK_CUR) != 0) return false;
    }
    return false;
}

// The pixels a file's header announces when it would be decoded, else 0.
// The headers lie in the first part, but for a JPEG's frame header after
// large metadata (XMP, ICC profiles), walked to by seeks; a picture whose
// size cannot be told counts as the largest one allowed.
uint64_t announcedPixels(const std::filesystem::path& path)
{
    std::FILE* f = openRegularFile(path);
    if (!f) return 0;
    std::vector<uint8_t> head(kHeaderBytes);
    head.resize(std::fread(head.data(), 1, head.size(), f));
    int32_t w = 0, h = 0;
    bool known = true;   // 0 x 0 when refused
    if (pictureBytesFault(head.data(), head.size(), false).empty() &&
        !readPictureSize(head.data(), head.size(), w, h)) {
        w = h = 0;
        // A whole file that tells no size is refused by the decoder.
        const bool cut = head.size() == kHeaderBytes && std::fgetc(f) != EOF;
        if (cut) known = head[0] == 0xFF && jpegFrameSize(f, w, h);
    }
    std::fclose(f);
    if (!known) return kMaxPicturePixels;
    return refusedSize(w, h).empty() ? uint64_t(w) * uint64_t(h) : 0;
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
    freePicturePixels(pixels);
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
    // Read whole, checked, then decoded from memory.
    std::vector<uint8_t> bytes;
    std::error_code ec;
    const uint64_t size = std::filesystem::file_size(path, ec);
    if (ec || size > kMaxPictureFileBytes) {
        out.error = ec ? "cannot tell the file's size" : "the file is larger than any picture may be";
    } else {
        bytes.resize(size_t(size));
        bytes.resize(std::fread(bytes.data(), 1, bytes.size(), f));
    }
    std::fclose(f);
    if (!out.error.empty()) return out;

    return decodePictureBytes(bytes.data(), bytes.size(), channels, refusedSize);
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
    std::error_code ec;
    const uintmax_t fileSize = std::filesystem::file_size(path, ec);
    auto found = s_cache.find(key);
    if (found != s_cache.end() && found->second.picture->fileTime == fileTime &&
        found->second.fileSize == (ec ? 0 : fileSize))
        return found->second.picture;
    auto picture = std::make_shared<DecodedPicture>();
    picture->fileTime = fileTime;
    if (found == s_cache.end())
        s_order.push_back(key);
    s_cache[key] = CacheEntry{picture, announcedPixels(path), ec ? 0 : fileSize};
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
