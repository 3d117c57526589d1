// Stereo VOC files written by sox (an extended block before the sound
// block) against sox's own reading of them.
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

TEST(vocExtendedCrosscheckTest, StereoFilesMatchSox)
{
    if (!haveSox())
        GTEST_SKIP() << "sox is not installed";
    fx::DataFolder dir;
    struct Case {
        const char* rate;
        uint32_t stored;   // what the file's time constant gives
    };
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
        ASSERT_EQ(bytes[26], 8) << "sox wrote no extended block";
        uint8_t* out = nullptr;
        size_t size = 0;
        ASSERT_TRUE(convertVocToWav(bytes.data(), bytes.size(), &out, &size));
        const Pcm mine = parseWav(fx::Bytes(out, out + size));
        delete[] out;
        const Pcm theirs = parseWav(fx::readFile(ref));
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
