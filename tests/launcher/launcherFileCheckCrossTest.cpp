// The launcher's check of the game files as Debian's tools see it: strace
// shows that a second check of an unchanged folder opens no game file, and
// 7-Zip's CRC-32 agrees with the result lines.
#include <sys/wait.h>

#include <fstream>

#include "launcherTestSupport.h"

namespace fs = std::filesystem;

namespace {

struct CheckRun {
    fx::DataFolder root, data;
    fs::path appFolder;
    CheckRun()
    {
        appFolder = root.path() / "app";
        fs::create_directories(appFolder);
        fs::copy_file(LAUNCHER_PROGRAM, appFolder / "Launcher");
        data.write("LISTBOD2.PAK", "x");
        data.write("EXTRA.PAK", std::string(70000, 'e'));
        data.write("OTHER.KVD", "other");
        std::ofstream(root.path() / "known.txt") << "0 LISTBOD2.PAK\n";
        std::ofstream(appFolder / "launcher.cfg") << "nctv1.dataFolder = \"" << data.str() << "\"\n";
        std::ofstream(appFolder / "script.txt") << "waitlog Game files:\nframes 2\nquit\n";
    }
    // One start of the launcher, under strace when trace is given.
    std::string start(const fs::path& trace = {})
    {
        std::vector<std::string> argv = {"/usr/bin/env", "SDL_VIDEO_DRIVER=dummy", "SDL_RENDER_DRIVER=software",
                                         "LAUNCHER_TEST_SCRIPT=" + (appFolder / "script.txt").string(),
                                         "LAUNCHER_TEST_KNOWN_FILES=" + (root.path() / "known.txt").string()};
        if (!trace.empty())
            argv.insert(argv.end(), {"strace", "-f", "-e", "trace=openat,open", "-o", trace.string()});
        argv.push_back((appFolder / "Launcher").string());
        const int status = fx::runProgram(argv);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
        return fx::readText(appFolder / "launcher.log");
    }
};

} // namespace

TEST(LauncherFileCheckCross, ASecondCheckOpensNoGameFile)
{
    FX_NEED_TOOL(fx::hasTool("strace"), "strace");
    CheckRun run;
    const fs::path first = run.root.path() / "first.txt", second = run.root.path() / "second.txt";
    const std::string log = run.start(first);
    EXPECT_NE(log.find("\nGame files: 2 are in no edition we know"), std::string::npos) << log;
    run.start(second);
    const std::string opened = fx::readText(first), reopened = fx::readText(second);
    for (const char* name : {"EXTRA.PAK", "OTHER.KVD"}) {
        const std::string path = "\"" + (run.data.path() / name).string() + "\"";
        EXPECT_NE(opened.find(path), std::string::npos) << name;   // the trace sees the reads
        EXPECT_EQ(reopened.find(path), std::string::npos) << name << "\n" << reopened;
    }
}

TEST(LauncherFileCheckCross, ResultLinesAgreeWith7Zip)
{
    FX_NEED_TOOL(fx::hasTool("7zz"), "7zz");
    CheckRun run;
    const std::string log = run.start();
    const fs::path out = run.root.path() / "7zz.txt";
    fx::runProgram({"/usr/bin/7zz", "h", "-scrcCRC32", (run.data.path() / "EXTRA.PAK").string()}, "", out.string());
    const std::string hashes = fx::readText(out);
    // "CRC32  for data:" and the value in upper-case hexadecimal.
    const size_t at = hashes.find("CRC32  for data:");
    ASSERT_NE(at, std::string::npos) << hashes;
    const size_t end = hashes.find('\n', at);
    const std::string crc = hashes.substr(end - 8, 8);
    EXPECT_NE(log.find("\n  EXTRA.PAK 70000 0x" + crc + "\n"), std::string::npos) << log << hashes;
}
