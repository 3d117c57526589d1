// The update package's zip reader over any bytes: the central directory is
// read and checked, and every entry it accepts is inflated and checked.
#include <cstdint>
#include <cstdlib>
#include <span>
#include <string>
#include <vector>

#include "zipReader.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::span<const uint8_t> zip(data, size);
    std::vector<ZipEntry> entries;
    std::string error;
    if (!readZipDirectory(zip, entries, error))
        return 0;
    std::vector<uint8_t> bytes;
    for (const ZipEntry& e : entries) {
        // An accepted entry lies inside the archive and never leaves its folder.
        if (e.dataOffset + e.compressedSize > size || e.name.empty() || e.name[0] == '/' ||
            ("/" + e.name + "/").find("/../") != std::string::npos)
            abort();
        if (!e.folder && e.size <= (1u << 20))
            readZipEntry(zip, e, bytes, error);
    }
    return 0;
}
