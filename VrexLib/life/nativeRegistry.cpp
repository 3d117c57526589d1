#include "life/nativeRegistry.h"

std::map<int, NativeLifeScript> nativeLifeScripts;

NativeLifeScript findNativeLifeScript(int lifeNum)
{
    const auto it = nativeLifeScripts.find(lifeNum);
    return it == nativeLifeScripts.end() ? nullptr : it->second;
}
