// The engine program started black-box on each game's data whose names were
// lower-cased or mixed, as a player's copy on Linux often is, from a folder and
// from a CD image, up to the game's start sequence.
#include <gtest/gtest.h>

#include "folders.h"
#include "games.h"
#include "kestoRun.h"
#include "support.h"

namespace fs = std::filesystem;

TEST(KestoNameCase, EachGameFromALowerAndAMixedCaseCopy)
{
    static const char* const userFolders[] = {"NCTV1", "VETH", "NCTV2", "NCTV3", ""};
    struct Case {
        int game;
        fx::NameCase nameCase;
        bool image;
    };
    std::vector<Case> cases;
    for (fx::NameCase nameCase : {fx::NameCase::lower, fx::NameCase::mixed}) {
        for (int game = 0; game <= 4; ++game) {
            cases.push_back({game, nameCase, false});
            if (game != fx::kQuenmar)   // the engine looks for the series' discs only
                cases.push_back({game, nameCase, true});
        }
    }
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << fx::gameTitle(c.game) << ", " << fx::nameCaseName(c.nameCase)
                                        << (c.image ? ", CD image" : ""));
        fx::DataFolder program, data;
        const fx::GameDataOptions gameData{.game = c.game, .languages = {"ENGLISH", "FRANCAIS"}};
        if (c.image)
            fx::makeGameCdImage(data.path(), gameData);   // the cue sheet still names "GAME.BIN"
        else
            fx::makeGameFolder(data.path(), gameData);
        fx::recaseTree(data.path(), c.nameCase);

        fx::KestoOptions options{.kesto = VREX_KESTO, .programFolder = program.path(), .dataFolder = data.path()};
        options.args = {"--lang", "francais"};
        if (*fx::gameLaunchKey(c.game))
            options.args.insert(options.args.begin(), {"--game", fx::gameLaunchKey(c.game)});
        // Quenmar is not looked for by "--game": it runs in the data folder.
        options.logFile = (c.game == fx::kQuenmar ? data.path() : program.path() / "UserData" / userFolders[c.game])
                          / "kesto.log";
        options.stopAtLine = "[MAIN] Start sequence";
        const fx::KestoResult run = fx::runKesto(options);

        // One hang ends the test: the next cases would wait as long.
        ASSERT_FALSE(run.timedOut) << run.log << fx::readText(program.path() / "kesto.out");
        EXPECT_TRUE(run.stopped) << run.log << fx::readText(program.path() / "kesto.out");
        const std::string startUp = run.log.substr(0, run.log.find("[MAIN] Start sequence"));
        EXPECT_NE(startUp.find(std::string("[MAIN] ") + fx::gameTitle(c.game) + "\n"), std::string::npos) << run.log;
        EXPECT_NE(startUp.find("[MAIN] Language: FRANCAIS\n"), std::string::npos) << run.log;
        EXPECT_EQ(startUp.find("[FILE] Error"), std::string::npos) << run.log;
    }
}
