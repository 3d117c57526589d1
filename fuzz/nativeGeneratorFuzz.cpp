// The native code generator over random bytecode. Input: u8 game (mod 5),
// then the entry's bytes. A body it calls good must be one that compiles as
// far as labels go: every goto has its label, written once.
#include <cstdint>
#include <cstdlib>
#include <set>
#include <string>

#include "life/nativeGenerator.h"

namespace {

std::set<std::string> names(const std::string& text, const std::string& before, const std::string& after,
                            bool unique)
{
    std::set<std::string> out;
    size_t at = 0;
    while ((at = text.find(before, at)) != std::string::npos) {
        at += before.size();
        const size_t end = text.find(after, at);
        if (end == std::string::npos || end - at > 8)
            continue;
        if (!out.insert(text.substr(at, end - at)).second && unique)
            abort();
    }
    return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1)
        return 0;
    const int32_t game = data[0] % 5;
    bool ok = false;
    const std::string text = generateNativeLifeFunction(1, data + 1, size - 1, game, ok);
    const std::set<int> targets = collectLifeJumpTargets(data + 1, size - 1, game);
    if (!ok)
        return 0;
    const std::set<std::string> labels = names(text, "\nL_", ":", true);
    for (const std::string& g : names(text, "goto L_", ";", false))
        if (!labels.count(g))
            abort();
    if (labels.size() != targets.size())
        abort();
    return 0;
}
