#pragma once
// Native life scripts: functions that run in place of a script's bytecode
// when "debug.enableNativeLifeScripts" is on. A function is registered only
// when its bytecode holds no refused opcode and still lists exactly as it did
// when the function was generated. Game thread only.
#include <cstddef>
#include <cstdint>
#include <map>
#include <string>

using NativeLifeScript = void (*)(int lifeNum, bool callFoundLife);

// Life number -> function; rebuilt at each world-data load.
extern std::map<int, NativeLifeScript> nativeLifeScripts;

// The dump block of one entry as the generation run listed it: from the
// "[LIFE] ========== LIFE SCRIPT" line through the end banner's line end,
// one string a line (null after the last), so no literal grows too long.
struct NativeLifeReference {
    int lifeNum;
    const char* const* lines;
};

// What the generated source provides: its registration and the reference
// blocks of the same run. Tests swap in their own.
struct NativeLifeScriptSet {
    const char* name;                  // named in the validation log lines
    void (*registerAll)();
    const NativeLifeReference* references;
    size_t referenceCount;
};
extern NativeLifeScriptSet nativeLifeScriptSet;

// Null when no function is registered for the life.
NativeLifeScript findNativeLifeScript(int lifeNum);
int getNativeLifeScriptCount();

// Rebuilds the registry for the world just loaded (needs the LISTLIFE
// cache), then runs the dump when the options ask for it.
void initNativeLifeScripts();
// Registration, validation and the summary line.
void loadNativeLifeScripts();

bool isLifeOpcodeRefusedForNative(int32_t canonical);
// The walk over the loaded entry lifeNum / over bytes of game `game` with
// objectCount world objects. A prefixed instruction passes only when its
// opcode has a target block and its object is one of the world's.
bool isLifeScriptSafeForNative(int lifeNum);
bool isLifeBytecodeSafeForNative(const uint8_t* data, size_t size, int32_t game, int32_t objectCount);
void registerNativeLifeScriptIfSafe(int lifeNum, NativeLifeScript fn);

// The listing of the loaded entry lifeNum in the form of a reference block,
// then a line with the fingerprint of the body generated from it.
std::string nativeLifeReferenceText(int lifeNum);
// Drops every registered script whose listing differs from its reference
// block or has none; logs each and the summary. Returns the verified count.
int validateNativeLifeScripts(const NativeLifeReference* references, size_t count, const char* name);

// The generated source (VrexLib/nativeLifeScripts).
void registerGeneratedNativeLifeScripts();
extern const NativeLifeReference* const generatedNativeLifeReferences;
extern const size_t generatedNativeLifeReferenceCount;
