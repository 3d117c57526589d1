/*
 * Opens an SDL3 playback stream for the engine and keeps it in one file-level state that init, the
 * audio callback and deinit all share. Init tries 32-bit float output first and falls back to
 * signed 16-bit. It then stores the accepted spec, passes its rate and channel count to the
 * engine, registers deinit as the engine's cleanup and resumes the device. SDL calls the callback
 * on its audio thread, which pulls whole frames from the engine's mix in the stored format and
 * pushes them into the stream. Deinit destroys the stream and zeroes the state.
 */
#include "sdl/sdl3Backend.h"

#include <SDL3/SDL_init.h>

#include <algorithm>
#include <cstring>

namespace SoLoud {

// Checked only when opening the float stream; while it is set, init either ends on the 16-bit
// fallback or fails.
bool sdl3RefuseFloatForTests = false;

namespace {

// One instance: the back end is a singleton.
struct Sdl3State {
    SDL_AudioStream* stream = nullptr;
    SDL_AudioDeviceID device = 0;
    SDL_AudioSpec spec{};
};
Sdl3State s_sdl3;

} // namespace

SDL_AudioSpec sdl3_getSpec() { return s_sdl3.spec; }

static SDL_AudioStream* openStream(SDL_AudioDeviceID device, SDL_AudioFormat format, unsigned int channels,
                                   unsigned int samplerate, Soloud* engine, SDL_AudioSpec& spec)
{
    spec = {};
    spec.format = format;
    spec.channels = (int)channels;
    spec.freq = (int)samplerate;
    if (format == SDL_AUDIO_F32 && sdl3RefuseFloatForTests)
        return nullptr;
    return SDL_OpenAudioDeviceStream(device, &spec, sdl3_audioCallback, engine);
}

result sdl3_init(Soloud* engine, unsigned int flags, unsigned int samplerate, unsigned int bufferSize,
                 unsigned int channels, SDL_AudioDeviceID* deviceId)
{
    if (SDL_WasInit(SDL_INIT_AUDIO) == 0 && !SDL_InitSubSystem(SDL_INIT_AUDIO))
        return UNKNOWN_ERROR;
    SDL_AudioDeviceID device = deviceId ? *deviceId : SDL_AUDIO_DEVICE_DEFAULT_PLAYBACK;
    SDL_AudioSpec spec{};
    SDL_AudioStream* stream = openStream(device, SDL_AUDIO_F32, channels, samplerate, engine, spec);
    // A stream counts as opened only if SDL reports a device behind it; otherwise it is destroyed
    // and the next format is tried.
    SDL_AudioDeviceID opened = stream ? SDL_GetAudioStreamDevice(stream) : 0;
    if (opened == 0) {
        if (stream)
            SDL_DestroyAudioStream(stream);
        stream = openStream(device, SDL_AUDIO_S16, channels, samplerate, engine, spec);
        opened = stream ? SDL_GetAudioStreamDevice(stream) : 0;
        if (opened == 0) {
            if (stream)
                SDL_DestroyAudioStream(stream);
            return UNKNOWN_ERROR;
        }
    }
    // The callback reads the stream format, so it is in place before the engine can
    // be pulled; the device stays paused until the end of init.
    s_sdl3.stream = stream;
    s_sdl3.device = opened;
    s_sdl3.spec = spec;
    engine->postinit_internal((unsigned int)spec.freq, bufferSize, flags, (unsigned int)spec.channels);
    engine->mBackendCleanupFunc = sdl3_deinit;
    engine->mBackendData = &s_sdl3;
    engine->mBackendString = "SDL3 (dynamic)";
    SDL_ResumeAudioDevice(SDL_GetAudioStreamDevice(stream));
    return SO_NO_ERROR;
}

void SDLCALL sdl3_audioCallback(void* userdata, SDL_AudioStream* stream, int additionalAmount, int)
{
    if (additionalAmount <= 0 || !userdata)
        return;
    auto* engine = static_cast<Soloud*>(userdata);
    // Copied once, so every pass of this call uses the same format and frame size.
    const SDL_AudioSpec spec = s_sdl3.spec;
    const bool isFloat = spec.format == SDL_AUDIO_F32;
    const int sampleBytes = isFloat ? 4 : 2;
    const int channels = std::max(1, spec.channels);
    const int frameBytes = sampleBytes * channels;
    // Safety: a fixed stack block mixed in passes; whole frames only, so a
    // request that is not a frame multiple is rounded up, never left
    // half-written (sdl3BackendTest.CallbackWritesWholeFramesOnly).
    alignas(16) unsigned char block[16384];
    const int framesPerPass = (int)sizeof(block) / frameBytes;
    // Example: float stereo frames are 8 bytes, so a request of 20 bytes rounds up to 3 frames (24
    // bytes), and one pass holds 2048 frames.
    int framesLeft = (additionalAmount + frameBytes - 1) / frameBytes;
    while (framesLeft > 0) {
        int frames = std::min(framesLeft, framesPerPass);
        if (isFloat)
            engine->mix(reinterpret_cast<float*>(block), (unsigned int)frames);
        else
            engine->mixSigned16(reinterpret_cast<short*>(block), (unsigned int)frames);
        SDL_PutAudioStreamData(stream, block, frames * frameBytes);
        framesLeft -= frames;
    }
}

void sdl3_deinit(Soloud*)
{
    if (s_sdl3.stream)
        SDL_DestroyAudioStream(s_sdl3.stream);   // closes the device it opened
    else if (s_sdl3.device)
        SDL_CloseAudioDevice(s_sdl3.device);
    // Resets to the zeroed state, so sdl3_getSpec reports no open stream afterwards.
    s_sdl3 = Sdl3State{};
}

} // namespace SoLoud
