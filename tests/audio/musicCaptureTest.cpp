// Music through the whole output path on SDL's disk driver: a CD image track
// and an AdLib piece both reach the file SDL writes.
#include "audio/adlib.h"
#include "audio/cdMusic.h"
#include "audio/mixer.h"
#include "data/cdImage.h"
#include "platform/osystem.h"
#include "soloud.h"

#include "fixtures/audio.h"
#include "fixtures/cdImage.h"

#include <SDL3/SDL.h>
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstring>
#include <thread>
#include <vector>

namespace {

// Goertzel power of hz in mono frames, against the frames' energy.
double toneShare(const std::vector<float>& x, double hz, int rate)
{
    // The Goertzel recurrence s = v + k·s1 − s2, with k = 2cos(2π·hz/rate), leaves the power at hz
    // after the last frame. Dividing by energy·N/2 puts a pure sine at hz near 1: amplitude A over
    // N frames gives power about (A·N/2)² and energy about A²·N/2. A frequency that is absent
    // gives a value near 0, and silent or empty input returns 0 rather than dividing by zero.
    const double k = 2 * std::cos(2 * M_PI * hz / rate);
    double s1 = 0, s2 = 0, energy = 0;
    for (float v : x) {
        const double s = v + k * s1 - s2;
        s2 = s1;
        s1 = s;
        energy += (double)v * v;
    }
    const double power = s1 * s1 + s2 * s2 - k * s1 * s2;
    return energy > 0 ? power / (energy * (double)x.size() / 2) : 0;
}

TEST(musicCaptureTest, CdImageTrackAndAdlibPieceReachTheDevice)
{
    fx::DataFolder dir;
    // A disc whose audio track 2 holds a 1,000 Hz sine (one second).
    fx::CdOptions options;
    options.audioFrames = {75};
    fx::CdDisc disc = fx::makeCdDisc(fx::makeIso({{"README.", fx::bytes("x")}}), options);
    fx::Bytes& bin = disc.binFiles[0].second;
    // Writes 16-bit little-endian stereo frames, 4 bytes each, over track 2's byte range, with the
    // same sample on both sides. i counts frames at 44,100 Hz, so the sine is 1,000 Hz at 12000 of
    // full scale; the at + 4 bound stops before any partial frame.
    for (int64_t at = disc.trackStart[1], i = 0; at + 4 <= disc.trackEnd[1]; at += 4, ++i) {
        const int16_t v = (int16_t)(12000 * std::sin(2 * M_PI * 1000 * (double)i / 44100));
        bin[at] = bin[at + 2] = (uint8_t)v;
        bin[at + 1] = bin[at + 3] = (uint8_t)(v >> 8);
    }
    const auto cue = fx::writeCdDisc(dir.path(), "DISC.CUE", disc);
    CdImage image;
    image.open(dir.path() / disc.binFiles[0].first, cue);
    CdTrackSource* track = makeCdTrackSource(image.tracks, 2);
    ASSERT_NE(track, nullptr);

    const std::string file = (dir.path() / "capture.raw").string();
    // Override priority lets these hints win over SDL's own copy of the environment. They are
    // reset right after init, once the device is open, so later tests get the usual driver.
    SDL_SetHintWithPriority(SDL_HINT_AUDIO_DRIVER, "disk", SDL_HINT_OVERRIDE);
    SDL_SetHintWithPriority(SDL_HINT_AUDIO_DISK_OUTPUT_FILE, file.c_str(), SDL_HINT_OVERRIDE);
    osystem_initAudio();
    SDL_ResetHint(SDL_HINT_AUDIO_DRIVER);
    SDL_ResetHint(SDL_HINT_AUDIO_DISK_OUTPUT_FILE);
    ASSERT_NE(soloudEngine, nullptr);
    osystem_updateAudioVolumes();
    const int rate = getMixerSampleRate();

    initMusic();
    const fx::Bytes piece = fx::adlibPieceFromText(R"(
        instr 0: 00 21 01 00 f0 0f 3f 21 00 00 f0 0f
        track 0: i0 n49 w120 end   # A, 439.2 Hz
    )");
    AdlibPiece p{piece.data(), piece.size()};
    callMusicDriver(3, &p);
    callMusicDriver(2, nullptr);
    MusicControl start{127, 0x80};
    callMusicDriver(5, &start);
    startAdlibOutput();
    const uint32_t h = playOnMusicBus(*track);
    ASSERT_NE(h, 0u);
    // Waits up to 300 × 10 ms, three times the track's length, for the CD voice to finish by
    // itself.
    for (int i = 0; i < 300 && soloudEngine->isValidVoiceHandle(h); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_FALSE(soloudEngine->isValidVoiceHandle(h));   // the track ended by itself
    delete track;
    osystem_shutdownAudio();
    shutdownAdlib();
    SDL_QuitSubSystem(SDL_INIT_AUDIO);

    const fx::Bytes raw = fx::readFile(file);
    // 8 bytes per float stereo frame times 22,050 frames: more than half a second at 44.1 kHz must
    // have been written.
    ASSERT_GT(raw.size(), 8u * 22050);
    // Float stereo frames; the first half second, when both sound.
    std::vector<float> left;
    for (size_t i = 0; i < raw.size() / 8; ++i) {
        float l;
        memcpy(&l, &raw[i * 8], 4);
        left.push_back(l);
    }
    // Skips the leading near-silence, so the window starts where sound begins.
    size_t first = 0;
    while (first < left.size() && std::fabs(left[first]) < 1e-4f)
        ++first;
    ASSERT_LT(first + rate / 2, left.size());
    const std::vector<float> both(left.begin() + (long)first, left.begin() + (long)first + rate / 2);
    EXPECT_GT(toneShare(both, 1000, rate), 0.05);
    EXPECT_GT(toneShare(both, 439.2, rate), 0.05);
    // A 700 Hz probe, present in neither source, must stay under 1%, so the two checks above pass
    // because of the tones and not because any frequency would pass.
    EXPECT_LT(toneShare(both, 700, rate), 0.01);
}

} // namespace
