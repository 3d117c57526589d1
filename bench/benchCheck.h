#pragma once
// A benchmark checks that the work it timed happened: requireWork ends the
// run with an error otherwise, and the benchmarks' main then exits with 1.
#include <benchmark/benchmark.h>

#include <string>

inline bool requireWork(benchmark::State& state, bool done, const std::string& what)
{
    if (!done)
        state.SkipWithError(("not done: " + what).c_str());
    return done;
}

// Printed after every benchmark has run, when set (by a static initialiser).
extern void (*benchSummary)();
