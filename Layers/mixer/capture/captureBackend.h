#pragma once
// Test back end "capture": no device and no thread. The caller pulls the
// mix with Soloud::mix faster than real time.
#include "soloud.h"

namespace SoLoud {

result capture_init(Soloud* engine, unsigned int flags = Soloud::CLIP_ROUNDOFF, unsigned int samplerate = 44100,
                    unsigned int bufferSize = 2048, unsigned int channels = 2);

} // namespace SoLoud
