// Extended (type 8) VOC blocks: the rate and channel count of the type 1
// block that follows, as stereo files carry them.
#include "audio/voc.h"

#include "fixtures/audio.h"

#include <gtest/gtest.h>

namespace {

// Reads little-endian fields of the 44-byte WAV header by offset; pcm is everything after that
// header.
struct Wav {
    bool ok = false;
    fx::Bytes bytes;
    uint32_t u16(size_t at) const { return bytes[at] | (bytes[at + 1] << 8); }
    uint32_t u32(size_t at) const { return u16(at) | (u16(at + 2) << 16); }
    fx::Bytes pcm() const { return fx::Bytes(bytes.begin() + 44, bytes.end()); }
};

// Returns ok false with no bytes when the conversion fails; on success the buffer is copied and
// freed here.
Wav convert(const fx::Bytes& voc)
{
    uint8_t* out = nullptr;
    size_t size = 0;
    Wav w;
    w.ok = convertVocToWav(voc.data(), voc.size(), &out, &size);
    if (w.ok) {
        w.bytes.assign(out, out + size);
        delete[] out;
    }
    return w;
}

// Type 8: u16 time constant, u8 pack, u8 mode (0 mono, 1 stereo).
fx::VocBlock extended(uint16_t timeConstant, uint8_t pack, uint8_t mode)
{
    // The time constant is stored low byte first.
    return {8, {uint8_t(timeConstant), uint8_t(timeConstant >> 8), pack, mode}};
}

// rate = 256,000,000 / (channels x (65536 - time constant)), truncated: the
// time constant 0xD2A6 (53926) that an 11025 Hz stereo file stores gives
// 11024 Hz.
TEST(vocExtendedTest, TheBlockSetsTheNextSoundBlocksFormat)
{
    const fx::Bytes frames = {0x10, 0xF0, 0x20, 0xE0, 0x30, 0xD0};
    struct Case {
        const char* name;
        std::vector<fx::VocBlock> blocks;
        uint32_t channels, rate, byteRate, blockAlign;
        size_t bytes;
    };
    // 0xC180 is 49536, and 65536 - 49536 = 16000, which gives 8000 Hz for two channels and 16000
    // Hz for one; the byte rate is the rate times the channels at 8 bits.
    const Case cases[] = {
        {"stereo 11025", {extended(0xD2A6, 0, 1), fx::vocSound(165, frames)}, 2, 11024, 22048, 2, 6},
        {"stereo 8000", {extended(0xC180, 0, 1), fx::vocSound(131, frames)}, 2, 8000, 16000, 2, 6},
        {"mono 16000", {extended(0xC180, 0, 0), fx::vocSound(131, frames)}, 1, 16000, 16000, 1, 6},
        {"a first type 1 block keeps its format", {fx::vocSound(156, frames), extended(0xD2A6, 0, 1), fx::vocSound(165, frames)},
         1, 10000, 10000, 1, 12},
        {"type 8 shorter than its fields is skipped", {{8, {0xA6, 0xD2}}, fx::vocSound(156, frames)}, 1, 10000, 10000, 1, 6},
        {"the format goes to one type 1 block only", {extended(0xD2A6, 0, 1), fx::vocSound(165, frames), fx::vocSound(156, frames)},
         2, 11024, 22048, 2, 12},
    };
    // Once a type 1 block has set the format, a later type 8 block changes nothing; a type 8 block
    // of two bytes is skipped; the extended format applies to the next type 1 block only, and
    // later ones join under it.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Wav w = convert(fx::makeVoc(c.blocks));
        ASSERT_TRUE(w.ok);
        EXPECT_EQ(w.u16(22), c.channels);
        EXPECT_EQ(w.u32(24), c.rate);
        EXPECT_EQ(w.u32(28), c.byteRate);
        EXPECT_EQ(w.u16(32), c.blockAlign);
        EXPECT_EQ(w.u16(34), 8u);
        EXPECT_EQ(w.pcm().size(), c.bytes);
        EXPECT_EQ(w.u32(40), c.bytes);
    }
}

TEST(vocExtendedTest, PackedSamplesAreRefused)
{
    fx::LogCapture log;
    // Pack 1 marks packed samples, so the extended block is dropped and the type 1 block plays in
    // mono at its own time constant, 165.
    const Wav w = convert(fx::makeVoc({extended(0xD2A6, 1, 1), fx::vocSound(165, {1, 2, 3, 4})}));
    ASSERT_TRUE(w.ok);   // the type 1 block plays in its own format
    EXPECT_TRUE(log.contains("[VO] VOC unsupported codec 1 in type 8 block\n")) << log.text();
    EXPECT_EQ(w.u16(22), 1u);
    EXPECT_EQ(w.u32(24), 10989u);   // 1,000,000 / (256 - 165)
}

TEST(vocExtendedTest, ABlockWithoutSoundIsNoAudio)
{
    fx::LogCapture log;
    // An extended block with no type 1 block after it leaves no audio.
    EXPECT_FALSE(convert(fx::makeVoc({extended(0xD2A6, 0, 1)})).ok);
    EXPECT_TRUE(log.contains("[VO] VOC file contained no playable audio data\n"));
}

} // namespace
