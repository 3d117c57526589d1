// The export's mask readers over any bytes, both forms: every read stays in
// the entry (exactly sized on the heap) and every mask handed over is a full
// 320x200 buffer of 0 and 255.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "render/exports.h"

namespace {
void checkMask(void*, int32_t view, int32_t mask, const uint8_t* buffer)
{
    if (view < 0 || view >= 64 || mask < 0 || mask >= 256) abort();
    for (size_t i = 0; i < 64000; ++i)
        if (buffer[i] != 0 && buffer[i] != 255) abort();
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1) return 0;
    // First byte: the form; for the first game also where the record starts.
    const uint8_t selector = data[0];
    ++data;
    --size;
    std::unique_ptr<uint8_t[]> entry(new uint8_t[size ? size : 1]);
    if (size) memcpy(entry.get(), data, size);
    if (selector & 1)
        readFirstGameMasks(entry.get(), size, size_t(selector >> 1) * 2, checkMask, nullptr);
    else
        readLaterGameMasks(entry.get(), size, checkMask, nullptr);
    return 0;
}
