// Stands until the generator's output for the first game takes its place:
// no native script and no reference block, so nothing is registered.
#include "life/nativeRegistry.h"

void registerGeneratedNativeLifeScripts() {}

const NativeLifeReference* const generatedNativeLifeReferences = nullptr;
const size_t generatedNativeLifeReferenceCount = 0;
