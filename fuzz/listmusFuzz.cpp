// LISTMUS entries through the AdLib sequencer alone: load, reset, start, then
// tick until every track has ended (at most 2,000 ticks), with a short
// render at the start and the end. The chip's synthesis is left out so the
// sequencer gets thousands of inputs a second.
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "audio/adlib.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool started = [] {
        if (!getenv("VREX_FUZZ_LOG"))
            (void)!freopen("/dev/null", "w", stdout);
        initMusic();
        return true;
    }();
    (void)started;

    AdlibPiece piece{data, size};
    callMusicDriver(3, &piece);
    callMusicDriver(2, nullptr);
    MusicControl start{127, 0x80};
    callMusicDriver(5, &start);
    int16_t buffer[64];
    renderAdlibMusic(buffer, sizeof buffer);
    MusicControl query{0, 0x10};
    for (int tick = 0; tick < 2000 && callMusicDriver(5, &query) != -1; ++tick)
        callMusicDriver(0, nullptr);
    MusicControl fade{0, 0x8000};
    callMusicDriver(5, &fade);
    MusicControl stop{0, 0x40};
    callMusicDriver(5, &stop);
    callMusicDriver(0, nullptr);
    renderAdlibMusic(buffer, sizeof buffer);
    // The piece's bytes go with this call: load an empty one in its place.
    AdlibPiece none{nullptr, 0};
    callMusicDriver(3, &none);
    return 0;
}
