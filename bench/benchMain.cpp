// The benchmarks' main: a run that reported an error (the work it timed did
// not happen, see benchCheck.h) ends with exit code 1, so ctest fails it.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <memory>
#include <vector>

#include "benchCheck.h"

namespace {

// Watches the runs on their way to the reporter that --benchmark_format
// picks (console by default).
class CheckingReporter : public benchmark::BenchmarkReporter {
public:
    bool ReportContext(const Context& context) override { return shown->ReportContext(context); }
    void ReportRuns(const std::vector<Run>& runs) override
    {
        for (const Run& run : runs)
            if (run.error_occurred)
                failed = true;
        shown->ReportRuns(runs);
    }
    void Finalize() override { shown->Finalize(); }

    bool failed = false;

private:
    std::unique_ptr<benchmark::BenchmarkReporter> shown{benchmark::CreateDefaultDisplayReporter()};
};

} // namespace

void (*benchSummary)() = nullptr;

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    CheckingReporter reporter;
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
