// PAK reader over any archive bytes: the bytes become FUZZ.PAK in a private
// folder and every loader runs on a few entries, valid or not.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <unistd.h>

#include "data/gameFile.h"
#include "data/pak.h"

namespace {

std::string setUp()
{
    const std::filesystem::path dir = std::filesystem::temp_directory_path() / ("vrexPakFuzz" + std::to_string(getpid()));
    std::filesystem::create_directories(dir);
    dataFolderPath = dir.string() + "/";
    // The readers log every damaged entry; keep the fuzzer's output readable.
    if (!getenv("VREX_FUZZ_LOG"))
        freopen("/dev/null", "w", stdout);
    return dataFolderPath + "FUZZ.PAK";
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const std::string path = setUp();
    FILE* f = fopen(path.c_str(), "wb");
    if (!f)
        return 0;
    fwrite(data, 1, size, f);
    fclose(f);

    const int32_t count = getPakNumFiles("FUZZ");
    const int32_t indexes[] = {0, 1, 2, count - 1, count, -1};
    uint8_t dest[256];
    for (int32_t index : indexes) {
        getPakSize("FUZZ", index);
        size_t got = 0;
        char* p = loadPak("FUZZ", index, &got);
        free(p);
        loadPakToPtr("FUZZ", index, dest, sizeof dest);
    }
    return 0;
}
