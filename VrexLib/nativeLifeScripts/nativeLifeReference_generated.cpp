// Stands until the generator's output for the first game takes its place:
// no reference listing, so no native script could be kept.
#include "life/nativeRegistry.h"

const NativeLifeReference* const generatedNativeLifeReferences = nullptr;
const size_t generatedNativeLifeReferenceCount = 0;
