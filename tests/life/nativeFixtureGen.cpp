// Writes the generated sources of the native road fixture into a folder.
#include <cstdio>
#include <string>

#include "data/detect.h"
#include "data/gameFile.h"
#include "data/hqr.h"
#include "fixtures/lifeAsm.h"
#include "fixtures/support.h"
#include "life/nativeGenerator.h"
#include "nativeRoadFixture.h"

// Builds a temporary LISTLIFE.PAK from the fixture scripts and points the engine's data path, game
// and life cache at it. It then generates into the given folder and exits 0 only if at least one
// script was written.
int main(int argc, char** argv)
{
    if (argc != 2) {
        fprintf(stderr, "usage: nativeFixtureGen <folder>\n");
        return 2;
    }
    fx::DataFolder data;
    data.write("LISTLIFE.PAK", fx::makeLifePak(nativeRoadScripts()));
    dataFolderPath = data.str() + "/";
    gameId = 0;
    lifeHqrCache = createHqrCache("LISTLIFE", 65000);
    const int count = generateNativeLifeScripts(std::string(argv[1]) + "/");
    delete lifeHqrCache;
    lifeHqrCache = nullptr;
    return count > 0 ? 0 : 1;
}
