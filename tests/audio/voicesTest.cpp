/*
 * Tests narrator voice sets and page voices without audio. Folders are listed only when they hold
 * voices, a book page picks its first voice number and cache key, and a page's consecutive files
 * are joined into one 16-bit WAV. floatWav builds float input so that clamping shows, and sampleAt
 * reads the joined output.
 */
#include "audio/narratorScan.h"
#include "audio/pageVoices.h"

#include "fixtures/audio.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

// 32-bit float mono WAV: values outside -1..1 survive to the joiner.
fx::Bytes floatWav(const std::vector<float>& samples, uint32_t rate)
{
    // 44-byte header: format 3 (IEEE float), one channel, byte rate rate * 4, block align 4, 32
    // bits, then the samples as raw floats.
    fx::Bytes out(44 + 4 * samples.size());
    // Writes the low n bytes of v little-endian at offset at.
    auto put = [&](size_t at, uint32_t v, int n) {
        for (int i = 0; i < n; ++i)
            out[at + i] = (uint8_t)(v >> (8 * i));
    };
    memcpy(out.data(), "RIFF", 4);
    put(4, (uint32_t)(out.size() - 8), 4);
    memcpy(out.data() + 8, "WAVEfmt ", 8);
    put(16, 16, 4);
    put(20, 3, 2);
    put(22, 1, 2);
    put(24, rate, 4);
    put(28, rate * 4, 4);
    put(32, 4, 2);
    put(34, 32, 2);
    memcpy(out.data() + 36, "data", 4);
    put(40, (uint32_t)(4 * samples.size()), 4);
    memcpy(out.data() + 44, samples.data(), 4 * samples.size());
    return out;
}

// Reads sample i of 16-bit little-endian data after the 44-byte header.
int16_t sampleAt(const uint8_t* wav, size_t i) { return (int16_t)(wav[44 + 2 * i] | (wav[45 + 2 * i] << 8)); }

TEST(NarratorVoices, SetsAreListedByName)
{
    fx::DataFolder folder;
    folder.write("b/000000.ogg", fx::Bytes{1, 2, 3});
    folder.write("A/000000.VOC", fx::Bytes{1});
    folder.mkdir("c");
    folder.write("d/000001.wav", fx::Bytes{1});
    // c is empty and d lacks a 000000 file, so neither is listed.
    EXPECT_EQ(listNarratorFolders(folder.path()), (std::vector<std::string>{"A", "b"}));
    EXPECT_TRUE(listNarratorFolders(folder.path() / "missing").empty());

    NarratorVoices set;
    ASSERT_TRUE(set.init(folder.path() / "b"));
    EXPECT_EQ(set.name, "b");
    EXPECT_TRUE(set.has(0));
    EXPECT_FALSE(set.has(1));
    std::vector<uint8_t> bytes;
    std::string extension;
    ASSERT_TRUE(set.load(0, bytes, extension));
    EXPECT_EQ(extension, ".ogg");
    EXPECT_EQ(bytes, (std::vector<uint8_t>{1, 2, 3}));
}

// Voice numbers are book * 10000 + page * 100 + index. In book 10, the set's page 5 reads 100400,
// while page 4 uses the game's 100400 with fromSet false. A page the set lacks, like 2/3, is not
// taken from the set.
TEST(PageVoices, BookTenSkipsTheSetsMissingPage)
{
    fx::DataFolder folder;
    for (const char* name : {"000000.wav", "101000.wav", "100300.wav", "100400.wav"})
        folder.write(name, fx::Bytes{1});
    NarratorVoices set;
    ASSERT_TRUE(set.init(folder.path()));
    struct Case {
        int book, page, first;
        bool fromSet;
    };
    const Case cases[] = {
        {10, 4, 100400, false}, {10, 5, 100400, true}, {10, 3, 100300, true}, {2, 3, 20300, false},
    };
    for (const Case& c : cases) {
        bool fromSet = false;
        EXPECT_EQ(pageFirstVoice(&set, c.book, c.page, fromSet), c.first) << c.book << "/" << c.page;
        EXPECT_EQ(fromSet, c.fromSet) << c.book << "/" << c.page;
    }
    bool fromSet = true;
    EXPECT_EQ(pageFirstVoice(nullptr, 3, 5, fromSet), 30500);
    EXPECT_FALSE(fromSet);
    // Keys use book * 10000 + page, so 3/5 gives 30005, prefixed by the set's name, or by nothing
    // without a set.
    EXPECT_EQ(makeVocPageKey(&set, 3, 5), set.name + "/30005");
    EXPECT_EQ(makeVocPageKey(nullptr, 3, 5), "/30005");
}

TEST(PageVoices, FilesJoinAtTheFirstRateAndClamp)
{
    fx::DataFolder folder;
    folder.write("000000.wav", floatWav({0.0f}, 22050));
    folder.write("020300.wav", floatWav({1.5f, -1.0f, 0.5f}, 22050));
    folder.write("020301.wav", floatWav({0.0f, 0.5f, 1.0f}, 11025));
    folder.write("020303.wav", floatWav({0.25f}, 22050));   // after the gap: not read
    NarratorVoices set;
    ASSERT_TRUE(set.init(folder.path()));
    size_t size = 0;
    uint8_t* wav = decodeVocPage(&set, 20300, 100, &size);
    ASSERT_NE(wav, nullptr);
    // 3 samples, then the second file at step 0.5: 0, 0.25, 0.5, 0.75.
    ASSERT_EQ(size, 44u + 2 * 7);
    EXPECT_EQ(memcmp(wav, "RIFF", 4), 0);
    EXPECT_EQ(wav[24] | (wav[25] << 8), 22050);
    // After clamping to -1..1, samples scale by 32767 and truncate: 1.5 gives 32767, 0.5 gives
    // 16383 (from 16383.5), 0.25 gives 8191 and 0.75 gives 24575.
    const int16_t expected[] = {32767, -32767, 16383, 0, 8191, 16383, 24575};
    for (size_t i = 0; i < 7; ++i)
        EXPECT_EQ(sampleAt(wav, i), expected[i]) << i;
    // The caller owns the returned array.
    delete[] wav;
    // With no file at 020400 the page has no voice, and null comes back.
    EXPECT_EQ(decodeVocPage(&set, 20400, 100, &size), nullptr);
}

} // namespace
