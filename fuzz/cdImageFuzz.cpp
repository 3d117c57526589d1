// CD image reader over any bytes: the input is a cue sheet, a 0 byte, then the
// image from sector 16 on (the 16 sectors before it are written as zeros, so
// small inputs reach the volume descriptor). Every indexed file is read, and
// every track's file must lie beside the sheet.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <sstream>
#include <string>
#include <unistd.h>

#include "data/cdImage.h"
#include "data/folders.h"
#include "data/playerCdImage.h"
#include "fuzzFiles.h"

namespace fs = std::filesystem;

namespace {

fs::path setUp()
{
    const fs::path dir = fuzzFolder("vrexCdImageFuzz");
    // The reader logs every damaged record; keep the fuzzer's output readable.
    if (!getenv("VREX_FUZZ_LOG"))
        freopen("/dev/null", "w", stdout);
    return dir;
}

void writeFile(const fs::path& path, const void* head, size_t headSize, const uint8_t* data, size_t size)
{
    writeFuzzFile(path, head, headSize, data, size);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const fs::path dir = setUp();
    static const std::vector<uint8_t> systemArea(16 * 2048, 0);
    const uint8_t* nul = size ? static_cast<const uint8_t*>(memchr(data, 0, size)) : nullptr;
    const size_t cueSize = nul ? size_t(nul - data) : size;
    const uint8_t* image = nul ? nul + 1 : data + size;
    const size_t imageSize = size_t(data + size - image);

    const fs::path cuePath = dir / "FUZZ.CUE";
    const fs::path binPath = dir / "FUZZ.BIN";
    writeFile(cuePath, nullptr, 0, data, cueSize);
    writeFile(binPath, systemArea.data(), systemArea.size(), image, imageSize);

    const std::string cueText(reinterpret_cast<const char*>(data), cueSize);
    std::istringstream lines(cueText);
    for (std::string line, name, type; std::getline(lines, line);)
        parseCueFileLine(line, name, type);
    getCueSheetImagePath(cuePath);

    CdImage reader;
    reader.open(binPath, cueSize ? cuePath : fs::path());
    for (const auto& [key, file] : reader.files) {
        const size_t slash = key.find('/');
        std::vector<uint8_t> bytes;
        if (reader.readFile(key.substr(0, slash).c_str(), key.substr(slash + 1).c_str(), bytes) && bytes.size() != file.size)
            abort();
    }
    reader.listFiles("KORVYN");
    cdImageGameKind(reader);
    for (const CdTrack& track : reader.tracks) {
        if (track.startByte < 0)
            abort();
        // A sheet's files stay beside it, whatever names it gives.
        const std::string file = track.file.lexically_normal().string();
        if (!file.empty() && file.compare(0, dir.string().size() + 1, dir.string() + "/") != 0)
            abort();
    }
    return 0;
}
