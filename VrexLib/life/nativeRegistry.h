#pragma once
// Native life scripts: functions that run in place of a script's bytecode
// when "debug.enableNativeLifeScripts" is on. Game thread only.
#include <cstdint>
#include <map>

using NativeLifeScript = void (*)(int lifeNum, bool callFoundLife);

// Life number -> function; rebuilt at each world-data load.
extern std::map<int, NativeLifeScript> nativeLifeScripts;

// Null when no function is registered for the life.
NativeLifeScript findNativeLifeScript(int lifeNum);
// Rebuilds the registry for the world just loaded (needs the LISTLIFE cache).
void initNativeLifeScripts();
