// Page voices and the music mix.
// decodeVocPage: 100 three-second Creative Voice Files (8-bit, 20,000 Hz)
// joined on one thread, as one pre-decoding job does it.
// Worst mix: 2,048-frame chunks at 44,100 Hz with an AdLib piece, a CD image
// track, a streamed voice and ten samples playing; the slowest chunk against
// the 46 ms the chunk lasts.
#include "audio/adlib.h"
#include "audio/cdMusic.h"
#include "audio/mixer.h"
#include "audio/narratorScan.h"
#include "audio/pageVoices.h"
#include "platform/osystem.h"

#include "fixtures/audio.h"
#include "fixtures/support.h"

#include "soloud.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <memory>
#include <vector>

namespace {

constexpr int kFiles = 100;

// The folder holds 000000.VOC plus 100 copies named 010000.VOC to 010099.VOC, and the page covers
// only those 100.
void BM_DecodeVocPageOf100Files(benchmark::State& state)
{
    fx::DataFolder folder;
    const fx::Bytes voc = fx::makeVoc({fx::vocSound(206, fx::sine8(60000, 0.011)), fx::vocEnd()});
    folder.write("000000.VOC", voc);
    for (int i = 0; i < kFiles; ++i) {
        char name[32];
        snprintf(name, sizeof name, "%06d.VOC", 10000 + i);
        folder.write(name, voc);
    }
    NarratorVoices set;
    if (!set.init(folder.path())) {
        state.SkipWithError("voice set not usable");
        return;
    }
    // This is a 44-byte header plus 2 bytes per 8-bit sample: 44 + 2 × 100 × 60000 = 12,000,044
    // bytes, since 60000 samples is three seconds at 20,000 Hz.
    size_t expected = 44 + 2 * (size_t)kFiles * 60000;
    for (auto _ : state) {
        size_t size = 0;
        // The caller owns the returned buffer and frees it with delete[] on both the failure path
        // and the normal path.
        uint8_t* wav = decodeVocPage(&set, 10000, kFiles, &size);
        if (!wav || size != expected) {
            state.SkipWithError("the page did not join every file");
            delete[] wav;
            return;
        }
        benchmark::DoNotOptimize(wav);
        delete[] wav;
    }
    state.counters["seconds_of_voice"] = 3.0 * kFiles;
}
BENCHMARK(BM_DecodeVocPageOf100Files)->Unit(benchmark::kMillisecond);

void BM_WorstMixWithMusicAndVoices(benchmark::State& state)
{
    constexpr int kRate = 44100;
    constexpr unsigned int kChunk = 2048;
    fx::DataFolder folder;
    // Capture audio, volumes and music are set up before any driver call.
    initCaptureAudio(kRate);
    osystem_updateAudioVolumes();
    initMusic();
    const fx::Bytes piece = fx::adlibPieceFromText(R"(
        instr 0: 00 21 01 00 f0 0f 3f 21 00 00 f0 0f
        track 0: i0 n40 w20 n44 w20 n47 w20 end
        track 1: i0 n30 w30 n37 w30 end
        track 2: i0 n50 w10 n52 w10 n54 w10 end
    )");
    AdlibPiece p{piece.data(), piece.size()};
    callMusicDriver(3, &p);
    callMusicDriver(2, nullptr);
    MusicControl start{127, 0x80};
    callMusicDriver(5, &start);
    startAdlibOutput();

    // Ten seconds of CD-DA.
    fx::Bytes raw(4 * kRate * 10);
    // Each frame is 4 bytes: a little-endian 16-bit value written to both channels, 10 × 44100 × 4
    // = 1,764,000 bytes in all.
    for (size_t i = 0; i < raw.size() / 4; ++i) {
        const int16_t v = (int16_t)(8000 * std::sin(2 * M_PI * 440 * (double)i / kRate));
        raw[4 * i] = raw[4 * i + 2] = (uint8_t)v;
        raw[4 * i + 1] = raw[4 * i + 3] = (uint8_t)(v >> 8);
    }
    // The track spans the whole file and loops, so it never runs out during the 200 chunks.
    CdTrackSource track(folder.write("track.bin", raw), 0, (int64_t)raw.size());
    track.setLooping(true);
    playOnMusicBus(track);

    SoLoud::WavStream voice;
    const fx::Bytes voiceWav = fx::makeWav(fx::sine8(22050 * 10, 0.02), {22050, 8, 1});
    voice.loadMem(voiceWav.data(), (unsigned int)voiceWav.size(), false, false);
    voice.setLooping(true);
    playOnSoundBus(voice);

    // The Wav objects must outlive their playback; unique_ptr keeps each one's address fixed as
    // the vector grows.
    std::vector<std::unique_ptr<SoLoud::Wav>> samples;
    for (int i = 0; i < 10; ++i) {
        // Each sample is 11025 frames at 11025 Hz, one second long, at 300 + 41i Hz, so i = 9
        // gives 669 Hz.
        std::vector<float> tone(11025);
        for (size_t k = 0; k < tone.size(); ++k)
            tone[k] = 0.05f * (float)std::sin(2 * M_PI * (300 + 41 * i) * (double)k / 11025);
        auto wav = std::make_unique<SoLoud::Wav>();
        wav->loadRawWave(tone.data(), (unsigned int)tone.size(), 11025.0f, 1);
        wav->setLooping(true);
        playOnSoundBus(*wav);
        samples.push_back(std::move(wav));
    }
    // The voice count is taken once, before any mixing.
    const unsigned int voices = soloudEngine->getActiveVoiceCount();
    std::vector<float> out(2 * kChunk);
    double worst = 0.0;
    for (auto _ : state) {
        // 200 × 2048 / 44100 ≈ 9.29 seconds.
        for (int c = 0; c < 200; ++c) {   // 9.3 s of sound
            const auto t0 = std::chrono::steady_clock::now();
            // The buffer holds two floats per frame for the 2048 frames of one chunk.
            soloudEngine->mix(out.data(), kChunk);
            const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
            // The worst time is kept across all three iterations, not reset for each.
            worst = std::max(worst, ms);
        }
        benchmark::DoNotOptimize(out.data());
    }
    // Music bus and sound bus, AdLib, the track, the voice and ten samples.
    if (voices < 15)
        state.SkipWithError("not every source played");
    state.counters["active_voices"] = voices;
    state.counters["worst_chunk_ms"] = worst;
    // 1000 × 2048 / 44100 ≈ 46.4 ms, the length of one chunk.
    state.counters["chunk_ms"] = 1000.0 * kChunk / kRate;
    osystem_shutdownAudio();
    shutdownAdlib();
}
// Each iteration already mixes 200 chunks, so a fixed three iterations is enough.
BENCHMARK(BM_WorstMixWithMusicAndVoices)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace
