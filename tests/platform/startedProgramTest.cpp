// The owner of a program a test starts (tests/fixtures/startedProgram.h):
// whatever way the test leaves, nothing it started goes on running.
#include "startedProgram.h"

#include <gtest/gtest.h>
#include <gtest/gtest-spi.h>

#include <csignal>
#include <cstdio>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

#include "support.h"

namespace fs = std::filesystem;

namespace {

// Alive: not gone, not a zombie waiting for init.
bool runs(long pid)
{
    const std::string stat = fx::readText("/proc/" + std::to_string(pid) + "/stat");
    const size_t state = stat.rfind(") ");
    return state != std::string::npos && stat[state + 2] != 'Z' && stat[state + 2] != 'X';
}

// The pid a started shell wrote into the file, once it wrote it.
long writtenPid(fx::StartedProgram& program, const fs::path& file)
{
    const auto written = [&] {
        const std::string text = fx::readText(file);
        return !text.empty() && text.back() == '\n';
    };
    // Read again: the program may have written it and ended between two looks.
    program.waitUntil(written, fx::kSlowMachineWait);
    return written() ? std::stol(fx::readText(file)) : 0;
}

// "child.txt" gets the pid of a sleep the shell started in the background.
TEST(StartedProgram, LeavingScopeEndsTheProgramAndWhatItStarted)
{
    struct Case {
        const char* name;
        const char* script;
    };
    const Case cases[] = {
        {"waiting for its own sleep", "sleep 600 & echo $! > child.txt; sleep 600"},
        {"ignoring SIGTERM, as its children do", "trap '' TERM; sleep 600 & echo $! > child.txt; sleep 600"},
        {"ended, its child left behind", "sleep 600 & echo $! > child.txt"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fx::DataFolder dir;
        pid_t shell = 0;
        long child = 0;
        {
            fx::StartedProgram program({"/bin/sh", "-c", c.script}, dir.str());
            shell = program.pid();
            child = writtenPid(program, dir.path() / "child.txt");
            ASSERT_GT(child, 0);
            EXPECT_TRUE(runs(child));
        }
        EXPECT_FALSE(runs(child));
        // Reaped: no zombie of the test's is left, and its number is free.
        EXPECT_EQ(waitpid(shell, nullptr, WNOHANG), -1);
    }
}

TEST(StartedProgram, AProgramIgnoringSigtermIsKilledAfterTheGrace)
{
    fx::DataFolder dir;
    fx::StartedProgram program({"/bin/sh", "-c", "trap '' TERM; echo $$ > shell.txt; while :; do sleep 1; done"},
                               dir.str());
    ASSERT_GT(writtenPid(program, dir.path() / "shell.txt"), 0);
    const int status = program.end(std::chrono::milliseconds(200));
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << status;
}

// Read by the statement below, which may not see the test's locals.
std::string s_childFile;
long s_child = 0;

TEST(StartedProgram, AFailedAssertionEndsTheProgram)
{
    fx::DataFolder dir;
    s_childFile = (dir.path() / "child.txt").string();
    s_child = 0;
    EXPECT_FATAL_FAILURE(
        {
            fx::StartedProgram program({"/bin/sh", "-c", "sleep 600 & echo $! > child.txt; sleep 600"},
                                       fs::path(s_childFile).parent_path().string());
            s_child = writtenPid(program, s_childFile);
            FAIL() << "failing on purpose";
        },
        "failing on purpose");
    ASSERT_GT(s_child, 0);
    EXPECT_FALSE(runs(s_child));
}

// A test killed by its time limit takes its programs with it.
TEST(StartedProgram, AProgramDiesWithTheTestThatStartedIt)
{
    fx::DataFolder dir;
    const std::string file = (dir.path() / "inner.txt").string();
    fx::StartedProgram test([&] {
        fx::StartedProgram inner({"/bin/sleep", "600"});
        if (FILE* f = fopen(file.c_str(), "w")) {
            fprintf(f, "%d\n", inner.pid());
            fclose(f);
        }
        pause();
    });
    const long inner = writtenPid(test, file);
    ASSERT_GT(inner, 0);
    test.kill();
    // Out of the test's group: only its parent's death reaches it.
    EXPECT_TRUE(fx::waitUntil([&] { return !runs(inner); }));
}

// The status seen while the program is unreaped is the one reaping gives.
TEST(StartedProgram, StatusBeforeReapingIsTheReapedOne)
{
    struct Case {
        const char* script;
        int exitCode;
        int signal;
    };
    const Case cases[] = {{"exit 3", 3, 0}, {"exit 0", 0, 0}, {"kill -TERM $$", -1, SIGTERM}, {"kill -KILL $$", -1, SIGKILL}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.script);
        fx::StartedProgram program({"/bin/sh", "-c", c.script});
        ASSERT_TRUE(program.waitFor(fx::kSlowMachineWait));
        const int seen = program.status();
        EXPECT_EQ(program.exitCode(), c.exitCode);
        EXPECT_EQ(program.termSignal(), c.signal);
        EXPECT_EQ(program.end(), seen);
    }
}

} // namespace
