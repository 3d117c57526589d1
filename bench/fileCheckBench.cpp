// The game-file check over a third-game-sized folder (126 files, 64 MiB):
// the first run reads and hashes every file; a run with the cache of the
// first reads none, which is what later starts of the engine pay.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <unistd.h>

#include "data/fileCheck.h"
#include "data/folders.h"
#include "fixtures/support.h"

namespace {

const std::filesystem::path& folder()
{
    static const std::filesystem::path dir = [] {
        const std::filesystem::path d =
            std::filesystem::temp_directory_path() / ("vrexFileCheckBench" + std::to_string(getpid()));
        std::filesystem::create_directories(d);
        std::atexit([] {
            std::error_code ec;
            std::filesystem::remove_all(folder(), ec);
        });
        const fx::Bytes content(512 * 1024, 0x5A);
        for (int i = 0; i < 126; ++i) {
            const std::filesystem::path path = d / ("FILE" + std::to_string(i) + ".PAK");
            FILE* f = fopen(path.c_str(), "wb");
            if (f) {
                fwrite(content.data(), 1, content.size(), f);
                fclose(f);
            }
        }
        return d;
    }();
    return dir;
}

FileCheckSource source()
{
    FileCheckSource s;
    s.gameKind = 3;
    s.folder = folder();
    return s;
}

void BM_CheckReadingEveryFile(benchmark::State& state)
{
    const FileCheckSource s = source();
    for (auto _ : state) {
        FileCheckCache cache;
        benchmark::DoNotOptimize(checkGameFiles({s}, cache));
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * 126 * 512 * 1024);
}
BENCHMARK(BM_CheckReadingEveryFile)->Unit(benchmark::kMillisecond);

void BM_CheckFromTheCache(benchmark::State& state)
{
    const FileCheckSource s = source();
    FileCheckCache warm;
    checkGameFiles({s}, warm);
    for (auto _ : state) {
        FileCheckCache cache = warm;
        benchmark::DoNotOptimize(checkGameFiles({s}, cache));
    }
}
BENCHMARK(BM_CheckFromTheCache)->Unit(benchmark::kMillisecond);

} // namespace
