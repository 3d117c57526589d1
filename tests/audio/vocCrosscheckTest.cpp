// Our VOC conversion against sox's own reading of the VOC files sox writes.
#include "audio/voc.h"

#include "fixtures/audio.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

// sox counts as present when its version query exits with status 0; the output is discarded.
bool haveSox() { return std::system("sox --version > /dev/null 2>&1") == 0; }


// Converts with our code and parses the WAV; a failed conversion returns an empty WavPcm, so the
// size check below fails instead of crashing.
fx::WavPcm ours(const fx::Bytes& voc)
{
    uint8_t* out = nullptr;
    size_t size = 0;
    if (!convertVocToWav(voc.data(), voc.size(), &out, &size))
        return {};
    fx::Bytes wav(out, out + size);
    delete[] out;
    return fx::parseWav(wav);
}

TEST(vocCrosscheckTest, EightBitFilesMatchSoxSampleForSample)
{
    FX_NEED_TOOL(haveSox(), "sox");
    fx::DataFolder dir;
    for (const char* rate : {"8000", "11025", "22050", "44100"}) {
        SCOPED_TRACE(rate);
        std::string voc = (dir.path() / (std::string(rate) + ".voc")).string();
        std::string ref = (dir.path() / (std::string(rate) + ".wav")).string();
        // sox writes a 0.3 s two-tone VOC as 8-bit unsigned mono, then reads that same file back
        // into an 8-bit unsigned WAV as the reference, so both readers start from identical bytes.
        std::string make = std::string("sox -n -r ") + rate + " -b 8 -e unsigned -c 1 " + voc +
                           " synth 0.3 sine 300 sine 1234 > /dev/null 2>&1";
        ASSERT_EQ(std::system(make.c_str()), 0);
        ASSERT_EQ(std::system(("sox " + voc + " -t wav -e unsigned -b 8 " + ref + " > /dev/null 2>&1").c_str()), 0);
        fx::WavPcm mine = ours(fx::readFile(voc));
        fx::WavPcm theirs = fx::parseWav(fx::readFile(ref));
        ASSERT_FALSE(theirs.data.empty());
        EXPECT_EQ(mine.rate, theirs.rate);
        EXPECT_EQ(mine.bits, 8u);
        EXPECT_EQ(mine.channels, 1u);
        ASSERT_EQ(mine.data.size(), theirs.data.size());
        // Each byte must match, not just the length, so a rounding or offset slip in the
        // conversion shows up in the diff.
        EXPECT_TRUE(mine.data == theirs.data) << fx::hexDiff(theirs.data, mine.data);
    }
}

TEST(vocCrosscheckTest, SixteenBitFilesAreRefusedWithTheCodecLine)
{
    FX_NEED_TOOL(haveSox(), "sox");
    fx::DataFolder dir;
    std::string voc = (dir.path() / "s16.voc").string();
    // sox stores 16-bit signed audio in a type 9 block with codec 4, which the converter refuses;
    // with no other block, there is no audio at all.
    ASSERT_EQ(std::system(("sox -n -r 22050 -b 16 -e signed -c 1 " + voc + " synth 0.1 sine 440 > /dev/null 2>&1")
                              .c_str()),
              0);
    fx::Bytes bytes = fx::readFile(voc);
    uint8_t* out = nullptr;
    size_t size = 0;
    fx::LogCapture log;
    EXPECT_FALSE(convertVocToWav(bytes.data(), bytes.size(), &out, &size));
    EXPECT_TRUE(log.contains("[VO] VOC unsupported codec 4 in type 9 block\n")) << log.text();
    EXPECT_TRUE(log.contains("[VO] VOC file contained no playable audio data\n"));
}

} // namespace
