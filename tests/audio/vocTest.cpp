/*
 * Checks convertVocToWav, which turns a Creative Voice File into a PCM WAV held in a new[] buffer
 * that the caller frees with delete[]. The WAV header takes rate, bits and channels from the first
 * sound block. Later type 1 and type 2 blocks append their bytes, other types are skipped by their
 * length, and the end block stops the walk. A refused file returns false with both outputs
 * cleared, with a log line in some cases and silently for a malformed header. A block cut by the
 * file's end stops the walk but keeps what came before.
 */
#include "audio/voc.h"

#include "fixtures/audio.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <memory>

namespace {

struct Wav {
    bool ok = false;
    fx::Bytes bytes;
    uint32_t u16(size_t at) const { return bytes[at] | (bytes[at + 1] << 8); }
    uint32_t u32(size_t at) const { return u16(at) | (u16(at + 2) << 16); }
    uint32_t channels() const { return u16(22); }
    uint32_t rate() const { return u32(24); }
    uint32_t byteRate() const { return u32(28); }
    uint32_t blockAlign() const { return u16(32); }
    uint32_t bits() const { return u16(34); }
    fx::Bytes pcm() const { return fx::Bytes(bytes.begin() + 44, bytes.end()); }
};

Wav convert(const fx::Bytes& voc)
{
    // Non-null sentinels, so the failure branch proves the converter clears both outputs.
    uint8_t* out = reinterpret_cast<uint8_t*>(1);
    size_t size = 99;
    Wav w;
    w.ok = convertVocToWav(voc.data(), voc.size(), &out, &size);
    if (w.ok) {
        w.bytes.assign(out, out + size);
        delete[] out;
    } else {
        EXPECT_EQ(out, nullptr);
        EXPECT_EQ(size, 0u);
    }
    return w;
}

TEST(vocTest, HeaderFieldsFollowTheFirstSoundBlock)
{
    struct Case {
        const char* name;
        fx::VocBlock block;
        uint32_t rate, bits, channels, blockAlign, byteRate;
    };
    // Type 1 rates come from 1,000,000 / (256 - tc): 131 gives 8000 and 156 gives 10000; for
    // 16-bit stereo, block align is 2 x 2 = 4 and the byte rate 22050 x 4 = 88200.
    const Case cases[] = {
        {"type 1, tc 131", fx::vocSound(131, fx::Bytes(10, 0x80)), 8000, 8, 1, 1, 8000},
        {"type 1, tc 156", fx::vocSound(156, fx::Bytes(10, 0x80)), 10000, 8, 1, 1, 10000},
        {"type 9, 16-bit stereo", fx::vocSoundNew(22050, 16, 2, fx::Bytes(16, 1)), 22050, 16, 2, 4, 88200},
        {"type 9, 8-bit mono", fx::vocSoundNew(11025, 8, 1, fx::Bytes(5, 7)), 11025, 8, 1, 1, 11025},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Wav w = convert(fx::makeVoc({c.block, fx::vocEnd()}));
        ASSERT_TRUE(w.ok);
        EXPECT_EQ(memcmp(w.bytes.data(), "RIFF", 4), 0);
        // The RIFF size counts everything after its own eight bytes; the data size counts
        // everything after the 44-byte header.
        EXPECT_EQ(w.u32(4), w.bytes.size() - 8);
        EXPECT_EQ(memcmp(w.bytes.data() + 8, "WAVEfmt ", 8), 0);
        EXPECT_EQ(w.u32(16), 16u);
        // A 16-byte fmt chunk with format 1, plain PCM.
        EXPECT_EQ(w.u16(20), 1u);
        EXPECT_EQ(w.rate(), c.rate);
        EXPECT_EQ(w.bits(), c.bits);
        EXPECT_EQ(w.channels(), c.channels);
        EXPECT_EQ(w.blockAlign(), c.blockAlign);
        EXPECT_EQ(w.byteRate(), c.byteRate);
        EXPECT_EQ(memcmp(w.bytes.data() + 36, "data", 4), 0);
        EXPECT_EQ(w.u32(40), w.bytes.size() - 44);
    }
}

TEST(vocTest, BlocksJoinInFileOrderUnderTheFirstFormat)
{
    fx::Bytes a = fx::bytes("abc"), b = fx::bytes("DEFG"), c = fx::bytes("hi");
    // An unknown type (5, text) and a silence block (3) are skipped by length.
    fx::VocBlock text{5, fx::bytes("note\0")};
    fx::VocBlock silence{3, {0x10, 0x00, 0xA5}};
    // The block with time constant 211 adds its bytes under the first block's rate, and the sound
    // block after the end block is never read.
    Wav w = convert(fx::makeVoc({fx::vocSound(165, a), text, fx::vocContinue(b), silence,
                                 fx::vocSound(211, c), fx::vocEnd(), fx::vocSound(100, fx::bytes("zz"))}));
    ASSERT_TRUE(w.ok);
    // 1,000,000 / 91 truncates to 10989.
    EXPECT_EQ(w.rate(), 1000000u / (256 - 165));
    EXPECT_EQ(w.pcm(), fx::bytes("abcDEFGhi"));
}

TEST(vocTest, RefusedInputsGiveTheirLines)
{
    struct Case {
        const char* name;
        fx::Bytes voc;
        const char* line;   // nullptr: refused without a line
    };
    fx::Bytes shortFile = fx::makeVoc({});
    // The file must hold the 26-byte header, so 25 bytes is refused.
    shortFile.resize(25);
    fx::Bytes headerPastEnd = fx::makeVoc({});
    // Byte 20 holds the header size; 27 points past the end of a 26-byte file.
    headerPastEnd[20] = 27;
    const Case cases[] = {
        {"25 bytes", shortFile, nullptr},
        {"header size 20", fx::makeVoc({fx::vocSound(156, fx::Bytes(4, 1))}, {.headerSize = 20}), nullptr},
        {"header size past the end", headerPastEnd, nullptr},
        {"no signature", fx::makeVoc({fx::vocSound(156, fx::Bytes(4, 1))}, {.signature = false}), nullptr},
        {"no blocks", fx::makeVoc({}), "[VO] VOC file contained no playable audio data\n"},
        {"type 2 only", fx::makeVoc({fx::vocContinue(fx::Bytes(4, 1))}),
         "[VO] VOC file contained no playable audio data\n"},
        {"type 9 codec 4", fx::makeVoc({fx::vocSoundNew(22050, 16, 1, fx::Bytes(8, 1), 4)}),
         "[VO] VOC unsupported codec 4 in type 9 block\n"},
        {"type 1 codec 1", fx::makeVoc({fx::vocSound(156, fx::Bytes(8, 1), 1)}),
         "[VO] VOC unsupported codec 1 in type 1 block\n"},
        {"only block truncated", fx::makeVoc({{1, {156, 0, 1, 2}, 100}}),
         "[VO] VOC block type 1 truncated at offset 26\n"},
        {"type 1 shorter than its head", fx::makeVoc({{1, {156}}}),
         "[VO] VOC file contained no playable audio data\n"},
    };
    // A block claiming 100 bytes with only four present is logged at offset 26, the first byte
    // after the header; a type 1 block of one byte lacks its time constant and codec, is skipped,
    // and leaves only the no-audio line.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fx::LogCapture log;
        Wav w = convert(c.voc);
        EXPECT_FALSE(w.ok);
        if (c.line)
            EXPECT_TRUE(log.contains(c.line)) << log.text();
        else
            EXPECT_EQ(log.text(), "");
    }
}

TEST(vocTest, CodecFourAlsoEndsWithNoAudioLine)
{
    fx::LogCapture log;
    EXPECT_FALSE(convert(fx::makeVoc({fx::vocSoundNew(22050, 16, 1, fx::Bytes(8, 1), 4)})).ok);
    EXPECT_TRUE(log.contains("[VO] VOC file contained no playable audio data\n"));
}

TEST(vocTest, TruncatedLastBlockKeepsEarlierBlocks)
{
    // The last block claims 4000 bytes but the file ends after 3.
    fx::Bytes voc = fx::makeVoc({fx::vocSound(156, fx::bytes("good")), {2, fx::bytes("cut"), 4000}});
    // 26-byte header, then the first block: 4 bytes of type and length, then 6 of time constant,
    // codec and "good", so the cut block starts at 36.
    size_t lastBlock = 26 + 4 + 6;
    fx::LogCapture log;
    Wav w = convert(voc);
    ASSERT_TRUE(w.ok);
    EXPECT_EQ(w.pcm(), fx::bytes("good"));
    EXPECT_TRUE(log.contains("[VO] VOC block type 2 truncated at offset " + std::to_string(lastBlock) + "\n"))
        << log.text();
}

TEST(vocTest, HeadCutByTheFileEndStopsTheWalk)
{
    // A block type byte with fewer than three length bytes after it.
    fx::Bytes voc = fx::makeVoc({fx::vocSound(156, fx::bytes("ok"))});
    // A type 2 byte and one length byte are too short to read as a block head, so the walk stops
    // without failing and the earlier block is kept.
    voc.push_back(2);
    voc.push_back(5);
    Wav w = convert(voc);
    ASSERT_TRUE(w.ok);
    EXPECT_EQ(w.pcm(), fx::bytes("ok"));
}

TEST(vocTest, MissingPlacesReturnFalseUntouched)
{
    fx::Bytes voc = fx::makeVoc({fx::vocSound(156, fx::bytes("ok"))});
    uint8_t* out = nullptr;
    size_t size = 7;
    // A null input, a null output pointer or a null size pointer each returns false; with only the
    // input null, size is left at 7.
    EXPECT_FALSE(convertVocToWav(nullptr, voc.size(), &out, &size));
    EXPECT_EQ(size, 7u);
    EXPECT_FALSE(convertVocToWav(voc.data(), voc.size(), nullptr, &size));
    EXPECT_FALSE(convertVocToWav(voc.data(), voc.size(), &out, nullptr));
}

} // namespace
