// The game-file check's cache file over any bytes: read, written back and read
// again.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <unistd.h>

#include "data/fileCheck.h"
#include "fuzzFiles.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const std::filesystem::path dir = fuzzFolder("vrexFileCheckFuzz");
    const std::filesystem::path path = dir / "fileCheck.cfg";
    if (!writeFuzzFile(path, data, size))
        return 0;

    FileCheckCache first;
    readFileCheckCache(first, path);
    writeFileCheckCache(first, path);
    FileCheckCache second;
    readFileCheckCache(second, path);
    // Writing may merge keys (a trailing CR, a NUL) but never adds any.
    if (second.files.size() > first.files.size() || second.accepted.size() > first.accepted.size())
        abort();
    return 0;
}
