// Saves: the slot screen's preview drawing (bilinear scale and a 240-colour
// palette search per pixel, every frame) against the 16.7 ms of a 60 Hz
// frame, and the save and load of a large third-game state.
#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <vector>

#include "data/detect.h"
#include "data/engineData.h"
#include "data/gameFile.h"
#include "fixtures/support.h"
#include "fixtures/world.h"
#include "world/floor.h"
#include "world/room.h"
#include "world/saveFile.h"
#include "world/savePreview.h"
#include "world/world.h"

namespace {

// Each iteration draws into the screen rectangle from (183,43) to (286,126), scaling a 320x200
// RGBA picture into it.
void BM_DrawSavePreview(benchmark::State& state)
{
    allocateScreenBuffer();
    // Palette bytes are i * 37 cut to 8 bits, so byte 7 holds 259 mod 256 = 3 and the colours vary
    // instead of repeating one value.
    for (int i = 0; i < 768; ++i)
        currentPalette[i] = static_cast<uint8_t>(i * 37);
    std::vector<uint8_t> rgba(320 * 200 * 4);
    // 1280 is the bytes in one 320-pixel row at 4 bytes each, so i / 1280 adds the row number and
    // shifts the pattern on every row.
    for (size_t i = 0; i < rgba.size(); ++i)
        rgba[i] = static_cast<uint8_t>(i * 13 + i / 1280);
    for (auto _ : state) {
        drawSavePreview(183, 43, 286, 126, rgba.data(), 320, 200);
        benchmark::DoNotOptimize(screenBuffer[43 * 320 + 183]);
    }
    // Both opposite corners are checked; an index under 16 at either means the drawing never
    // reached it.
    if (screenBuffer[43 * 320 + 183] < 16 || screenBuffer[126 * 320 + 286] < 16)
        state.SkipWithError("the preview was not drawn");
    // A fixed reference value for reading the timings; nothing measures it.
    state.counters["frame_budget_ms"] = 16.7;
}
BENCHMARK(BM_DrawSavePreview)->Unit(benchmark::kMillisecond);

// A third game with 2,000 world objects, 60,000 bytes of variables and a full
// extra block: a file of about 200 KiB.
struct LargeThirdGame {
    fx::DataFolder data;
    std::filesystem::path previous = std::filesystem::current_path();

    // World data and the current directory both point into the fixture's folder, so SAVE1.KVD is
    // written and read there.
    LargeThirdGame()
    {
        fx::writeSmallWorld(data, 3);
        dataFolderPath = data.str() + "/";
        std::filesystem::current_path(data.path());
        // The buffer is allocated only if absent, so later fixtures reuse the first one.
        if (!Aux)
            Aux = static_cast<uint8_t*>(calloc(kAuxBufferBytes, 1));
        gameId = 3;
        // The variable slots are sized from game 3's info before loadWorldData runs.
        CVars.assign(static_cast<size_t>(gameInfoOf(3)->cvarSlots), 0);
        knownCVarTable = gameInfoOf(3)->cvarTable;
        loadWorldData();
        resetGameStateForNewGameOrLoad();
        loadFloor(0);
        ChangeSalle(0);
        currentCamera = 0;
        // All 2000 objects get actorIndex -1, and worldObjCount is set to match the resized
        // vector.
        worldObj.resize(2000);
        for (WorldObj& o : worldObj)
            o.actorIndex = -1;
        worldObjCount = 2000;
        // 60000 bytes is 30000 int16 values; memset with 1 makes each 0x0101.
        vars = static_cast<int16_t*>(realloc(vars, 60000));
        memset(vars, 1, 60000);
        varsSize = 60000;
        saveExtraData.assign(60000, 2);
    }
    // The destructor body runs before the members are destroyed, so the old directory is current
    // again before the data folder goes.
    ~LargeThirdGame() { std::filesystem::current_path(previous); }
};

// The loader's log lines go nowhere while the loop runs.
struct QuietStdout {
    // The default initializer runs before the constructor body, so the real stdout is duplicated
    // before it is redirected.
    int saved = dup(1);
    QuietStdout()
    {
        // Flushing first sends text already buffered to the real output, not to /dev/null.
        fflush(stdout);
        const int null = open("/dev/null", O_WRONLY);
        dup2(null, 1);
        close(null);
    }
    ~QuietStdout()
    {
        // Text buffered while quiet is flushed into /dev/null before the real descriptor is
        // restored.
        fflush(stdout);
        dup2(saved, 1);
        close(saved);
    }
};

void BM_SaveLargeThirdGame(benchmark::State& state)
{
    LargeThirdGame game;
    // Declared after the fixture, so its setup output still shows, and stdout is restored before
    // the fixture's destructor.
    QuietStdout quiet;
    for (auto _ : state)
        if (saveGameState(1) != 1)
            state.SkipWithError("the save failed");
    state.counters["file_bytes"] = static_cast<double>(std::filesystem::file_size("SAVE1.KVD"));
}
BENCHMARK(BM_SaveLargeThirdGame)->Unit(benchmark::kMillisecond);

void BM_LoadLargeThirdGame(benchmark::State& state)
{
    LargeThirdGame game;
    QuietStdout quiet;
    // One save before the loop gives every load the same file; each load must restore all 2000
    // objects.
    if (saveGameState(1) != 1)
        state.SkipWithError("the save failed");
    for (auto _ : state)
        if (loadGameState(1) != 1 || worldObjCount != 2000)
            state.SkipWithError("the load failed");
}
BENCHMARK(BM_LoadLargeThirdGame)->Unit(benchmark::kMillisecond);

} // namespace
