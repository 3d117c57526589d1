// The life-script dump and the operand texts over random bytecode.
// Input: u8 game (mod 5), then the entry's bytes.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "life/lifeDump.h"
#include "life/lifeExprText.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1)
        return 0;
    const int32_t game = data[0] % 5;
    std::string text;
    lifeDumpCapture = &text;
    decompileLifeBytes(1, data + 1, size - 1, game);
    lifeDumpCapture = nullptr;
    if (text.find("[LIFE] ========== END LIFE SCRIPT 1 (") == std::string::npos)
        abort();
    LifeCursor a{data + 1, size - 1, 0, true};
    LifeCursor b = a;
    decompileLifeExpression(a, game);
    generateLifeExpression(b, game);
    if (a.pos != b.pos || a.pos > size - 1)
        abort();
    return 0;
}
