// The fixture kit's JPEG files, fill bytes before their restart markers,
// against libjpeg (through ImageMagick): both decoders read them alike.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>

#include "pictures.h"
#include "render/decodeAhead.h"
#include "support.h"

namespace {

TEST(DecodeAheadCrosscheck, FilledJpegFilesDecodeInLibjpegAsHere)
{
    // Skips the test when ImageMagick's convert cannot be run.
    FX_NEED_TOOL(fx::hasTool("convert"), "ImageMagick");
    fx::DataFolder dir;
    const fx::JpegOptions cases[] = {
        {.width = 16, .height = 16, .restartInterval = 1, .fillBytes = 1},
        {.width = 37, .height = 21, .restartInterval = 4, .fillBytes = 3},
        {.width = 24, .height = 16, .progressive = true, .restartInterval = 2, .fillBytes = 2},
    };
    for (const fx::JpegOptions& c : cases) {
        SCOPED_TRACE(testing::Message() << c.width << "x" << c.height << (c.progressive ? " progressive" : ""));
        const std::filesystem::path file = dir.write("filled.jpg", fx::makeJpeg(c));
        const std::filesystem::path raw = dir.path() / "grey.bin";
        // Removes the previous case's output, so a convert that writes nothing cannot pass off old
        // bytes as this case's.
        std::filesystem::remove(raw);
        // The gray: format writes raw 8-bit greyscale, one byte per pixel, which is why the size
        // is checked against width * height.
        ASSERT_EQ(fx::runProgram({"/usr/bin/env", "convert", file.string(), "gray:" + raw.string()}), 0);
        const fx::Bytes theirs = fx::readFile(raw);
        // Decodes to one channel so each byte lines up with libjpeg's grey output.
        DecodedImage ours = decodeImageFile(file, 1);
        ASSERT_NE(ours.pixels, nullptr) << ours.error;
        ASSERT_EQ(theirs.size(), size_t(ours.width) * size_t(ours.height));
        int worst = 0, offBlock = 0;
        for (size_t i = 0; i < theirs.size(); ++i) {
            worst = std::max(worst, std::abs(int(theirs[i]) - int(ours.pixels[i])));
            // Maps the flat index to coordinates. For example, with width 37, i = 40 gives (3, 1),
            // which lies in block (0, 0).
            const int32_t x = int32_t(i % size_t(ours.width)), y = int32_t(i / size_t(ours.width));
            offBlock += std::abs(int(theirs[i]) - int(fx::jpegBlockValue(x / 8, y / 8))) > 1;
        }
        // The two decoders may differ by at most 1 at any pixel, and each libjpeg pixel must be
        // within 1 of its block's value.
        EXPECT_LE(worst, 1);
        EXPECT_EQ(offBlock, 0) << "libjpeg's pixels away from their block's value";
        freeDecodedImage(ours);
    }
}

} // namespace
