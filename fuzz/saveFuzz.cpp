// Save loader over any bytes. Input: u8 game (mod 4; bit 2 set: parse and
// check only), then the save file. A file that passes the checks is loaded
// (its world reloaded, which costs several parses) once in 16 such inputs,
// the first included, so a found input replays alone as it ran; the others
// are only checked.
// A private folder holds the smallest world the loader commits into (three
// objects, 40 bytes of variables, floor 0 with one room seen by one camera).
// A refused file must leave the running game exactly as it was.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <unistd.h>
#include <vector>

#include "data/detect.h"
#include "data/engineData.h"
#include "data/gameFile.h"
#include "world/actors.h"
#include "world/inventory.h"
#include "world/saveFile.h"
#include "world/world.h"

namespace {

void put16(std::vector<uint8_t>& b, int32_t v)
{
    b.push_back(static_cast<uint8_t>(v));
    b.push_back(static_cast<uint8_t>(v >> 8));
}

void put32(std::vector<uint8_t>& b, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        b.push_back(static_cast<uint8_t>(v >> (8 * i)));
}

void writeFile(const std::string& name, const std::vector<uint8_t>& bytes)
{
    FILE* f = fopen((dataFolderPath + name).c_str(), "wb");
    if (!f)
        return;
    fwrite(bytes.data(), 1, bytes.size(), f);
    fclose(f);
}

// PAK of stored entries.
std::vector<uint8_t> pakOf(const std::vector<std::vector<uint8_t>>& entries)
{
    std::vector<uint8_t> pak;
    put32(pak, 0);
    uint32_t at = static_cast<uint32_t>(4 + 4 * entries.size());
    for (const std::vector<uint8_t>& e : entries) {
        put32(pak, at);
        at += 16 + static_cast<uint32_t>(e.size());
    }
    for (const std::vector<uint8_t>& e : entries) {
        put32(pak, 0);
        put32(pak, static_cast<uint32_t>(e.size()));
        put32(pak, static_cast<uint32_t>(e.size()));
        pak.insert(pak.end(), {0, 0, 0, 0});
        pak.insert(pak.end(), e.begin(), e.end());
    }
    return pak;
}

void writeWorld(int32_t game)
{
    std::vector<uint8_t> objects;
    put16(objects, 3);
    for (int i = 0; i < 3; ++i) {
        put16(objects, -1);
        for (int f = 1; f < (game == 0 ? 26 : 27); ++f)
            put16(objects, 0);
    }
    writeFile("OBJETS.KVD", objects);
    writeFile("VARS.KVD", std::vector<uint8_t>(40, 0));
    writeFile("DEFINES.KVD", std::vector<uint8_t>(static_cast<size_t>(gameInfoOf(game)->cvarSlots) * 2, 0));
    // Rooms block: one offset, one room record (lists at +14: empty) seeing camera 0.
    std::vector<uint8_t> rooms;
    put32(rooms, 4);
    for (int32_t v : {14, 14, 0, 0, 0, 1, 0, 0})
        put16(rooms, v);
    // Cameras block: one offset, one camera without views.
    std::vector<uint8_t> cameras;
    put32(cameras, 4);
    for (int i = 0; i < 10; ++i)
        put16(cameras, 0);
    writeFile("ETAGE00.PAK", pakOf({rooms, cameras}));
}

std::string s_worldFolders[4];

// One folder a game, written once: writing files costs more than a load.
void setUp()
{
    const std::filesystem::path dir =
        std::filesystem::temp_directory_path() / ("vrexSaveFuzz" + std::to_string(getpid()));
    for (int32_t game = 0; game < 4; ++game) {
        std::filesystem::create_directories(dir / std::to_string(game));
        s_worldFolders[game] = (dir / std::to_string(game)).string() + "/";
        dataFolderPath = s_worldFolders[game];
        writeWorld(game);
    }
    gameId = -1;   // the first input selects its game
    if (!getenv("VREX_FUZZ_LOG"))
        freopen("/dev/null", "w", stdout);
}

// The state a refused load must not touch, copied into out (its storage kept
// from input to input).
void digest(std::string& out)
{
    out.clear();
    auto add = [&](const void* p, size_t n) { out.append(static_cast<const char*>(p), n); };
    add(worldObj.data(), worldObj.size() * sizeof(WorldObj));
    add(&worldObjCount, sizeof(worldObjCount));
    add(vars, static_cast<size_t>(varsSize));
    add(CVars.data(), CVars.size() * sizeof(int16_t));
    add(inventory, sizeof(inventory));
    add(inventoryCount, sizeof(inventoryCount));
    add(inHand, sizeof(inHand));
    for (const Actor& a : actorTable) {
        add(&a.worldObjIndex, sizeof(a.worldObjIndex));
        add(&a.FRAME, sizeof(a.FRAME));
        add(&a.ZV, sizeof(a.ZV));
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool ready = (setUp(), true);
    (void)ready;
    if (size < 1)
        return 0;
    // A game switch only selects the game: parsing and checking read its
    // tables and files, and a commit reloads its world itself.
    const int32_t game = data[0] % 4;
    if (game != gameId) {
        gameId = game;
        CVars.assign(static_cast<size_t>(gameInfoOf(game)->cvarSlots), 0);
        knownCVarTable = gameInfoOf(game)->cvarTable;
        dataFolderPath = s_worldFolders[game];
    }
    static std::string s_before, s_after;
    digest(s_before);
    static uint32_t s_passed = 0;
    const bool good = checkSaveBytes(1, data + 1, size - 1);
    digest(s_after);
    if (s_after != s_before)
        abort();   // checking changed the running game
    if (good && !(data[0] & 4) && s_passed++ % 16 == 0 && loadGameStateFromBytes(1, data + 1, size - 1) != 1)
        abort();   // a file that passed the checks was refused
    return 0;
}
