/*
 * Starts the shellProbe program as a child process in a fresh game folder and judges the engine
 * shell by its exit status, kesto.log and crash_log.txt. startProbe prepares the folder and
 * launches the child with PROBE_MODE and PROBE_FRAMES set. waitProbe collects the status and the
 * log once the child has ended or been killed, while waitForLine polls the log as the child runs.
 * Each temporary folder is used for one probe run.
 */
#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

#include "games.h"
#include "startedProgram.h"
#include "support.h"

namespace {

struct ProbeRun {
    int status = 0;
    std::string log;
};

// Builds a game folder in dir and starts the probe there. With closeStandardStreams the child
// closes stdout and stderr before exec, so its output can reach only the log file.
fx::StartedProgram startProbe(const fx::DataFolder& dir, const char* mode, int frames, bool closeStandardStreams = false)
{
    const std::string probe = fx::builtProgram("shellProbe");
    const std::string frameCount = std::to_string(frames);
    // The engine recognises and loads a game before its game body runs.
    // Quenmar's data marks no series game, so the logs stay in this folder.
    fx::makeGameFolder(dir.path(), {.game = fx::kQuenmar});
    return fx::StartedProgram([&] {
        // This runs in the started child. _exit leaves without running the parent's atexit
        // handlers or static destructors, and 126 marks a failed chdir.
        if (chdir(dir.str().c_str()) != 0) _exit(126);
        setenv("PROBE_MODE", mode, 1);
        setenv("PROBE_FRAMES", frameCount.c_str(), 1);
        if (closeStandardStreams) {
            close(STDOUT_FILENO);
            close(STDERR_FILENO);
        }
        execl(probe.c_str(), probe.c_str(), "--data", dir.str().c_str(), static_cast<char*>(nullptr));
    });
}

// The probe's end by itself; a probe still running after the wait is ended
// by its owner and shows as killed.
ProbeRun waitProbe(const fx::DataFolder& dir, fx::StartedProgram& probe)
{
    ProbeRun run;
    // A probe that ends by itself within kSlowMachineWait gives its own status. Otherwise kill
    // ends it, and the status shows the kill, which fails the WIFEXITED checks.
    run.status = probe.waitFor(fx::kSlowMachineWait) ? probe.end() : probe.kill();
    run.log = fx::readText(dir.path() / "kesto.log");
    return run;
}

bool waitForLine(const fx::DataFolder& dir, fx::StartedProgram& probe, const std::string& line)
{
    // Polls kesto.log until the line appears or kSlowMachineWait runs out.
    return probe.waitUntil(
        [&] { return fx::readText(dir.path() / "kesto.log").find(line) != std::string::npos; }, fx::kSlowMachineWait);
}

TEST(Shell, RunsFramesInLockStepAndEndsCleanlyOnSigterm)
{
    fx::DataFolder dir;
    fx::StartedProgram probe = startProbe(dir, "frames", 30);
    // In frames mode the probe never returns by itself, so the test waits for the 30-frame line
    // and then ends it with SIGTERM, which must still give exit code 0.
    ASSERT_TRUE(waitForLine(dir, probe, "[MAIN] probe: 30 frames")) << fx::readText(dir.path() / "kesto.log");
    probe.signal(SIGTERM);
    ProbeRun run = waitProbe(dir, probe);
    EXPECT_NE(run.log.find("[MAIN] probe: frames out of step: 0\n[MAIN] probe: 30 frames, "), std::string::npos)
        << run.log;
    ASSERT_TRUE(WIFEXITED(run.status)) << run.log;
    EXPECT_EQ(WEXITSTATUS(run.status), 0) << run.log;
    // rfind with position 0 checks that the log begins with the start banner.
    EXPECT_EQ(run.log.rfind("=== Kesto log started ", 0), 0u) << run.log;
    for (const char* line : {"[SDL] Log file: kesto.log (previous session: kesto.prev.log)\n",
                             "[SDL] Exception handler initialized - crash logs will be written to crash_log.txt\n",
                             "[SDL] Compiled the "})
        EXPECT_NE(run.log.find(line), std::string::npos) << line;
    std::string crashLog = fx::readText(dir.path() / "crash_log.txt");
    EXPECT_EQ(crashLog.rfind("=== Application Started - Exception Handler Active ===\n", 0), 0u) << crashLog;
}

TEST(Shell, GameThreadResultBecomesExitCode)
{
    struct Case { const char* mode; int exitCode; const char* line; };
    // A return of 0 from the game flow exits with 0, while an exception on either thread exits
    // with 255 and logs its message.
    const Case cases[] = {
        {"return", 0, "[SDL] The game thread ended (result 0): closing the window\n"},
        {"throw", 255, "[SDL] CRITICAL: Unhandled C++ exception on game thread: probe failure\n"},
        {"mainThrow", 255, "CRITICAL: Unhandled C++ exception on main thread: probe failure on the main thread\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mode);
        fx::DataFolder dir;
        fx::StartedProgram probe = startProbe(dir, c.mode, 5);
        ProbeRun run = waitProbe(dir, probe);
        ASSERT_TRUE(WIFEXITED(run.status)) << run.log;
        EXPECT_EQ(WEXITSTATUS(run.status), c.exitCode) << run.log;
        EXPECT_NE(run.log.find(c.line), std::string::npos) << run.log;
        // Every end goes through exitProgram: no exit-time destructors while
        // other threads may still use what they free.
        EXPECT_EQ(run.log.find("static destructor ran"), std::string::npos) << run.log;
    }
}

TEST(Shell, LogsToTheFileWhenStartedWithoutStandardStreams)
{
    fx::DataFolder dir;
    fx::StartedProgram probe = startProbe(dir, "return", 2, true);
    ProbeRun run = waitProbe(dir, probe);
    ASSERT_TRUE(WIFEXITED(run.status)) << run.log;
    EXPECT_EQ(WEXITSTATUS(run.status), 0) << run.log;
    EXPECT_EQ(run.log.rfind("=== Kesto log started ", 0), 0u) << run.log;
    for (const char* line : {"[SDL] Log file: kesto.log (previous session: kesto.prev.log)\n",
                             "[MAIN] probe: 2 frames", "[SDL] The game thread ended (result 0): closing the window\n"})
        EXPECT_NE(run.log.find(line), std::string::npos) << line << "\n" << run.log;
}

TEST(Shell, SecondStartKeepsThePreviousLog)
{
    fx::DataFolder dir;
    // The existing kesto.log must become kesto.prev.log, replacing the older copy, before the new
    // run writes kesto.log.
    dir.write("kesto.prev.log", "older\n");
    dir.write("kesto.log", "first run\n");
    fx::StartedProgram probe = startProbe(dir, "return", 2);
    ProbeRun run = waitProbe(dir, probe);
    EXPECT_EQ(fx::readText(dir.path() / "kesto.prev.log"), "first run\n");
    EXPECT_NE(run.log.find("[MAIN] probe: 2 frames"), std::string::npos) << run.log;
}

} // namespace
