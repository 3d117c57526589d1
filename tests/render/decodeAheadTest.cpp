// Decoding replacement pictures ahead of need: the cache, the jobs, and the
// stopped job system.
#include "render/decodeAhead.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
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

// A whole file decoded to RGBA, whatever size it announces.
DecodedImage decodeAnySize(const fx::Bytes& file)
{
    return decodePictureBytes(file.data(), file.size(), 4, [](int32_t, int32_t) { return std::string(); });
}

// decodeAnySize, with the walk's verdict on the file expected to be the
// decode's error; a refusal comes before the decoder holds anything.
DecodedImage decodeJudged(const fx::Bytes& file, const std::string& error)
{
    EXPECT_EQ(pictureBytesFault(file.data(), file.size(), true), error);
    DecodedImage image = decodeAnySize(file);
    EXPECT_EQ(image.error, error);
    if (!error.empty()) EXPECT_EQ(image.peakBytes, 0u) << "refused before the decoder ran";
    return image;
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
        // As masks decode it: the chunk after the header is of type zero, unknown.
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
    // The decoder names an unknown critical chunk in one buffer for every
    // thread; ancillary chunks (lower-case first letter) it skips.
    EXPECT_EQ(fault(fx::withChunkAfterHeader(valid, "ABCD")), "a critical chunk of unknown type \"ABCD\"");
    EXPECT_EQ(fault(fx::withChunkAfterHeader(valid, "abCD")), "");
    fx::Bytes headless = fx::withEmptyDataChunks(valid);
    headless.erase(headless.begin() + 8, headless.begin() + 33);
    EXPECT_EQ(fault(headless), "the first chunk is not the header");
    EXPECT_EQ(fault(fx::withCgbiChunk(valid)), "") << "CgBI before the header";
    EXPECT_EQ(fault(fx::Bytes(valid.begin(), valid.begin() + 37)), "the file ends before its end chunk");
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
    // Quantisation tables: precision and number, then 64 steps of 8 or 16
    // bits. Steps of 0x20 read as a table's precision and number end the
    // walk, so a table skipped by the wrong size hides the next one.
    auto quant = [&](std::vector<uint8_t> precisionAndNumbers) {
        fx::Bytes d;
        for (uint8_t pt : precisionAndNumbers) {
            d.push_back(pt);
            d.resize(d.size() + (pt >> 4 ? 128 : 64), 0x20);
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
    EXPECT_EQ(fault(jpeg({quant({0x10, 0x01}), frame1, huffman, withData(scan)})), "") << "16-bit steps, then 8";
    EXPECT_EQ(fault(jpeg({quant({0x00, 0x11}), frame1, huffman, withData(scan)})), "") << "8-bit steps, then 16";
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
    // The first part may cut the scan header: what it has not read is no
    // fault. The tables are numbered 1, so a walk that read zeros past the
    // part would find a scan naming tables never defined.
    const fx::JpegOptions tablesOne = {.width = 12, .height = 10, .appBytes = 65000, .huffmanTable = 1};
    const fx::Bytes probe = fx::makeJpeg(tablesOne);
    const fx::Bytes scanMarker = {0xFF, 0xDA};
    const size_t scanAt = size_t(std::search(probe.begin(), probe.end(), scanMarker.begin(), scanMarker.end()) - probe.begin());
    for (size_t cutAt = 65526; cutAt < 65536; ++cutAt) {
        SCOPED_TRACE(testing::Message() << "the scan's marker at " << cutAt);
        fx::JpegOptions options = tablesOne;
        options.appBytes += cutAt - scanAt;
        const fx::Bytes edge = fx::makeJpeg(options);
        ASSERT_EQ(fx::Bytes(edge.begin() + long(cutAt), edge.begin() + long(cutAt) + 2), scanMarker);
        EXPECT_EQ(pictureBytesFault(edge.data(), 65536, false), "");
        EXPECT_EQ(pictureBytesFault(edge.data(), edge.size(), true), "");
        clearDecodeCache();
        requestDecode(a, at(1));
        held = requestDecode(dir.write("scan.jpg", edge), at(int(cutAt)));
        EXPECT_EQ(cached(), (std::vector<std::string>{"scan.jpg"})) << "120 of 100";
        EXPECT_EQ(held->width, 12) << held->error;
    }
    // A PNG's size is its header chunk's, however much metadata comes
    // before its pixel data; a header chunk past the first part, behind a
    // large CgBI chunk, leaves the size untold: the largest.
    struct PngCase {
        const char* name;
        size_t cgbiBytes;   // 0: none
        bool largest;
    };
    for (const PngCase& c : {PngCase{"header first", 0, false}, PngCase{"after CgBI", 4, false},
                             PngCase{"past the part", 70 * 1024, true}}) {
        SCOPED_TRACE(c.name);
        fx::Bytes png = fx::patternPng(12, 10);
        const fx::Bytes text = fx::pngChunk("tEXt", fx::Bytes(70 * 1024, 'x'));
        png.insert(png.begin() + 33, text.begin(), text.end());
        if (c.cgbiBytes) png = fx::withCgbiChunk(png, c.cgbiBytes);
        clearDecodeCache();
        requestDecode(a, at(1));
        held = requestDecode(dir.write("text.png", png), at(int(c.cgbiBytes)));
        EXPECT_EQ(cached(), (std::vector<std::string>{"text.png"})) << "120 of 100, or the largest";
        EXPECT_EQ(held->width, 12) << held->error;
        // Counted as the largest, it leaves no room for the picture before it.
        decodeCachePixelBudget = kMaxPicturePixels;
        clearDecodeCache();
        requestDecode(a, at(1));
        requestDecode(dir.write("text.png", png), at(int(c.cgbiBytes) + 1));
        EXPECT_EQ(cached().size(), c.largest ? 1u : 2u);
        decodeCachePixelBudget = 100;
    }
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

    // Cut anywhere, in an empty data chunk's header or CRC above all (an
    // interrupted copy): refused as cut. Only the end chunk's CRC, which
    // the decoder never reads, may be missing.
    const size_t emptyChunk = 33;   // the first one, after the header chunk
    ASSERT_EQ(fx::Bytes(png.begin() + emptyChunk, png.begin() + emptyChunk + 8), fx::Bytes({0, 0, 0, 0, 'I', 'D', 'A', 'T'}));
    for (size_t cut = 8; cut <= png.size(); ++cut) {
        SCOPED_TRACE(cut);
        const fx::Bytes part(png.begin(), png.begin() + long(cut));
        DecodedImage decoded = decodePictureBytes(part.data(), part.size(), 4, [](int32_t, int32_t) { return ""; });
        EXPECT_EQ(decoded.pixels != nullptr, cut >= png.size() - 4) << decoded.error;
        if (!decoded.pixels) EXPECT_FALSE(decoded.error.empty());
        if (cut == emptyChunk + 8 || cut == emptyChunk + 10) EXPECT_EQ(decoded.error, "a chunk runs past the end of the file");
        freeDecodedImage(decoded);
        EXPECT_EQ(decodeSavePreview(part.data(), part.size(), preview, w, h), cut >= png.size() - 4);
    }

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

// A small file whose data inflates far past what its header announces (a
// downloaded pack of backgrounds, say) is refused as soon as the decoder
// holds more than a picture of that size needs; trailing data within that
// is ignored, as before.
TEST(DecodeAhead, DataThatInflatesPastItsSizeIsRefusedAtOnce)
{
    fx::DataFolder dir;
    auto any = [](int32_t, int32_t) { return std::string(); };
    const fx::Bytes bomb = fx::pngOfInflatedZeros(1, 1, 48 << 20);
    ASSERT_LT(bomb.size(), 64u * 1024u);
    DecodedImage image = decodeImageFile(dir.write("bomb.png", bomb), 4);
    EXPECT_EQ(image.pixels, nullptr);
    EXPECT_EQ(image.error, "the data needs more memory than a 1x1 picture");
    // The file's size, a few times over, not the 48 MB it inflates to.
    EXPECT_GT(image.peakBytes, bomb.size());
    EXPECT_LT(image.peakBytes, 4 * bomb.size() + 256 * 1024);
    std::vector<uint8_t> preview;
    int32_t w = 0, h = 0;
    EXPECT_FALSE(decodeSavePreview(bomb.data(), bomb.size(), preview, w, h)) << "as a save's preview";

    // A 1000 x 1000 grey picture needs its rows and filter bytes; a bit
    // more inflates too, 100 MB does not.
    struct Case {
        int32_t side;
        size_t inflated;
        bool decoded;
    };
    for (const Case& c : {Case{1000, 1001000, true}, Case{1000, 1001000 + 4096, true}, Case{1000, 100 << 20, false},
                          Case{1, 2, true}, Case{1, 2 + 200, true}}) {
        SCOPED_TRACE(testing::Message() << c.side << ", " << c.inflated);
        const fx::Bytes png = fx::pngOfInflatedZeros(c.side, c.side, c.inflated);
        DecodedImage grey = decodePictureBytes(png.data(), png.size(), 1, any);
        EXPECT_EQ(grey.pixels != nullptr, c.decoded) << grey.error;
        if (grey.pixels) EXPECT_EQ(grey.pixels[size_t(c.side) * size_t(c.side) - 1], 0);
        EXPECT_LT(grey.peakBytes, 40u * (size_t(c.side) + 32) * (size_t(c.side) + 32) + 4 * png.size());
        freeDecodedImage(grey);
    }

    // What a picture decodes into is counted: the peak holds its pixels.
    const fx::Bytes pattern = fx::patternPng(64, 48);
    DecodedImage decoded = decodePictureBytes(pattern.data(), pattern.size(), 4, any);
    ASSERT_NE(decoded.pixels, nullptr) << decoded.error;
    EXPECT_GE(decoded.peakBytes, 64u * 48u * 4u);
    freeDecodedImage(decoded);
}

// A valid picture that needs nearly all its memory limit decodes: a block
// grown by the decoder counts its new size only, not its old one too.
TEST(DecodeAhead, APictureNearItsMemoryLimitDecodes)
{
    const int32_t side = 2048;
    const fx::Bytes png = fx::flatRgba16InterlacedPng(side, side);
    DecodedImage image = decodeAnySize(png);
    ASSERT_NE(image.pixels, nullptr) << image.error;
    EXPECT_EQ(image.width, side);
    const uint8_t* last = image.pixels + (size_t(side) * size_t(side) - 1) * 4;
    EXPECT_EQ(std::vector<uint8_t>(last, last + 4), (std::vector<uint8_t>{0x12, 0x56, 0x9A, 0xFF}));
    const size_t limit = pictureDecodeMemoryLimit(png.size(), side, side);
    EXPECT_GT(double(image.peakBytes), 0.8 * double(limit)) << "near its limit";
    freeDecodedImage(image);
}

// Scans that hold no data still decode every block they cover: a scan
// that codes again what an earlier one coded is refused before any pixel
// is decoded, and so is a valid progression that would decode the picture
// many times over. Encoders' progressions decode.
TEST(DecodeAhead, ScansThatDecodeThePictureAgainAreRefused)
{
    using Scans = std::vector<fx::JpegScan>;
    const auto repeated = fx::repeatedScans;
    const fx::JpegScan all = {.components = {1, 2, 3}}, dc = {.components = {1, 2, 3}, .se = 0};
    // Valid, but 14 passes over each coefficient of the first component.
    const Scans narrow = fx::oneCoefficientScans({1});
    // The encoders' usual progression: DC first, bands, then refinements.
    const Scans usual = {{.components = {1, 2, 3}, .se = 0, .al = 1},
                         {.components = {1}, .ss = 1, .se = 5, .al = 2},
                         {.components = {3}, .ss = 1, .se = 63, .al = 1},
                         {.components = {2}, .ss = 1, .se = 63, .al = 1},
                         {.components = {1}, .ss = 6, .se = 63, .al = 2},
                         {.components = {1}, .ss = 1, .se = 63, .ah = 2, .al = 1},
                         {.components = {1, 2, 3}, .se = 0, .ah = 1, .al = 0},
                         {.components = {2}, .ss = 1, .se = 63, .ah = 1, .al = 0},
                         {.components = {3}, .ss = 1, .se = 63, .ah = 1, .al = 0},
                         {.components = {1}, .ss = 1, .se = 63, .ah = 1, .al = 0}};
    struct Case {
        const char* name;
        bool progressive;
        Scans scans;
        const char* error;   // empty: decodes
    };
    const std::string again = "a scan codes a coefficient an earlier scan coded";
    const std::string order = "a scan refines a coefficient out of order";
    const Case cases[] = {
        {"sequential, all components again", false, repeated(all, all, 300), "a scan codes a component an earlier scan coded"},
        {"sequential, one component twice in a scan", false, {{.components = {1, 1, 2}}, {.components = {3}}},
         "a scan codes a component an earlier scan coded"},
        {"sequential, a scan per component", false, {{.components = {2}}, {.components = {1}}, {.components = {3}}}, ""},
        {"DC refinements", true, repeated({.components = {1, 2, 3}, .se = 0, .al = 1}, {.components = {1, 2, 3}, .se = 0, .ah = 1}, 1000),
         order.c_str()},
        {"AC first scans", true, repeated(dc, {.components = {1}, .ss = 1, .se = 63}, 300), again.c_str()},
        {"AC refinements", true, repeated(dc, {.components = {2}, .ss = 1, .se = 63, .ah = 1}, 300), order.c_str()},
        {"a refinement skipping a bit", true, {dc, {.components = {1}, .ss = 1, .se = 63, .al = 2}, {.components = {1}, .ss = 1, .se = 63, .ah = 2}},
         order.c_str()},
        {"DC first twice in one scan", true, {{.components = {1, 2, 1}, .se = 0}}, again.c_str()},
        {"valid, many times over", true, narrow, "the scans need more decoding than a picture of its size"},
        {"the usual progression", true, usual, ""},
        {"the first 200 of the narrow progression", true, Scans(narrow.begin(), narrow.begin() + 200), ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DecodedImage image = decodeJudged(fx::jpegOfScans(64, 48, c.progressive, c.scans), c.error);
        freeDecodedImage(image);
    }
}

// JPEG codings the decoder does not read are named as such, not as the
// Huffman table an arithmetic-coded file never defines.
TEST(DecodeAhead, JpegCodingsTheDecoderDoesNotReadAreNamed)
{
    const fx::Bytes sequential = fx::makeJpeg({.width = 8, .height = 8});
    const fx::Bytes frame = {0xFF, 0xC0};
    const auto at = std::search(sequential.begin(), sequential.end(), frame.begin(), frame.end()) - sequential.begin();
    const std::pair<uint8_t, const char*> codings[] = {
        {0xC3, "the JPEG is lossless, a coding the decoder does not read"},
        {0xC5, "the JPEG is hierarchical, a coding the decoder does not read"},
        {0xC6, "the JPEG is hierarchical, a coding the decoder does not read"},
        {0xC7, "the JPEG is hierarchical and lossless, a coding the decoder does not read"},
        {0xC9, "the JPEG is arithmetic-coded, a coding the decoder does not read"},
        {0xCA, "the JPEG is arithmetic-coded, a coding the decoder does not read"},
        {0xCB, "the JPEG is arithmetic-coded and lossless, a coding the decoder does not read"},
        {0xCD, "the JPEG is arithmetic-coded and hierarchical, a coding the decoder does not read"},
        {0xCE, "the JPEG is arithmetic-coded and hierarchical, a coding the decoder does not read"},
        {0xCF, "the JPEG is arithmetic-coded, hierarchical and lossless, a coding the decoder does not read"},
        {0xC1, ""},
        {0xC2, "can't merge dc and ac"},   // progressive: the one scan mixes DC and AC
    };
    for (const auto& [marker, error] : codings) {
        SCOPED_TRACE(int(marker));
        fx::Bytes file = sequential;
        file[size_t(at) + 1] = marker;
        DecodedImage image = decodeAnySize(file);
        EXPECT_EQ(image.error, error);
        freeDecodedImage(image);
    }
}

// Indices past a short palette decode the same whatever was decoded
// before: opaque black. The decoder's palette is memory it never clears.
TEST(DecodeAhead, PixelsPastAShortPaletteAreBlack)
{
    auto decode = [](const fx::Bytes& png) {
        DecodedImage image = decodeAnySize(png);
        std::vector<uint8_t> pixels;
        if (image.pixels) pixels.assign(image.pixels, image.pixels + size_t(image.width) * size_t(image.height) * 4);
        freeDecodedImage(image);
        return pixels;
    };
    fx::Bytes indices(16);
    for (size_t i = 0; i < 16; ++i) indices[i] = uint8_t(i);
    const fx::Bytes shortPalette = fx::palettePng(4, 4, {10, 20, 30}, indices);
    std::vector<uint8_t> expected = {10, 20, 30, 255};
    for (int i = 1; i < 16; ++i) expected.insert(expected.end(), {0, 0, 0, 255});

    fx::Bytes all(256);
    for (size_t i = 0; i < 256; ++i) all[i] = uint8_t(i);
    for (const uint8_t fill : {uint8_t(0x77), uint8_t(0xEE)}) {
        SCOPED_TRACE(int(fill));
        const std::vector<uint8_t> full = decode(fx::palettePng(16, 16, fx::Bytes(768, fill), all));
        ASSERT_EQ(full.size(), 16u * 16u * 4u);
        EXPECT_EQ(full[255 * 4], fill) << "a full palette decodes as it is";
        EXPECT_EQ(decode(shortPalette), expected) << "after a picture of 256 colours";
    }
    // Transparency for more entries than the palette holds is refused, as
    // before the palette was completed; for fewer it applies.
    const fx::Bytes tooLong = fx::palettePng(4, 4, {10, 20, 30}, indices, {fx::pngChunk("tRNS", {0, 0})});
    DecodedImage refused = decodeAnySize(tooLong);
    EXPECT_EQ(refused.error, "the transparency chunk lists more entries than the palette");
    freeDecodedImage(refused);
    const std::vector<uint8_t> clear = decode(fx::palettePng(4, 4, {10, 20, 30, 1, 2, 3}, indices, {fx::pngChunk("tRNS", {0})}));
    ASSERT_EQ(clear.size(), expected.size());
    EXPECT_EQ(clear[3], 0);
    EXPECT_EQ(std::vector<uint8_t>(clear.begin() + 4, clear.begin() + 8), (std::vector<uint8_t>{1, 2, 3, 255}));
    EXPECT_EQ(std::vector<uint8_t>(clear.begin() + 8, clear.end()), std::vector<uint8_t>(expected.begin() + 8, expected.end()));
}

// The format allows one palette; the decoder would take the last of many,
// each completed to 256 entries in the copy it reads, so a file of small
// palettes would cost 50 times its size before the decode began.
TEST(DecodeAhead, APngHoldsOnePalette)
{
    const fx::Bytes index = {0};
    const fx::Bytes another = fx::pngChunk("PLTE", {40, 50, 60});
    const std::vector<fx::Bytes> many(1000, another);
    const fx::Bytes rgbRow = {0, 70, 80, 90};   // no filter, one pixel
    struct Case {
        const char* name;
        fx::Bytes file;
        const char* error;   // empty: decodes to the pixel
        std::vector<uint8_t> pixel;
    };
    const std::string twice = "the file holds more than one palette";
    const Case cases[] = {
        {"one palette", fx::palettePng(1, 1, {10, 20, 30}, index), "", {10, 20, 30, 255}},
        {"two palettes", fx::palettePng(1, 1, {10, 20, 30}, index, {another}), twice.c_str(), {}},
        {"1,001 palettes", fx::palettePng(1, 1, {10, 20, 30}, index, many), twice.c_str(), {}},
        {"truecolour, a suggested palette", fx::pngOfRows(1, 1, 8, 2, false, rgbRow, {another}), "", {70, 80, 90, 255}},
        {"truecolour, two", fx::pngOfRows(1, 1, 8, 2, false, rgbRow, {another, another}), twice.c_str(), {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DecodedImage image = decodeJudged(c.file, c.error);
        if (image.pixels) EXPECT_EQ(std::vector<uint8_t>(image.pixels, image.pixels + 4), c.pixel);
        freeDecodedImage(image);
    }
}

// A scan header's components are read only where its segment holds them,
// and a count the decoder refuses is refused before any is read: 5 bytes
// of header claiming 253 components would have the walk read 253.
TEST(DecodeAhead, ScanHeadersAreReadWithinTheirSegment)
{
    // A frame of three components; its one scan codes the first.
    const fx::Bytes valid = fx::makeJpeg({.width = 16, .height = 16, .unscannedComponents = true});
    const fx::Bytes sos = {0xFF, 0xDA};
    const size_t scan = size_t(std::search(valid.begin(), valid.end(), sos.begin(), sos.end()) - valid.begin());
    auto before = [&](const fx::Bytes& headers) {
        fx::Bytes b(valid.begin(), valid.begin() + long(scan));
        b.insert(b.end(), headers.begin(), headers.end());
        b.insert(b.end(), valid.begin() + long(scan), valid.end());
        return b;
    };
    fx::Bytes claims;
    for (int i = 0; i < 1000; ++i) claims.insert(claims.end(), {0xFF, 0xDA, 0x00, 0x03, 0xFD});
    struct Case {
        const char* name;
        fx::Bytes file;
        const char* error;
    };
    const Case cases[] = {
        {"as encoded", valid, ""},
        {"253 components, a thousand times", before(claims), "a scan names more than 4 components"},
        {"no component", before(fx::jpegSegment(0xDA, {0, 0, 63, 0})), "a scan names no component"},
        {"4 components of a frame of 3", before(fx::jpegSegment(0xDA, {4, 1, 0, 2, 0, 3, 0, 1, 0, 0, 63, 0})),
         "a scan names more components than the frame holds"},
        {"2 components, room for 1", before(fx::jpegSegment(0xDA, {2, 1, 0, 0, 63, 0})),
         "a scan header's length does not fit its components"},
        {"1 component, room for 2", before(fx::jpegSegment(0xDA, {1, 1, 0, 2, 0, 0, 63, 0})),
         "a scan header's length does not fit its components"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DecodedImage image = decodeJudged(c.file, c.error);
        freeDecodedImage(image);
    }
    // The first part of a file is judged on what it holds.
    EXPECT_EQ(pictureBytesFault(claims.data(), 0, false), "");
    const fx::Bytes part(valid.begin(), valid.begin() + long(scan) + 4);
    EXPECT_EQ(pictureBytesFault(part.data(), part.size(), false), "");
}

// A progressive picture becomes pixels at its end marker. A file whose data
// stops before one (it ends, or a segment the decoder cannot read follows
// the scans) shows what its scans decoded, as libjpeg shows it, not the
// flat colour of coefficients never transformed.
TEST(DecodeAhead, AProgressiveJpegCutShortShowsItsScans)
{
    struct Pixels {
        std::vector<uint8_t> bytes;
        std::string error;
    };
    auto decode = [](const fx::Bytes& file) {
        DecodedImage image = decodeAnySize(file);
        Pixels p{{}, image.error};
        if (image.pixels) p.bytes.assign(image.pixels, image.pixels + size_t(image.width) * size_t(image.height) * 4);
        freeDecodedImage(image);
        return p;
    };
    auto cut = [](const fx::Bytes& b, size_t at) { return fx::Bytes(b.begin(), b.begin() + long(at)); };
    auto joined = [](std::vector<fx::Bytes> parts) {
        fx::Bytes b;
        for (const fx::Bytes& p : parts) b.insert(b.end(), p.begin(), p.end());
        return b;
    };
    auto find = [](const fx::Bytes& b, const fx::Bytes& what, int nth) {
        auto at = b.begin();
        for (int i = 0; i < nth; ++i) at = std::search(i ? at + 1 : at, b.end(), what.begin(), what.end());
        return size_t(at - b.begin());
    };
    const fx::Bytes sos = {0xFF, 0xDA}, end = {0xFF, 0xD9};
    // Grey, flat 8 x 8 blocks: a DC scan, then an AC scan of end-of-band codes.
    const fx::Bytes whole = fx::makeJpeg({.width = 64, .height = 48, .progressive = true});
    const fx::Bytes restarts = fx::makeJpeg({.width = 64, .height = 48, .progressive = true, .restartInterval = 2});
    const Pixels expected = decode(whole);
    ASSERT_EQ(expected.bytes.size(), 64u * 48u * 4u) << expected.error;
    ASSERT_EQ(expected.bytes[0], fx::jpegBlockValue(0, 0));
    ASSERT_EQ(decode(restarts).bytes, expected.bytes);
    const fx::Bytes unended = cut(whole, whole.size() - 2);
    struct Case {
        const char* name;
        fx::Bytes file;
    };
    const Case asWhole[] = {
        {"no end marker", unended},
        {"no end marker, restarts", cut(restarts, restarts.size() - 2)},
        {"cut before its second scan", cut(whole, find(whole, sos, 2))},
        {"a frame header after the scans", joined({unended, fx::jpegSegment(0xC0, {8, 0, 8, 0, 8, 1, 1, 0x11, 0}), end})},
        {"a byte where a marker should be", joined({unended, fx::jpegSegment(0xFE, {'x'}), {0x12}, end})},
        {"a restart, then data", joined({unended, {0xFF, 0xD0, 0x12}, end})},
    };
    for (const Case& c : asWhole) {
        SCOPED_TRACE(c.name);
        const Pixels p = decode(c.file);
        EXPECT_EQ(p.error, "");
        EXPECT_TRUE(p.bytes == expected.bytes) << "not the whole file's pixels";
    }

    // Cut in the middle of its first scan, as a download left it: the
    // blocks before the cut as the whole file shows them.
    const size_t firstData = find(whole, sos, 1) + 10;
    const Pixels half = decode(cut(whole, firstData + (find(whole, sos, 2) - firstData) / 2));
    ASSERT_EQ(half.bytes.size(), expected.bytes.size()) << half.error;
    const size_t firstRowOfBlocks = 64u * 8u * 4u;
    EXPECT_TRUE(std::equal(half.bytes.begin(), half.bytes.begin() + firstRowOfBlocks, expected.bytes.begin()));
    const auto [low, high] = std::minmax_element(half.bytes.begin(), half.bytes.begin() + firstRowOfBlocks);
    EXPECT_GT(*high - *low, 100) << "a flat picture";

    // Colour: coefficients of zero are mid grey; never transformed, they
    // would be green.
    const fx::Bytes colour = fx::jpegOfScans(16, 16, true, {{.components = {1, 2, 3}, .se = 0}});
    const Pixels grey = decode(cut(colour, colour.size() - 2));
    ASSERT_EQ(grey.bytes.size(), 16u * 16u * 4u) << grey.error;
    int32_t notGrey = 0;
    for (size_t i = 0; i < grey.bytes.size(); i += 4)
        notGrey += std::vector<uint8_t>(grey.bytes.begin() + long(i), grey.bytes.begin() + long(i) + 4) !=
                   std::vector<uint8_t>{128, 128, 128, 255};
    EXPECT_EQ(notGrey, 0) << "pixels (" << int(grey.bytes[0]) << ", " << int(grey.bytes[1]) << ", " << int(grey.bytes[2]) << ")";

    // Data past the end of a restart interval makes the decoder end the
    // scan there and stop at the restart that follows: refused, not shown.
    fx::Bytes junk = restarts;
    junk.insert(junk.begin() + long(find(junk, {0xFF, 0xD0}, 1)), 8, 0x55);
    const Pixels refused = decode(junk);
    EXPECT_EQ(refused.error, "the JPEG's scans stop where the decoder cannot finish the picture");
    EXPECT_TRUE(refused.bytes.empty());
}

// A JPEG whose decoder stops before any scan, or ends with none, would
// show a flat picture of whatever size its frame announces: refused, as
// libjpeg refuses it. A file with one scan shows what that scan decoded.
TEST(DecodeAhead, AJpegWithoutAScanIsRefused)
{
    auto cut = [](const fx::Bytes& b, size_t at) { return fx::Bytes(b.begin(), b.begin() + long(at)); };
    auto at = [](const fx::Bytes& b, uint8_t marker) {
        const fx::Bytes m = {0xFF, marker};
        return size_t(std::search(b.begin(), b.end(), m.begin(), m.end()) - b.begin());
    };
    auto joined = [](std::vector<fx::Bytes> parts) {
        fx::Bytes b;
        for (const fx::Bytes& p : parts) b.insert(b.end(), p.begin(), p.end());
        return b;
    };
    const fx::Bytes progressive = fx::makeJpeg({.width = 64, .height = 48, .progressive = true});
    const fx::Bytes restarts = fx::makeJpeg({.width = 64, .height = 48, .progressive = true, .restartInterval = 2});
    const fx::Bytes sequential = fx::makeJpeg({.width = 64, .height = 48});
    const fx::Bytes end = {0xFF, 0xD9}, secondFrame = fx::jpegSegment(0xC0, {8, 0, 8, 0, 8, 1, 1, 0x11, 0});
    const size_t scan = at(progressive, 0xDA);
    struct Case {
        const char* name;
        fx::Bytes file;
    };
    const Case cases[] = {
        {"cut after its frame header", cut(progressive, at(progressive, 0xC4))},
        {"cut between its tables", cut(restarts, at(restarts, 0xDD))},
        {"cut just before its first scan", cut(progressive, scan)},
        {"an end marker before any scan", joined({cut(progressive, scan), end})},
        {"a frame header the decoder stops at before its scans",
         joined({cut(progressive, scan), secondFrame, fx::Bytes(progressive.begin() + long(scan), progressive.end())})},
        {"sequential, an end marker before any scan", joined({cut(sequential, at(sequential, 0xDA)), end})},
        {"sequential, cut before its scan", cut(sequential, at(sequential, 0xDA))},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(pictureBytesFault(c.file.data(), c.file.size(), true), "") << "left to the decode";
        DecodedImage image = decodeAnySize(c.file);
        EXPECT_EQ(image.pixels, nullptr);
        EXPECT_EQ(image.error, "the JPEG holds no scan the decoder reaches");
        EXPECT_EQ(image.peakBytes, 0u);
        freeDecodedImage(image);
    }

    // A scan, even cut short, is a picture.
    for (const fx::Bytes& file : {cut(progressive, scan + 12), cut(sequential, at(sequential, 0xDA) + 12)}) {
        DecodedImage image = decodeAnySize(file);
        EXPECT_NE(image.pixels, nullptr) << image.error;
        freeDecodedImage(image);
    }
}

// Each refusal names its own file's fault, whatever was decoded before it
// on the thread: the decoder leaves its reason as it was where it fails
// without one. Three threads decode them side by side.
TEST(DecodeAhead, EachRefusalNamesItsOwnFault)
{
    const fx::Bytes jpeg = fx::makeJpeg({});
    const size_t end = jpeg.size() - 2;
    auto withBefore = [](fx::Bytes b, size_t at, const fx::Bytes& what) {
        b.insert(b.begin() + long(at), what.begin(), what.end());
        return b;
    };
    fx::Bytes stranger = jpeg;
    const fx::Bytes sos = {0xFF, 0xDA};
    const size_t scan = size_t(std::search(stranger.begin(), stranger.end(), sos.begin(), sos.end()) - stranger.begin());
    stranger[scan + 5] = 7;   // the scan's one component: the frame has only component 1
    // A compressed block of type 3, which deflate does not have.
    fx::Bytes png = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    for (const fx::Bytes& chunk : {fx::pngChunk("IHDR", {0, 0, 0, 1, 0, 0, 0, 1, 8, 0, 0, 0, 0}),
                                   fx::pngChunk("IDAT", {0x78, 0x01, 0x07, 0, 0}), fx::pngChunk("IEND", {})})
        png.insert(png.end(), chunk.begin(), chunk.end());
    struct Case {
        const char* name;
        fx::Bytes file;
        std::string error;
    };
    const std::vector<Case> cases = {
        {"a height after the scan other than the frame's", withBefore(jpeg, end, fx::jpegSegment(0xDC, {0, 99})),
         "bad DNL height"},
        {"a scan naming a component the frame does not have", stranger,
         "a scan names a component the frame does not have"},
        {"a compressed block of no type", png, "the compressed picture data is corrupt"},
        {"a valid picture", jpeg, ""},
    };
    for (size_t i = 0; i < cases.size() * 2; ++i) {
        const Case& c = cases[i % cases.size()];
        SCOPED_TRACE(c.name);
        DecodedImage image = decodeAnySize(c.file);
        EXPECT_EQ(image.error, c.error);
        EXPECT_EQ(image.pixels != nullptr, c.error.empty());
        freeDecodedImage(image);
    }

    std::atomic<int> wrong{0};
    auto decodeAll = [&](size_t first) {
        for (size_t round = 0; round < 200; ++round) {
            const Case& c = cases[(first + round) % cases.size()];
            DecodedImage image = decodeAnySize(c.file);
            wrong += image.error != c.error;
            freeDecodedImage(image);
        }
    };
    std::thread a(decodeAll, 0), b(decodeAll, 1), c(decodeAll, 2);
    a.join();
    b.join();
    c.join();
    EXPECT_EQ(wrong.load(), 0);
}

// A picture whose size sets no bound on the decoder's memory keeps none
// when the decoder's copy is added: it is refused for its size.
TEST(DecodeAhead, APictureOfNoMemoryBoundIsRefusedForItsSize)
{
    const int32_t wide = (1 << 24) + 1;
    ASSERT_EQ(pictureDecodeMemoryLimit(100, wide, 1), SIZE_MAX);
    // A two-entry palette is completed in the copy, which is then not empty.
    const fx::Bytes png = fx::palettePng(wide, 1, {1, 2, 3, 4, 5, 6}, fx::Bytes(size_t(wide), 0));
    DecodedImage image = decodeAnySize(png);
    EXPECT_EQ(image.pixels, nullptr);
    EXPECT_EQ(image.error, "too large");
    freeDecodedImage(image);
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
