// Each registered life of the synthetic first-game LISTLIFE (tests/fixtures)
// through processLife as bytecode and natively, in one run: ns per call of
// each road and their ratio. The generated functions are compiled into this
// benchmark from lifegen's output at build time.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <fcntl.h>
#include <map>
#include <unistd.h>
#include <vector>

#include "benchCheck.h"
#include "data/detect.h"
#include "data/engineData.h"
#include "data/gameFile.h"
#include "data/hqr.h"
#include "fixtures/firstGameLives.h"
#include "fixtures/support.h"
#include "life/life.h"
#include "life/nativeRegistry.h"
#include "platform/config.h"
#include "world/actors.h"
#include "world/world.h"

namespace {

// Builds the fixture's LISTLIFE, sets up the globals processLife reads, registers the natives
// once, then times both roads over the same lives in each iteration.
void BM_NativeAgainstBytecode(benchmark::State& state)
{
    fx::DataFolder data;
    const std::vector<fx::SyntheticLife> lives = fx::makeFirstGameLives();
    // The fixture marks which lives it expects to be admitted as native; the check after the loop
    // requires the registry to hold exactly that many, so a life dropped or added at registration
    // fails the run.
    size_t admitted = 0;
    for (const fx::SyntheticLife& life : lives)
        admitted += life.admitted ? 1 : 0;
    data.write("LISTLIFE.PAK", fx::makeFirstGameListlife(lives));
    dataFolderPath = data.str() + "/";
    gameId = 0;
    lifeHqrCache = createHqrCache("LISTLIFE", 65000);
    // 400 zeroed 16-bit variables; varsSize is set to twice the entry count (800), the byte size
    // of the store.
    std::vector<int16_t> varStore(400, 0);
    vars = varStore.data();
    varsSize = static_cast<int32_t>(varStore.size() * 2);
    CVars.assign(20, 0);
    // All ten world objects start unbound (actorIndex -1); the loop below then binds actor 0 to
    // object 0 and actor 1 to object 2, both ways round.
    worldObj.assign(10, WorldObj{});
    for (WorldObj& o : worldObj)
        o.actorIndex = -1;
    worldObjCount = 10;
    for (int slot : {0, 1}) {
        actorTable[slot] = Actor{};
        actorTable[slot].worldObjIndex = static_cast<int16_t>(slot == 0 ? 0 : 2);
        worldObj[slot == 0 ? 0 : 2].actorIndex = static_cast<int16_t>(slot);
    }
    lifeStepLimit = 10000;

    // Logs of registration and of the interpreter to /dev/null.
    fflush(stdout);
    const int savedOut = dup(1);
    const int devNull = ::open("/dev/null", O_WRONLY);
    dup2(devNull, 1);
    gameConfig.enableNativeLifeScripts = true;
    initNativeLifeScripts();
    // A copy taken once registration is done, so both roads walk the same lives in ascending
    // number.
    const std::map<int, NativeLifeScript> registry = nativeLifeScripts;

    // The flag is set before the clock starts; 20 rounds over every registered life, with the
    // current actor reset to slot 0 before each call, giving mean ns per call (50 lives make 1,000
    // calls).
    auto timeRoad = [&](bool native) {
        gameConfig.enableNativeLifeScripts = native;
        const auto start = std::chrono::steady_clock::now();
        long calls = 0;
        for (int round = 0; round < 20; ++round)
            for (const auto& entry : registry) {
                currentActor = &actorTable[0];
                currentActorIndex = 0;
                processLife(entry.first, false);
                ++calls;
            }
        const double ns = std::chrono::duration<double, std::nano>(std::chrono::steady_clock::now() - start).count();
        // With nothing registered there are no calls, and the road reports 0 rather than dividing
        // by zero.
        return calls ? ns / static_cast<double>(calls) : 0.0;
    };
    double bytecodeNs = 0, nativeNs = 0;
    long runs = 0;
    // Each iteration times bytecode first, then native; the per-call means are summed here and
    // divided by runs for the counters.
    for (auto _ : state) {
        bytecodeNs += timeRoad(false);
        nativeNs += timeRoad(true);
        ++runs;
    }
    fflush(stdout);
    dup2(savedOut, 1);
    close(savedOut);
    close(devNull);
    // Nothing registered would time two empty loops.
    requireWork(state, admitted > 0 && registry.size() == admitted && runs > 0,
                "the fixture's admitted lives were not all registered and run");
    state.counters["lives"] = static_cast<double>(registry.size());
    state.counters["bytecodeNsPerCall"] = runs ? bytecodeNs / static_cast<double>(runs) : 0;
    state.counters["nativeNsPerCall"] = runs ? nativeNs / static_cast<double>(runs) : 0;
    // Above 1 when the native road is faster: 300 ns against 100 ns gives 3.
    state.counters["bytecodeOverNative"] = nativeNs > 0 ? bytecodeNs / nativeNs : 0;
    // vars points into varStore, which dies on return, so it and the other globals are cleared for
    // any benchmark run after this one.
    gameConfig.enableNativeLifeScripts = false;
    nativeLifeScripts.clear();
    delete lifeHqrCache;
    lifeHqrCache = nullptr;
    dataFolderPath.clear();
    vars = nullptr;
    varsSize = 0;
}
BENCHMARK(BM_NativeAgainstBytecode)->Unit(benchmark::kMillisecond);

}  // namespace
