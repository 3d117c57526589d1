// Stands until the generator's output for the first game takes its place:
// no native script, so nothing is registered.
#include "life/nativeRegistry.h"

void registerGeneratedNativeLifeScripts() {}
