/*
 * Tests the audio output layer. osystem_initAudio opens a SoLoud engine on SDL3 with a music bus
 * and a sound bus, osystem_updateAudioVolumes maps gameConfig volumes onto those buses,
 * playOnSoundBus and playOnMusicBus start voices on them, and osystem_shutdownAudio removes the
 * engine. With no engine, the rate reads 44,100 and both play calls return 0. Tests that open
 * audio hold an AudioSession, whose destructor shuts audio down, clears the float-refusal flag and
 * quits SDL's audio subsystem. Each test therefore starts without an engine, even after an
 * assertion returns early.
 */
#include "audio/mixer.h"
#include "platform/config.h"
#include "platform/osystem.h"
#include "sdl/sdl3Backend.h"

#include "fixtures/audio.h"

#include <gtest/gtest.h>

#include <SDL3/SDL.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <thread>

namespace {

struct AudioSession {
    ~AudioSession()
    {
        osystem_shutdownAudio();
        SoLoud::sdl3RefuseFloatForTests = false;
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
    }
};

TEST(outputTest, NoEngineMeansDefaultRateAndNoEffect)
{
    // Relies on no earlier test leaving an engine behind; every call below must then be a no-op
    // that returns the defaults.
    EXPECT_EQ(soloudEngine, nullptr);
    EXPECT_EQ(getMixerSampleRate(), 44100);
    osystem_updateAudioVolumes();
    osystem_shutdownAudio();
    SoLoud::Wav wav;
    std::vector<float> tone(100, 0.5f);
    wav.loadRawWave(tone.data(), 100, 10000, 1);
    EXPECT_EQ(playOnSoundBus(wav), 0u);
    EXPECT_EQ(playOnMusicBus(wav), 0u);
}

// Half-scale mono tone at 10 kHz.
void loadTone(SoLoud::Wav& wav, unsigned int samples)
{
    std::vector<float> tone(samples, 0.5f);
    wav.loadRawWave(tone.data(), samples, 10000, 1);
}

TEST(outputTest, StartsOnSdlAndShutsDown)
{
    AudioSession session;
    fx::LogCapture log;
    osystem_initAudio();
    ASSERT_NE(soloudEngine, nullptr);
    EXPECT_TRUE(log.contains("[AL] Audio output: SDL3 (dynamic), mixer 44100 Hz 2 channels, device ")) << log.text();
    EXPECT_EQ(getMixerSampleRate(), 44100);
    EXPECT_EQ(SoLoud::sdl3_getSpec().format, SDL_AUDIO_F32);
    EXPECT_TRUE(soloudEngine->isValidVoiceHandle(musicBusHandle));
    EXPECT_TRUE(soloudEngine->isValidVoiceHandle(soundBusHandle));
    osystem_shutdownAudio();
    EXPECT_EQ(soloudEngine, nullptr);
    EXPECT_EQ(musicBus, nullptr);
    // After shutdown the rate falls back to the 44,100 default.
    EXPECT_EQ(getMixerSampleRate(), 44100);
}

TEST(outputTest, NoDeviceNamesTheBackEndNone)
{
    AudioSession session;
    // Overriding hints: SDL keeps its own copy of the environment, which
    // would otherwise win.
    SDL_SetHintWithPriority(SDL_HINT_AUDIO_DRIVER, "no-such-driver", SDL_HINT_OVERRIDE);
    fx::LogCapture log;
    osystem_initAudio();
    // Reset once init has chosen its driver, so later tests get SDL's usual driver.
    SDL_ResetHint(SDL_HINT_AUDIO_DRIVER);
    ASSERT_NE(soloudEngine, nullptr);
    // With no device, the back end reports none and zero rates. The engine still exists, the rate
    // still reads 44,100, and a sound still gets a handle.
    EXPECT_TRUE(log.contains("[AL] Audio output: none, mixer 0 Hz 0 channels, device 0 Hz 0 channels\n"))
        << log.text();
    EXPECT_EQ(getMixerSampleRate(), 44100);
    SoLoud::Wav wav;
    loadTone(wav, 100);
    EXPECT_NE(playOnSoundBus(wav), 0u);
}

TEST(outputTest, FloatRefusedFallsBackToSigned16)
{
    AudioSession session;
    // Makes the SDL3 back end refuse a float stream; it still opens, now with signed 16-bit
    // samples.
    SoLoud::sdl3RefuseFloatForTests = true;
    osystem_initAudio();
    ASSERT_STREQ(soloudEngine->getBackendString(), "SDL3 (dynamic)");
    EXPECT_EQ(SoLoud::sdl3_getSpec().format, SDL_AUDIO_S16);
}

TEST(outputTest, BusVolumesFollowTheOptions)
{
    AudioSession session;
    initCaptureAudio(44100);
    struct Case {
        int32_t music;
        float musicVolume, soundVolume;   // the sound option is 100 - music
    };
    // Each option is clamped to 0..100, divided by 100 and squared. So 50 gives 0.25, 10 gives
    // 0.01, 90 gives 0.81, 150 gives 1 and -5 gives 0. The global volume stays at √2 in every
    // case.
    const Case cases[] = {{50, 0.25f, 0.25f}, {100, 1.0f, 0.0f}, {150, 1.0f, 0.0f},
                          {0, 0.0f, 1.0f},    {-5, 0.0f, 1.0f},  {10, 0.01f, 0.81f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.music);
        gameConfig.musicVolume = c.music;
        gameConfig.soundVolume = 100 - c.music;
        osystem_updateAudioVolumes();
        EXPECT_FLOAT_EQ(soloudEngine->getVolume(musicBusHandle), c.musicVolume);
        EXPECT_FLOAT_EQ(soloudEngine->getVolume(soundBusHandle), c.soundVolume);
        EXPECT_FLOAT_EQ(soloudEngine->getGlobalVolume(), 1.4142135f);
    }
    // Restores both options, since later tests read gameConfig.
    gameConfig.musicVolume = 100;
    gameConfig.soundVolume = 100;
}

TEST(outputTest, VoiceLimitIsLoggedAndTheSoundStillStarts)
{
    AudioSession session;
    initCaptureAudio(44100);
    SoLoud::Wav wav;
    std::vector<float> tone(44100, 0.1f);
    wav.loadRawWave(tone.data(), 44100, 44100, 1);
    // The two bus voices count: 14 sounds fill the 16 active voices.
    for (int i = 0; i < 14; ++i)
        ASSERT_NE(playOnSoundBus(wav), 0u);
    EXPECT_EQ(soloudEngine->getActiveVoiceCount(), 16u);
    fx::LogCapture log;
    uint32_t h = playOnSoundBus(wav);
    EXPECT_NE(h, 0u);
    // A fifteenth sound past the 16-voice limit logs once and still gets a handle, and the music
    // bus still starts as well.
    EXPECT_EQ(log.text(), "[AL] [SOUND] Voice limit reached (16 active): a sound may be cut\n");
    EXPECT_NE(playOnMusicBus(wav), 0u);
}

TEST(outputTest, CallbackWritesWholeFramesOnly)
{
    AudioSession session;
    osystem_initAudio();
    SDL_AudioSpec spec = SoLoud::sdl3_getSpec();
    ASSERT_EQ(spec.format, SDL_AUDIO_F32);
    SDL_AudioStream* stream = SDL_CreateAudioStream(&spec, &spec);
    ASSERT_NE(stream, nullptr);
    // Bytes asked for are rounded up to whole 8-byte frames of two float channels. So 10 gives 16,
    // and 100,003 gives 100,008 (12,501 frames), while zero or negative requests push nothing.
    const std::pair<int, int> cases[] = {{0, 0}, {-8, 0}, {8, 8}, {10, 16}, {40000, 40000}, {100003, 100008}};
    for (auto [asked, pushed] : cases) {
        SCOPED_TRACE(asked);
        SDL_ClearAudioStream(stream);
        SoLoud::sdl3_audioCallback(soloudEngine, stream, asked, asked);
        EXPECT_EQ(SDL_GetAudioStreamAvailable(stream), pushed);
    }
    SDL_DestroyAudioStream(stream);
}

// The whole output path on SDL's disk driver: a sound played on the sound
// bus reaches the file SDL writes, at the level the options give.
TEST(outputTest, DiskDriverCapturesAPlayedSample)
{
    AudioSession session;
    fx::DataFolder dir;
    std::string file = (dir.path() / "capture.raw").string();
    SDL_SetHintWithPriority(SDL_HINT_AUDIO_DRIVER, "disk", SDL_HINT_OVERRIDE);
    SDL_SetHintWithPriority(SDL_HINT_AUDIO_DISK_OUTPUT_FILE, file.c_str(), SDL_HINT_OVERRIDE);
    osystem_initAudio();
    SDL_ResetHint(SDL_HINT_AUDIO_DRIVER);
    SDL_ResetHint(SDL_HINT_AUDIO_DISK_OUTPUT_FILE);
    ASSERT_STREQ(soloudEngine->getBackendString(), "SDL3 (dynamic)");
    osystem_updateAudioVolumes();
    SoLoud::Wav wav;
    loadTone(wav, 2000);
    uint32_t h = playOnSoundBus(wav);
    // Waits up to 2 s for the 0.2 s tone to finish mixing.
    for (int i = 0; i < 200 && soloudEngine->isValidVoiceHandle(h); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_FALSE(soloudEngine->isValidVoiceHandle(h));
    // The voice ends once it is mixed; the pause gives the device time to write what it already
    // holds before shutdown.
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    osystem_shutdownAudio();
    SDL_QuitSubSystem(SDL_INIT_AUDIO);

    fx::Bytes raw = fx::readFile(file);
    ASSERT_GT(raw.size(), 8u);
    // The disk device writes what it was opened with; SDL picks float for
    // a float stream here. Count frames at the sample's level on both sides.
    size_t frames = raw.size() / 8, atLevel = 0;
    // Each 8-byte frame holds the left float at offset 0 and the right at offset 4.
    for (size_t i = 0; i < frames; ++i) {
        float l, r;
        memcpy(&l, &raw[i * 8], 4);
        memcpy(&r, &raw[i * 8 + 4], 4);
        if (std::fabs(l - 0.5f) < 0.01f && std::fabs(r - 0.5f) < 0.01f)
            ++atLevel;
    }
    // 2000 samples at 10 kHz: 8820 frames at 44.1 kHz.
    EXPECT_NEAR((double)atLevel, 8820.0, 20.0);
}

} // namespace
