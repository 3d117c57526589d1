// The export's mask readers over any bytes, both forms: every read stays in
// the entry (exactly sized on the heap) and every mask handed over is a full
// 320x200 buffer of 0 and 255. It reads 4 views of 8 masks of at most 8
// polygons and stops after eight masks handed over: a few bytes can name the
// same polygons for thousands of masks, and more of them add nothing to the
// reads.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "render/exports.h"

namespace {
bool checkMask(void* context, int32_t view, int32_t mask, const uint8_t* buffer)
{
    if (view < 0 || view >= 64 || mask < 0 || mask >= 256) abort();
    for (size_t i = 0; i < 64000; ++i)
        if (buffer[i] != 0 && buffer[i] != 255) abort();
    return ++*static_cast<int*>(context) < 8;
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
    int handed = 0;
    if (selector & 1)
        readFirstGameMasks(entry.get(), size, size_t(selector >> 1) * 2, checkMask, &handed, {4, 8, 8});
    else
        readLaterGameMasks(entry.get(), size, checkMask, &handed, {4, 8, 8});
    return 0;
}
