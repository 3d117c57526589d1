// Decoding ahead under ThreadSanitizer: workers hand pictures over while the
// game thread requests, evicts, waits and drops them.
#include "render/decodeAhead.h"

#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <string>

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
