// Options file reader over any bytes: they become "nctv_remaster.cfg" in a
// private working folder, are read, and the settings are written back.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <unistd.h>

#include "fuzzFiles.h"
#include "platform/config.h"

namespace {

void setUp()
{
    // The configuration folder is the working directory until the folders are set up.
    std::filesystem::current_path(fuzzFolder("vrexConfigFuzz"));
    if (!getenv("VREX_FUZZ_LOG"))
        freopen("/dev/null", "w", stdout);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool ready = (setUp(), true);
    (void)ready;
    if (!writeFuzzFile("nctv_remaster.cfg", data, size))
        return 0;
    loadConfig();
    saveConfig();
    loadConfig();
    // Whatever was read, the checks hold.
    const GameConfig& c = gameConfig;
    if (c.frameLimit != 0 && (c.frameLimit < 15 || c.frameLimit > 1000)) abort();
    if (c.scanlineLevel < 1 || c.scanlineLevel > 4) abort();
    if (c.musicVolume < 0 || c.musicVolume > 100 || c.soundVolume < 0 || c.soundVolume > 100) abort();
    return 0;
}
