// The mixing kit pulled directly through its capture back end.
#include "capture/captureBackend.h"
#include "soloud.h"

#include "fixtures/audio.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <future>
#include <thread>
#include <sndfile.h>
#include <vector>

using namespace SoLoud;

namespace {

// Mono input at the centre comes out at -3 dB a side; the engine's users set
// the global volume to the square root of two to undo that.
constexpr float kSqrt2 = 1.41421356f;

// Wraps an engine started on the capture back end at the given rate, with 2048-frame buffers and
// two output channels, so tests pull frames by hand instead of a device doing it.
struct Kit {
    Soloud engine;
    explicit Kit(unsigned int rate = 44100, unsigned int flags = 0)
    {
        EXPECT_EQ(capture_init(&engine, flags, rate, 2048, 2), 0u);
        engine.setGlobalVolume(kSqrt2);
    }
    std::vector<float> pull(unsigned int frames)
    {
        // Each sample starts at -7 so any sample the mix leaves unwritten stands out instead of
        // passing for silence.
        std::vector<float> out((size_t)frames * 2, -7.0f);
        engine.mix(out.data(), frames);
        return out;
    }
};

// Mono sawtooth rising 0.005 per frame from 0 to 0.495 and starting over every 100 frames, so any
// skipped or repeated frame shows as a wrong value.
void loadRamp(Wav& wav, unsigned int frames, float rate)
{
    std::vector<float> s(frames);
    for (unsigned int i = 0; i < frames; ++i)
        s[i] = (float)(i % 100) / 200.0f;
    ASSERT_EQ(wav.loadRawWave(s.data(), frames, rate, 1), 0u);
}

TEST(mixerKitTest, MonoAtOutputRatePassesThroughSampleForSample)
{
    Kit kit;
    Wav wav;
    loadRamp(wav, 1000, 44100);
    handle h = kit.engine.play(wav);
    ASSERT_NE(h, 0u);
    // Pulls 200 frames past the 1000-frame sound: those must be exact zeros and the voice must
    // have ended by itself.
    std::vector<float> out = kit.pull(1200);
    for (unsigned int i = 0; i < 1000; ++i) {
        // Even indices are the left channel, odd the right; with the global volume undoing the
        // centre pan, both equal the input sample.
        ASSERT_NEAR(out[i * 2], (i % 100) / 200.0f, 1e-5f) << i;
        ASSERT_NEAR(out[i * 2 + 1], (i % 100) / 200.0f, 1e-5f) << i;
    }
    for (unsigned int i = 1000; i < 1200; ++i)
        ASSERT_EQ(out[i * 2], 0.0f);
    EXPECT_FALSE(kit.engine.isValidVoiceHandle(h));
}

TEST(mixerKitTest, LowerRatesAreResampledToTheOutputRate)
{
    for (float rate : {11025.0f, 22050.0f}) {
        SCOPED_TRACE(rate);
        Kit kit;
        Wav wav;
        std::vector<float> ones(1000, 0.5f);
        ASSERT_EQ(wav.loadRawWave(ones.data(), 1000, rate, 1), 0u);
        handle h = kit.engine.play(wav);
        // Output frames a source spans, e.g. 1000 frames at 11025 Hz give 4000 at 44100 Hz, and at
        // 22050 Hz give 2000; the check allows 4 frames either way at the resampler's edges.
        unsigned int expected = (unsigned int)(1000 * 44100 / rate);
        std::vector<float> out = kit.pull(expected + 100);
        unsigned int heard = 0;
        for (unsigned int i = 0; i < expected + 100; ++i)
            heard += out[i * 2] != 0.0f ? 1 : 0;
        EXPECT_NEAR((double)heard, (double)expected, 4.0);
        // Index 100 is the left channel of output frame 50, well inside the sound, where
        // resampling a constant must give the constant back.
        EXPECT_NEAR(out[100], 0.5f, 1e-5f);
        EXPECT_FALSE(kit.engine.isValidVoiceHandle(h));
    }
}

TEST(mixerKitTest, StaleHandleNeverBecomesValidAgain)
{
    Kit kit;
    Wav wav;
    loadRamp(wav, 100, 44100);
    handle first = kit.engine.play(wav);
    kit.engine.stop(first);
    handle second = kit.engine.play(wav);   // same slot, next generation
    EXPECT_NE(first, second);
    EXPECT_FALSE(kit.engine.isValidVoiceHandle(first));
    EXPECT_TRUE(kit.engine.isValidVoiceHandle(second));
    kit.engine.setVolume(first, 0.0f);   // acts on nothing
    EXPECT_EQ(kit.engine.getVolume(second), 1.0f);
    EXPECT_FALSE(kit.engine.isValidVoiceHandle(0));
    EXPECT_FALSE(kit.engine.isValidVoiceHandle(0xFFFFFFFF));
}

TEST(mixerKitTest, DeletingASourceStopsItsVoices)
{
    Kit kit;
    auto wav = std::make_unique<Wav>();
    loadRamp(*wav, 10000, 44100);
    handle a = kit.engine.play(*wav);
    handle b = kit.engine.play(*wav);
    // Both voices mix for 100 frames first, so they are live and playing when their source goes
    // away.
    kit.pull(100);
    wav.reset();
    EXPECT_FALSE(kit.engine.isValidVoiceHandle(a));
    EXPECT_FALSE(kit.engine.isValidVoiceHandle(b));
    std::vector<float> out = kit.pull(100);
    EXPECT_EQ(out[0], 0.0f);
}

TEST(mixerKitTest, SourceOutlivingTheEngineIsCutLoose)
{
    Wav wav;
    loadRamp(wav, 100, 44100);
    {
        Kit kit;
        kit.engine.play(wav);
    }
    // On its destruction the engine clears the pointer that the still-living source keeps to it.
    EXPECT_EQ(wav.mSoloud, nullptr);
}

TEST(mixerKitTest, BusVolumeScalesItsVoicesAndStoppingItStopsThem)
{
    Kit kit;
    Bus bus;
    handle busVoice = kit.engine.play(bus);
    ASSERT_NE(busVoice, 0u);
    Wav wav;
    std::vector<float> ones(10000, 0.5f);
    wav.loadRawWave(ones.data(), 10000, 44100, 1);
    handle h = bus.play(wav, 1.0f);
    ASSERT_NE(h, 0u);
    kit.engine.setVolume(busVoice, 0.25f);
    std::vector<float> out = kit.pull(16);
    // Index 10 is the left channel of frame 5: the sample 0.5 times the bus voice's 0.25 gives
    // 0.125.
    EXPECT_NEAR(out[10], 0.125f, 1e-5f);
    kit.engine.stop(busVoice);
    // Stopping the bus voice also ends the voices it carries, and a stopped bus takes no more
    // plays, returning handle 0.
    EXPECT_FALSE(kit.engine.isValidVoiceHandle(h));
    EXPECT_EQ(bus.play(wav), 0u);
}

TEST(mixerKitTest, LoopingVoiceGoesOnAndScheduledStopEndsIt)
{
    Kit kit;
    Wav wav;
    loadRamp(wav, 100, 44100);
    wav.setLooping(true);
    handle h = kit.engine.play(wav);
    std::vector<float> out = kit.pull(350);
    // The 100-frame loop repeats exactly: frame 250 matches frame 50 and frame 349 matches frame
    // 49.
    EXPECT_NEAR(out[2 * 250], out[2 * 50], 1e-6f);
    EXPECT_NEAR(out[2 * 349], out[2 * 49], 1e-6f);
    EXPECT_TRUE(kit.engine.isValidVoiceHandle(h));
    // 100/44100 s is 100 output frames, so the stop falls between frames 99 and 100 of the next
    // pull.
    kit.engine.scheduleStop(h, 100.0 / 44100.0);
    out = kit.pull(200);
    // That pull starts at loop position 350 mod 100 = 50, so frame 99 is source frame 49, which is
    // 0.245 and not zero.
    EXPECT_NE(out[2 * 99], 0.0f);
    EXPECT_EQ(out[2 * 100], 0.0f);
    EXPECT_FALSE(kit.engine.isValidVoiceHandle(h));
}

TEST(mixerKitTest, ActiveCountStopsAtTheVoiceLimit)
{
    Kit kit;
    Wav wav;
    loadRamp(wav, 44100, 44100);
    // All 20 plays get handles; 20 voices exist, but at most 16 of them count as active.
    EXPECT_EQ(kit.engine.getMaxActiveVoiceCount(), 16u);
    for (int i = 0; i < 20; ++i)
        ASSERT_NE(kit.engine.play(wav), 0u);
    EXPECT_EQ(kit.engine.getVoiceCount(), 20u);
    EXPECT_EQ(kit.engine.getActiveVoiceCount(), 16u);
}

TEST(mixerKitTest, ClipRoundoffStaysInsideFullScaleAndSigned16Clamps)
{
    for (unsigned int flags : {0u, (unsigned int)Soloud::CLIP_ROUNDOFF}) {
        SCOPED_TRACE(flags);
        Kit kit(44100, flags);
        Wav wav;
        std::vector<float> loud(100, 1.0f);
        wav.loadRawWave(loud.data(), 100, 44100, 1);
        kit.engine.play(wav);
        kit.engine.play(wav);
        std::vector<short> out(200);
        // 100 stereo frames fill the 200 shorts.
        kit.engine.mixSigned16(out.data(), 100);
        EXPECT_LE(out[10], 32767);
        // Two full-scale voices sum far past 1.0: without CLIP_ROUNDOFF the sample clamps to
        // 32767, while with it the soft clip keeps the peak below full scale yet above 30000.
        EXPECT_GT(out[10], flags ? 30000 : 32766);
    }
}

TEST(mixerKitTest, InitRefusesBadParameters)
{
    struct Case {
        unsigned int backend, channels, expected;
    };
    // Backend 18 and channel counts 3 and 9 are refused as bad parameters; backend id 5 gives
    // NOT_IMPLEMENTED, and no failed init leaves a backend string set.
    const Case cases[] = {{18, 2, INVALID_PARAMETER}, {0, 3, INVALID_PARAMETER}, {0, 9, INVALID_PARAMETER},
                          {5, 2, NOT_IMPLEMENTED}};
    for (const Case& c : cases) {
        Soloud engine;
        EXPECT_EQ(engine.init(1, c.backend, 0, 0, c.channels), c.expected);
        EXPECT_EQ(engine.getBackendString(), nullptr);
    }
}

TEST(mixerKitTest, WavAndStreamDecodeTheSameBytes)
{
    fx::Bytes pcm = fx::sine8(4000, 0.01);
    fx::Bytes file = fx::makeWav(pcm, {.rate = 44100});
    Wav wav;
    ASSERT_EQ(wav.loadMem(file.data(), (unsigned int)file.size(), true), 0u);
    WavStream stream;
    ASSERT_EQ(stream.loadMem(file.data(), (unsigned int)file.size(), true), 0u);
    EXPECT_EQ(wav.mSampleCount, 4000u);
    // Stream length is in seconds: 4000 frames at 44100 Hz, about 0.0907 s.
    EXPECT_NEAR(stream.getLength(), 4000 / 44100.0, 1e-6);

    Kit a, b;
    a.engine.play(wav);
    b.engine.play(stream);
    std::vector<float> fromWav = a.pull(4100), fromStream = b.pull(4100);
    // Whole-file decode and streamed decode of the same bytes must mix bit for bit alike, the 100
    // frames past the end included.
    for (size_t i = 0; i < fromWav.size(); ++i)
        ASSERT_EQ(fromWav[i], fromStream[i]) << i;
    // The 8-bit samples are unsigned around 128, so frame 25's left channel is (pcm[25] - 128) /
    // 128.
    EXPECT_NEAR(fromWav[2 * 25], (pcm[25] - 128) / 128.0f, 1e-5f);
}

// The file formats the engine's music and voices come in, written here by
// libsndfile and read back through the kit.
TEST(mixerKitTest, FilesDecodeThroughTheKit)
{
    struct Case {
        const char* name;
        const char* file;
        int format;
    };
    const Case cases[] = {{"wav", "tone.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_16},
                          {"flac", "tone.flac", SF_FORMAT_FLAC | SF_FORMAT_PCM_16},
                          {"ogg", "tone.ogg", SF_FORMAT_OGG | SF_FORMAT_VORBIS},
                          {"mp3", "tone.mp3", SF_FORMAT_MPEG | SF_FORMAT_MPEG_LAYER_III}};
    fx::DataFolder dir;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string path = (dir.path() / c.file).string();
        SF_INFO info{};
        info.samplerate = 22050;
        info.channels = 2;
        info.format = c.format;
        SNDFILE* f = sf_open(path.c_str(), SFM_WRITE, &info);
        if (!f) {
            ASSERT_EQ(c.format & SF_FORMAT_TYPEMASK, SF_FORMAT_MPEG) << sf_strerror(nullptr);
            continue;   // a libsndfile built without an MP3 encoder
        }
        // One second of a 441 Hz sine, amplitude 0.5, identical on both channels at 22050 Hz.
        std::vector<float> frames(2 * 22050);
        for (size_t i = 0; i < 22050; ++i)
            frames[2 * i] = frames[2 * i + 1] = 0.5f * (float)std::sin(2 * M_PI * 441.0 * (double)i / 22050.0);
        sf_writef_float(f, frames.data(), 22050);
        sf_close(f);

        Wav wav;
        ASSERT_EQ(wav.load(path.c_str()), 0u);
        EXPECT_EQ(wav.mChannels, 2u);
        EXPECT_EQ(wav.mBaseSamplerate, 22050.0f);
        // MP3 pads its frames; the others give the samples back exactly.
        EXPECT_NEAR((double)wav.mSampleCount, 22050.0, (c.format & SF_FORMAT_TYPEMASK) == SF_FORMAT_MPEG ? 3000 : 0);
        double sum = 0;
        for (float v : *wav.mData)
            sum += (double)v * v;
        // A sine's RMS is its amplitude over the square root of two, 0.5 / 1.414 ≈ 0.354; 0.03
        // leaves room for lossy codecs.
        EXPECT_NEAR(std::sqrt(sum / (double)wav.mData->size()), 0.5 / std::sqrt(2.0), 0.03);
        WavStream stream;
        EXPECT_EQ(stream.load(path.c_str()), 0u);
    }
    Wav missing;
    // A path with no file behind it is told apart from a file that fails to decode.
    EXPECT_EQ(missing.load((dir.path() / "none.ogg").string().c_str()), (unsigned int)FILE_NOT_FOUND);
}

TEST(mixerKitTest, UnreadableBytesAreRefused)
{
    fx::Bytes junk = fx::bytes("this is not a sound file at all");
    Wav wav;
    // A Wav that failed to load makes no instance, so playing it returns handle 0 and no voice.
    EXPECT_NE(wav.loadMem(junk.data(), (unsigned int)junk.size(), true), 0u);
    EXPECT_EQ(wav.createInstance(), nullptr);
    Kit kit;
    EXPECT_EQ(kit.engine.play(wav), 0u);
    WavStream stream;
    EXPECT_NE(stream.load("/nonexistent/file.ogg"), 0u);
    EXPECT_EQ(kit.engine.play(stream), 0u);
}

// A source whose instances give 100 frames of a constant and note the thread
// that destroys them.
std::atomic<int> s_destroyed{0};
std::thread::id s_destroyedOn;

// Instance of CountedSource: every instance gives up to 100 frames of 0.25, then reports it has
// ended.
class CountedInstance : public AudioSourceInstance {
public:
    ~CountedInstance() override
    {
        s_destroyedOn = std::this_thread::get_id();
        ++s_destroyed;
    }
    unsigned int getAudio(float* buffer, unsigned int samplesToRead, unsigned int) override
    {
        // Clamps to what is left of the 100 frames: a first request for 512 gets 100, a later one
        // gets 0.
        unsigned int n = std::min(samplesToRead, 100 - mGiven);
        std::fill(buffer, buffer + n, 0.25f);
        mGiven += n;
        return n;
    }
    bool hasEnded() override { return mGiven >= 100; }

private:
    unsigned int mGiven = 0;
};

class CountedSource : public AudioSource {
public:
    AudioSourceInstance* createInstance() override { return new CountedInstance(); }
};

TEST(mixerKitTest, EndedVoicesAreFreedOffTheAudioThread)
{
    Kit kit;
    CountedSource source;
    // The counter is global to the test program, so it is zeroed before this test counts.
    s_destroyed = 0;
    const handle first = kit.engine.play(source);
    const handle second = kit.engine.play(source);
    ASSERT_NE(second, 0u);
    // Both 100-frame voices end within this 512-frame mix on another thread, yet neither instance
    // is destroyed there: they wait in the finished list, which counts 2.
    std::thread audio([&] { kit.pull(512); });
    audio.join();
    EXPECT_FALSE(kit.engine.isValidVoiceHandle(first));
    EXPECT_EQ(s_destroyed, 0);
    EXPECT_EQ(kit.engine.getFinishedInstanceCount(), 2u);

    // The game thread's next play frees them; so does an explicit release.
    kit.engine.play(source);
    EXPECT_EQ(s_destroyed, 2);
    EXPECT_EQ(s_destroyedOn, std::this_thread::get_id());
    // The third voice ends in this pull and leaves one finished instance until
    // releaseFinishedInstances frees it.
    kit.pull(512);
    EXPECT_EQ(kit.engine.getFinishedInstanceCount(), 1u);
    kit.engine.releaseFinishedInstances();
    EXPECT_EQ(s_destroyed, 3);
    EXPECT_EQ(kit.engine.getFinishedInstanceCount(), 0u);
}

TEST(mixerKitTest, HighRatesSkipTheFramesTheyPass)
{
    // A ramp of 1/10000 a frame: output frame k holds the source at k x step.
    struct Case {
        float rate;
        unsigned int frame;
        float expected;
        unsigned int lastFrame;   // the voice's last output frame
    };
    // Step is rate / 44100: 88200 gives 2, so frame 700 holds source 1400, 0.14; 192000 gives
    // about 4.3537, so frame 800 holds source 3482.99, 0.348299, and 4000 / 4.3537 = 918.75 makes
    // 918 the last frame.
    const Case cases[] = {
        {88200, 700, 0.14f, 1999},   // step 2, the old limit
        {132300, 500, 0.15f, 1333},  // step 3
        {176400, 900, 0.36f, 999},   // step 4
        {192000, 800, 0.348299f, 918},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.rate);
        Kit kit(44100, 0);
        std::vector<float> ramp(4000);
        for (unsigned int i = 0; i < ramp.size(); ++i)
            ramp[i] = (float)i / 10000.0f;
        Wav wav;
        ASSERT_EQ(wav.loadRawWave(ramp.data(), 4000, c.rate, 1), 0u);
        const handle h = kit.engine.play(wav);
        // 2100 frames cover the longest case, whose last frame is 1999, plus silence after it.
        std::vector<float> out = kit.pull(2100);
        EXPECT_NEAR(out[c.frame * 2], c.expected, 2e-5f);
        EXPECT_NE(out[c.lastFrame * 2], 0.0f);
        EXPECT_EQ(out[(c.lastFrame + 1) * 2], 0.0f);
        EXPECT_FALSE(kit.engine.isValidVoiceHandle(h));
    }
}

TEST(mixerKitTest, LowRatesInterpolateAcrossRefills)
{
    // A ramp of 1/10000 a frame over several 512-frame refills: every output
    // step is the same, also where a refill falls between two samples.
    for (float rate : {22050.0f, 11025.0f}) {
        SCOPED_TRACE(rate);
        Kit kit(44100, 0);
        std::vector<float> ramp(2000);
        for (unsigned int i = 0; i < ramp.size(); ++i)
            ramp[i] = (float)i / 10000.0f;
        Wav wav;
        ASSERT_EQ(wav.loadRawWave(ramp.data(), (unsigned int)ramp.size(), rate, 1), 0u);
        kit.engine.play(wav);
        // Output frames per source frame: 2 at 22050 Hz, 4 at 11025 Hz.
        const unsigned int ratio = (unsigned int)(44100 / rate);
        std::vector<float> out = kit.pull((unsigned int)ramp.size() * ratio);
        // The ramp rises 0.0001 per source frame, so each output step is 0.0001 / ratio, e.g.
        // 0.00005 at 22050 Hz.
        const float step = 1.0f / 10000.0f / (float)ratio;
        // Up to the last source frame, where nothing follows to lean towards.
        for (unsigned int k = 0; k + 1 < (ramp.size() - 1) * ratio; ++k)
            ASSERT_NEAR(out[(k + 1) * 2] - out[k * 2], step, 1e-6f) << "output frame " << k;
    }
}

// A source that, while its instance is made, asks another thread to use the
// engine: it gets through only when play does not hold the engine's lock.
class ProbingSource : public AudioSource {
public:
    explicit ProbingSource(Soloud& engine) : mEngine(engine) {}
    AudioSourceInstance* createInstance() override
    {
        // The probe calls getVoiceCount from another thread, which can only finish once the
        // engine's lock is free.
        mProbe = std::async(std::launch::async, [this] { return mEngine.getVoiceCount(); });
        // If play held the lock across createInstance, the probe would stay blocked and the
        // five-second wait would time out, leaving the flag false.
        mLockWasFree = mProbe.wait_for(std::chrono::seconds(5)) == std::future_status::ready;
        return new CountedInstance();
    }
    Soloud& mEngine;
    std::future<unsigned int> mProbe;   // outlives the call, so a blocked probe cannot block play
    bool mLockWasFree = false;
};

TEST(mixerKitTest, InstancesAreMadeOutsideTheEngineLock)
{
    // A stream opens its file and decodes ahead while its instance is made;
    // the mix must not wait for that.
    Kit kit;
    ProbingSource source(kit.engine);
    EXPECT_NE(kit.engine.play(source), 0u);
    EXPECT_TRUE(source.mLockWasFree);
    // The probe's task captures this source, so the test waits for it before the source goes out
    // of scope.
    source.mProbe.wait();
}

} // namespace
