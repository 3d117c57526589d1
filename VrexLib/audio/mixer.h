#pragma once
// The mixing engine and its two buses: music (CD audio, music files, AdLib)
// and sound (samples, menu sounds, voices). Started on the main thread
// before the game thread exists; everything else plays on one of the buses.
#include <cstdint>

namespace SoLoud {
class Soloud;
class Bus;
class AudioSource;
}

extern SoLoud::Soloud* soloudEngine;   // null before start-up and after shutdown
extern SoLoud::Bus* musicBus;
extern SoLoud::Bus* soundBus;
extern uint32_t musicBusHandle;
extern uint32_t soundBusHandle;

// Voice handle, 0 when the kit cannot play the source.
uint32_t playOnMusicBus(SoLoud::AudioSource& source);
// Logs a warning at the voice limit; the sound is played anyway.
uint32_t playOnSoundBus(SoLoud::AudioSource& source);
// The mixer's output rate in Hz; 44100 without an engine or a device.
int32_t getMixerSampleRate();
// (v / 100)^2, 0 at or below 0, 1 at or above 100.
float busVolumeOf(int32_t percent);

// Test seam: osystem_initAudio on the capture back end at `rate`; the test
// pulls the mix with soloudEngine->mix.
void initCaptureAudio(uint32_t rate);
