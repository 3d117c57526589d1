// Writes the synthetic first-game LISTLIFE.PAK of the fixture kit into a
// folder, for lifegen to generate its native scripts at build time.
#include <cstdio>
#include <filesystem>
#include <fstream>

#include "fixtures/firstGameLives.h"

int main(int argc, char** argv)
{
    if (argc != 2) {
        fprintf(stderr, "usage: firstGameListlifeWriter <folder>\n");
        return 2;
    }
    std::filesystem::create_directories(argv[1]);
    const fx::Bytes pak = fx::makeFirstGameListlife(fx::makeFirstGameLives());
    std::ofstream out(std::filesystem::path(argv[1]) / "LISTLIFE.PAK", std::ios::binary);
    out.write(reinterpret_cast<const char*>(pak.data()), static_cast<std::streamsize>(pak.size()));
    return out ? 0 : 1;
}
