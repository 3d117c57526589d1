// processLife on a synthetic 1,000-instruction script run once for each of
// 50 actors: ns per instruction, and a count of heap allocations made while
// the scripts run (expected 0).
#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdlib>
#include <new>
#include <string>
#include <vector>

#include "benchCheck.h"
#include "data/detect.h"
#include "data/engineData.h"
#include "fixtures/lifeAsm.h"
#include "life/life.h"
#include "world/actors.h"
#include "world/world.h"

namespace {

// Counts every call of the replaced global operator new below, for the whole program; the
// benchmark reads it before and after the script runs and keeps only the difference.
std::atomic<long> s_allocations{0};

}  // namespace

// Replaces the global operator new, so allocations outside the timed scripts count too. A
// zero-byte request asks malloc for 1 byte, so it still gets a distinct pointer, and a failed
// malloc throws as the standard operator does.
void* operator new(size_t n)
{
    ++s_allocations;
    if (void* p = malloc(n ? n : 1))
        return p;
    throw std::bad_alloc();
}
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wpragmas"
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
// Both deletes hand memory back to free, matching the malloc in the replaced new.
void operator delete(void* p) noexcept { free(p); }
void operator delete(void* p, size_t) noexcept { free(p); }
#pragma GCC diagnostic pop

namespace {

constexpr int kInstructions = 1000;

// A block of 10 instructions, repeated: conditions on own and other
// objects' fields, variable arithmetic, SWITCH/CASE and jumps. Every test
// holds, so all 1,000 instructions run.
std::string makeScript()
{
    std::string s;
    // 100 blocks of 10 instructions make the 1,000.
    for (int i = 0; i < kInstructions / 10; ++i) {
        const std::string n = std::to_string(i);
        // The other object runs from 1 to 49: block 50 gives 50 % 49 + 1 = obj2, so object 0 is
        // never the other.
        const int other = 1 + i % 49;
        // Labels carry the block number, so each block's jumps land at its own end, for example A7
        // in block 7.
        s += "IF_EGAL ANIM, #-1, A" + n + "; INC 3; A" + n + ": ";
        s += "IF_INF obj" + std::to_string(other) + ".DIST(0), #32767, B" + n + "; ADD 4, #2; B" + n + ": ";
        s += "VAR 5, COL_BY; SWITCH #7; CASE 7, C" + n + "; SUB 6, #1; C" + n + ": ";
        s += "MULTI_CASE 3, 1, 2, 7, D" + n + "; GOTO D" + n + "; D" + n + ": ";
    }
    return s + "END";
}

void setUpWorld(std::vector<int16_t>& store)
{
    gameId = 0;
    // The first kActorSlotCount objects are tied to actor slots; the rest hold -1 and have no
    // actor.
    worldObj.assign(60, WorldObj{});
    for (int i = 0; i < 60; ++i)
        worldObj[i].actorIndex = static_cast<int16_t>(i < kActorSlotCount ? i : -1);
    for (int i = 0; i < kActorSlotCount; ++i) {
        actorTable[i] = Actor{};
        actorTable[i].worldObjIndex = static_cast<int16_t>(i);
        actorTable[i].worldX = static_cast<int16_t>(i * 10);
    }
    // varsSize counts bytes, 2 per int16_t: 100 variables give 200.
    store.assign(100, 0);
    vars = store.data();
    varsSize = static_cast<int32_t>(store.size() * 2);
    CVars.assign(20, 0);
}

void BM_ProcessLife50Actors(benchmark::State& state)
{
    std::vector<int16_t> store;
    setUpWorld(store);
    const fx::Bytes script = fx::assembleLife(makeScript());
    long allocations = 0;
    int64_t shortRuns = 0;
    for (auto _ : state) {
        const long before = s_allocations.load();
        store[3] = 0;
        for (int slot = 0; slot < kActorSlotCount; ++slot) {
            currentActor = &actorTable[slot];
            currentActorIndex = slot;
            runLifeScript(1, false, script.data(), script.size());
        }
        // Only allocations made while the 50 scripts run are added, not those of the benchmark
        // loop.
        allocations += s_allocations.load() - before;
        // INC 3 opens each of the 100 blocks: 100 a script, 50 scripts.
        shortRuns += store[3] != 100 * kActorSlotCount;
    }
    requireWork(state, shortRuns == 0, "a script did not run all its instructions");
    state.SetItemsProcessed(state.iterations() * kActorSlotCount * kInstructions);
    // kIsRate divides the instruction count by the elapsed time, and kInvert turns that rate into
    // time per instruction.
    state.counters["ns/instr"] = benchmark::Counter(
        static_cast<double>(state.iterations()) * kActorSlotCount * kInstructions,
        benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    state.counters["allocs"] = static_cast<double>(allocations);
    // vars pointed into the local store, which is destroyed on return.
    vars = nullptr;
}
BENCHMARK(BM_ProcessLife50Actors)->Unit(benchmark::kMicrosecond);

}  // namespace
