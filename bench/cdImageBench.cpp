// CD image reads: opening a raw image (volume descriptor + index) and reading
// one file out of it, the cost a first GameFile::open of a CD-image file pays.
#include <benchmark/benchmark.h>

#include "cdImage.h"
#include "data/cdImage.h"
#include "support.h"

namespace {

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

Image& image()
{
    static Image instance;
    return instance;
}

void BM_OpenRawImage(benchmark::State& state)
{
    for (auto _ : state) {
        CdImage reader;
        benchmark::DoNotOptimize(reader.open(image().path, {}));
    }
}
BENCHMARK(BM_OpenRawImage);

void BM_ReadOneMegabyteFile(benchmark::State& state)
{
    CdImage reader;
    reader.open(image().path, {});
    std::vector<uint8_t> out;
    for (auto _ : state)
        benchmark::DoNotOptimize(reader.readFile("KORVYN", "BIG.PAK", out));
    state.SetBytesProcessed(int64_t(state.iterations()) * (1 << 20));
}
BENCHMARK(BM_ReadOneMegabyteFile);

} // namespace
