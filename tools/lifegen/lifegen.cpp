// lifegen: writes the native life scripts of a game's LISTLIFE (and the
// reference listing the registry checks them against), and optionally the
// pseudo-C dump, without opening a window.
//
//   lifegen [--first-game] [--data FOLDER] [--game KEY] [--out FOLDER] [--dump]
//   lifegen [--first-game] --pak LISTLIFE.PAK [--game-id N] [--out FOLDER] [--dump]
//
// --first-game: the data must be the first game's (the build's VREX_LISTLIFE
// step); Vethra's data lives in the first game's folder, so it counts.
// FOLDER holds the game's files or its CD image, found as the engine finds
// them; --pak reads one archive (game 0 unless --game-id says otherwise).
// Output: nativeLifeScripts_generated.cpp, nativeLifeReference_generated.cpp
// and, with --dump, LISTLIFE_dump.txt, in the --out folder (default ".").
// Exit codes: 0 written, 1 no data or an output cannot be written, 2 bad
// arguments or (with --first-game) data recognised as another game.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

#include "data/detect.h"
#include "data/folders.h"
#include "data/gameFile.h"
#include "data/hqr.h"
#include "data/playerCdImage.h"
#include "life/lifeDump.h"
#include "life/nativeGenerator.h"

namespace fs = std::filesystem;

namespace {

int usage()
{
    fprintf(stderr,
            "usage: lifegen [--first-game] [--data FOLDER] [--game KEY] [--out FOLDER] [--dump]\n"
            "       lifegen [--first-game] --pak LISTLIFE.PAK [--game-id N] [--out FOLDER] [--dump]\n");
    return 2;
}

}  // namespace

int main(int argc, char** argv)
{
    fs::path pak;
    fs::path out = ".";
    bool dump = false;
    bool firstGameOnly = false;
    std::string source;   // named in the messages
    int gameIdArg = 0;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        const bool hasValue = i + 1 < argc;
        if (a == "--pak" && hasValue)
            source = (pak = argv[++i]).string();
        else if (a == "--out" && hasValue)
            out = argv[++i];
        else if (a == "--game-id" && hasValue)
            gameIdArg = atoi(argv[++i]);
        else if (a == "--dump")
            dump = true;
        else if (a == "--first-game")
            firstGameOnly = true;
        else if (a == "--data" && hasValue)
            source = argv[++i];   // read again by the engine's own folder setup
        else if (a == "--game" && hasValue)
            ++i;   // read by the engine's own folder setup
        else if (a == "--help" || a == "-h")
            return usage();
        else {
            fprintf(stderr, "lifegen: unknown argument %s\n", a.c_str());
            return usage();
        }
    }

    std::error_code ec;
    if (!pak.empty()) {
        if (!fs::is_regular_file(pak, ec) || pak.filename() != "LISTLIFE.PAK") {
            fprintf(stderr, "lifegen: %s: not a file named LISTLIFE.PAK\n", pak.string().c_str());
            return 1;
        }
        setDataFolderPath(fs::absolute(pak, ec).parent_path());
        gameId = gameIdArg;
    } else {
        setupDataFolders(argc, argv);
        if (!dataFolderPath.empty()) {
            fs::path folder = fs::absolute(dataFolderPath, ec);
            if (!folder.has_filename())
                folder = folder.parent_path();
            setDataFolderPath(folder);
        }
        openPlayerCdImage();   // before the working folder changes
        gameId = recogniseGame();
        if (gameId < 0) {
            fprintf(stderr, "lifegen: no game found (use --data FOLDER or --pak LISTLIFE.PAK)\n");
            return 1;
        }
        // Vethra's marker wins the recognition, but its data sits beside
        // the first game's, LISTLIFE.PAK included.
        if (firstGameOnly && gameId == 1)
            gameId = 0;
    }
    if (firstGameOnly && gameId != 0) {
        const GameInfo* info = gameInfoOf(gameId);
        fprintf(stderr,
                "lifegen: %s holds the data of %s, not of the first game: the native life scripts are "
                "generated from the first game's LISTLIFE only\n",
                source.empty() ? "the data folder" : source.c_str(), info ? info->title : "another game");
        return 2;
    }
    fs::create_directories(out, ec);
    if (!fs::is_directory(out, ec)) {
        fprintf(stderr, "lifegen: cannot make the folder %s\n", out.string().c_str());
        return 1;
    }

    lifeHqrCache = createHqrCache("LISTLIFE", 65000);
    const fs::path outFolder = fs::absolute(out, ec);
    int status = 0;
    if (dump) {
        const fs::path cwd = fs::current_path(ec);
        fs::current_path(outFolder, ec);
        dumpLifeScripts();
        fs::current_path(cwd, ec);
    }
    if (generateNativeLifeScripts(outFolder.string() + "/") < 0)
        status = 1;
    delete lifeHqrCache;
    lifeHqrCache = nullptr;
    return status;
}
