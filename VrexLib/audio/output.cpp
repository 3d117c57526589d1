// Start-up, volumes and shutdown of the mixer, and playing on its buses.
#include "audio/mixer.h"

#include "audio/adlib.h"
#include "audio/voices.h"

#include "platform/config.h"
#include "platform/osystem.h"

#include "capture/captureBackend.h"
#include "soloud.h"

#include <SDL3/SDL_audio.h>
#include <SDL3/SDL_init.h>

#include <cstdio>
#include <cstring>

SoLoud::Soloud* soloudEngine = nullptr;
SoLoud::Bus* musicBus = nullptr;
SoLoud::Bus* soundBus = nullptr;
uint32_t musicBusHandle = 0;
uint32_t soundBusHandle = 0;

// Engine, buses and the start-up line; `captureRate` > 0 puts the engine on
// the capture back end instead of SDL (tests pull the mix themselves).
static void startMixer(uint32_t captureRate)
{
    if (soloudEngine)
        return;
    soloudEngine = new SoLoud::Soloud();
    // A failed init is not an error for the program: the engine and its
    // buses exist, nothing is heard, and the line below names no back end.
    if (captureRate > 0)
        SoLoud::capture_init(soloudEngine, SoLoud::Soloud::CLIP_ROUNDOFF, captureRate, 2048, 2);
    else
        soloudEngine->init(SoLoud::Soloud::CLIP_ROUNDOFF, SoLoud::Soloud::AUTO, 0, 0, 2);
    musicBus = new SoLoud::Bus();
    soundBus = new SoLoud::Bus();
    musicBusHandle = soloudEngine->play(*musicBus, -1.0f, 0.0f, false, 0);
    soundBusHandle = soloudEngine->play(*soundBus, -1.0f, 0.0f, false, 0);

    SDL_AudioSpec device;
    memset(&device, 0, sizeof(device));
    if (SDL_WasInit(SDL_INIT_AUDIO))
        SDL_GetAudioDeviceFormat(SDL_AUDIO_DEVICE_DEFAULT_PLAYBACK, &device, nullptr);
    const char* backend = soloudEngine->getBackendString();
    printf("[AL] Audio output: %s, mixer %u Hz %u channels, device %d Hz %d channels\n", backend ? backend : "none",
           soloudEngine->getBackendSamplerate(), soloudEngine->getBackendChannels(), device.freq, device.channels);
}

void osystem_initAudio() { startMixer(0); }

void initCaptureAudio(uint32_t rate) { startMixer(rate > 0 ? rate : 44100); }

float busVolumeOf(int32_t percent)
{
    if (percent <= 0)
        return 0.0f;
    if (percent >= 100)
        return 1.0f;
    float v = (float)percent / 100.0f;
    return v * v;
}

void osystem_updateAudioVolumes()
{
    if (!soloudEngine)
        return;
    // The kit's centre pan is -3 dB a side; the global volume gives it back.
    soloudEngine->setGlobalVolume(1.0f * 1.4142135f);
    soloudEngine->setVolume(musicBusHandle, busVolumeOf(gameConfig.musicVolume));
    soloudEngine->setVolume(soundBusHandle, busVolumeOf(gameConfig.soundVolume));
}

static uint32_t playOnBus(SoLoud::Bus* bus, SoLoud::AudioSource& source)
{
    if (!soloudEngine)
        return 0;
    if (bus)
        return bus->play(source, 1.0f, 0.0f, false);
    return soloudEngine->play(source, -1.0f, 0.0f, false, 0);
}

uint32_t playOnMusicBus(SoLoud::AudioSource& source) { return playOnBus(musicBus, source); }

uint32_t playOnSoundBus(SoLoud::AudioSource& source)
{
    if (!soloudEngine)
        return 0;
    unsigned int active = soloudEngine->getActiveVoiceCount();
    if (active >= soloudEngine->getMaxActiveVoiceCount())
        printf("[AL] [SOUND] Voice limit reached (%u active): a sound may be cut\n", active);
    return playOnBus(soundBus, source);
}

int32_t getMixerSampleRate()
{
    // Left open for an engine without a device: the AdLib emulation needs a
    // positive rate, so it runs at the default one.
    unsigned int rate = soloudEngine ? soloudEngine->getBackendSamplerate() : 0;
    return rate > 0 ? (int32_t)rate : 44100;
}

void osystem_shutdownAudio()
{
    stopAdlibOutput();
    if (!soloudEngine)
        return;
    osystem_stopVoice();
    soloudEngine->stop(musicBusHandle);
    soloudEngine->stop(soundBusHandle);
    delete musicBus;
    delete soundBus;
    musicBus = nullptr;
    soundBus = nullptr;
    musicBusHandle = 0;
    soundBusHandle = 0;
    soloudEngine->deinit();
    delete soloudEngine;
    soloudEngine = nullptr;
}
