// AdLib driver over any piece: load, reset, start every track, then run the
// sequencer for 300 ticks (about five seconds of music) by its tick entry.
// The chip renders one short block every 30 ticks: every command and
// register write of those seconds, for 640 samples instead of the 225,000
// they would fill, so thousands of pieces run a second.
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
    for (int tick = 0; tick < 300; ++tick) {
        callMusicDriver(0, nullptr);
        if (tick % 30 == 0)
            renderAdlibMusic(buffer, sizeof buffer);
        MusicControl query{0, 0x10};
        if (callMusicDriver(5, &query) == -1)
            break;
    }
    MusicControl stop{0, 0x40};
    callMusicDriver(5, &stop);
    callMusicDriver(0, nullptr);
    // The piece's bytes go with this call: load an empty one in its place.
    AdlibPiece none{nullptr, 0};
    callMusicDriver(3, &none);
    return 0;
}
