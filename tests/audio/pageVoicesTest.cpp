// Joining a page's voice files: rates and lengths that would make the join
// run away, and memory that runs out while joining.
#include "audio/pageVoices.h"

#include "allocationProbe.h"
#include "fixtures/audio.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

namespace {

struct Voice {
    uint32_t rate;
    size_t samples;
};

// A narrator set whose voices 010000, 010001 ... are 8-bit mono Creative Voice
// Files at the given rates.
struct VoiceSet {
    explicit VoiceSet(const std::vector<Voice>& voices)
    {
        folder.write("000000.voc", fx::makeVoc({fx::vocSound(131, fx::sine8(10, 0.01))}));
        for (size_t i = 0; i < voices.size(); ++i) {
            char name[16];
            snprintf(name, sizeof name, "%06zu.voc", 10000 + i);
            const fx::VocBlock block = fx::vocSoundNew(voices[i].rate, 8, 1, fx::sine8(voices[i].samples, 0.01));
            folder.write(name, fx::makeVoc({block}));
        }
        EXPECT_TRUE(set.init(folder.path()));
    }
    fx::DataFolder folder;
    NarratorVoices set;
};

// Samples of a joined page (0 when there is none) and its rate.
struct Joined {
    size_t samples = 0;
    uint32_t rate = 0;
};
Joined join(const VoiceSet& voices)
{
    size_t size = 0;
    uint8_t* wav = decodeVocPage(&voices.set, 10000, 100, &size);
    Joined j;
    if (wav) {
        j.samples = (size - 44) / 2;
        j.rate = wav[24] | (wav[25] << 8) | (wav[26] << 16) | ((uint32_t)wav[27] << 24);
    }
    delete[] wav;
    return j;
}

TEST(PageVoiceJoin, RatesFarOffEndThePage)
{
    struct Case {
        const char* name;
        std::vector<Voice> voices;
        size_t samples;
        uint32_t rate;
        const char* line;
    };
    const Case cases[] = {
        // 256 MHz then 3,906 Hz: 65,536 samples written for each one read.
        {"first rate out of range", {{256000000, 200}, {3906, 200}}, 0, 0,
         "[VO] Voice 010000 refused: a rate of 256000000 Hz\n"},
        {"later rate out of range", {{22050, 100}, {2000000, 100}, {22050, 100}}, 100, 22050,
         "[VO] Voice 010001 refused: a rate of 2000000 Hz\n"},
        {"eleven times slower", {{44100, 100}, {4000, 100}}, 100, 44100,
         "[VO] Voice 010001 refused: 4000 Hz is too far from the 44100 Hz of the voices before it\n"},
        {"eleven times faster", {{4000, 100}, {44100, 1100}}, 100, 4000,
         "[VO] Voice 010001 refused: 44100 Hz is too far from the 4000 Hz of the voices before it\n"},
        // Steps of 8 and of 1/8 still join.
        {"eight times faster", {{8000, 100}, {64000, 801}}, 200, 8000, ""},
        {"eight times slower", {{64000, 100}, {8000, 13}}, 196, 64000, ""},
        {"slowest Creative Voice rate", {{3906, 100}, {22050, 100}}, 118, 3906, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        VoiceSet voices(c.voices);
        fx::LogCapture log;
        const Joined j = join(voices);
        EXPECT_EQ(j.samples, c.samples);
        EXPECT_EQ(j.rate, c.rate);
        EXPECT_TRUE(log.contains(c.line)) << log.text();
        if (!*c.line)
            EXPECT_EQ(log.text().find("refused"), std::string::npos) << log.text();
    }
}

TEST(PageVoiceJoin, JoinedLengthIsBounded)
{
    // Two million samples at 8,000 Hz behind a 64,000 Hz voice would join
    // to 16.8 million samples, past the bound: the page keeps the first.
    VoiceSet voices({{64000, 10}, {8000, 2100000}});
    fx::LogCapture log;
    const Joined j = join(voices);
    EXPECT_EQ(j.samples, 10u);
    EXPECT_TRUE(log.contains("[VO] Voice 010001 refused: the joined voice would pass 16777216 samples\n"))
        << log.text();
}

TEST(PageVoiceJoin, OutOfMemoryLeavesThePageWithoutVoice)
{
    VoiceSet voices({{22050, 100}, {22050, 600000}});
    fx::LogCapture log;
    size_t size = 0;
    uint8_t* wav = nullptr;
    probeFailAbove = 1 << 20;
    EXPECT_NO_THROW(wav = decodeVocPage(&voices.set, 10000, 100, &size));
    probeFailAbove = 0;
    EXPECT_EQ(wav, nullptr);
    delete[] wav;
    EXPECT_TRUE(log.contains("[VO] Voices from 010000: out of memory, nothing is joined\n")) << log.text();
    // With memory back the same page joins whole.
    EXPECT_EQ(join(voices).samples, 600100u);
}

} // namespace
