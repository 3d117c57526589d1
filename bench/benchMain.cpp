// The benchmarks' main: a run that reported an error (the work it timed did
// not happen, see benchCheck.h) ends with exit code 1, so ctest fails it.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <unistd.h>

#include "benchCheck.h"

namespace {

class CheckingReporter : public benchmark::ConsoleReporter {
public:
    using benchmark::ConsoleReporter::ConsoleReporter;
    void ReportRuns(const std::vector<Run>& runs) override
    {
        for (const Run& run : runs)
            if (run.error_occurred)
                failed = true;
        benchmark::ConsoleReporter::ReportRuns(runs);
    }
    bool failed = false;
};

} // namespace

void (*benchSummary)() = nullptr;

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    CheckingReporter reporter(isatty(STDOUT_FILENO) ? benchmark::ConsoleReporter::OO_ColorTabular
                                                    : benchmark::ConsoleReporter::OO_Tabular);
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    if (benchSummary)
        benchSummary();
    if (reporter.failed) {
        fprintf(stderr, "[BENCH] a benchmark did not do the work it times\n");
        return 1;
    }
    return 0;
}
