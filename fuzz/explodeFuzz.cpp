// Implode decoder: byte 0 is the info byte, bytes 1-2 the output size - 1,
// the rest the stored stream. The output buffer is exactly that size, so a
// sanitizer sees any write past it.
#include <cstdint>
#include <cstring>
#include <memory>

#include "data/explode.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 3)
        return 0;
    const int16_t info = data[0];
    const int32_t outSize = (data[1] | (data[2] << 8)) + 1;
    const size_t storedSize = size - 3;
    std::unique_ptr<uint8_t[]> stored(new uint8_t[storedSize ? storedSize : 1]);
    if (storedSize)
        memcpy(stored.get(), data + 3, storedSize);
    std::unique_ptr<uint8_t[]> out(new uint8_t[static_cast<size_t>(outSize)]());
    explodePakEntry(stored.get(), out.get(), static_cast<uint32_t>(storedSize), outSize, info);
    inflatePakEntry(stored.get(), out.get(), static_cast<int32_t>(storedSize), outSize);
    return 0;
}
