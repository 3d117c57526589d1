// Decoding replacement pictures ahead of need: the cache, the jobs, and the
// stopped job system.
#include "render/decodeAhead.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <string>
#include <tuple>

#include "pictures.h"
#include "platform/jobSystem.h"
#include "world/saveSlots.h"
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

TEST(DecodeAhead, StructuresTheDecoderTrustsAreCheckedFirst)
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

    auto fault = [](const fx::Bytes& b, bool whole = true) { return pictureBytesFault(b.data(), b.size(), whole); };
    EXPECT_EQ(fault(valid), "");
    EXPECT_EQ(fault(fx::bytes("not a picture at all")), "") << "the decoder's to refuse";
    EXPECT_EQ(fault(claim), "a chunk runs past the end of the file");
    EXPECT_EQ(fault(cut), "a chunk runs past the end of the file");
    EXPECT_EQ(fault(cut, false), "") << "the first part of a file";
    // JPEG: Huffman tables (class and number, 16 counts, the symbols) and
    // a scan of one component that names its DC and AC tables.
    auto segment = [](uint8_t marker, const fx::Bytes& data) {
        fx::Bytes b = {0xFF, marker, uint8_t((data.size() + 2) >> 8), uint8_t(data.size() + 2)};
        b.insert(b.end(), data.begin(), data.end());
        return b;
    };
    auto table = [&](uint8_t classAndNumber, int symbols) {
        fx::Bytes d = {classAndNumber};
        for (int i = 1; i <= 16; ++i) d.push_back(i == 16 ? uint8_t(symbols - 255 * (symbols > 255)) : 0);
        if (symbols > 255) d[15] = 255;
        d.resize(d.size() + size_t(symbols), 1);
        return segment(0xC4, d);
    };
    auto joinedBytes = [](std::vector<fx::Bytes> parts) {
        fx::Bytes b;
        for (const fx::Bytes& p : parts) b.insert(b.end(), p.begin(), p.end());
        return b;
    };
    auto jpeg = [&](std::vector<fx::Bytes> parts) {
        fx::Bytes b = {0xFF, 0xD8};
        for (const fx::Bytes& p : parts) b.insert(b.end(), p.begin(), p.end());
        b.insert(b.end(), {0xFF, 0xD9});
        return b;
    };
    const fx::Bytes scan = segment(0xDA, {1, 1, 0x00, 0, 63, 0});            // DC 0, AC 0, Ss 0, Se 63
    const fx::Bytes progressive = segment(0xC2, {8, 0, 8, 0, 8, 1, 1, 0x11, 0});
    const fx::Bytes dcScan = segment(0xDA, {1, 1, 0x03, 0, 0, 0});           // progressive DC: AC 3 unused
    const fx::Bytes data = {0x12, 0xFF, 0x00, 0x34, 0xFF, 0xD0, 0x56};      // stuffed byte, restart marker
    auto withData = [&](const fx::Bytes& s) {
        fx::Bytes b = s;
        b.insert(b.end(), data.begin(), data.end());
        return b;
    };
    // Quantisation tables: precision and number, then 64 steps of 8 or 16 bits.
    auto quant = [&](std::vector<uint8_t> precisionAndNumbers) {
        fx::Bytes d;
        for (uint8_t pt : precisionAndNumbers) {
            d.push_back(pt);
            d.resize(d.size() + (pt >> 4 ? 128 : 64), 1);
        }
        return segment(0xDB, d);
    };
    EXPECT_EQ(fault(jpeg({table(0x00, 12), table(0x10, 256), withData(scan)})), "");
    EXPECT_EQ(fault(jpeg({quant({0x00}), progressive, table(0x00, 12), withData(dcScan)})), "");
    // The table a scan's component names must be defined before the scan.
    const fx::Bytes frame1 = segment(0xC0, {8, 0, 8, 0, 8, 1, 1, 0x11, 1});   // component 1 takes table 1
    const fx::Bytes huffman = joinedBytes({table(0x00, 12), table(0x10, 20)});
    EXPECT_EQ(fault(jpeg({progressive, table(0x00, 12), withData(dcScan)})),
              "a scan uses a quantisation table never defined");
    EXPECT_EQ(fault(jpeg({quant({0x00}), frame1, huffman, withData(scan)})),
              "a scan uses a quantisation table never defined");
    EXPECT_EQ(fault(jpeg({quant({0x00}), frame1, huffman, withData(scan), quant({0x01})})),
              "a scan uses a quantisation table never defined") << "defined after the scan";
    EXPECT_EQ(fault(jpeg({frame1, quant({0x01}), huffman, withData(scan)})), "") << "after the frame, before the scan";
    EXPECT_EQ(fault(jpeg({quant({0x10, 0x11}), frame1, huffman, withData(scan)})), "") << "16-bit steps";
    // A sequential scan decodes with its AC table whatever its Se says.
    EXPECT_EQ(fault(jpeg({table(0x00, 12), withData(dcScan)})), "a scan uses a Huffman table never defined");
    // A length below 2 is the decoder's to refuse; the walk goes no further.
    EXPECT_EQ(fault(jpeg({segment(0xE1, {}), {0xFF, 0xE2, 0x00, 0x01}, table(0x10, 300)})),
              "a segment is shorter than its length field");
    EXPECT_EQ(fault(jpeg({table(0x00, 12), table(0x10, 257), withData(scan)})),
              "a Huffman table holds more than 256 symbols");
    EXPECT_EQ(fault(jpeg({table(0x00, 12), withData(scan)})), "a scan uses a Huffman table never defined");
    EXPECT_EQ(fault(jpeg({table(0x00, 12), table(0x10, 20), withData(scan), withData(segment(0xDA, {1, 1, 0x11, 0, 63, 0}))})),
              "a scan uses a Huffman table never defined") << "the scan after the data";
    // As the decoder reads them: fill bytes before the start, and a table's
    // counts running past the end of the file (read as zeros).
    fx::Bytes filled = {0xFF, 0xFF};
    const fx::Bytes large = jpeg({table(0x10, 257)});
    filled.insert(filled.end(), large.begin(), large.end());
    EXPECT_EQ(fault(filled), "a Huffman table holds more than 256 symbols");
    fx::Bytes pastTheEnd = {0xFF, 0xD8, 0xFF, 0xC4, 0, 20, 0x00};
    pastTheEnd.resize(pastTheEnd.size() + 17, 0);   // no symbols, then a second table's class
    pastTheEnd.insert(pastTheEnd.end(), {0x46, 0x01, 0x00, 0x00, 0xFF});
    EXPECT_EQ(fault(pastTheEnd), "a Huffman table holds more than 256 symbols");
    const fx::Bytes tooLarge = jpeg({table(0x00, 12), table(0x10, 300)});
    dir.write("tables.jpg", tooLarge);
    DecodedImage tables = decodeImageFile(dir.path() / "tables.jpg", 4);
    EXPECT_EQ(tables.error, "a Huffman table holds more than 256 symbols");

    dir.write("claim.png", claim);
    DecodedImage image = decodeImageFile(dir.path() / "claim.png", 4);
    EXPECT_EQ(image.pixels, nullptr);
    EXPECT_EQ(image.error, "a chunk runs past the end of the file");
    image = decodeImageFile(dir.path() / "valid.png", 1);
    EXPECT_EQ(image.width, 4);
    freeDecodedImage(image);
}

// Any marker may follow 0xFF fill bytes, restarts in scan data included;
// 0xFF 0xFF 0x00 there is a stuffed data byte, not a marker.
TEST(DecodeAhead, ScanDataIsWalkedAsTheDecoderReadsIt)
{
    fx::DataFolder dir;
    auto contains = [](const fx::Bytes& b, const fx::Bytes& part) {
        return std::search(b.begin(), b.end(), part.begin(), part.end()) != b.end();
    };
    struct Case {
        const char* name;
        fx::JpegOptions options;
    };
    const Case cases[] = {
        {"baseline, a restart after every block", {.width = 16, .height = 16, .restartInterval = 1, .fillBytes = 1}},
        {"baseline, 37 x 21, every 4 blocks", {.width = 37, .height = 21, .restartInterval = 4, .fillBytes = 3}},
        {"progressive, every 2 blocks", {.width = 24, .height = 16, .progressive = true, .restartInterval = 2, .fillBytes = 2}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const fx::Bytes file = fx::makeJpeg(c.options);
        ASSERT_TRUE(contains(file, {0xFF, 0xFF, 0xD1})) << "fill bytes before a restart";
        ASSERT_TRUE(contains(file, {0xFF, 0x00})) << "stuffed bytes in the scan data";
        EXPECT_EQ(pictureBytesFault(file.data(), file.size(), true), "");
        dir.write("filled.jpg", file);
        DecodedImage image = decodeImageFile(dir.path() / "filled.jpg", 4);
        if (!image.pixels || image.width != c.options.width || image.height != c.options.height) {
            ADD_FAILURE() << image.width << "x" << image.height << ": " << image.error;
            freeDecodedImage(image);
            continue;
        }
        int32_t off = 0;
        for (int32_t y = 0; y < image.height; ++y)
            for (int32_t x = 0; x < image.width; ++x) {
                const uint8_t* p = image.pixels + (size_t(y) * size_t(image.width) + size_t(x)) * 4;
                off += std::abs(p[0] - fx::jpegBlockValue(x / 8, y / 8)) > 1 || p[3] != 255;
            }
        EXPECT_EQ(off, 0) << "pixels away from their block's value";
        freeDecodedImage(image);
    }

    // An 8 x 8 grey picture whose one block codes as 0 0 (DC difference 0,
    // end of band); the decoder reads 0xFF 0xFF 0x00 in its scan data as
    // one byte, finishes the scan and then takes a table of 4,080 symbols,
    // which would overrun its 257-entry array.
    fx::Bytes crafted = {0xFF, 0xD8};
    auto add = [&](const fx::Bytes& b) { crafted.insert(crafted.end(), b.begin(), b.end()); };
    fx::Bytes quant(65, 1);
    quant[0] = 0;
    add(fx::jpegSegment(0xDB, quant));
    add(fx::jpegSegment(0xC0, {8, 0, 8, 0, 8, 1, 1, 0x11, 0}));
    fx::Bytes oneCode(18, 0);   // class and number, one code of 1 bit, symbol 0
    oneCode[1] = 1;
    add(fx::jpegSegment(0xC4, oneCode));
    oneCode[0] = 0x10;
    add(fx::jpegSegment(0xC4, oneCode));
    add(fx::jpegSegment(0xDA, {1, 1, 0x00, 0, 63, 0}));
    add({0x3F, 0xFF, 0xFF, 0x00, 0x00, 0x00});
    fx::Bytes large(17 + 16 * 255, 0);
    large[0] = 0x10;
    std::fill(large.begin() + 1, large.begin() + 17, uint8_t(255));
    add(fx::jpegSegment(0xC4, large));
    add({0xFF, 0xD9});
    EXPECT_EQ(pictureBytesFault(crafted.data(), crafted.size(), true), "a Huffman table holds more than 256 symbols");
    dir.write("crafted.jpg", crafted);
    DecodedImage image = decodeImageFile(dir.path() / "crafted.jpg", 4);
    EXPECT_EQ(image.pixels, nullptr);
    EXPECT_EQ(image.error, "a Huffman table holds more than 256 symbols");
}

// Metadata larger than the header read does not make a picture free: the
// frame header is found past it, or the picture counts as the largest.
TEST(DecodeAhead, MetadataBeforeTheFrameDoesNotHideTheSize)
{
    fx::DataFolder dir;
    clearDecodeCache();
    const uint64_t budget = decodeCachePixelBudget;
    decodeCachePixelBudget = 100;
    auto cached = [] {
        std::vector<std::string> names;
        for (const std::string& p : decodeCachePaths()) names.push_back(std::filesystem::path(p).filename());
        return names;
    };
    const auto a = fx::writePatternPng(dir.path() / "a.png", 8, 5);
    const fx::Bytes small = fx::makeJpeg({.width = 8, .height = 5, .appBytes = 300 * 1024});
    const fx::Bytes large = fx::makeJpeg({.width = 12, .height = 10, .appBytes = 300 * 1024});
    const auto smallPath = dir.write("small.jpg", small), largePath = dir.write("large.jpg", large);
    // Cut inside the metadata: the size cannot be told.
    const auto cutPath = dir.write("cut.jpg", fx::Bytes(large.begin(), large.begin() + 200 * 1024));

    requestDecode(a, at(1));
    std::shared_ptr<DecodedPicture> held = requestDecode(smallPath, at(1));
    EXPECT_EQ(cached(), (std::vector<std::string>{"a.png", "small.jpg"})) << "40 + 40 of 100";
    EXPECT_EQ(held->width, 8) << held->error;
    held = requestDecode(largePath, at(1));
    EXPECT_EQ(cached(), (std::vector<std::string>{"large.jpg"})) << "120 of 100";
    EXPECT_EQ(held->width, 12) << held->error;

    clearDecodeCache();
    requestDecode(a, at(1));
    requestDecode(cutPath, at(1));
    EXPECT_EQ(cached(), (std::vector<std::string>{"cut.jpg"})) << "counted as the largest picture";

    // The first 64 KB may end inside the next segment's length field or
    // just after its marker: the file is not at fault, its frame counts.
    for (const size_t appBytes : {size_t(65527), size_t(65528)}) {
        SCOPED_TRACE(appBytes);
        const fx::Bytes edge = fx::makeJpeg({.width = 12, .height = 10, .appBytes = appBytes});
        ASSERT_EQ(edge[2 + 4 + appBytes], 0xFF);
        clearDecodeCache();
        requestDecode(a, at(1));
        held = requestDecode(dir.write("edge.jpg", edge), at(int(appBytes)));
        EXPECT_EQ(cached(), (std::vector<std::string>{"edge.jpg"})) << "120 of 100";
        EXPECT_EQ(held->width, 12) << held->error;
    }
    // A PNG's size is its first chunk's, however much metadata comes before
    // its pixel data.
    fx::Bytes png = fx::patternPng(12, 10);
    const fx::Bytes text = fx::pngChunk("tEXt", fx::Bytes(70 * 1024, 'x'));
    png.insert(png.begin() + 33, text.begin(), text.end());
    clearDecodeCache();
    requestDecode(a, at(1));
    held = requestDecode(dir.write("text.png", png), at(1));
    EXPECT_EQ(cached(), (std::vector<std::string>{"text.png"})) << "120 of 100";
    EXPECT_EQ(held->width, 12) << held->error;
    decodeCachePixelBudget = budget;
    clearDecodeCache();
}

// A file of each class the decoder once mishandled gives its pixels or a
// reason, and runs nothing undefined (the unit tests run under UBSan).
TEST(DecodeAhead, CorruptFilesGiveAReasonAndNothingUndefined)
{
    fx::DataFolder dir;
    struct Case {
        const char* name;
        fx::Bytes file;
        const char* error;
    };
    const Case cases[] = {
        // The decoder's bit count went below zero, then shifted past 32 bits.
        {"a progressive AC scan reads bits it does not have",
         fx::makeJpeg({.width = 8, .height = 8, .progressive = true, .acScanCut = true}), "bad huffman code"},
        // The decoder multiplied by whatever the heap held.
        {"a frame names a quantisation table never defined", fx::makeJpeg({.quantTable = 1}),
         "a scan uses a quantisation table never defined"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DecodedImage image = decodeImageFile(dir.write("corrupt.jpg", c.file), 4);
        EXPECT_EQ(image.pixels, nullptr);
        EXPECT_EQ(image.error, c.error);
        freeDecodedImage(image);
    }

    // Empty data chunks are valid: the decoder copied the first one to a
    // null pointer. The pixels are the pattern's, as a picture and as a
    // save preview.
    const fx::Bytes png = fx::withEmptyDataChunks(fx::patternPng(5, 3));
    const std::vector<uint8_t> pattern = fx::patternRgba(5, 3);
    DecodedImage image = decodeImageFile(dir.write("empty.png", png), 4);
    ASSERT_NE(image.pixels, nullptr) << image.error;
    EXPECT_EQ(std::vector<uint8_t>(image.pixels, image.pixels + 5 * 3 * 4), pattern);
    freeDecodedImage(image);
    std::vector<uint8_t> preview;
    int32_t w = 0, h = 0;
    EXPECT_TRUE(decodeSavePreview(png.data(), png.size(), preview, w, h));
    EXPECT_EQ(preview, pattern);

    // Components no scan covers decode the same every time, whatever the
    // heap held: the decoder once read them from memory it never wrote.
    const auto unscanned = dir.write("unscanned.jpg", fx::makeJpeg({.unscannedComponents = true}));
    auto decodeOverHeap = [&](uint8_t fill) {
        std::vector<void*> blocks;
        for (size_t size = 16; size <= 4096; size += 16) {
            blocks.push_back(std::malloc(size));
            std::memset(blocks.back(), fill, size);
        }
        for (void* b : blocks) std::free(b);
        DecodedImage decoded = decodeImageFile(unscanned, 4);
        std::vector<uint8_t> pixels;
        if (decoded.pixels) pixels.assign(decoded.pixels, decoded.pixels + 16 * 16 * 4);
        freeDecodedImage(decoded);
        return pixels;
    };
    const std::vector<uint8_t> first = decodeOverHeap(0x11);
    EXPECT_EQ(first.size(), 16u * 16u * 4u);
    EXPECT_EQ(decodeOverHeap(0xEE), first);
}

// A file mended in place under its old time (a copy that keeps times) is
// decoded again: the cache tells it by its size.
TEST(DecodeAhead, AFileRewrittenUnderItsTimeIsDecodedAgain)
{
    fx::DataFolder dir;
    clearDecodeCache();
    const auto path = dir.write("mended.png", std::string_view("not a picture"));
    std::shared_ptr<DecodedPicture> broken = requestDecode(path, at(7));
    broken->wait();
    EXPECT_EQ(broken->pixels, nullptr);
    EXPECT_EQ(requestDecode(path, at(7)).get(), broken.get());   // unchanged: cached

    fx::writePatternPng(path, 6, 4);
    std::shared_ptr<DecodedPicture> mended = requestDecode(path, at(7));
    mended->wait();
    EXPECT_NE(mended.get(), broken.get());
    ASSERT_NE(mended->pixels, nullptr) << mended->error;
    EXPECT_EQ(mended->width, 6);
    clearDecodeCache();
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
