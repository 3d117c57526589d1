// Sprite blits and framed boxes over any sprite set (kept in a buffer of its
// own size, so a read past it is caught). Input: u8 game, u8 sprite number,
// s16le x, s16le y, s16le width, s16le height, then the set.
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "data/detect.h"
#include "data/engineData.h"
#include "render/draw2d.h"
#include "world/screenKit.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 10)
        return 0;
    allocateScreenBuffer();
    auto s16 = [data](size_t at) { return int32_t(int16_t(data[at] | data[at + 1] << 8)); };
    gameId = data[0] % 5;
    const int32_t n = data[1], x = s16(2), y = s16(4), w = s16(6), h = s16(8);
    std::vector<char> set(data + 10, data + size);
    char* entry = set.empty() ? nullptr : set.data();
    noteEntrySize(entry, set.size());
    frameSprites = entry;
    drawSprite(x, y, n, entry);
    drawSpriteTransparent(x, y, n, entry);
    drawSpriteClipped(x, y, n, w, h);
    // Boxes within a screen's reach around the point, each game's style.
    drawFramedBox(x % 400, y % 300, w % 400, h % 300);
    frameSprites = nullptr;
    forgetEntrySize(entry);
    return 0;
}
