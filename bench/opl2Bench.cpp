// OPL2 emulator cost per output sample: 60 s of nine keyed voices with
// vibrato and tremolo at 44,100 Hz, ours against each emulator AdPlug ships,
// measured in the same run and printed as ratios.
#include "audio/fmopl.h"

#include <benchmark/benchmark.h>

#include "benchCheck.h"

#include <ctime>
#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <vector>

#ifdef VREX_HAVE_ADPLUG
#include <adplug/emuopl.h>
#include <adplug/kemuopl.h>
#include <adplug/nemuopl.h>
#include <adplug/temuopl.h>
#include <adplug/wemuopl.h>
#endif

namespace {

// One pass renders 44,100 × 60 = 2,646,000 samples, in blocks of 512.
constexpr int kRate = 44100;
constexpr int kSeconds = 60;
constexpr int kBlock = 512;

// Emulator name to ns per sample, filled by measure and read by printSummary; the map prints the
// lines in name order.
std::map<std::string, double> s_nsPerSample;

// Nine FM voices, tremolo and vibrato on every operator, deep depths.
template <typename Write>
void keyNineVoices(Write write)
{
    // Modulator operator offsets of the nine channels; each carrier sits 3 above its modulator.
    static const int offsets[9] = {0, 1, 2, 8, 9, 10, 16, 17, 18};
    // Register 0x01 bit 5 enables waveform select; 0xBD bits 7 and 6 choose the deep tremolo and
    // vibrato depths.
    write(0x01, 0x20);
    write(0xBD, 0xC0);
    for (int ch = 0; ch < 9; ++ch) {
        int m = offsets[ch], c = m + 3;
        write(0x20 + m, 0xE2);
        write(0x20 + c, 0xE1);
        write(0x40 + m, 0x1A);
        write(0x40 + c, 0x04);
        write(0x60 + m, 0xF4);
        write(0x60 + c, 0xF3);
        write(0x80 + m, 0x27);
        write(0x80 + c, 0x26);
        write(0xC0 + ch, 0x06);
        // ch 0 gives 0x157 and ch 8 gives 0x27F; the low eight bits go to 0xA0, and 0xB0 takes
        // key-on (0x20), block 2 + ch % 4 in bits 2 to 4 and the top two F-number bits (ch 5:
        // block 3).
        int fnum = 0x157 + 37 * ch;
        write(0xA0 + ch, fnum & 0xFF);
        write(0xB0 + ch, 0x20 | ((2 + ch % 4) << 2) | (fnum >> 8));
    }
}

template <typename Render>
void measure(benchmark::State& state, const char* name, Render render)
{
    // Twice a block, so an emulator writing stereo stays inside the buffer.
    std::vector<short> buffer(2 * kBlock);   // room for stereo emulators
    const long samples = (long)kRate * kSeconds;
    double totalNs = 0;
    long totalSamples = 0;
    bool heard = false;
    for (auto _ : state) {
        // Thread CPU time: the machine may be busy with other work.
        timespec t0, t1;
        clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t0);
        for (long done = 0; done < samples; done += kBlock) {
            render(buffer.data(), kBlock);
            if (done == 0)   // the voices start keyed
                for (int k = 0; k < kBlock; ++k)
                    heard = heard || buffer[k] != 0;
        }
        // Keeps the rendered buffer live, so the rendering is not optimised away.
        benchmark::DoNotOptimize(buffer.data());
        clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t1);
        // Thread CPU time in ns, seconds and nanoseconds combined so a second boundary inside the
        // pass is counted.
        totalNs += (double)(t1.tv_sec - t0.tv_sec) * 1e9 + (double)(t1.tv_nsec - t0.tv_nsec);
        totalSamples += samples;
    }
    if (!requireWork(state, heard, std::string(name) + ": the nine voices rendered silence"))
        return;
    state.SetItemsProcessed(totalSamples);
    double ns = totalNs / (double)totalSamples;
    state.counters["ns_per_sample"] = ns;
    // Real-time multiple: 20 ns a sample gives 1e9 / (20 × 44,100), about 1,134 times real time.
    state.counters["x_realtime"] = 1e9 / (ns * kRate);
    // Reached only when the voices were heard, so an emulator that rendered silence is left out of
    // the summary.
    s_nsPerSample[name] = ns;
}

void BM_Opl2Ours(benchmark::State& state)
{
    // Chip 0 is programmed through two writes each, the register on port 0 and then its value on
    // port 1, and is shut down once measured.
    fmoplInit(1, 3579545, kRate);
    keyNineVoices([](int r, int v) {
        fmoplWrite(0, 0, r);
        fmoplWrite(0, 1, v);
    });
    measure(state, "ours", [](short* b, int n) { fmoplGenerate(0, b, n); });
    fmoplShutdown();
}
// Three full 60 s passes, whatever time they take.
BENCHMARK(BM_Opl2Ours)->Unit(benchmark::kMillisecond)->Iterations(3);

#ifdef VREX_HAVE_ADPLUG
// Owns the emulator, which is destroyed when the measurement returns.
template <typename Emu>
void runAdplug(benchmark::State& state, const char* name, std::unique_ptr<Emu> emu)
{
    emu->init();
    keyNineVoices([&](int r, int v) { emu->write(r, v); });
    measure(state, name, [&](short* b, int n) { emu->update(b, n); });
}

void BM_Opl2AdplugMame(benchmark::State& state)
{
    runAdplug(state, "adplug emuopl (MAME)", std::make_unique<CEmuopl>(kRate, true, false));
}
void BM_Opl2AdplugKen(benchmark::State& state)
{
    runAdplug(state, "adplug kemuopl (Ken Silverman)", std::make_unique<CKemuopl>(kRate, true, false));
}
void BM_Opl2AdplugWoody(benchmark::State& state)
{
    runAdplug(state, "adplug wemuopl (Woody)", std::make_unique<CWemuopl>(kRate, true, false));
}
void BM_Opl2AdplugTatsuyuki(benchmark::State& state)
{
    runAdplug(state, "adplug temuopl (Tatsuyuki)", std::make_unique<CTemuopl>(kRate, true, false));
}
void BM_Opl2AdplugNuked(benchmark::State& state)
{
    runAdplug(state, "adplug nemuopl (Nuked, cycle-accurate)", std::make_unique<CNemuopl>(kRate));
}
// Two passes each for AdPlug's emulators.
BENCHMARK(BM_Opl2AdplugMame)->Unit(benchmark::kMillisecond)->Iterations(2);
BENCHMARK(BM_Opl2AdplugKen)->Unit(benchmark::kMillisecond)->Iterations(2);
BENCHMARK(BM_Opl2AdplugWoody)->Unit(benchmark::kMillisecond)->Iterations(2);
BENCHMARK(BM_Opl2AdplugTatsuyuki)->Unit(benchmark::kMillisecond)->Iterations(2);
BENCHMARK(BM_Opl2AdplugNuked)->Unit(benchmark::kMillisecond)->Iterations(2);
#endif

// Prints nothing unless our emulator was measured, since each line's last column is that
// emulator's cost divided by ours.
void printSummary()
{
    auto ours = s_nsPerSample.find("ours");
    if (ours == s_nsPerSample.end())
        return;
    printf("OPL2, 60 s of nine voices with vibrato and tremolo at %d Hz:\n", kRate);
    for (const auto& [name, ns] : s_nsPerSample)
        printf("  %-40s %8.2f ns/sample  %7.0fx real time  %6.2fx our cost\n", name.c_str(), ns,
               1e9 / (ns * kRate), ns / ours->second);
}

// Hands printSummary to benchSummary during static initialisation; the comma expression yields
// true so it can initialise a constant.
[[maybe_unused]] const bool s_summary = (benchSummary = printSummary, true);

} // namespace

