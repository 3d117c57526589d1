// Decoding replacement pictures ahead of need: the cache, the jobs, and the
// stopped job system.
#include "render/decodeAhead.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <tuple>

#include "pictures.h"
#include "platform/jobSystem.h"
#include "support.h"

namespace {

using Clock = std::filesystem::file_time_type;

Clock at(int seconds)
{
    return Clock(std::chrono::seconds(seconds));
}

TEST(DecodeAhead, ReadyPictureHoldsThePixelsOrTheReason)
{
    fx::DataFolder dir;
    clearDecodeCache();
    const auto good = fx::writePatternPng(dir.path() / "a.png", 5, 3);
    const auto bad = dir.write("bad.png", std::string_view("not a picture"));
    // A header claiming 20000 x 10000 RGB in a 49-byte file.
    std::string huge = std::string("\x89PNG\r\n\x1a\n", 8) + std::string("\0\0\0\x0dIHDR", 8) +
                       std::string("\0\0\x4e\x20\0\0\x27\x10\x08\x02\0\0\0", 13) + std::string(4, '\0') +
                       std::string(16, '\0');
    const auto big = dir.write("big.png", std::string_view(huge));

    std::shared_ptr<DecodedPicture> p = requestDecode(good, at(1));
    p->wait();
    ASSERT_NE(p->pixels, nullptr);
    EXPECT_EQ(p->width, 5);
    EXPECT_EQ(p->height, 3);
    // Pixel (4, 2): (4, 2, 6, 255).
    const uint8_t* px = p->pixels + (2 * 5 + 4) * 4;
    EXPECT_EQ(px[0], 4);
    EXPECT_EQ(px[1], 2);
    EXPECT_EQ(px[2], 6);
    EXPECT_EQ(px[3], 255);

    for (const auto& path : {bad, big, dir.path() / "missing.png", dir.path()}) {
        std::shared_ptr<DecodedPicture> q = requestDecode(path, at(1));
        q->wait();
        EXPECT_TRUE(q->ready) << path;
        EXPECT_EQ(q->pixels, nullptr) << path;
        EXPECT_FALSE(q->error.empty()) << path;
    }
    std::shared_ptr<DecodedPicture> q = requestDecode(big, at(2));
    q->wait();
    EXPECT_NE(q->error.find("20000x10000 is larger than the largest texture"), std::string::npos) << q->error;
    // Within the largest texture, above the pixel budget: refused from the
    // header too. 8192 x 8192 is the most a picture may hold.
    for (const auto& [w, h, refused] : {std::tuple{10000u, 10000u, true}, {8193u, 8192u, true}, {8192u, 8192u, false}}) {
        const auto path = fx::writePngHeaderOnly(dir.path() / "budget.png", w, h);
        std::shared_ptr<DecodedPicture> r = requestDecode(path, at(int(w)));
        r->wait();
        EXPECT_EQ(r->pixels, nullptr);
        EXPECT_EQ(r->error.find("megapixels") != std::string::npos, refused) << w << "x" << h << ": " << r->error;
        // As masks decode it: a chunk type of zeros names itself with an empty string.
        DecodedImage grey = decodeImageFile(path, 1);
        EXPECT_EQ(grey.pixels, nullptr);
        EXPECT_FALSE(grey.error.empty());
    }
    clearDecodeCache();
}

TEST(DecodeAhead, LargePicturesLeaveTheCacheByTheirSize)
{
    fx::DataFolder dir;
    clearDecodeCache();
    const uint64_t budget = decodeCachePixelBudget;
    decodeCachePixelBudget = 100;   // two pictures of 8 x 5
    auto small = [&](const char* name) { return fx::writePatternPng(dir.path() / name, 8, 5); };
    const auto a = small("a.png"), b = small("b.png"), c = small("c.png");
    const auto refused = fx::writePngHeaderOnly(dir.path() / "refused.png", 10000, 10000);
    const auto large = fx::writePatternPng(dir.path() / "large.png", 12, 10);
    auto cached = [] {
        std::vector<std::string> names;
        for (const std::string& p : decodeCachePaths()) names.push_back(std::filesystem::path(p).filename());
        return names;
    };

    for (const auto& path : {a, b, c, refused}) requestDecode(path, at(1));
    EXPECT_EQ(cached(), (std::vector<std::string>{"b.png", "c.png", "refused.png"})) << "a refused header costs nothing";
    std::shared_ptr<DecodedPicture> held = requestDecode(large, at(1));
    EXPECT_EQ(cached(), (std::vector<std::string>{"large.png"})) << "the one asked for stays, alone over the budget";
    EXPECT_EQ(held->width, 12);
    decodeCachePixelBudget = budget;
    clearDecodeCache();
}

TEST(DecodeAhead, AChunkLongerThanTheFileIsRefused)
{
    fx::DataFolder dir;
    const fx::Bytes valid = fx::readFile(fx::writePatternPng(dir.path() / "valid.png", 4, 3));
    // Signature and header of a 4 x 3 picture, then a data chunk claiming
    // 1 GiB: the decoder would size its buffer by it before reading.
    fx::Bytes claim = fx::readFile(fx::writePngHeaderOnly(dir.path() / "head.png", 4, 3));
    claim.resize(33);
    const std::string chunk("\x40\0\0\0IDAT12345678", 16);
    claim.insert(claim.end(), chunk.begin(), chunk.end());
    const fx::Bytes cut(valid.begin(), valid.end() - 20);   // the data chunk cut short

    EXPECT_TRUE(pngChunksFit(valid.data(), valid.size()));
    EXPECT_TRUE(pngChunksFit(reinterpret_cast<const uint8_t*>("not a png at all"), 16)) << "the decoder's to refuse";
    EXPECT_FALSE(pngChunksFit(claim.data(), claim.size()));
    EXPECT_FALSE(pngChunksFit(cut.data(), cut.size()));

    dir.write("claim.png", claim);
    DecodedImage image = decodeImageFile(dir.path() / "claim.png", 4);
    EXPECT_EQ(image.pixels, nullptr);
    EXPECT_EQ(image.error, "a chunk runs past the end of the file");
    image = decodeImageFile(dir.path() / "valid.png", 1);
    EXPECT_EQ(image.width, 4);
    freeDecodedImage(image);
}

// One test: the job system starts and stops once per process.
TEST(DecodeAhead, CacheJobsAndTheStoppedJobSystem)
{
    fx::DataFolder dir;
    clearDecodeCache();
    JobSystem& jobs = JobSystem::instance();
    jobs.start(1, 1);
    ASSERT_TRUE(jobs.isRunning());
    std::vector<std::filesystem::path> paths;
    for (int i = 0; i < 9; ++i)
        paths.push_back(fx::writePatternPng(dir.path() / ("p" + std::to_string(i) + ".png"), 4, 4));

    const uint64_t before = decodeJobsSubmitted();
    std::shared_ptr<DecodedPicture> first = requestDecode(paths[0], at(10));
    std::shared_ptr<DecodedPicture> again = requestDecode(paths[0], at(10));
    EXPECT_EQ(first.get(), again.get());
    EXPECT_EQ(decodeJobsSubmitted() - before, 1u);

    // A new file time: a new job, the old picture still good for its holder.
    std::shared_ptr<DecodedPicture> newer = requestDecode(paths[0], at(11));
    EXPECT_NE(newer.get(), first.get());
    EXPECT_EQ(decodeJobsSubmitted() - before, 2u);
    first->wait();
    newer->wait();
    ASSERT_NE(first->pixels, nullptr);
    EXPECT_EQ(first->width, 4);

    // p1..p7 fill the cache; p0 asked again keeps its first place; p8 evicts it.
    for (int i = 1; i < 8; ++i) requestDecode(paths[i], at(10));
    requestDecode(paths[0], at(11));
    requestDecode(paths[8], at(10));
    std::vector<std::string> cached = decodeCachePaths();
    ASSERT_EQ(cached.size(), 8u);
    EXPECT_EQ(cached.front(), paths[1].string());
    EXPECT_EQ(cached.back(), paths[8].string());
    const uint64_t beforeAgain = decodeJobsSubmitted();
    std::shared_ptr<DecodedPicture> back = requestDecode(paths[0], at(11));
    EXPECT_EQ(decodeJobsSubmitted() - beforeAgain, 1u);   // evicted: decoded again
    EXPECT_NE(back.get(), newer.get());
    back->wait();

    // After shutdown no worker takes a job: the request decodes at once.
    jobs.shutdown();
    EXPECT_TRUE(jobs.isStarted());
    const uint64_t beforeStopped = decodeJobsSubmitted();
    std::shared_ptr<DecodedPicture> now = requestDecode(paths[3], at(99));
    EXPECT_TRUE(now->isReady());
    EXPECT_NE(now->pixels, nullptr);
    EXPECT_EQ(decodeJobsSubmitted(), beforeStopped);
    clearDecodeCache();
    EXPECT_TRUE(decodeCachePaths().empty());
    EXPECT_EQ(now->width, 4);   // still held here
}

} // namespace
