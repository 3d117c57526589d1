// Mixer cost: 60 s of 16 sample voices (11,025 and 22,050 Hz) on the sound
// bus plus an Ogg Vorbis stream on the music bus, pulled at 44,100 Hz in
// 1,024-frame chunks as SDL's callback would. Counts C++ allocations made
// while mixing (there should be none).
#include "audio/mixer.h"
#include "platform/osystem.h"

#include "soloud.h"

#include <benchmark/benchmark.h>
#include <sndfile.h>

#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <new>
#include <string>
#include <ctime>
#include <vector>

#include "benchCheck.h"

// Counting is switched on only around the mix calls, so the Wav and vector allocations made during
// setup are left out.
static std::atomic<bool> s_countAllocations{false};
static std::atomic<long> s_allocations{0};

// Relaxed order is enough: only the total is read, after mixing ends on this thread.
void* operator new(std::size_t size)
{
    if (s_countAllocations.load(std::memory_order_relaxed))
        s_allocations.fetch_add(1, std::memory_order_relaxed);
    if (void* p = std::malloc(size ? size : 1))
        return p;
    throw std::bad_alloc();
}
// The replaced operator new takes its memory from malloc.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
#pragma GCC diagnostic pop

namespace {

// 44,100 Hz output, 60 s mixed per iteration, in chunks of 1,024 stereo frames.
constexpr int kRate = 44100;
constexpr int kSeconds = 60;
constexpr unsigned int kChunk = 1024;

// Five seconds of a stereo chord as Ogg Vorbis, written by libsndfile.
std::string writeOgg()
{
    std::string path = (std::filesystem::temp_directory_path() / "vrexMixerBench.ogg").string();
    SF_INFO info{};
    info.samplerate = kRate;
    info.channels = 2;
    info.format = SF_FORMAT_OGG | SF_FORMAT_VORBIS;
    SNDFILE* f = sf_open(path.c_str(), SFM_WRITE, &info);
    // An empty path means no stream; the benchmark then plays without music and reports a failure.
    if (!f)
        return "";
    // Interleaved stereo, five seconds: 2 × 44,100 × 5 = 441,000 floats.
    std::vector<float> frames(2 * kRate * 5);
    for (size_t i = 0; i < frames.size() / 2; ++i) {
        double t = (double)i / kRate;
        // Left holds 220 and 330 Hz at 0.2 and 0.1, right 277 Hz at 0.2, so no sample passes 0.3
        // in magnitude.
        frames[2 * i] = (float)(0.2 * std::sin(2 * M_PI * 220 * t) + 0.1 * std::sin(2 * M_PI * 330 * t));
        frames[2 * i + 1] = (float)(0.2 * std::sin(2 * M_PI * 277 * t));
    }
    // libsndfile counts frames, not floats: 441,000 / 2 = 220,500.
    sf_writef_float(f, frames.data(), (sf_count_t)(frames.size() / 2));
    sf_close(f);
    return path;
}

void BM_MixSixteenVoicesAndOggStream(benchmark::State& state)
{
    initCaptureAudio(kRate);
    osystem_updateAudioVolumes();
    std::vector<std::unique_ptr<SoLoud::Wav>> samples;
    for (int i = 0; i < 16; ++i) {
        // Odd voices play at 22,050 Hz and even ones at 11,025 Hz.
        float rate = i % 2 ? 22050.0f : 11025.0f;
        std::vector<float> tone((size_t)rate);   // one second, looping
        for (size_t k = 0; k < tone.size(); ++k)
            tone[k] = 0.05f * (float)std::sin(2 * M_PI * (200 + 37 * i) * (double)k / rate);
        auto wav = std::make_unique<SoLoud::Wav>();
        wav->loadRawWave(tone.data(), (unsigned int)tone.size(), rate, 1);
        wav->setLooping(true);
        // Each Wav sits behind a unique_ptr, so its address stays fixed while the vector grows and
        // it lives until the function ends.
        playOnSoundBus(*wav);
        samples.push_back(std::move(wav));
    }
    SoLoud::WavStream music;
    std::string ogg = writeOgg();
    // False when the file could not be written or SoLoud could not load it.
    bool haveOgg = !ogg.empty() && music.load(ogg.c_str()) == SoLoud::SO_NO_ERROR;
    if (haveOgg) {
        music.setLooping(true);
        playOnMusicBus(music);
    }

    // One chunk of interleaved stereo: 2 × 1,024 = 2,048 floats.
    std::vector<float> out(2 * kChunk);
    // Integer division: 44,100 × 60 / 1,024 = 2,583 chunks, about 59.98 s of sound.
    const long chunks = (long)kRate * kSeconds / kChunk;
    s_allocations = 0;
    double cpuSeconds = 0;
    bool heard = false;
    for (auto _ : state) {
        timespec t0, t1;
        // Thread CPU time measures only this thread's mixing, not other threads of the process.
        clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t0);
        s_countAllocations = true;
        for (long c = 0; c < chunks; ++c)
            soloudEngine->mix(out.data(), kChunk);
        s_countAllocations = false;
        clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t1);
        cpuSeconds += (double)(t1.tv_sec - t0.tv_sec) + (double)(t1.tv_nsec - t0.tv_nsec) * 1e-9;
        benchmark::DoNotOptimize(out.data());
        // Only the last chunk of each iteration is checked for sound.
        for (float v : out)
            heard = heard || v != 0.0f;
    }
    // The 16 samples, the stream and the two buses.
    const unsigned int voices = soloudEngine->getVoiceCount();
    requireWork(state, heard && voices == 19 && haveOgg, "the 16 voices and the stream did not all play: " + std::to_string(voices) + (haveOgg ? " voices, stream" : " voices, no stream") + (heard ? "" : ", silence"));
    state.counters["voices"] = (double)voices;
    state.counters["ogg_stream"] = haveOgg ? 1 : 0;
    // Averaged over iterations: allocations per 60 s mixed.
    state.counters["allocations_while_mixing"] = (double)s_allocations.load() / (double)state.iterations();
    // Share of one core: CPU seconds per 60 s mixed.
    state.counters["percent_of_core"] = 100.0 * cpuSeconds / (double)state.iterations() / kSeconds;
    // The audio is shut down before the Ogg file it streams from is removed.
    osystem_shutdownAudio();
    if (!ogg.empty())
        std::filesystem::remove(ogg);
}
// The reported time is process CPU time, while percent_of_core uses the thread time measured
// above.
BENCHMARK(BM_MixSixteenVoicesAndOggStream)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime();

} // namespace
