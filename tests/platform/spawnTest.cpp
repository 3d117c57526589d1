#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <sstream>
#include <string>
#include <thread>
#include <unistd.h>

#include "os/spawn.h"
#include "startedProgram.h"
#include "support.h"

namespace fs = std::filesystem;

namespace {

// The started program writes "pid session" once it runs, then sleeps.
const char* const kReportSession = "echo $$ $(cut -d' ' -f6 /proc/$$/stat) > started.txt; exec sleep 60";

// A program in a session of its own is out of its starter's process group:
// the test ends it itself.
struct KillOnLeave {
    long pid = 0;
    ~KillOnLeave()
    {
        if (pid > 0) kill(static_cast<pid_t>(pid), SIGKILL);
    }
};

TEST(SpawnDetached, StartedProgramOutlivesTheHangUpOfItsStarter)
{
    fx::DataFolder dir;
    // The starter stands for the launcher in a terminal: a process group that
    // the terminal's hang-up reaches as a whole.
    fx::StartedProgram starter([&] {
        if (os::spawnDetached("/bin/sh", {"sh", "-c", kReportSession}, dir.str()) != 0) _exit(1);
        pause();
        _exit(0);
    });
    ASSERT_TRUE(starter.started());

    const fs::path startedFile = dir.path() / "started.txt";
    std::string started;
    const bool reported = starter.waitUntil(
        [&] {
            started = fx::readText(startedFile);
            return !started.empty() && started.back() == '\n';
        },
        fx::kSlowMachineWait);
    ASSERT_TRUE(reported) << "exit status " << starter.status();
    KillOnLeave program;
    long session = 0;
    std::istringstream(started) >> program.pid >> session;
    ASSERT_GT(program.pid, 0) << started;
    EXPECT_EQ(session, program.pid) << "the program leads a session of its own";
    EXPECT_NE(session, static_cast<long>(getsid(0)));

    kill(-starter.pid(), SIGHUP);
    ASSERT_TRUE(starter.waitFor(fx::kSlowMachineWait));
    EXPECT_EQ(starter.termSignal(), SIGHUP);
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    // A hung-up program may linger as a zombie until it is reaped: read its state.
    std::string stat = fx::readText("/proc/" + std::to_string(program.pid) + "/stat");
    size_t state = stat.rfind(") ");
    ASSERT_NE(state, std::string::npos) << "the started program was hung up with its starter";
    EXPECT_NE(stat[state + 2], 'Z') << "the started program was hung up with its starter";
}

} // namespace
