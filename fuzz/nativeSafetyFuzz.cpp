// The native safety walk over random bytecode: it ends inside the entry and
// agrees with itself whatever the game. Input: u8 game (mod 5) and world
// object count (div 5), then bytes.
#include <cstdint>
#include <cstdlib>

#include "life/nativeRegistry.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1)
        return 0;
    const int32_t game = data[0] % 5;
    const int32_t objects = data[0] / 5;
    const bool safe = isLifeBytecodeSafeForNative(data + 1, size - 1, game, objects);
    if (safe != isLifeBytecodeSafeForNative(data + 1, size - 1, game, objects))
        abort();
    return 0;
}
