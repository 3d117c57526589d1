// Writes the synthetic first-game LISTLIFE.PAK of the fixture kit into a
// folder, for lifegen to generate its native scripts at build time.
//   --start-world  also the small start world around it, and an options file
//                  with the native scripts on, for the engine to reach world
//                  load on the folder (run with --debug: options in the folder)
//   --change       the last admitted entry gains a statement: still admitted,
//                  no longer the bytecode the scripts were generated from
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

#include "fixtures/firstGameLives.h"
#include "fixtures/startWorld.h"
#include "fixtures/world.h"

namespace fs = std::filesystem;

namespace {

bool writeFile(const fs::path& path, const char* data, size_t size)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(data, static_cast<std::streamsize>(size));
    return static_cast<bool>(out);
}

} // namespace

int main(int argc, char** argv)
{
    const char* folder = nullptr;
    bool startWorld = false, change = false, bad = false;
    for (int i = 1; i < argc; ++i) {
        if (!strcmp(argv[i], "--start-world"))
            startWorld = true;
        else if (!strcmp(argv[i], "--change"))
            change = true;
        else if (!folder)
            folder = argv[i];
        else
            bad = true;
    }
    if (!folder || bad) {
        fprintf(stderr, "usage: firstGameListlifeWriter [--start-world] [--change] <folder>\n");
        return 2;
    }
    const fs::path out(folder);
    fs::create_directories(out);
    if (startWorld) {
        // The kit writes into a temporary folder of its own; the world is
        // copied over, its LISTLIFE then replaced by the synthetic one.
        fx::DataFolder world;
        fx::SmallWorld small = fx::writeStartWorld(world, 0);
        // Objects 2 and 3, which the lives name, on a floor of their own:
        // the native scripts only take prefixes on objects the world holds.
        while (small.objects.size() < 4) {
            fx::ObjectSpec away;
            away.STAGE = 9;
            small.objects.push_back(away);
        }
        world.write("OBJETS.KVD", fx::makeObjets(0, small.objects));
        fs::copy(world.path(), out, fs::copy_options::recursive | fs::copy_options::overwrite_existing);
        const std::string options = "debug.enableNativeLifeScripts = true\n";
        if (!writeFile(out / "nctv_remaster.cfg", options.data(), options.size()))
            return 1;
    }
    std::vector<fx::SyntheticLife> lives = fx::makeFirstGameLives();
    if (change) {
        for (auto it = lives.rbegin(); it != lives.rend(); ++it) {
            if (it->admitted) {
                it->text.insert(it->text.rfind("END"), "INC 19\n");
                printf("changed life %d\n", static_cast<int>(lives.rend() - it) - 1);
                break;
            }
        }
    }
    const fx::Bytes pak = fx::makeFirstGameListlife(lives);
    return writeFile(out / "LISTLIFE.PAK", reinterpret_cast<const char*>(pak.data()), pak.size()) ? 0 : 1;
}
