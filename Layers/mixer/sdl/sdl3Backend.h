#pragma once
// Output back end "SDL3 (dynamic)": feeds an SDL3 device stream from SDL's
// audio thread. The kit's init selects it for AUTO and SDL3.
#include "soloud.h"

#include <SDL3/SDL_audio.h>

namespace SoLoud {

result sdl3_init(Soloud* engine, unsigned int flags, unsigned int samplerate, unsigned int bufferSize,
                 unsigned int channels, SDL_AudioDeviceID* deviceId);
void SDLCALL sdl3_audioCallback(void* userdata, SDL_AudioStream* stream, int additionalAmount, int totalAmount);
void sdl3_deinit(Soloud* engine);

// The accepted spec of the open stream (zeroed when none is open).
SDL_AudioSpec sdl3_getSpec();

// Test seam: refuse the float stream, as a device without float output would.
extern bool sdl3RefuseFloatForTests;

} // namespace SoLoud
