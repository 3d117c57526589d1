// The exported PNG files and the replacement-picture decoder against
// independent tools: pngcheck and ImageMagick.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <thread>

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

std::string toolOutput(const std::vector<std::string>& argv, const fs::path& scratch)
{
    const fs::path out = scratch / "tool.txt";
    if (fx::runProgram(argv, "", out.string()) != 0) return "(failed)";
    return fx::readText(out);
}

// 8 bits a sample, whatever the file holds.
fx::Bytes convertTo(const fs::path& png, const char* format, const fs::path& scratch)
{
    const fs::path out = scratch / "raw.bin";
    fs::remove(out);
    if (fx::runProgram({"/usr/bin/env", "convert", png.string(), "-depth", "8", std::string(format) + ":" + out.string()}) != 0)
        return {};
    return fx::readFile(out);
}

TEST(PicturesCrosscheck, ExportedFilesPassPngcheckAndMatchImageMagick)
{
    FX_NEED_TOOL(fx::hasTool("pngcheck"), "pngcheck");
    FX_NEED_TOOL(fx::hasTool("convert") && fx::hasTool("identify"), "ImageMagick");
    fx::DataFolder data, work;
    const fs::path saved = fs::current_path();
    fs::current_path(work.path());
    dataFolderPath = data.str() + "/";
    gameId = 3;
    const fx::MaskPixels mask = fx::rasteriseRect(10, 20, 30, 25);
    fx::writeMasks(data, 0, {fx::makeMaskEntry({{fx::encodeMask(mask)}})});
    const fx::Bytes picture = fx::exportPicture(3);
    fx::Bytes camera = picture;
    const fx::Bytes own = fx::exportPalette6();
    camera.insert(camera.end(), own.begin(), own.end());
    data.write("CAMERA00.PAK", pakOf({camera}));
    std::vector<fx::Bytes> ress(4, fx::Bytes(8, 0));
    ress[3] = fx::exportPalette6();
    data.write("KVD_RESS.PAK", pakOf(ress));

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
            const int v = own[size_t(picture[i]) * 3 + c] * 255 / 63;
            rgb[i * 3 + c] = uint8_t(v);
            const int tinted = c == 0 ? (v + 510) / 3 : v / 3;
            guide[i * 3 + c] = uint8_t(mask[i] ? tinted : v);
        }
    const fs::path scratch = work.path();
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
        EXPECT_EQ(fx::runProgram({"/usr/bin/env", "pngcheck", "-q", e.file}), 0) << e.file;
        EXPECT_EQ(toolOutput({"/usr/bin/env", "identify", "-format", "%wx%h %z %[colorspace]", e.file}, scratch), e.identify)
            << e.file;
        const fx::Bytes raw = convertTo(work.path() / e.file, e.format, scratch);
        EXPECT_TRUE(raw == *e.bytes) << e.file << " differs from the expansion";
    }
    dataFolderPath.clear();
    gameId = 0;
    fs::current_path(saved);
}

TEST(PicturesCrosscheck, DecodedReplacementsEqualImageMagicksPixels)
{
    FX_NEED_TOOL(fx::hasTool("convert"), "ImageMagick");
    fx::DataFolder dir;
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
            if (o == "PNG8:") target = "PNG8:" + target;
            else argv.push_back(o);
        }
        argv.push_back(target);
        ASSERT_EQ(fx::runProgram(argv), 0) << f.name;
        const fs::path made = dir.path() / f.name;
        DecodedImage image = decodeImageFile(made, 4);
        ASSERT_NE(image.pixels, nullptr) << f.name << ": " << image.error;
        EXPECT_EQ(image.width, 97);
        EXPECT_EQ(image.height, 61);
        const fx::Bytes expected = convertTo(made, "rgba", dir.path());
        ASSERT_EQ(expected.size(), size_t(97 * 61 * 4)) << f.name;
        long total = 0;
        int worst = 0;
        for (size_t i = 0; i < expected.size(); ++i) {
            const int d = std::abs(int(expected[i]) - int(image.pixels[i]));
            total += d;
            worst = std::max(worst, d);
        }
        if (f.lossless)
            EXPECT_EQ(worst, 0) << f.name;
        else   // two JPEG decoders may round apart by a little
            EXPECT_LT(double(total) / double(expected.size()), 2.0) << f.name;
        freeDecodedImage(image);
    }
}

} // namespace
