// The engine program started black-box on the synthetic data of each game,
// as a plain folder and as a CD image, up to the game's start sequence.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "games.h"
#include "support.h"

namespace fs = std::filesystem;

namespace {

// The first line the start sequence of a game prints.
const char* const kStartSequenceLine = "[MAIN] Start sequence";

struct KestoRun {
    int exitCode = -1;
    bool stopped = false;   // stopped from here once the start sequence ran
    std::string log;
};

// Kesto is copied into program/ so that its "UserData" lands there. The run
// ends by itself (its exit code kept), or is stopped with exit code 0 a moment
// after the log shows the game's start sequence (which runs until the player
// quits).
KestoRun runKesto(const fx::DataFolder& program, const fs::path& dataFolder, std::vector<std::string> args,
                  const fs::path& logFolder)
{
    const fs::path exe = program.path() / "Kesto";
    std::error_code ec;
    if (!fs::exists(exe))
        fs::copy_file(VREX_KESTO, exe, ec);
    args.insert(args.begin(), exe.string());
    args.push_back("--data");
    args.push_back(dataFolder.string());
    const std::string outFile = (program.path() / "kesto.out").string();
    fflush(nullptr);
    const pid_t pid = fork();
    if (pid == 0) {
        if (chdir(dataFolder.c_str()) != 0)
            _exit(126);
        const int fd = open(outFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (fd >= 0) {
            dup2(fd, 1);
            dup2(fd, 2);
            close(fd);
        }
        std::vector<char*> argv;
        for (std::string& a : args)
            argv.push_back(a.data());
        argv.push_back(nullptr);
        execv(argv[0], argv.data());
        _exit(127);
    }
    KestoRun run;
    int status = 0;
    int graceLeft = 30;   // polls after the start line: a crash right after it still shows
    for (int waited = 0; waited < 3000; ++waited) {   // 30 s
        if (waitpid(pid, &status, WNOHANG) == pid) {
            // Ended by itself, before or after its start sequence: its own
            // exit code; a signal (a crash) reads as 128 + its number.
            run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
            break;
        }
        if (fx::readText(logFolder / "kesto.log").find(kStartSequenceLine) != std::string::npos && --graceLeft < 0) {
            run.exitCode = 0;
            run.stopped = true;
            kill(pid, SIGKILL);
            waitpid(pid, &status, 0);
            break;
        }
        usleep(10000);
    }
    if (run.exitCode == -1) {
        kill(pid, SIGKILL);
        waitpid(pid, &status, 0);
    }
    run.log = fx::readText(logFolder / "kesto.log");
    return run;
}

const char* userFolderOf(int game)
{
    static const char* const names[] = {"NCTV1", "VETH", "NCTV2", "NCTV3", ""};
    return names[game];
}

void expectInOrder(const std::string& log, const std::vector<std::string>& lines)
{
    size_t pos = 0;
    for (const std::string& line : lines) {
        const size_t found = log.find(line, pos);
        EXPECT_NE(found, std::string::npos) << "missing or out of order: " << line << "\n" << log;
        if (found != std::string::npos)
            pos = found + line.size();
    }
}

TEST(KestoStart, EachGameFromAFolderAndACdImage)
{
    for (int game = 0; game <= 4; ++game) {
        for (bool image : {false, true}) {
            if (image && game == fx::kQuenmar)
                continue;   // the engine looks for the series' discs only
            SCOPED_TRACE(testing::Message() << fx::gameTitle(game) << (image ? " from a CD image" : " from a folder"));
            fx::DataFolder program, data;
            const fx::GameDataOptions options{.game = game, .languages = {"ENGLISH", "FRANCAIS"}};
            if (image)
                fx::makeGameCdImage(data.path(), options);
            else
                fx::makeGameFolder(data.path(), options);
            std::vector<std::string> args = {"--lang", "francais"};
            if (*fx::gameLaunchKey(game)) {
                args.insert(args.begin(), fx::gameLaunchKey(game));
                args.insert(args.begin(), "--game");
            }
            const fs::path logFolder =
                game == fx::kQuenmar ? data.path() : program.path() / "UserData" / userFolderOf(game);
            const KestoRun run = runKesto(program, data.path(), args, logFolder);
            if (run.stopped) {
                EXPECT_EQ(run.exitCode, 0) << run.log;
            } else {
                // Ended by itself after its start sequence: on a world file the
                // synthetic data lacks, with the fatal line and exit code 1.
                EXPECT_EQ(run.exitCode, 1) << run.log;
                const size_t start = run.log.find(kStartSequenceLine);
                EXPECT_NE(run.log.find("\n[FILE] Error: ", start == std::string::npos ? 0 : start), std::string::npos)
                    << run.log;
            }
            const std::string key = *fx::gameLaunchKey(game) ? fx::gameLaunchKey(game) : "(default)";
            expectInOrder(run.log, {
                                       std::string("[MAIN] ") + fx::gameTitle(game) + "\n",
                                       "[MAIN] Launch options: game=" + key + " lang=FRANCAIS\n",
                                       "[MAIN] Language: FRANCAIS\n",
                                       kStartSequenceLine,
                                   });
            // Only the start-up counts: the run is stopped while its start sequence goes on.
            const std::string startUp = run.log.substr(0, run.log.find(kStartSequenceLine));
            EXPECT_EQ(startUp.find("[FILE] Error"), std::string::npos) << run.log;
        }
    }
}

TEST(KestoStart, EmptyFolderEndsWithTheFatalLines)
{
    fx::DataFolder program, data;
    const KestoRun run = runKesto(program, data.path(), {}, data.path());
    EXPECT_EQ(run.exitCode, 1) << run.log;
    expectInOrder(run.log, {"[MAIN] FATAL: Game detection failed...\n",
                            "[FILE] Error: no game was found in the data folder\n"});
    EXPECT_EQ(run.log.find("[SDL] The game thread ended"), std::string::npos) << run.log;
}

} // namespace
