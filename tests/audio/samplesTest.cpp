/*
 * Exercises the sample playback layer in two parts: raw sample entries turned into SoLoud sources,
 * then the sample API that plays entries from a packed data file through a capture mixer. The
 * SampleApi fixture writes a pack to a temporary folder, moves the working directory there so the
 * cache can open it by name, and starts capture audio at 44,100 Hz. Tests then call the API and
 * mix by hand to move time forward. The API keeps its state in globals (active sounds, last and
 * looping sample, queued sample, priorities), and TearDown puts these back to their idle values so
 * each test starts from the same place.
 */
#include "audio/samples.h"

#include "audio/mixer.h"
#include "data/detect.h"
#include "data/engineData.h"
#include "data/hqr.h"
#include "platform/osystem.h"

#include "fixtures/audio.h"
#include "fixtures/pak.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <vector>

namespace {

// --- The raw sample source ---

std::vector<float> pullAll(SoLoud::AudioSource& source, unsigned int max = 100000)
{
    // Pulls audio in pieces of at most 300 samples until the instance reports its end, returns
    // nothing more, or max is reached, then trims the vector to what was read; the sources here
    // are mono, so the samples lie one after another.
    std::unique_ptr<SoLoud::AudioSourceInstance> inst(source.createInstance());
    std::vector<float> out(max);
    unsigned int n = 0;
    while (n < max && !inst->hasEnded()) {
        unsigned int got = inst->getAudio(out.data() + n, std::min(300u, max - n), max);
        if (got == 0)
            break;
        n += got;
    }
    out.resize(n);
    return out;
}

TEST(samplesTest, RawBodyPlaysItsSamplesAtItsRate)
{
    // Silence (0x80) with a minimum and a maximum at indices 1 and 2 pins down the 8-bit to float
    // mapping.
    fx::Bytes samples(1000, 0x80);
    samples[1] = 0x00;
    samples[2] = 0xFF;
    // The entry has a 32-byte header before its 1000 samples; time constant 156 gives 1,000,000 /
    // (256 - 156) = 10,000 Hz.
    auto source = makeRawSampleSource(fx::makeRawSample(156, samples).data(), 32 + 1000);
    ASSERT_NE(source, nullptr);
    EXPECT_EQ(source->mBaseSamplerate, 10000.0f);
    EXPECT_EQ(source->mChannels, 1u);
    EXPECT_EQ(source->lastIndex, 999);
    std::vector<float> out = pullAll(*source);
    ASSERT_EQ(out.size(), 1000u);
    // Each byte maps as (b - 128) / 128: 0x80 gives 0, 0x00 gives -1 and 0xFF gives 127 / 128 =
    // 0.9921875.
    EXPECT_EQ(out[0], 0.0f);
    EXPECT_EQ(out[1], -1.0f);
    EXPECT_EQ(out[2], 0.9921875f);
}

TEST(samplesTest, RawBodyLongerThanItsEntryPlaysWhatIsThere)
{
    // The stored length claims 5000 while only 100 sample bytes follow; the log reports 4998, two
    // less than the stored length, and playback uses the 100 that exist.
    fx::Bytes entry = fx::makeRawSample(156, fx::Bytes(100, 0x90), 5000);
    fx::LogCapture log;
    auto source = makeRawSampleSource(entry.data(), (int32_t)entry.size());
    ASSERT_NE(source, nullptr);
    EXPECT_EQ(source->lastIndex, 99);
    EXPECT_TRUE(log.contains("[AL] [SOUND] Raw sample claims 4998 bytes, 100 present: playing those\n")) << log.text();
    EXPECT_EQ(pullAll(*source).size(), 100u);
}

TEST(samplesTest, RawBodyTooShortOrEmptyPlaysNothing)
{
    fx::Bytes entry = fx::makeRawSample(156, {});
    {
        fx::LogCapture log;
        // 31 bytes is one short of the 32-byte header, so no source is made.
        EXPECT_EQ(makeRawSampleSource(entry.data(), 31), nullptr);
        EXPECT_TRUE(log.contains("shorter than its header")) << log.text();
    }
    // Stored lengths 0 to 2 leave an empty body: a source still exists, with lastIndex -1, and it
    // yields no samples.
    for (int64_t length : {0, 1, 2}) {
        SCOPED_TRACE(length);
        fx::Bytes e = fx::makeRawSample(156, {}, length);
        auto source = makeRawSampleSource(e.data(), (int32_t)e.size());
        ASSERT_NE(source, nullptr);
        EXPECT_EQ(source->lastIndex, -1);
        EXPECT_TRUE(pullAll(*source).empty());
    }
}

TEST(samplesTest, InstanceKeepsTheSamplesAfterItsSourceIsGone)
{
    fx::Bytes entry = fx::makeRawSample(156, fx::Bytes(500, 0xC0));
    auto source = makeRawSampleSource(entry.data(), (int32_t)entry.size());
    std::unique_ptr<SoLoud::AudioSourceInstance> inst(source->createInstance());
    // Dropping the source before reading shows that the instance holds the samples itself; 0xC0
    // gives (192 - 128) / 128 = 0.5.
    source.reset();
    std::vector<float> out(500);
    EXPECT_EQ(inst->getAudio(out.data(), 500, 500), 500u);
    EXPECT_EQ(out[499], 0.5f);
    EXPECT_TRUE(inst->hasEnded());
}

// --- The sample API over a data folder and the capture mixer ---

class SampleApi : public ::testing::Test {
protected:
    // Entries: 0 a raw body (0.1 s), 1 a VOC, 2 a long raw body (1 s),
    // 3 a WAV, 4 a broken VOC, 5 a raw body (0.1 s), 6 empty.
    void SetUp() override
    {
        // Saved so that TearDown can restore the working directory, which SetUp points at the
        // temporary folder.
        savedDir = std::filesystem::current_path();
        std::vector<fx::PakEntry> entries;
        auto add = [&](fx::Bytes bytes) {
            fx::PakEntry e;
            e.bytes = std::move(bytes);
            entries.push_back(e);
        };
        fx::WavOptions wav22;
        wav22.rate = 22050;
        add(fx::makeRawSample(156, fx::Bytes(1000, 0xA0)));
        add(fx::makeVoc({fx::vocSound(156, fx::Bytes(1000, 0x60))}));
        add(fx::makeRawSample(156, fx::Bytes(10000, 0xB0)));
        add(fx::makeWav(fx::Bytes(2205, 0x70), wav22));
        add(fx::makeVoc({}));
        add(fx::makeRawSample(156, fx::Bytes(1000, 0x90)));
        data.write("LISTSAMP.PAK", fx::makePak(entries));
        // The cache opens the pack by a bare name, so the working directory must be the data
        // folder before it is created.
        std::filesystem::current_path(data.path());
        gameId = 0;
        sampleHqrCache = createHqrCache("LISTSAMP", 64000);
        // Capture output at 44,100 Hz lets tests mix by hand instead of through a device.
        initCaptureAudio(44100);
        osystem_updateAudioVolumes();
    }
    void TearDown() override
    {
        // Sounds stop before the audio shuts down; then every global the API touches goes back to
        // its idle value (-1 for indices, sound on) so no state carries into the next test.
        osystem_stopAllSounds();
        osystem_shutdownAudio();
        activeSounds.clear();
        delete sampleHqrCache;
        sampleHqrCache = nullptr;
        samplePriorities = nullptr;
        samplePriorityCount = 0;
        soundEnabled = 1;
        lastSampleIndex = lastSkippedSample = loopingSampleIndex = loopingSamplePriority = queuedSample = -1;
        loopingSampleRequested = false;
        loopingSampleFrames = 0;
        gameId = -1;
        std::filesystem::current_path(savedDir);
    }
    // Mixes `seconds` of output.
    void advance(double seconds)
    {
        // One pass mixes 4410 stereo frames, a tenth of a second at 44,100 Hz; seconds is cut to
        // whole tenths, so 0.2 gives two passes and 0.05 none.
        std::vector<float> buffer(2 * 4410);
        for (int i = 0; i < (int)(seconds * 10); ++i)
            soloudEngine->mix(buffer.data(), 4410);
        last = buffer;
    }
    std::vector<float> last;
    fx::DataFolder data;
    std::filesystem::path savedDir;
};

TEST_F(SampleApi, EachKindOfEntryPlaysThroughTheSoundBus)
{
    // A raw body and a VOC in the first game; a WAV in the fifth, whose
    // entries the kit's reader takes as they are.
    struct Case {
        int n, game;
        float level;
    };
    // Expected levels follow (b - 128) / 128: 0xA0 gives 0.25, 0x60 gives -0.25 and 0x70 gives
    // -0.125.
    const Case cases[] = {{0, 0, 0.25f}, {1, 0, -0.25f}, {3, 4, -0.125f}};
    for (auto [n, game, level] : cases) {
        SCOPED_TRACE(n);
        gameId = game;
        if (game == 4) {
            // The fifth game reads the pack under another name, so the same bytes are copied to
            // SAMPLES.PAK and the cache is reopened on it.
            delete sampleHqrCache;
            data.write("SAMPLES.PAK", fx::readFile(data.path() / "LISTSAMP.PAK"));
            sampleHqrCache = createHqrCache("SAMPLES", 64000);
        }
        // Cleared before each play so that the previous pass leaves no last sample behind.
        lastSampleIndex = -1;
        playSample(n);
        ASSERT_TRUE(osystem_isSoundPlaying());
        std::vector<float> out(2 * 100);
        soloudEngine->mix(out.data(), 100);
        // A mono entry reaches both output channels at the same level; frame 50 lies inside the
        // 100 frames just mixed.
        EXPECT_NEAR(out[2 * 50], level, 0.002f);
        EXPECT_NEAR(out[2 * 50 + 1], level, 0.002f);
        // Each entry lasts 0.1 s (1000 samples at 10,000 Hz, or 2205 at 22,050 Hz), so 0.2 s more
        // ends it.
        advance(0.2);
        EXPECT_FALSE(osystem_isSoundPlaying());
    }
}

TEST_F(SampleApi, NothingForMinusOneOrWithSoundOff)
{
    fx::LogCapture log;
    // -1 is ignored outright, and with soundEnabled at 0 no one-shot, loop request or menu file
    // starts, and nothing is logged.
    playSample(-1);
    soundEnabled = 0;
    playSample(0);
    requestLoopingSample(0);
    osystem_playSoundFile("Select.wav");
    EXPECT_TRUE(activeSounds.empty());
    EXPECT_EQ(log.text(), "");
}

TEST_F(SampleApi, RepeatsWhileStillPlayingAreSkippedWithOneLine)
{
    fx::LogCapture log;
    // Entry 2 lasts 1 s, so the second and third calls find it still playing; only one skip line
    // is written for the run.
    playSample(2);
    playSample(2);
    playSample(2);
    EXPECT_EQ(activeSounds.size(), 1u);
    std::string text = log.text();
    size_t first = text.find("Sample skipped (still playing) 2 by object");
    EXPECT_NE(first, std::string::npos) << text;
    EXPECT_EQ(text.find("Sample skipped", first + 1), std::string::npos) << text;
    // After another sample, a later skip of 2 is told again.
    playSample(0);
    // Set by hand so that 2 counts as the last sample again while it still plays; the skip line
    // comes back because sample 0 played in between.
    lastSampleIndex = 2;
    playSample(2);
    EXPECT_NE(log.text().find("Sample skipped", first + 1), std::string::npos);
}

TEST_F(SampleApi, MissingAndUndecodableSamplesAreLogged)
{
    fx::LogCapture log;
    // Index 40 lies beyond the six entries; entry 4 is a 26-byte VOC with a header and no blocks,
    // so it is logged as undecodable and nothing plays.
    playSample(40);
    EXPECT_TRUE(log.contains("[MAIN] [SOUND] Sample missing 40 by object")) << log.text();
    playSample(4);
    EXPECT_TRUE(log.contains("[VO] VOC file contained no playable audio data\n"));
    EXPECT_TRUE(log.contains("[VO] Failed to decode VOC sample (26 bytes)\n")) << log.text();
    EXPECT_FALSE(osystem_isSoundPlaying());
}

TEST_F(SampleApi, LoopingSampleStopsWhenNoLongerAskedFor)
{
    // Asked for in frames 1 and 2, not in frame 3.
    requestLoopingSample(0);
    // Each request followed by checkLoopingSample stands for one frame that asked for the loop.
    checkLoopingSample();
    requestLoopingSample(0);
    checkLoopingSample();
    advance(0.5);
    EXPECT_TRUE(osystem_isLoopingSoundPlaying());
    EXPECT_EQ(activeSounds.size(), 1u);
    fx::LogCapture log;
    // This frame has no request, so the check stops the loop and writes both lines.
    checkLoopingSample();
    EXPECT_TRUE(log.contains("[MAIN] [SOUND] Looping sample no longer asked for: stopped\n"));
    EXPECT_TRUE(log.contains("[AL] [SOUND] Stopped 1 looping sounds\n"));
    EXPECT_FALSE(osystem_isSoundPlaying());
}

TEST_F(SampleApi, LoopingSampleAskedForOnceKeepsLooping)
{
    // Only one frame asks for the loop; the frames after it make no request, yet the loop keeps
    // playing, unlike the test above where two frames asked.
    requestLoopingSample(1);
    checkLoopingSample();
    checkLoopingSample();
    checkLoopingSample();
    advance(0.5);
    EXPECT_TRUE(osystem_isLoopingSoundPlaying());
}

TEST_F(SampleApi, NewLoopReplacesTheOldAndOneShotsGoOn)
{
    playSample(2);
    playLoopingSample(0);
    fx::LogCapture log;
    // Only the looping sound is replaced; the one-shot of entry 2 stays first in activeSounds and
    // the new loop comes after it.
    playLoopingSample(5);
    EXPECT_TRUE(log.contains("[AL] [SOUND] New looping sound replaces 1\n")) << log.text();
    ASSERT_EQ(activeSounds.size(), 2u);
    EXPECT_FALSE(activeSounds[0].looping);
    EXPECT_TRUE(activeSounds[1].looping);
    // Stopping loops leaves the 1 s one-shot playing; stopping everything then counts that one
    // sound.
    osystem_stopLoopingSounds();
    EXPECT_TRUE(osystem_isSoundPlaying());
    osystem_stopAllSounds();
    EXPECT_TRUE(log.contains("[AL] [SOUND] Stopped 1 sounds\n"));
    EXPECT_TRUE(activeSounds.empty());
}

TEST_F(SampleApi, QueuedSampleStartsLoopingOnceAllIsQuiet)
{
    fx::LogCapture log;
    // 0x4005 is logged as 5 (looping), so the 0x4000 bit marks a loop and the low bits give the
    // entry.
    playSampleThen(0, 0x4005);
    EXPECT_TRUE(log.contains("[MAIN] Sound: sample 0, then 5 (looping)\n"));
    // Sample 0 is still playing, so the queue is kept; after 0.2 s all is quiet and the queued
    // entry starts as the loop.
    startQueuedSample();
    EXPECT_EQ(queuedSample, 0x4005);
    advance(0.2);
    startQueuedSample();
    EXPECT_EQ(queuedSample, -1);
    EXPECT_TRUE(log.contains("[MAIN] Sound: queued sample 5 starts (looping)\n"));
    EXPECT_TRUE(osystem_isLoopingSoundPlaying());
    EXPECT_EQ(loopingSampleIndex, 5);
}

TEST_F(SampleApi, RestartStopsTheNewestOneShotOnly)
{
    playSample(2);
    // With a one-shot as the newest entry, restarting it stops it and plays it again, so the count
    // stays at 1.
    restartSample(2);
    EXPECT_EQ(activeSounds.size(), 1u);
    EXPECT_TRUE(osystem_isSoundPlaying());
    // The newest entry loops: nothing stops and 2 starts a second time.
    playLoopingSample(0);
    restartSample(2);
    // The entries are now one-shot 2, loop 0 and the new 2.
    EXPECT_EQ(activeSounds.size(), 3u);
}

TEST_F(SampleApi, ThirdGamePrioritiesDecideWhetherALoopStops)
{
    gameId = 3;
    // Priorities by entry: 0 has 5, 1 has 0, 2 has 4 and 5 has 6.
    static char priorities[] = {5, 0, 4, 0, 0, 6};
    samplePriorities = priorities;
    samplePriorityCount = 6;
    playLoopingSample(0);   // priority 5
    EXPECT_EQ(loopingSamplePriority, 5);
    playSample(2);          // 4: the loop goes on beside it
    EXPECT_TRUE(osystem_isLoopingSoundPlaying());
    playSample(5);          // 6: the loop stops
    // A one-shot of higher priority than the loop stops it and clears loopingSamplePriority.
    EXPECT_FALSE(osystem_isLoopingSoundPlaying());
    EXPECT_EQ(loopingSamplePriority, -1);
    playLoopingSample(0);
    playSample(1);          // 0, below 5
    EXPECT_TRUE(osystem_isLoopingSoundPlaying());
    // Beyond the table: priority 0.
    loopingSamplePriority = 0;
    lastSampleIndex = -1;
    // Entry 3 has priority 0, equal to the loop's 0, and the loop stops: only a lower priority, as
    // with entry 2 or 1 above, lets it go on.
    playSample(3);
    EXPECT_FALSE(osystem_isLoopingSoundPlaying());
}

TEST_F(SampleApi, MenuSoundReplacesTheLastMenuSound)
{
    fx::WavOptions wav22;
    wav22.rate = 22050;
    // 22050 samples at 22,050 Hz make a 1 s sound, which is still playing when the next call
    // comes.
    fx::Bytes wav = fx::makeWav(fx::Bytes(22050, 0x70), wav22);
    data.write("Select.wav", wav);
    osystem_playSoundFile("Select.wav");
    EXPECT_EQ(soloudEngine->getVoiceCount(), 3u);
    osystem_playSoundFile("Select.wav");
    // The count stays at 3, so the second call replaces the first menu sound instead of adding a
    // voice.
    EXPECT_EQ(soloudEngine->getVoiceCount(), 3u);
    osystem_playSoundFile("Missing.wav");
    // A missing file still stops the last menu sound, which drops the count by one; menu sounds
    // are not kept in activeSounds.
    EXPECT_EQ(soloudEngine->getVoiceCount(), 2u);
    EXPECT_TRUE(activeSounds.empty());
}

} // namespace
