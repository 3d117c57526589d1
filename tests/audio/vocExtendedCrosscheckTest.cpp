// Stereo VOC files written by sox (an extended block before the sound
// block) against sox's own reading of them.
#include "audio/voc.h"

#include "fixtures/audio.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

// sox counts as present when its version query exits with status 0.
bool haveSox() { return std::system("sox --version > /dev/null 2>&1") == 0; }


TEST(vocExtendedCrosscheckTest, StereoFilesMatchSox)
{
    FX_NEED_TOOL(haveSox(), "sox");
    fx::DataFolder dir;
    struct Case {
        const char* rate;
        uint32_t stored;   // what the file's time constant gives
    };
    // The file stores a time constant, not the rate, so reading it back gives 256,000,000 / (2 x
    // (65536 - tc)), truncated: 11025 comes back as 11024 and 44100 as 44107.
    for (const Case c : {Case{"8000", 8000}, Case{"11025", 11024}, Case{"22050", 22049}, Case{"44100", 44107}}) {
        SCOPED_TRACE(c.rate);
        const std::string voc = (dir.path() / (std::string(c.rate) + ".voc")).string();
        const std::string ref = (dir.path() / (std::string(c.rate) + ".wav")).string();
        const std::string make = std::string("sox -n -r ") + c.rate + " -b 8 -e unsigned -c 2 " + voc +
                                 " synth 0.2 sine 300 sine 1234 > /dev/null 2>&1";
        ASSERT_EQ(std::system(make.c_str()), 0);
        ASSERT_EQ(std::system(("sox " + voc + " -t wav -e unsigned -b 8 " + ref + " > /dev/null 2>&1").c_str()), 0);
        const fx::Bytes bytes = fx::readFile(voc);
        ASSERT_GT(bytes.size(), 27u);
        // Byte 26 is the type of the first block after the 26-byte header; 8 is the extended block
        // this test is about.
        ASSERT_EQ(bytes[26], 8) << "sox wrote no extended block";
        uint8_t* out = nullptr;
        size_t size = 0;
        ASSERT_TRUE(convertVocToWav(bytes.data(), bytes.size(), &out, &size));
        const fx::WavPcm mine = fx::parseWav(fx::Bytes(out, out + size));
        delete[] out;
        const fx::WavPcm theirs = fx::parseWav(fx::readFile(ref));
        // Both readers must give the same truncated rate and two channels, and the interleaved
        // sample bytes must match.
        EXPECT_EQ(theirs.rate, c.stored);
        EXPECT_EQ(theirs.channels, 2u);
        EXPECT_EQ(mine.rate, c.stored);
        EXPECT_EQ(mine.channels, 2u);
        EXPECT_EQ(mine.bits, 8u);
        ASSERT_FALSE(theirs.data.empty());
        EXPECT_TRUE(mine.data == theirs.data) << fx::hexDiff(theirs.data, mine.data);
    }
}

} // namespace
