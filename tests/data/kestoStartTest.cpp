// The engine program started black-box on the synthetic data of each game,
// as a plain folder and as a CD image, up to the game's start sequence.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "games.h"
#include "kestoRun.h"
#include "support.h"

namespace fs = std::filesystem;

namespace {

// The first line the start sequence of a game prints.
const char* const kStartSequenceLine = "[MAIN] Start sequence";

struct KestoRun {
    int exitCode = -1;
    bool stopped = false;   // stopped from here once the start sequence ran
    bool timedOut = false;
    std::string log;
};

// Kesto is copied into program/ so that its "UserData" lands there. The run
// ends by itself (its exit code kept), or is stopped with exit code 0 a moment
// after the log shows the game's start sequence (which runs until the player
// quits).
KestoRun runKesto(const fx::DataFolder& program, const fs::path& dataFolder, std::vector<std::string> args,
                  const fs::path& logFolder)
{
    fx::KestoOptions options;
    options.kesto = VREX_KESTO;
    options.programFolder = program.path();
    options.dataFolder = dataFolder;
    options.args = std::move(args);
    options.logFile = logFolder / "kesto.log";
    options.stopAtLine = kStartSequenceLine;
    options.graceMs = 300;   // a crash right after the start line still shows
    const fx::KestoResult result = fx::runKesto(options);
    KestoRun run;
    run.log = result.log;
    run.timedOut = result.timedOut;
    if (result.stopped && result.exitCode == -1 && result.signal == 0) {
        run.exitCode = 0;   // stopped from here once the start sequence ran
        run.stopped = true;
    } else if (result.signal != 0) {
        run.exitCode = 128 + result.signal;   // a crash
    } else {
        run.exitCode = result.exitCode;       // ended by itself, or -1 at the time limit
    }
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
            // One hang ends the test: the next cases would wait as long.
            ASSERT_FALSE(run.timedOut) << run.log;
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
