// Opening game files by name: the cost of a copy whose names are lower case
// (each open misses the exact name and looks it up in the folder's cached
// listing) against one spelt as the games spell their files.
#include <benchmark/benchmark.h>

#include <chrono>

#include "data/gameFile.h"
#include "data/paths.h"
#include "folders.h"
#include "support.h"

namespace {

namespace fs = std::filesystem;

// 400 files as a data folder holds them, the folder aged so that its listing
// is kept between look-ups (a folder changed moments ago is listed anew).
struct Copy {
    fx::DataFolder folder;
    explicit Copy(fx::NameCase nameCase)
    {
        for (int i = 0; i < 400; ++i)
            folder.write(fx::recased("ETAGE" + std::to_string(i) + ".PAK", nameCase), fx::Bytes(64, uint8_t(i)));
        fs::last_write_time(folder.path(), fs::file_time_type::clock::now() - std::chrono::hours(1));
    }
};

void openEach(benchmark::State& state, fx::NameCase nameCase)
{
    static Copy upper(fx::NameCase::upper), lower(fx::NameCase::lower);
    const Copy& copy = nameCase == fx::NameCase::upper ? upper : lower;
    dataFolderPath = copy.folder.str() + "/";
    int n = 0;
    for (auto _ : state) {
        GameFile f;
        const std::string name = "ETAGE" + std::to_string(n++ % 400) + ".PAK";
        if (!f.open(name.c_str()) || f.size() != 64) {
            state.SkipWithError("a file was not opened");
            break;
        }
    }
    dataFolderPath.clear();
}

void BM_OpenUpperCaseCopy(benchmark::State& state) { openEach(state, fx::NameCase::upper); }
void BM_OpenLowerCaseCopy(benchmark::State& state) { openEach(state, fx::NameCase::lower); }
BENCHMARK(BM_OpenUpperCaseCopy);
BENCHMARK(BM_OpenLowerCaseCopy);

} // namespace
