#include "life/nativeRegistry.h"

#include <cstdio>
#include <string>
#include <vector>

#include "data/detect.h"
#include "data/hqr.h"
#include "data/pak.h"
#include "life/lifeDump.h"
#include "life/lifeOpcodes.h"
#include "life/nativeGenerator.h"
#include "platform/config.h"
#include "world/world.h"

std::map<int, NativeLifeScript> nativeLifeScripts;

NativeLifeScriptSet nativeLifeScriptSet = {
    "nativeLifeScripts_generated",
    registerGeneratedNativeLifeScripts,
    generatedNativeLifeReferences,
    generatedNativeLifeReferenceCount,
};

NativeLifeScript findNativeLifeScript(int lifeNum)
{
    const auto it = nativeLifeScripts.find(lifeNum);
    return it == nativeLifeScripts.end() ? nullptr : it->second;
}

int getNativeLifeScriptCount()
{
    return static_cast<int>(nativeLifeScripts.size());
}

bool isLifeOpcodeRefusedForNative(int32_t canonical)
{
    switch (canonical) {
    case 0: case 1: case 2: case 3:
    case 13: case 14: case 15: case 16:
    case 36: case 37: case 38: case 42:
    case 45: case 46: case 47: case 53:
    case 56: case 57: case 58: case 59: case 61: case 62:
    case 68: case 69: case 70: case 71: case 72: case 73: case 74:
    case 76: case 77: case 78: case 82: case 83: case 84:
    case 89: case 90: case 91: case 92: case 93: case 94: case 97:
    case 100: case 101: case 102: case 103: case 104: case 105: case 107:
        return true;
    default:
        return false;
    }
}

bool isLifeBytecodeSafeForNative(const uint8_t* data, size_t size, int32_t game, int32_t objectCount)
{
    // Steps by the interpreter's operand layouts, so the walk sees exactly
    // the instructions the interpreter would run.
    LifeCursor c{data, size, 0, true};
    while (c.ok && c.size - c.pos >= 2) {
        const int16_t word = readLifeCursorWord(c);
        if (word == 0 && c.pos == c.size)
            break;   // trailing zero word
        const int32_t canonical = mapLifeOpcode(game, word & 0x7FFF);
        if (word < 0) {
            const int16_t object = readLifeCursorWord(c);
            if (!c.ok)
                break;
            // The body runs a prefix on the owner unless the opcode has a
            // target block, and reads the operands the interpreter skips
            // after an object of -1 or ends the call over one out of range.
            if (!hasNativeLifeTargetForm(canonical) || object < 0 || object >= objectCount)
                return false;
        }
        if (isLifeOpcodeRefusedForNative(canonical))
            return false;
        skipLifeOperands(c, game, canonical);
    }
    return true;
}

bool isLifeScriptSafeForNative(int lifeNum)
{
    size_t size = 0;
    const uint8_t* data = fetchLifeEntry(lifeNum, size);
    if (!data || size == 0)
        return false;
    return isLifeBytecodeSafeForNative(data, size, gameId, static_cast<int32_t>(worldObj.size()));
}

void registerNativeLifeScriptIfSafe(int lifeNum, NativeLifeScript fn)
{
    if (fn && isLifeScriptSafeForNative(lifeNum))
        nativeLifeScripts[lifeNum] = fn;
}

namespace {

// FNV-1a, 64 bits: a fingerprint of a body's text.
uint64_t fingerprint(const std::string& text)
{
    uint64_t h = 14695981039346656037ull;
    for (const unsigned char ch : text) {
        h ^= ch;
        h *= 1099511628211ull;
    }
    return h;
}

}  // namespace

std::string nativeLifeReferenceText(int lifeNum)
{
    std::string text = decompileLifeToString(lifeNum);
    const size_t start = text.find("[LIFE]");
    if (text.size() > 5 && start != std::string::npos) {
        text.erase(0, start);
        if (text.size() >= 2 && text.compare(text.size() - 2, 2, "\n\n") == 0)
            text.pop_back();
    }
    // The listing leaves out bits the body is compiled from (TYPE keeps
    // 0x400, which the listing masks off), so the body's own text is
    // fingerprinted too: any word the body depends on shows in it.
    size_t size = 0;
    if (const uint8_t* data = fetchLifeEntry(lifeNum, size)) {
        bool ok = false;
        char line[40];
        snprintf(line, sizeof line, "// body %016llX\n",
                 static_cast<unsigned long long>(fingerprint(generateNativeLifeFunction(lifeNum, data, size, gameId, ok))));
        text += line;
    }
    return text;
}

int validateNativeLifeScripts(const NativeLifeReference* references, size_t count, const char* name)
{
    std::map<int, std::string> blocks;   // a later block of the same number wins
    for (size_t i = 0; references && i < count; ++i) {
        if (!references[i].lines)
            continue;
        std::string& block = blocks[references[i].lifeNum];
        block.clear();
        for (const char* const* line = references[i].lines; *line; ++line)
            block += *line;
    }

    std::vector<int> disabled;
    int verified = 0;
    for (const auto& [lifeNum, fn] : nativeLifeScripts) {
        const auto block = blocks.find(lifeNum);
        if (block == blocks.end()) {
            printf("[LIFE] Life %d: not found in '%s', disabling native script\n", lifeNum, name);
            disabled.push_back(lifeNum);
            continue;
        }
        if (nativeLifeReferenceText(lifeNum) != block->second) {
            printf("[LIFE] Life %d: bytecode differs from dump, disabling native script\n", lifeNum);
            disabled.push_back(lifeNum);
        } else {
            ++verified;
        }
    }
    for (int lifeNum : disabled)
        nativeLifeScripts.erase(lifeNum);
    printf("[LIFE] Native script validation: %d verified, %d disabled (bytecode mismatch)\n", verified,
           static_cast<int>(disabled.size()));
    return verified;
}

void loadNativeLifeScripts()
{
    if (nativeLifeScriptSet.registerAll)
        nativeLifeScriptSet.registerAll();
    // The reference is the listing of the same generation run, built in: a
    // dump file in the working folder is rewritten from the player's data
    // and would prove nothing.
    validateNativeLifeScripts(nativeLifeScriptSet.references, nativeLifeScriptSet.referenceCount,
                              nativeLifeScriptSet.name);
    printf("Native Life scripts loaded: %d - native code execution and bug fixes applied \u2764\uFE0F\n",
           getNativeLifeScriptCount());
}

void initNativeLifeScripts()
{
    nativeLifeScripts.clear();
    if (gameConfig.enableNativeLifeScripts) {
        if (gameId == 0)
            loadNativeLifeScripts();
        printf("[LIFE] Native life scripts initialized: %d overrides registered\n", getNativeLifeScriptCount());
    }
    if (gameConfig.dumpLifeScripts)
        dumpLifeScripts();
    if (gameConfig.generateNativeLifeScripts)
        generateNativeLifeScripts();
}
