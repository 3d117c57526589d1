#pragma once
// AdLib music driver: plays a LISTMUS piece (up to eleven tracks of note,
// instrument, volume, pitch and wait commands) on the OPL2 model, and the
// stream through which the mixer pulls it.
//
// Threads: the game thread calls the driver entries through callMusicDriver;
// the audio thread renders and ticks the sequencer. Both hold the recursive
// musicMutex for every touch of driver state or the chip.
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <vector>

#include "soloud.h"

extern std::recursive_mutex musicMutex;

// The command record of the control entry (entry 5).
struct MusicControl {
    int32_t volume = 0;
    int32_t flags = 0;   // 0x10 query, 0x40 stop, 0x80 start at volume, 0x8000 target volume
};

// The argument of the load entry (entry 3): the piece's bytes, owned by the
// caller (the music cache) for as long as the piece is loaded.
struct AdlibPiece {
    const uint8_t* data = nullptr;
    size_t size = 0;
};

// Entries: 0 tick, 1 init, 2 reset, 3 load (AdlibPiece*), 5 control
// (MusicControl*), 8 returns 0; 4, 6, 7 and anything else return 0.
int callMusicDriver(int entry, void* argument);

// Audio thread: byteCount bytes of 16-bit mono at the mixer's rate; one
// sequencer tick every 1,500 bytes.
void renderAdlibMusic(int16_t* buffer, int byteCount);

// Game thread, without musicMutex held: logs the first track that ran off
// the loaded piece and the first instrument outside it, once a load (the
// audio thread only notes them).
void reportAdlibFaults();

void startAdlibOutput();
void stopAdlibOutput();
// Frees the OPL2 model; later renders give silence.
void shutdownAdlib();
// Starts the driver; always 0.
int32_t initMusic();

extern bool adlibRunning;

// Test seam: sees every register write (register, value) when set.
extern void (*adlibRegisterTrace)(int reg, int value);

class AdlibSource : public SoLoud::AudioSource {
public:
    AdlibSource();
    SoLoud::AudioSourceInstance* createInstance() override;
};

class AdlibInstance : public SoLoud::AudioSourceInstance {
public:
    AdlibInstance();
    unsigned int getAudio(float* buffer, unsigned int samplesToRead, unsigned int bufferSize) override;
    bool hasEnded() override { return false; }

private:
    std::vector<int16_t> mSamples;   // sized once; the audio thread never allocates
};
