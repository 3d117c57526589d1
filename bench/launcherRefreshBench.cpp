// The launcher's refresh of the selected game on the player's CD image: the
// image is opened about ten times (classification, Vethra, languages) on the
// main thread, so it must stay well inside one 16.7 ms frame.
#include <benchmark/benchmark.h>

#include <chrono>

#include "actions.h"
#include "benchCheck.h"
#include "cdImage.h"
#include "data/paths.h"
#include "dataFolders.h"
#include "launcherState.h"
#include "support.h"

namespace {

struct ImageFolder {
    fx::DataFolder app;
    fx::DataFolder folder;
    ImageFolder()
    {
        std::vector<fx::IsoFile> files;
        for (int i = 0; i < 1997; ++i) files.push_back({"KORVYN/F" + std::to_string(i) + ".PAK", fx::Bytes(64, uint8_t(i))});
        files.push_back({"KORVYN/LISTBOD2.PAK", fx::bytes("marker")});
        files.push_back({"KORVYN/ENGLISH.PAK", fx::bytes("texts")});
        files.push_back({"VETH/PERE.PAK", fx::bytes("vethra")});
        fx::CdDisc disc = fx::makeCdDisc(fx::makeIso(files), {.audioFrames = {75}});
        fx::writeCdDisc(folder.path(), "GAME.CUE", disc);
        setProgramFolderForTests(app.path());
        createUserDataTree();
    }
};

void BM_RefreshSelectedGameOnCdImage(benchmark::State& state)
{
    static ImageFolder images;
    LauncherState launcher;
    launcher.dataFolder[0] = images.folder.str();
    double seconds = 0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        refreshSelectedGame(launcher);
        seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        benchmark::DoNotOptimize(launcher.folderValid);
    }
    // Share of one 16.7 ms frame a refresh takes (1 = the whole frame).
    state.counters["frameShare"] = seconds / static_cast<double>(state.iterations()) / 16.7e-3;
    requireWork(state, launcher.folderHasCdImage && launcher.hasVethra,
                "the refresh did not find the image and Vethra in it");
}
BENCHMARK(BM_RefreshSelectedGameOnCdImage)->Unit(benchmark::kMillisecond);

} // namespace
