// The exported PNG files and the replacement-picture decoder against
// independent tools: pngcheck and ImageMagick.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <thread>

#include <sys/wait.h>

#include "data/detect.h"
#include "data/gameFile.h"
#include "fixtures/pak.h"
#include "fixtures/world.h"
#include "pictures.h"
#include "render/decodeAhead.h"
#include "render/exports.h"
#include "support.h"

namespace fs = std::filesystem;

namespace {

fx::Bytes pakOf(const std::vector<fx::Bytes>& entries)
{
    std::vector<fx::PakEntry> list;
    for (const fx::Bytes& e : entries) list.push_back({e});
    return fx::makePak(list);
}

// Runs the tool with its output sent to tool.txt in scratch and returns that text. A non-zero
// status gives "(failed)" instead, which matches no expected identify line, so the comparison
// fails with a readable value.
std::string toolOutput(const std::vector<std::string>& argv, const fs::path& scratch)
{
    const fs::path out = scratch / "tool.txt";
    if (fx::runProgram(argv, "", out.string()) != 0) return "(failed)";
    return fx::readText(out);
}

// 8 bits a sample, whatever the file holds.
fx::Bytes convertTo(const fs::path& png, const char* format, const fs::path& scratch)
{
    // The old raw.bin is removed first, so the bytes read back can only be ones this conversion
    // wrote.
    const fs::path out = scratch / "raw.bin";
    fs::remove(out);
    // "-depth 8" forces 8-bit samples. A prefix such as "rgb:" or "gray:" makes ImageMagick write
    // headerless raw samples, one byte per channel, row by row. On a non-zero status the result is
    // empty, which equals no expected buffer.
    if (fx::runProgram({"/usr/bin/env", "convert", png.string(), "-depth", "8", std::string(format) + ":" + out.string()}) != 0)
        return {};
    return fx::readFile(out);
}

TEST(PicturesCrosscheck, ExportedFilesPassPngcheckAndMatchImageMagick)
{
    // The test depends on both pngcheck and ImageMagick's convert and identify.
    FX_NEED_TOOL(fx::hasTool("pngcheck"), "pngcheck");
    FX_NEED_TOOL(fx::hasTool("convert") && fx::hasTool("identify"), "ImageMagick");
    fx::DataFolder data, work;
    // The exports write relative paths under backgrounds_export, so the test runs in the work
    // folder and returns to the saved folder at its end.
    const fs::path saved = fs::current_path();
    fs::current_path(work.path());
    // Export reads these globals. They are cleared again after the checks.
    dataFolderPath = data.str() + "/";
    gameId = 3;
    const fx::MaskPixels mask = fx::rasteriseRect(10, 20, 30, 25);
    fx::writeMasks(data, 0, {fx::makeMaskEntry({{fx::encodeMask(mask)}})});
    // The camera entry is the picture's 64000 indices (320 x 200) followed by its own 6-bit
    // palette. That same palette, `own`, builds the expected colours below.
    const fx::Bytes picture = fx::exportPicture(3);
    fx::Bytes camera = picture;
    const fx::Bytes own = fx::exportPalette6();
    camera.insert(camera.end(), own.begin(), own.end());
    data.write("CAMERA00.PAK", pakOf({camera}));
    // The resource pak gets four 8-byte dummy entries, and index 3 is replaced by a palette, so it
    // also holds one at that position.
    std::vector<fx::Bytes> ress(4, fx::Bytes(8, 0));
    ress[3] = fx::exportPalette6();
    data.write("KVD_RESS.PAK", pakOf(ress));

    // Both exports run while this thread polls every 2 ms. If the 20-second deadline passes first,
    // the state checks fail instead of the test hanging.
    startBackgroundExport();
    startMaskExport();
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (isExportRunning() && std::chrono::steady_clock::now() < until)
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    ASSERT_EQ(getBackgroundExportState(), 2);
    ASSERT_EQ(getMaskExportState(), 2);

    // The test's own expansion: 6-bit components widened as c * 255 / 63.
    fx::Bytes rgb(64000 * 3), guide(64000 * 3);
    for (size_t i = 0; i < 64000; ++i)
        for (size_t c = 0; c < 3; ++c) {
            // picture[i] is a palette index, and each entry has three components. For example, a
            // component of 63 gives 255, and 32 gives 8160 / 63 = 129.
            const int v = own[size_t(picture[i]) * 3 + c] * 255 / 63;
            rgb[i * 3 + c] = uint8_t(v);
            // Under the mask, red is pulled toward 255 and the other channels are cut to a third.
            // For example, v = 129 gives red (129 + 510) / 3 = 213 and green or blue 43, while v =
            // 0 gives red 170.
            const int tinted = c == 0 ? (v + 510) / 3 : v / 3;
            guide[i * 3 + c] = uint8_t(mask[i] ? tinted : v);
        }
    const fs::path scratch = work.path();
    // Each entry pairs an exported file, relative to the work folder, with identify's expected
    // "width x height depth colourspace" line. It also gives the raw format to convert it to and
    // the bytes that conversion must equal.
    struct Expect {
        const char* file;
        const char* identify;
        const char* format;
        const fx::Bytes* bytes;
    };
    const Expect files[] = {
        {"backgrounds_export/CAMERA00_000.png", "320x200 8 sRGB", "rgb", &rgb},
        {"backgrounds_export/masks/CAMERA00_000_mask_0_0.png", "320x200 8 Gray", "gray", &mask},
        {"backgrounds_export/masks_guides/CAMERA00_000_mask_0_0_guide.png", "320x200 8 sRGB", "rgb", &guide},
    };
    for (const Expect& e : files) {
        // With -q, pngcheck prints only problems, and its exit status alone decides. The relative
        // path works because the work folder is current.
        EXPECT_EQ(fx::runProgram({"/usr/bin/env", "pngcheck", "-q", e.file}), 0) << e.file;
        EXPECT_EQ(toolOutput({"/usr/bin/env", "identify", "-format", "%wx%h %z %[colorspace]", e.file}, scratch), e.identify)
            << e.file;
        const fx::Bytes raw = convertTo(work.path() / e.file, e.format, scratch);
        // The buffers are compared as a whole inside EXPECT_TRUE, so a failure names the file
        // rather than printing the buffers.
        EXPECT_TRUE(raw == *e.bytes) << e.file << " differs from the expansion";
    }
    // Restores the globals and the working folder set at the start.
    dataFolderPath.clear();
    gameId = 0;
    fs::current_path(saved);
}

TEST(PicturesCrosscheck, DecodedReplacementsEqualImageMagicksPixels)
{
    FX_NEED_TOOL(fx::hasTool("convert"), "ImageMagick");
    fx::DataFolder dir;
    // A 97 x 61 pattern PNG is the source for every form below. Each form must decode to those
    // dimensions.
    const fs::path source = fx::writePatternPng(dir.path() / "source.png", 97, 61);
    struct Form {
        const char* name;
        std::vector<std::string> options;
        bool lossless;
    };
    const Form forms[] = {
        {"rgb8.png", {"-depth", "8", "-alpha", "off"}, true},
        {"rgba16.png", {"-depth", "16"}, true},
        {"palette.png", {"-colors", "200", "PNG8:"}, true},
        {"greyalpha.png", {"-colorspace", "Gray", "-type", "GrayscaleAlpha"}, true},
        {"interlaced.png", {"-interlace", "PNG"}, true},
        {"rgb16interlaced.png", {"-depth", "16", "-alpha", "off", "-interlace", "PNG"}, true},
        {"grey16.png", {"-colorspace", "Gray", "-posterize", "256", "-depth", "16", "-define", "png:bit-depth=16"}, true},
        {"grey1.png", {"-monochrome", "-depth", "1"}, true},
        {"baseline.jpg", {"-quality", "95"}, false},
        {"progressive.jpg", {"-quality", "95", "-interlace", "JPEG"}, false},
        {"sampled2x2.jpg", {"-quality", "95", "-sampling-factor", "2x2", "-interlace", "JPEG"}, false},
        {"sampled2x1.jpg", {"-quality", "95", "-sampling-factor", "2x1"}, false},
        {"cmyk.jpg", {"-quality", "95", "-colorspace", "CMYK"}, false},
    };
    for (const Form& f : forms) {
        std::vector<std::string> argv = {"/usr/bin/env", "convert", source.string()};
        std::string target = (dir.path() / f.name).string();
        for (const std::string& o : f.options) {
            // "PNG8:" is an output prefix, not an option. For example, the target becomes
            // "PNG8:<dir>/palette.png", which forces an 8-bit palette PNG, while the file itself
            // keeps the plain name.
            if (o == "PNG8:") target = "PNG8:" + target;
            else argv.push_back(o);
        }
        argv.push_back(target);
        ASSERT_EQ(fx::runProgram(argv), 0) << f.name;
        const fs::path made = dir.path() / f.name;
        // The decoder is asked for 4 channels. Its bytes are compared one for one with
        // ImageMagick's rgba output, so they must be in R, G, B, A order.
        DecodedImage image = decodeImageFile(made, 4);
        ASSERT_NE(image.pixels, nullptr) << f.name << ": " << image.error;
        EXPECT_EQ(image.width, 97);
        EXPECT_EQ(image.height, 61);
        const fx::Bytes expected = convertTo(made, "rgba", dir.path());
        // The expected size is 97 * 61 * 4 = 23668 bytes.
        ASSERT_EQ(expected.size(), size_t(97 * 61 * 4)) << f.name;
        long total = 0;
        int worst = 0;
        for (size_t i = 0; i < expected.size(); ++i) {
            // The total and the largest absolute difference are taken over every byte, alpha
            // included.
            const int d = std::abs(int(expected[i]) - int(image.pixels[i]));
            total += d;
            worst = std::max(worst, d);
        }
        // PNG forms must match exactly, while JPEG forms need a mean difference below 2 per
        // sample.
        if (f.lossless)
            EXPECT_EQ(worst, 0) << f.name;
        else   // two JPEG decoders may round apart by a little
            EXPECT_LT(double(total) / double(expected.size()), 2.0) << f.name;
        freeDecodedImage(image);
    }
}

} // namespace

namespace {

// A binary PPM or PGM as libjpeg's djpeg writes it: its samples.
fx::Bytes netpbmSamples(const fx::Bytes& file)
{
    // Skips four whitespace-separated fields: magic, width, height and maxval. For "P6\n97
    // 61\n255\n", `at` stops on the newline after 255. The single whitespace byte after maxval is
    // skipped by the +1, so the samples start just past it.
    size_t at = 0;
    for (int fields = 0; fields < 4 && at < file.size(); ++fields) {
        while (at < file.size() && std::isspace(file[at])) ++at;
        while (at < file.size() && !std::isspace(file[at])) ++at;
    }
    // A file that ends inside the header gives no samples.
    return at < file.size() ? fx::Bytes(file.begin() + long(at) + 1, file.end()) : fx::Bytes();
}

// The pattern as a binary PPM, cjpeg's input; its path.
std::string writePatternPpm(const fx::DataFolder& dir, int32_t w, int32_t h)
{
    const std::vector<uint8_t> rgba = fx::patternRgba(w, h);
    std::string ppm = "P6\n" + std::to_string(w) + " " + std::to_string(h) + "\n255\n";
    // patternRgba gives 4 bytes per pixel, and only the first three of each go into the P6 body.
    for (size_t i = 0; i < rgba.size(); i += 4) ppm.append(reinterpret_cast<const char*>(&rgba[i]), 3);
    return dir.write("source.ppm", std::string_view(ppm)).string();
}

// Our decode of a w x h JPEG against libjpeg's samples of it in a netpbm
// file: the mean difference a sample, or a failure and a figure no test
// takes.
double meanDifference(const fs::path& jpeg, const fs::path& netpbm, int32_t w, int32_t h)
{
    const fx::Bytes expected = netpbmSamples(fx::readFile(netpbm));
    // The sample count decides the layout. 97 x 61 gives 5917 samples for a PGM and 17751 for a
    // PPM. Any other count is a failure, and the huge return value also fails every "< 2" check.
    const bool grey = expected.size() == size_t(w * h);
    if (expected.size() != size_t(w * h) * (grey ? 1 : 3)) {
        ADD_FAILURE() << "libjpeg gave " << expected.size() << " samples";
        return 1e9;
    }
    // For grey the decoder is asked for 1 channel, otherwise for 4 to match the RGBA layout
    // skipped below.
    DecodedImage image = decodeImageFile(jpeg, grey ? 1 : 4);
    if (!image.pixels) {
        ADD_FAILURE() << image.error;
        return 1e9;
    }
    long total = 0;
    for (size_t i = 0, p = 0; i < expected.size(); ++i, ++p) {
        // p walks the decoded RGBA bytes and jumps over each alpha byte. For example, i = 3 (the
        // second pixel's red) is compared with pixels[4], not pixels[3].
        if (!grey && p % 4 == 3) ++p;   // alpha
        total += std::abs(int(expected[i]) - int(image.pixels[p]));
    }
    freeDecodedImage(image);
    return double(total) / double(expected.size());
}

} // namespace

// Progressive files as encoders make them, with their default progressions
// and with scan scripts of many scans, decode as libjpeg decodes them; an
// arithmetic-coded one is refused for its coding.
TEST(PicturesCrosscheck, EncodersProgressionsDecodeAsLibjpegDecodesThem)
{
    FX_NEED_TOOL(fx::hasTool("cjpeg") && fx::hasTool("djpeg") && fx::hasTool("jpegtran"), "libjpeg-turbo's tools");
    fx::DataFolder dir;
    const int32_t w = 97, h = 61;
    const std::string source = writePatternPpm(dir, w, h);
    // From bit 5 down, the first component's band split in three.
    std::string refined = "0,1,2: 0-0, 0, 5;\n0: 1-2, 0, 5;\n0: 3-8, 0, 5;\n0: 9-63, 0, 5;\n1: 1-63, 0, 5;\n2: 1-63, 0, 5;\n";
    // Script lines read "components: first-last, Ah, Al". These add AC refinement scans for each
    // component from bit 5 down to bit 1, 15 scans in all.
    for (int bit = 5; bit > 0; --bit)
        for (int c = 0; c < 3; ++c)
            refined += std::to_string(c) + ": 1-63, " + std::to_string(bit) + ", " + std::to_string(bit - 1) + ";\n";
    // Five DC refinement scans for all components follow, making 26 scans in the script.
    for (int bit = 5; bit > 0; --bit) refined += "0,1,2: 0-0, " + std::to_string(bit) + ", " + std::to_string(bit - 1) + ";\n";
    // 97 scans, the most a script may hold being 100: every coefficient of
    // the first component in a scan of its own.
    std::string many = "0,1,2: 0-0, 0, 1;\n";
    // There are 63 single-coefficient first scans for component 0.
    for (int k = 1; k < 64; ++k) many += "0: " + std::to_string(k) + "-" + std::to_string(k) + ", 0, 1;\n";
    // Refinement of component 0 comes in eight bands of eight, with the last clipped by min: k =
    // 57 gives 57-63.
    for (int k = 1; k < 64; k += 8) many += "0: " + std::to_string(k) + "-" + std::to_string(std::min(k + 7, 63)) + ", 1, 0;\n";
    // Components 1 and 2 each get 10 single-coefficient scans and one band of 11-63, 22 scans in
    // all. With the three final refinements that makes the 97.
    for (int c = 1; c < 3; ++c) {
        for (int k = 1; k <= 10; ++k) many += std::to_string(c) + ": " + std::to_string(k) + "-" + std::to_string(k) + ", 0, 1;\n";
        many += std::to_string(c) + ": 11-63, 0, 1;\n";
    }
    many += "1: 1-63, 1, 0;\n2: 1-63, 1, 0;\n0,1,2: 0-0, 1, 0;\n";
    const std::string refinedScript = dir.write("refined.txt", std::string_view(refined)).string();
    const std::string manyScript = dir.write("many.txt", std::string_view(many)).string();
    const std::string baseline = (dir.path() / "baseline.jpg").string();
    // This baseline file is the input that the jpegtran forms rewrite.
    ASSERT_EQ(fx::runProgram({"/usr/bin/env", "cjpeg", "-quality", "95", "-outfile", baseline, source}), 0);

    struct Form {
        const char* name;
        std::vector<std::string> argv;   // the file's path follows
    };
    const Form forms[] = {
        {"cjpeg, progressive", {"cjpeg", "-quality", "95", "-progressive", source}},
        {"cjpeg, progressive 4:4:4", {"cjpeg", "-quality", "95", "-progressive", "-sample", "1x1", source}},
        {"cjpeg, progressive grey", {"cjpeg", "-quality", "95", "-progressive", "-grayscale", source}},
        {"cjpeg, optimised progressive", {"cjpeg", "-quality", "95", "-progressive", "-optimize", "-sample", "1x1", source}},
        {"cjpeg, refined from bit 5", {"cjpeg", "-quality", "95", "-scans", refinedScript, source}},
        {"cjpeg, 97 scans", {"cjpeg", "-quality", "95", "-sample", "1x1", "-scans", manyScript, source}},
        {"jpegtran, progressive", {"jpegtran", "-progressive", baseline}},
        {"jpegtran, 97 scans", {"jpegtran", "-scans", manyScript, baseline}},
        {"jpegtran, restarts every block", {"jpegtran", "-progressive", "-restart", "1B", baseline}},
    };
    for (const Form& f : forms) {
        SCOPED_TRACE(f.name);
        const fs::path made = dir.path() / "made.jpg";
        std::vector<std::string> argv = {"/usr/bin/env"};
        // All but the last argument come first, then "-outfile made.jpg", then the input. For
        // example, {"jpegtran", "-progressive", baseline} runs as env jpegtran -progressive
        // -outfile made.jpg baseline.
        argv.insert(argv.end(), f.argv.begin(), f.argv.end() - 1);
        argv.insert(argv.end(), {"-outfile", made.string(), f.argv.back()});
        ASSERT_EQ(fx::runProgram(argv), 0);
        const fs::path raw = dir.path() / "libjpeg.pnm";
        // djpeg writes the decoded samples as a PPM, or a PGM for the grey form, which
        // meanDifference reads.
        ASSERT_EQ(fx::runProgram({"/usr/bin/env", "djpeg", "-outfile", raw.string(), made.string()}), 0);
        // Two decoders may upsample and round apart by a little.
        EXPECT_LT(meanDifference(made, raw, w, h), 2.0);
    }

    const fs::path arithmetic = dir.path() / "arithmetic.jpg";
    // djpeg must succeed on the arithmetic file, showing libjpeg reads it. The decoder must still
    // refuse it with this exact message.
    ASSERT_EQ(fx::runProgram({"/usr/bin/env", "cjpeg", "-arithmetic", "-outfile", arithmetic.string(), source}), 0);
    ASSERT_EQ(fx::runProgram({"/usr/bin/env", "djpeg", "-outfile", (dir.path() / "a.pnm").string(), arithmetic.string()}), 0);
    DecodedImage image = decodeImageFile(arithmetic, 4);
    EXPECT_EQ(image.pixels, nullptr);
    EXPECT_EQ(image.error, "the JPEG is arithmetic-coded, a coding the decoder does not read");
}

// A progressive file that a download left cut between its scans, or one
// without its end marker, shows what libjpeg shows of it: what its scans
// hold.
TEST(PicturesCrosscheck, CutProgressiveFilesShowWhatLibjpegShows)
{
    FX_NEED_TOOL(fx::hasTool("cjpeg") && fx::hasTool("djpeg"), "libjpeg-turbo's tools");
    fx::DataFolder dir;
    const int32_t w = 97, h = 61;
    const std::string source = writePatternPpm(dir, w, h);
    struct Form {
        const char* name;
        std::vector<std::string> options;
    };
    const Form forms[] = {
        {"progressive", {"-progressive"}},
        {"progressive 4:4:4, a restart every 2 blocks", {"-progressive", "-sample", "1x1", "-restart", "2B"}},
        {"progressive grey", {"-progressive", "-grayscale"}},
    };
    for (const Form& f : forms) {
        const fs::path made = dir.path() / "made.jpg";
        std::vector<std::string> argv = {"/usr/bin/env", "cjpeg", "-quality", "90"};
        argv.insert(argv.end(), f.options.begin(), f.options.end());
        argv.insert(argv.end(), {"-outfile", made.string(), source});
        ASSERT_EQ(fx::runProgram(argv), 0);
        const fx::Bytes file = fx::readFile(made);
        // The first cut drops only the final two bytes, the end marker. Every FF DA (start of
        // scan) position is added as a further cut.
        std::vector<size_t> cuts = {file.size() - 2};   // the end marker
        for (size_t i = 0; i + 1 < file.size(); ++i)
            if (file[i] == 0xFF && file[i + 1] == 0xDA) cuts.push_back(i);
        // More than four cuts means the end-marker cut plus more than three scans.
        ASSERT_GT(cuts.size(), 4u) << "scans";
        // Cut before its first scan, after its frame header or its tables:
        // libjpeg refuses it, and so do we.
        const fx::Bytes sof = {0xFF, 0xC2};
        const size_t frame = size_t(std::search(file.begin(), file.end(), sof.begin(), sof.end()) - file.begin());
        ASSERT_LT(frame + 4, file.size());
        // The frame header's big-endian length counts its own two bytes, so afterFrame is just
        // past it. A 3-component header has length 17, giving frame + 19.
        const size_t afterFrame = frame + 2 + (size_t(file[frame + 2]) << 8 | file[frame + 3]);
        // cuts[1] is the first scan's start, so both cuts leave tables or the frame but no scan.
        for (const size_t at : {cuts[1], afterFrame}) {
            SCOPED_TRACE(std::string(f.name) + ", no scan, cut at " + std::to_string(at));
            const fs::path cut = dir.write("cut.jpg", fx::Bytes(file.begin(), file.begin() + long(at)));
            const int status = fx::runProgram({"/usr/bin/env", "djpeg", "-outfile", (dir.path() / "libjpeg.pnm").string(), cut.string()},
                                              "", (dir.path() / "warnings.txt").string());
            // djpeg must exit with status 1 and report the missing scan marker, and the decoder
            // must give this exact error.
            EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 1) << status;
            EXPECT_NE(fx::readText(dir.path() / "warnings.txt").find("missing SOS marker"), std::string::npos);
            DecodedImage image = decodeImageFile(cut, 4);
            EXPECT_EQ(image.error, "the JPEG holds no scan the decoder reaches");
            freeDecodedImage(image);
        }
        // The first scan's cut is already covered. What remains is the end-marker cut and cuts
        // before each later scan.
        cuts.erase(cuts.begin() + 1);
        for (const size_t at : cuts) {
            SCOPED_TRACE(std::string(f.name) + ", cut at " + std::to_string(at) + " of " + std::to_string(file.size()));
            const fs::path cut = dir.write("cut.jpg", fx::Bytes(file.begin(), file.begin() + long(at)));
            const fs::path raw = dir.path() / "libjpeg.pnm";
            // The old output is removed so a stale decode cannot be compared with this cut.
            fs::remove(raw);
            // libjpeg warns of the early end (exit code 2) and decodes.
            const int status = fx::runProgram({"/usr/bin/env", "djpeg", "-outfile", raw.string(), cut.string()},
                                              "", (dir.path() / "warnings.txt").string());
            ASSERT_TRUE(WIFEXITED(status) && (WEXITSTATUS(status) == 0 || WEXITSTATUS(status) == 2)) << status;
            // libjpeg also smooths blocks whose higher coefficients no scan
            // has brought yet, which moves such pictures a little more.
            EXPECT_LT(meanDifference(cut, raw, w, h), at == cuts[0] ? 2.0 : 4.0);
        }
    }
}
