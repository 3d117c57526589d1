// Page voice join over any two voice files of a narrator set: byte 0 picks
// each file's kind (bit 0 the first, bit 1 the second: WAV, else Creative
// Voice File), bytes 1-2 the first file's length, the rest is the second. The
// joined voice must describe exactly the samples it holds and stay within the
// page's bound, whatever rates the files claim.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <unistd.h>

#include "audio/narratorScan.h"
#include "audio/pageVoices.h"

namespace fs = std::filesystem;

namespace {

// One folder a run, with the voice 000000 that makes it a set.
struct SetFolder {
    SetFolder()
    {
        path = fs::temp_directory_path() / ("pageVoiceFuzz." + std::to_string(getpid()));
        fs::create_directories(path);
        // Creative Voice File: one 8,000 Hz block of four samples.
        const uint8_t voc[] = {'C', 'r', 'e', 'a', 't', 'i', 'v', 'e', ' ', 'V', 'o', 'i', 'c', 'e', ' ', 'F',
                               'i', 'l', 'e', 0x1A, 26, 0, 0x0A, 0x01, 0x29, 0x11, 1, 6, 0, 0, 131, 0,
                               0x80, 0x90, 0x80, 0x70, 0};
        write("000000.voc", voc, sizeof voc);
    }
    ~SetFolder()
    {
        std::error_code ec;
        fs::remove_all(path, ec);
    }
    void write(const std::string& name, const uint8_t* data, size_t size) const
    {
        if (std::FILE* f = fopen((path / name).c_str(), "wb")) {
            if (size)
                fwrite(data, 1, size, f);
            fclose(f);
        }
    }
    void remove(const std::string& name) const
    {
        std::error_code ec;
        fs::remove(path / name, ec);
    }
    fs::path path;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool quiet = !getenv("VREX_FUZZ_LOG") && freopen("/dev/null", "w", stdout);
    (void)quiet;
    static const SetFolder folder;
    if (size < 3)
        return 0;
    const size_t firstSize = std::min(size - 3, (size_t)(data[1] | (data[2] << 8)));
    const char* kinds[2] = {data[0] & 1 ? ".wav" : ".voc", data[0] & 2 ? ".wav" : ".voc"};
    for (const char* name : {"010000.voc", "010000.wav", "010001.voc", "010001.wav"})
        folder.remove(name);
    folder.write(std::string("010000") + kinds[0], data + 3, firstSize);
    folder.write(std::string("010001") + kinds[1], data + 3 + firstSize, size - 3 - firstSize);

    NarratorVoices set;
    if (!set.init(folder.path))
        abort();
    size_t wavSize = 0;
    uint8_t* wav = decodeVocPage(&set, 10000, 100, &wavSize);
    if (wav) {
        uint32_t dataSize = 0;
        memcpy(&dataSize, wav + 40, 4);
        if (wavSize < 46 || dataSize != wavSize - 44 || dataSize / 2 > (1u << 24))
            abort();
        delete[] wav;
    }
    return 0;
}
