// PAK reader over any archive bytes: the bytes become FUZZ.PAK in a private
// folder and every loader runs on a few entries, valid or not.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <unistd.h>

#include "data/gameFile.h"
#include "fuzzFiles.h"
#include "data/pak.h"

namespace {

std::string setUp()
{
    dataFolderPath = fuzzFolder("vrexPakFuzz").string() + "/";
    // The readers log every damaged entry; keep the fuzzer's output readable.
    if (!getenv("VREX_FUZZ_LOG"))
        freopen("/dev/null", "w", stdout);
    return dataFolderPath + "FUZZ.PAK";
}

uint32_t u32At(const uint8_t* data, size_t size, int64_t at, bool& ok)
{
    if (at < 0 || size < 4 || at > int64_t(size - 4)) {
        ok = false;
        return 0;
    }
    return data[at] | (data[at + 1] << 8) | (data[at + 2] << 16) | (uint32_t(data[at + 3]) << 24);
}

// An entry may declare up to 16 MiB, which the loaders allocate, zero and
// decode into: milliseconds an entry. Entries declaring more than 1 MiB get
// only getPakSize here, so an input stays bounded (explodeFuzz covers the
// decoders on their own). The header is read as the reader reads it: offset
// table at 4 + 4 x index, extra header, stored size, decoded size, each 0
// or above 16 MiB taken as 4,096.
bool declaresLittle(const uint8_t* data, size_t size, int32_t index)
{
    bool ok = true;
    const int64_t entry = u32At(data, size, 4 + 4 * int64_t(index), ok);
    const uint32_t extra = u32At(data, size, entry, ok);
    const int64_t sizes = entry + (extra != 0 ? int64_t(extra) : 4);
    for (int k = 0; k < 2; ++k) {
        uint32_t n = u32At(data, size, sizes + 4 * k, ok);
        if (n == 0 || n > 16u * 1024 * 1024)
            n = 4096;
        if (ok && n > 1024 * 1024)
            return false;
    }
    return true;   // a header the input does not hold fails cheaply
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const std::string path = setUp();
    if (!writeFuzzFile(path, data, size))
        return 0;

    const int32_t count = getPakNumFiles("FUZZ");
    const int32_t indexes[] = {0, 1, 2, count - 1, count, -1};
    uint8_t dest[256];
    for (int32_t index : indexes) {
        getPakSize("FUZZ", index);
        if (!declaresLittle(data, size, index))
            continue;
        size_t got = 0;
        char* p = loadPak("FUZZ", index, &got);
        free(p);
        loadPakToPtr("FUZZ", index, dest, sizeof dest);
    }
    return 0;
}
