#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <regex>
#include <sstream>
#include <string>
#include <filesystem>
#include <sys/wait.h>
#include <unistd.h>

#include "startedProgram.h"
#include "support.h"

namespace {

namespace fs = std::filesystem;

std::string runTool(const std::string& command)
{
    std::string out;
    FILE* p = popen(command.c_str(), "r");
    if (!p) return out;
    char buf[512];
    while (fgets(buf, sizeof buf, p)) out += buf;
    pclose(p);
    return out;
}

unsigned long long symbolOffset(const std::string& program, const std::string& symbol)
{
    std::string out = runTool("nm " + program + " | grep ' " + symbol + "$'");
    return out.empty() ? 0 : std::stoull(out.substr(0, out.find(' ')), nullptr, 16);
}

TEST(CrashHandler, FaultWritesReportWithStackWalkAndEnds)
{
    struct Case { const char* thread; const char* kind; int exitCode; const char* logLine; const char* box; };
    const Case cases[] = {
        {"main", "UNHANDLED", 128 + 11, "CRITICAL: Unhandled exception 0xC0000005 - stack trace written to crash_log.txt\n",
         "Critical Error\nA critical error has occurred (0xC0000005).\n\nDetails have been logged to crash_log.txt and "
         "kesto.log\n\nThe application will now terminate."},
        {"game", "VrexMainThread", 255, "ERROR: Access violation in VrexMainThread - full stack trace written to crash_log.txt\n",
         nullptr},
    };
    std::string probe = fx::builtProgram("crashProbe");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.thread);
        fx::DataFolder dir;
        int status = fx::runProgram({probe, c.thread}, dir.str());
        ASSERT_TRUE(WIFEXITED(status));
        EXPECT_EQ(WEXITSTATUS(status), c.exitCode);

        std::string log = fx::readText(dir.path() / "kesto.log");
        std::string report = fx::readText(dir.path() / "crash_log.txt");
        EXPECT_NE(log.find(c.logLine), std::string::npos) << log;
        EXPECT_EQ(log.find("probe survived"), std::string::npos);

        // The box comes from the crash helper, another process, once the
        // report is over: runProgram waits for it as it is in the probe's
        // process group.
        const std::string box = fx::readText(dir.path() / "crashBox.txt");
        if (c.box) {
            std::smatch pids;
            ASSERT_TRUE(std::regex_search(log, pids, std::regex(R"(probe pid (\d+))")));
            ASSERT_EQ(box.rfind("pid ", 0), 0u) << box;
            EXPECT_NE(box.substr(4, box.find('\n') - 4), pids[1].str());
            EXPECT_EQ(box.substr(box.find('\n') + 1), c.box);
        } else {
            EXPECT_FALSE(fs::exists(dir.path() / "crashBox.txt"));
        }
        EXPECT_EQ(report.rfind("=== Application Started - Exception Handler Active ===\n"
                               "Continue on heap corruption: NO\n"
                               "Vectored Exception Handler: REGISTERED\n\n", 0), 0u) << report;
        EXPECT_NE(report.find(std::string("\n=== ") + c.kind + " EXCEPTION: "), std::string::npos) << report;
        for (const char* line : {"Exception Code: 0xC0000005\n", "Type: ACCESS VIOLATION\n",
                                 "  Write at address 0x", "\nStack Trace:\n",
                                 "Events leading up to this error: see kesto.log\n",
                                 "=== End of Exception Report ===\n"})
            EXPECT_NE(report.find(line), std::string::npos) << line << "\n" << report;

        // The top frame is the faulting function, and addr2line agrees on
        // the address the report gives for it.
        std::smatch top;
        ASSERT_TRUE(std::regex_search(report, top, std::regex(R"(  \[0\] 0x([0-9A-F]{16}) - (\w+)\+0x[0-9A-F]+ \(([^)]*)\))")))
            << report;
        EXPECT_EQ(top[2].str(), "crashProbeFault");
        EXPECT_NE(top[3].str().find("crashProbe.cpp:"), std::string::npos);

        std::smatch where;
        ASSERT_TRUE(std::regex_search(log, where, std::regex("probe fault function at 0x([0-9a-f]+)")));
        unsigned long long runtime = std::stoull(where[1].str(), nullptr, 16);
        unsigned long long base = runtime - symbolOffset(probe, "crashProbeFault");
        unsigned long long pc = std::stoull(top[1].str(), nullptr, 16);
        char address[32];
        snprintf(address, sizeof address, "0x%llx", pc - base);
        std::string resolved = runTool("addr2line -f -e " + probe + " " + address);
        EXPECT_EQ(resolved.substr(0, resolved.find('\n')), "crashProbeFault") << resolved;
    }
}

// The fault path takes no lock and needs no answer: with the allocator's
// lock held by a parked thread, or a helper that cannot answer, the report is
// still whole and the program ends by itself, not cut short by the helper.
TEST(CrashHandler, ReportNeverWaitsOnLocksOrTheHelper)
{
    struct Case { const char* mode; const char* topFrame; };
    const Case cases[] = {
        {"mallocLock", R"(  \[0\] 0x[0-9A-F]{16} - crashProbeFault\+0x[0-9A-F]+ \([^)]*crashProbe.cpp:\d+\)\n)"},
        // No names without the helper: the module and the offset in it.
        {"stoppedHelper", R"(  \[0\] 0x[0-9A-F]{16} \((/[^)]*/crashProbe)\+0x([0-9A-F]+)\)\n)"},
    };
    std::string probe = fx::builtProgram("crashProbe");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mode);
        fx::DataFolder dir;
        // A report waiting on the stopped helper would never end: the wait
        // is a limit on that hang. The owner ends the stopped helper, left
        // in the probe's process group.
        fx::StartedProgram program({probe, c.mode}, dir.str());
        ASSERT_TRUE(program.waitFor(fx::kSlowMachineWait)) << "the report hangs";
        std::string log = fx::readText(dir.path() / "kesto.log");
        ASSERT_TRUE(program.exited()) << "ended by signal " << program.termSignal() << "\n" << log;
        EXPECT_EQ(program.exitCode(), 128 + 11);
        EXPECT_NE(log.find("CRITICAL: Unhandled exception 0xC0000005 - stack trace written to crash_log.txt\n"),
                  std::string::npos) << log;
        std::string report = fx::readText(dir.path() / "crash_log.txt");
        EXPECT_NE(report.find("\n=== UNHANDLED EXCEPTION: "), std::string::npos) << report;
        EXPECT_NE(report.find("Events leading up to this error: see kesto.log\n=== End of Exception Report ===\n"),
                  std::string::npos) << report;
        std::smatch top;
        ASSERT_TRUE(std::regex_search(report, top, std::regex(c.topFrame))) << report;
        if (top.size() > 2) {
            EXPECT_EQ(top[1].str(), probe);
            unsigned long long offset = std::stoull(top[2].str(), nullptr, 16);
            // Inside the faulting function: nm gives its start and size.
            std::string symbol = runTool("nm -S " + probe + " | grep ' crashProbeFault$'");
            ASSERT_FALSE(symbol.empty());
            std::istringstream fields(symbol);
            std::string start, size;
            fields >> start >> size;
            unsigned long long function = std::stoull(start, nullptr, 16);
            EXPECT_GE(offset, function);
            EXPECT_LT(offset, function + std::stoull(size, nullptr, 16));
        }
    }
}

// A report that does not finish (the fault path blocked for good) is ended
// by the crash helper, which notes it in the report.
TEST(CrashHandler, HelperEndsAReportThatDoesNotFinish)
{
    fx::DataFolder dir;
    const auto start = std::chrono::steady_clock::now();
    fx::StartedProgram program({fx::builtProgram("crashProbe"), "stuckReport"}, dir.str());
    ASSERT_TRUE(program.waitFor(fx::kSlowMachineWait)) << "the helper did not end the report";
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    EXPECT_EQ(program.termSignal(), SIGKILL);
    // The helper gives the report 4.5 s first: a slow machine only adds to it.
    EXPECT_GT(seconds, 4.0);
    EXPECT_NE(fx::readText(dir.path() / "crash_log.txt")
                  .find("Report cut short: the program did not finish it in time and was ended\n"),
              std::string::npos);
}

} // namespace
