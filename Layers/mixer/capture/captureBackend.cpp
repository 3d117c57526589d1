/*
 * Readies the engine with no device: a null engine, zero rate, or channels outside 1 to 8 give
 * INVALID_PARAMETER; otherwise the format is stored.
 */
#include "capture/captureBackend.h"

namespace SoLoud {

result capture_init(Soloud* engine, unsigned int flags, unsigned int samplerate, unsigned int bufferSize,
                    unsigned int channels)
{
    if (!engine || samplerate == 0 || channels == 0 || channels > 8)
        return INVALID_PARAMETER;
    engine->postinit_internal(samplerate, bufferSize, flags, channels);
    engine->mBackendString = "capture";
    return SO_NO_ERROR;
}

} // namespace SoLoud
