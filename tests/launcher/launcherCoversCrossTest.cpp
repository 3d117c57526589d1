// The generated covers read by ImageMagick's identify: a JFIF JPEG of
// 684 x 964 in colour, not interlaced (baseline).
#include <cstdio>
#include <string>

#include <gtest/gtest.h>

namespace {

// Runs identify through a shell, with the format and the file each in single quotes, and returns
// all it printed; stderr is merged in so that an error shows in a failed comparison, and a failed
// popen gives an empty string.
std::string identify(const std::string& format, const std::string& file)
{
    const std::string command = "identify -format '" + format + "' '" + file + "' 2>&1";
    std::string out;
    if (FILE* pipe = popen(command.c_str(), "r")) {
        char buffer[256];
        while (fgets(buffer, sizeof buffer, pipe)) out += buffer;
        pclose(pipe);
    }
    return out;
}

TEST(LauncherCoversCross, IdentifySeesBaselineColourJpegs)
{
    for (int game = 0; game < 3; ++game) {
        const std::string file = std::string(COVER_DIR) + "/cover" + std::to_string(game) + ".jpg";
        EXPECT_EQ(identify("%m %wx%h %[interlace] %[colorspace] %[channels]", file), "JPEG 684x964 None sRGB srgb")
            << file;
        // %r prints the image class and colour space, so a colour picture reads "DirectClass sRGB"
        // in the output.
        EXPECT_NE(identify("%[jpeg:colorspace]|%r", file).find("DirectClass sRGB"), std::string::npos) << file;
    }
}

}  // namespace
