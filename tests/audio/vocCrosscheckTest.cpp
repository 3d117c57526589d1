// Our VOC conversion against sox's own reading of the VOC files sox writes.
#include "audio/voc.h"

#include "fixtures/audio.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

bool haveSox() { return std::system("sox --version > /dev/null 2>&1") == 0; }

struct Pcm {
    uint32_t rate = 0, bits = 0, channels = 0;
    fx::Bytes data;
};

// Walks the RIFF chunks (sox may write more than the canonical header).
Pcm parseWav(const fx::Bytes& wav)
{
    Pcm p;
    auto u16 = [&](size_t at) { return (uint32_t)(wav[at] | (wav[at + 1] << 8)); };
    auto u32 = [&](size_t at) { return u16(at) | (u16(at + 2) << 16); };
    size_t pos = 12;
    while (wav.size() >= 8 && pos <= wav.size() - 8) {
        uint32_t len = u32(pos + 4);
        if (len > wav.size() - pos - 8)
            len = (uint32_t)(wav.size() - pos - 8);
        if (memcmp(&wav[pos], "fmt ", 4) == 0) {
            p.channels = u16(pos + 10);
            p.rate = u32(pos + 12);
            p.bits = u16(pos + 22);
        } else if (memcmp(&wav[pos], "data", 4) == 0) {
            p.data.assign(wav.begin() + pos + 8, wav.begin() + pos + 8 + len);
        }
        pos += 8 + len + (len & 1);
    }
    return p;
}

Pcm ours(const fx::Bytes& voc)
{
    uint8_t* out = nullptr;
    size_t size = 0;
    if (!convertVocToWav(voc.data(), voc.size(), &out, &size))
        return {};
    fx::Bytes wav(out, out + size);
    delete[] out;
    return parseWav(wav);
}

TEST(vocCrosscheckTest, EightBitFilesMatchSoxSampleForSample)
{
    FX_NEED_TOOL(haveSox(), "sox");
    fx::DataFolder dir;
    for (const char* rate : {"8000", "11025", "22050", "44100"}) {
        SCOPED_TRACE(rate);
        std::string voc = (dir.path() / (std::string(rate) + ".voc")).string();
        std::string ref = (dir.path() / (std::string(rate) + ".wav")).string();
        std::string make = std::string("sox -n -r ") + rate + " -b 8 -e unsigned -c 1 " + voc +
                           " synth 0.3 sine 300 sine 1234 > /dev/null 2>&1";
        ASSERT_EQ(std::system(make.c_str()), 0);
        ASSERT_EQ(std::system(("sox " + voc + " -t wav -e unsigned -b 8 " + ref + " > /dev/null 2>&1").c_str()), 0);
        Pcm mine = ours(fx::readFile(voc));
        Pcm theirs = parseWav(fx::readFile(ref));
        ASSERT_FALSE(theirs.data.empty());
        EXPECT_EQ(mine.rate, theirs.rate);
        EXPECT_EQ(mine.bits, 8u);
        EXPECT_EQ(mine.channels, 1u);
        ASSERT_EQ(mine.data.size(), theirs.data.size());
        EXPECT_TRUE(mine.data == theirs.data) << fx::hexDiff(theirs.data, mine.data);
    }
}

TEST(vocCrosscheckTest, SixteenBitFilesAreRefusedWithTheCodecLine)
{
    FX_NEED_TOOL(haveSox(), "sox");
    fx::DataFolder dir;
    std::string voc = (dir.path() / "s16.voc").string();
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
