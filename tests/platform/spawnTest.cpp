#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

#include "os/spawn.h"
#include "support.h"

namespace {

// The started program writes "pid session" once it runs, then sleeps.
const char* const kReportSession = "echo $$ $(cut -d' ' -f6 /proc/$$/stat) > started.txt; exec sleep 20";

bool waitForFile(const std::filesystem::path& path, std::string& text)
{
    for (int i = 0; i < 250; ++i) {
        text = fx::readText(path);
        if (!text.empty() && text.back() == '\n') return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return false;
}

TEST(SpawnDetached, StartedProgramOutlivesTheHangUpOfItsStarter)
{
    fx::DataFolder dir;
    // The starter stands for the launcher in a terminal: a process group that
    // the terminal's hang-up reaches as a whole.
    pid_t starter = fork();
    if (starter == 0) {
        setpgid(0, 0);
        int error = os::spawnDetached("/bin/sh", {"sh", "-c", kReportSession}, dir.str());
        if (error) _exit(1);
        pause();
        _exit(0);
    }
    ASSERT_GT(starter, 0);
    setpgid(starter, starter);

    std::string started;
    ASSERT_TRUE(waitForFile(dir.path() / "started.txt", started));
    long pid = 0, session = 0;
    std::istringstream(started) >> pid >> session;
    ASSERT_GT(pid, 0) << started;
    EXPECT_EQ(session, pid) << "the program leads a session of its own";
    EXPECT_NE(session, static_cast<long>(getsid(0)));

    kill(-starter, SIGHUP);
    int status = 0;
    waitpid(starter, &status, 0);
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGHUP);
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    // A hung-up program may linger as a zombie until it is reaped: read its state.
    std::string stat = fx::readText("/proc/" + std::to_string(pid) + "/stat");
    size_t state = stat.rfind(") ");
    ASSERT_NE(state, std::string::npos) << "the started program was hung up with its starter";
    EXPECT_NE(stat[state + 2], 'Z') << "the started program was hung up with its starter";
    kill(static_cast<pid_t>(pid), SIGKILL);
}

} // namespace
