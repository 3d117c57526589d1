// Implode decoding: throughput on a 16 MiB mixed corpus against Info-ZIP's
// `unzip -p` on the same stream wrapped in a ZIP (both measured in one run,
// the ratio reported as "speedup"), and the cost of 2,000 calls on 8 KiB
// entries, which shows any per-call table set-up.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <unistd.h>

#include "data/explode.h"
#include "fixtures/pak.h"

namespace {

constexpr uint8_t kInfo = 0x06;   // 8 KiB window, literal tree: the games' usual choice

struct Corpus {
    fx::Bytes original;
    fx::Bytes stream;
    std::string zipPath;
};

const Corpus& corpus()
{
    // Built once: 16 MiB from seed 42, its imploded stream, and that stream wrapped in a ZIP under
    // a temporary folder named with the process id.
    static const Corpus c = [] {
        Corpus c;
        c.original = fx::mixedCorpus(16 * 1024 * 1024, 42);
        c.stream = fx::implode(c.original, kInfo);
        const std::filesystem::path dir =
            std::filesystem::temp_directory_path() / ("vrexExplodeBench" + std::to_string(getpid()));
        std::filesystem::create_directories(dir);
        // 16 MiB: gone with the process.
        static std::filesystem::path s_dir = dir;
        std::atexit([] {
            std::error_code ec;
            std::filesystem::remove_all(s_dir, ec);
        });
        c.zipPath = (dir / "corpus.zip").string();
        const fx::Bytes zip = fx::zipImploded(c.stream, kInfo, c.original);
        FILE* f = fopen(c.zipPath.c_str(), "wb");
        // When the file cannot be opened no ZIP exists, and each unzip call then fails and skips
        // the run.
        if (f) {
            fwrite(zip.data(), 1, zip.size(), f);
            fclose(f);
        }
        return c;
    }();
    return c;
}

double seconds(std::chrono::steady_clock::duration d)
{
    return std::chrono::duration<double>(d).count();
}

void BM_ExplodeVsUnzip(benchmark::State& state)
{
    const Corpus& c = corpus();
    // Without an executable unzip at this path only this decoder's figures are reported.
    const bool haveUnzip = access("/usr/bin/unzip", X_OK) == 0;
    fx::Bytes out(c.original.size());
    const std::string command = "/usr/bin/unzip -p '" + c.zipPath + "' > /dev/null";
    double ours = 0, theirs = 0;
    for (auto _ : state) {
        auto t0 = std::chrono::steady_clock::now();
        // Decodes the whole stream into a buffer the size of the original.
        explodePakEntry(c.stream.data(), out.data(), static_cast<uint32_t>(c.stream.size()),
                        static_cast<int32_t>(out.size()), kInfo);
        benchmark::DoNotOptimize(out.data());
        auto t1 = std::chrono::steady_clock::now();
        ours += seconds(t1 - t0);
        if (haveUnzip) {
            // Timing is paused, so the benchmark's own time holds only the decode; unzip's time is
            // summed by hand.
            state.PauseTiming();
            t0 = std::chrono::steady_clock::now();
            if (system(command.c_str()) != 0)
                state.SkipWithError("unzip failed");
            theirs += seconds(std::chrono::steady_clock::now() - t0);
            state.ResumeTiming();
        }
    }
    // Checked once after the loop, on the output of the last iteration.
    if (out != c.original)
        state.SkipWithError("decoded bytes differ from the corpus");
    // Megabytes decoded in all: 16 MiB is 16.777216 MB, so 10 iterations give 167.77 MB.
    const double mb = static_cast<double>(c.original.size()) / 1e6 * static_cast<double>(state.iterations());
    state.counters["ours_MBps"] = mb / ours;
    if (haveUnzip && theirs > 0) {
        state.counters["unzip_MBps"] = mb / theirs;
        // Above 1 means this decoder was faster than unzip on the same stream.
        state.counters["speedup"] = theirs / ours;
    }
    state.SetBytesProcessed(static_cast<int64_t>(c.original.size()) * state.iterations());
}
BENCHMARK(BM_ExplodeVsUnzip)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_Explode2000Small(benchmark::State& state)
{
    const fx::Bytes entry = fx::mixedCorpus(8 * 1024, 7);
    const fx::Bytes stream = fx::implode(entry, kInfo);
    fx::Bytes out(entry.size());
    for (auto _ : state) {
        for (int i = 0; i < 2000; ++i) {
            explodePakEntry(stream.data(), out.data(), static_cast<uint32_t>(stream.size()),
                            static_cast<int32_t>(out.size()), kInfo);
            benchmark::DoNotOptimize(out.data());
        }
    }
    if (out != entry)
        state.SkipWithError("decoded bytes differ");
    // Seconds per call (printed with SI prefixes: "6u" is 6 microseconds).
    state.counters["per_call"] =
        benchmark::Counter(2000, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
    // Each iteration decodes 2000 entries of 8192 bytes, 16,384,000 bytes.
    state.SetBytesProcessed(static_cast<int64_t>(entry.size()) * 2000 * state.iterations());
}
BENCHMARK(BM_Explode2000Small)->Unit(benchmark::kMillisecond);

} // namespace
