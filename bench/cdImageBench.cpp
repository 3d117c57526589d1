// CD image reads: opening a raw image (volume descriptor + index) and reading
// one file out of it, the cost a first GameFile::open of a CD-image file pays.
#include <benchmark/benchmark.h>

#include "benchCheck.h"

#include "cdImage.h"
#include "data/cdImage.h"
#include "support.h"

namespace {

// 200 files of 4000 bytes, each filled with its own index, and one 1 MiB file of 0x5A, built into
// an ISO, wrapped in raw sectors and written as GAME.BIN.
struct Image {
    fx::DataFolder folder;
    std::filesystem::path path;
    Image()
    {
        std::vector<fx::IsoFile> files;
        for (int i = 0; i < 200; ++i)
            files.push_back({"KORVYN/F" + std::to_string(i) + ".PAK", fx::Bytes(4000, uint8_t(i))});
        files.push_back({"KORVYN/BIG.PAK", fx::Bytes(1 << 20, 0x5A)});
        path = folder.write("GAME.BIN", fx::wrapRawSectors(fx::makeIso(files), 1));
    }
};

// Built once on first use and shared by both benchmarks.
Image& image()
{
    static Image instance;
    return instance;
}

void BM_OpenRawImage(benchmark::State& state)
{
    int64_t opened = 0;
    for (auto _ : state) {
        CdImage reader;
        // Counts successful opens, so every iteration must open the image for the check to pass.
        opened += reader.open(image().path, {});
    }
    requireWork(state, opened == state.iterations(), "the image did not open");
}
BENCHMARK(BM_OpenRawImage);

void BM_ReadOneMegabyteFile(benchmark::State& state)
{
    CdImage reader;
    if (!requireWork(state, reader.open(image().path, {}), "the image did not open"))
        return;
    std::vector<uint8_t> out;
    int64_t read = 0;
    for (auto _ : state)
        read += reader.readFile("KORVYN", "BIG.PAK", out);
    // The last read must return the whole 1 MiB unchanged, not just succeed.
    requireWork(state, read == state.iterations() && out == std::vector<uint8_t>(1 << 20, 0x5A),
                "BIG.PAK was not read whole");
    state.SetBytesProcessed(int64_t(state.iterations()) * (1 << 20));
}
BENCHMARK(BM_ReadOneMegabyteFile);

} // namespace
