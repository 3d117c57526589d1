// Decoding ahead under ThreadSanitizer: workers hand pictures over while the
// game thread requests, evicts, waits and drops them.
#include "render/decodeAhead.h"

#include <gtest/gtest.h>

#include <zlib.h>

#include <chrono>
#include <fstream>
#include <string>
#include <thread>

#include "data/pngWriter.h"
#include "platform/jobSystem.h"

namespace oscrash {
// The crash handler is not part of this build.
void prepareThread() {}
} // namespace oscrash

namespace fs = std::filesystem;

TEST(DecodeAheadThreads, RequestsEvictionsAndWaitsRaceFree)
{
    const fs::path dir = fs::temp_directory_path() / ("vrexDecodeTsan" + std::to_string(::getpid()));
    fs::create_directories(dir);
    std::vector<uint8_t> rgba(64 * 48 * 4, 200);
    const std::string png = encodePng(rgba.data(), 64, 48, 4);
    std::vector<fs::path> paths;
    for (int i = 0; i < 12; ++i) {
        paths.push_back(dir / ("p" + std::to_string(i) + ".png"));
        std::ofstream(paths.back(), std::ios::binary) << png;
    }
    JobSystem::instance().start(2, 2);
    int decoded = 0;
    for (int round = 0; round < 40; ++round) {
        std::vector<std::shared_ptr<DecodedPicture>> held;
        for (int i = 0; i < 12; ++i)
            held.push_back(requestDecode(paths[size_t((i + round) % 12)],
                                         fs::file_time_type(std::chrono::seconds(round % 3))));
        if (round % 5 == 0) clearDecodeCache();
        for (auto& p : held) {
            p->wait();
            std::lock_guard lock(p->mutex);
            decoded += p->pixels && p->width == 64 ? 1 : 0;
        }
    }
    JobSystem::instance().shutdown();
    EXPECT_EQ(decoded, 40 * 12);
    std::error_code ec;
    fs::remove_all(dir, ec);
}

// Two workers refusing PNGs with unknown critical chunks at once: each
// gets its own chunk's name, and nothing is shared to write it into.
TEST(DecodeAheadThreads, EachThreadGetsItsOwnReason)
{
    std::vector<uint8_t> rgba(8 * 8 * 4, 90);
    const std::string png = encodePng(rgba.data(), 8, 8, 4);
    auto withChunk = [&png](const char* type) {
        std::string chunk = std::string(4, '\0') + type;
        const uint32_t crc = uint32_t(crc32(0, reinterpret_cast<const Bytef*>(type), 4));
        chunk += std::string{char(crc >> 24), char(crc >> 16), char(crc >> 8), char(crc)};
        std::string out = png;
        out.insert(33, chunk);   // after the header chunk
        return out;
    };
    const std::string files[2] = {withChunk("ABCD"), withChunk("WXYZ")};
    int own[2] = {0, 0};
    auto decodeMany = [&](int i) {
        for (int round = 0; round < 200; ++round) {
            DecodedImage image = decodePictureBytes(reinterpret_cast<const uint8_t*>(files[i].data()), files[i].size(), 4,
                                                    [](int32_t, int32_t) { return std::string(); });
            own[i] += !image.pixels && image.error.find(i == 0 ? "ABCD" : "WXYZ") != std::string::npos;
            freeDecodedImage(image);
        }
    };
    std::thread first(decodeMany, 0), second(decodeMany, 1);
    first.join();
    second.join();
    EXPECT_EQ(own[0], 200);
    EXPECT_EQ(own[1], 200);
}
