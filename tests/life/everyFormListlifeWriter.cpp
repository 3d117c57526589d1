// Writes a LISTLIFE.PAK of one game into a folder holding every form the
// native code generator meets: entry 0 reads every field selector 1 to 45
// of the owner and of object 2, entry 1 + c holds canonical opcode c plain
// and with the prefix of object 2. lifegen turns it into a source that must
// compile whatever the game.
//   everyFormListlifeWriter <game 0-4> <folder>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "fixtures/pak.h"
#include "life/lifeOpcodes.h"

namespace fs = std::filesystem;

namespace {

void put(fx::Bytes& out, int word)
{
    out.push_back(static_cast<uint8_t>(word & 0xFF));
    out.push_back(static_cast<uint8_t>((word >> 8) & 0xFF));
}

// One field operand with its parameters as game reads them.
void field(fx::Bytes& out, int game, int selector, bool onObject)
{
    put(out, onObject ? 0x8000 | selector : selector);
    if (onObject)
        put(out, 2);
    switch (lifeFieldParams(game, selector)) {
    case LifeFieldParams::oneWord: put(out, 3); break;
    case LifeFieldParams::twoWords: put(out, 1); put(out, 2); break;
    case LifeFieldParams::operand: put(out, -1); put(out, 3); break;
    default: break;
    }
}

// The operands of canonical opcode c in game's layout.
void operands(fx::Bytes& out, int game, int c)
{
    for (const char* step = lifeOperandLayout(game, c); *step; ++step) {
        switch (*step) {
        case 'e': field(out, game, FIELD_ANIM, true); break;
        case 'k': put(out, 0); break;   // the next instruction
        case 'n': put(out, 2); put(out, 1); put(out, 2); break;
        case 'p': put(out, 1); put(out, 3); put(out, 4); break;
        default: put(out, 1); break;
        }
    }
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 3 || atoi(argv[1]) < 0 || atoi(argv[1]) > 4) {
        fprintf(stderr, "usage: everyFormListlifeWriter <game 0-4> <folder>\n");
        return 2;
    }
    const int game = atoi(argv[1]);
    const int var = lifeRawOpcode(game, LIFE_VAR);
    const int end = lifeRawOpcode(game, LIFE_END);
    std::vector<fx::PakEntry> entries(1 + LIFE_OPCODE_COUNT);
    for (int selector = 1; selector <= 45; ++selector)
        for (bool onObject : {false, true}) {
            put(entries[0].bytes, var);
            put(entries[0].bytes, 1);
            field(entries[0].bytes, game, selector, onObject);
        }
    put(entries[0].bytes, end);
    for (int c = 0; c < LIFE_OPCODE_COUNT; ++c) {
        fx::Bytes& out = entries[static_cast<size_t>(1 + c)].bytes;
        const int raw = lifeRawOpcode(game, c);
        if (raw >= 0) {
            put(out, raw);
            operands(out, game, c);
            put(out, 0x8000 | raw);
            put(out, 2);
            operands(out, game, c);
        }
        put(out, end);
    }
    const fs::path folder(argv[2]);
    fs::create_directories(folder);
    const fx::Bytes pak = fx::makePak(entries);
    std::ofstream file(folder / "LISTLIFE.PAK", std::ios::binary | std::ios::trunc);
    file.write(reinterpret_cast<const char*>(pak.data()), static_cast<std::streamsize>(pak.size()));
    return file ? 0 : 1;
}
