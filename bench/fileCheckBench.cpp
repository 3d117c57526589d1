// The game-file check over a third-game-sized folder (126 files, 64 MiB):
// the first run reads and hashes every file; a run with the cache of the
// first reads none, which is what later starts of the engine pay.
#include <benchmark/benchmark.h>

#include <zlib.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <unistd.h>

#include "benchCheck.h"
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
        // Constructed before the handler is registered, so still alive when
        // it runs at exit (the outer static is not).
        static const std::filesystem::path s_dir = d;
        std::atexit([] {
            std::error_code ec;
            std::filesystem::remove_all(s_dir, ec);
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
    const fx::Bytes content(512 * 1024, 0x5A);
    const uint32_t crc = uint32_t(crc32(crc32(0L, Z_NULL, 0), content.data(), uInt(content.size())));
    const int32_t readsBefore = fileCheckReads;
    FileCheckCache cache;
    for (auto _ : state) {
        cache = FileCheckCache{};
        benchmark::DoNotOptimize(checkGameFiles({s}, cache));
    }
    bool hashed = cache.files.size() == 126;
    for (const auto& [key, entry] : cache.files)
        hashed = hashed && entry.crc == crc && entry.size == content.size();
    requireWork(state, fileCheckReads - readsBefore == 126 * state.iterations(), "not every file was read");
    requireWork(state, hashed, "the cache does not hold every file's CRC");
    state.SetBytesProcessed(int64_t(state.iterations()) * 126 * 512 * 1024);
}
BENCHMARK(BM_CheckReadingEveryFile)->Unit(benchmark::kMillisecond);

void BM_CheckFromTheCache(benchmark::State& state)
{
    const FileCheckSource s = source();
    FileCheckCache warm;
    checkGameFiles({s}, warm);
    const int32_t readsBefore = fileCheckReads;
    size_t unmatched = 0;
    for (auto _ : state) {
        FileCheckCache cache = warm;
        unmatched = checkGameFiles({s}, cache).unmatchedFiles.size();
    }
    requireWork(state, warm.files.size() == 126 && fileCheckReads == readsBefore, "a file was read again");
    requireWork(state, unmatched == 126, "the cached files were not all checked");
}
BENCHMARK(BM_CheckFromTheCache)->Unit(benchmark::kMillisecond);

} // namespace
