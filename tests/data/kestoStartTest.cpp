// The engine program started black-box on the synthetic data of each game,
// as a plain folder and as a CD image, up to the game's start sequence.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <filesystem>
#include <string>

#include "games.h"
#include "support.h"

namespace fs = std::filesystem;

namespace {

struct KestoRun {
    int exitCode = -1;
    std::string log;
};

// Kesto is copied into program/ so that its "UserData" lands there.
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
    KestoRun run;
    const int status = fx::runProgram(args, dataFolder.string(), (program.path() / "kesto.out").string());
    run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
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
            EXPECT_EQ(run.exitCode, 0) << run.log;
            const std::string key = *fx::gameLaunchKey(game) ? fx::gameLaunchKey(game) : "(default)";
            expectInOrder(run.log, {
                                       std::string("[MAIN] ") + fx::gameTitle(game) + "\n",
                                       "[MAIN] Launch options: game=" + key + " lang=FRANCAIS\n",
                                       "[MAIN] Language: FRANCAIS\n",
                                       "[SDL] The game thread ended (result 0): closing the window\n",
                                   });
            EXPECT_EQ(run.log.find("[FILE] Error"), std::string::npos) << run.log;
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
