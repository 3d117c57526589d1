// Windowless driver: the engine's data-folder start-up, then reads of game
// files named by "--read NAME", each printed as one line.
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>

#include "data/folders.h"
#include "data/gameFile.h"

int main(int argc, char** argv)
{
    setupDataFolders(argc, argv);
    printDataFolderSummary();
    for (int i = 1; i + 1 < argc; ++i) {
        if (std::strcmp(argv[i], "--read") != 0)
            continue;
        const char* name = argv[i + 1];
        GameFile file;
        if (!file.open(name)) {
            printf("[TEST] %s: not found\n", name);
            continue;
        }
        std::string text(size_t(file.size()), '\0');
        text.resize(file.read(text.data(), text.size()));
        printf("[TEST] %s: %s\n", name, text.c_str());
    }
    std::error_code ec;
    printf("[TEST] working directory: %s\n", std::filesystem::current_path(ec).c_str());
    printf("[TEST] dataFolderPath: %s\n", dataFolderPath.c_str());
    return 0;
}
