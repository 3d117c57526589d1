// The sequence delta decoder over any bytes: it reads nothing past the delta
// and writes nothing past the 64,000-byte picture.
#include <cstdint>
#include <cstring>
#include <memory>

#include "render/sequence.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // Both exactly sized on the heap, so an overrun either way is caught.
    std::unique_ptr<uint8_t[]> delta(new uint8_t[size ? size : 1]);
    if (size) memcpy(delta.get(), data, size);
    std::unique_ptr<uint8_t[]> picture(new uint8_t[64000]());
    decodeSequenceDelta(delta.get(), size, picture.get());
    return 0;
}
