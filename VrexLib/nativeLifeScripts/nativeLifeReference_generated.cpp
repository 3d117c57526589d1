// Stands in when the build has no generated native life scripts: no
// reference listing, so no native script could be kept.
#include "life/nativeRegistry.h"

const NativeLifeReference* const generatedNativeLifeReferences = nullptr;
const size_t generatedNativeLifeReferenceCount = 0;
