// Stands in when the build has no generated native life scripts (the option
// VREX_LISTLIFE names the player's data they are generated from): nothing is
// registered, so every life runs from its bytecode.
#include <cstdio>

#include "life/nativeRegistry.h"

void registerGeneratedNativeLifeScripts()
{
    printf("[LIFE] No generated native life scripts in this build: every life runs as bytecode\n");
}
