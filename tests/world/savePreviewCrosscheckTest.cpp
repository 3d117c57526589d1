// Previews against independent tools: pngcheck passes every preview, and
// ImageMagick decodes it to exactly the bytes of downscalePreview. A missing
// tool skips the test, or fails it when CI is set.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <vector>

#include "fixtures/support.h"
#include "world/savePreview.h"

namespace {

namespace fs = std::filesystem;

bool haveTool(const char* name)
{
    return system((std::string("command -v ") + name + " >/dev/null 2>&1").c_str()) == 0;
}

TEST(SavePreviewCrosscheck, PngcheckAndConvertAgree)
{
    if (!haveTool("pngcheck") || !haveTool("convert")) {
        if (getenv("CI"))
            FAIL() << "pngcheck or convert missing";
        GTEST_SKIP() << "pngcheck or convert missing";
    }
    fx::DataFolder folder;
    const int sizes[3][2] = {{1, 1}, {200, 100}, {640, 400}};
    for (const auto& size : sizes) {
        SCOPED_TRACE(size[0]);
        std::vector<uint8_t> rgba(static_cast<size_t>(size[0]) * size[1] * 4);
        for (size_t i = 0; i < rgba.size(); ++i)
            rgba[i] = static_cast<uint8_t>(i * 31 + i / 7);
        int32_t w = 0, h = 0;
        const std::vector<uint8_t> rgb = downscalePreview(rgba.data(), size[0], size[1], w, h);
        const fs::path png = folder.path() / "SAVE0.png";
        ASSERT_TRUE(writePng(png.c_str(), rgb.data(), w, h));
        EXPECT_EQ(system(("pngcheck -q " + png.string() + " >/dev/null").c_str()), 0);
        const fs::path raw = folder.path() / "out.rgb";
        ASSERT_EQ(system(("convert " + png.string() + " rgb:" + raw.string()).c_str()), 0);
        EXPECT_EQ(fx::readFile(raw), rgb);
    }
}

} // namespace
