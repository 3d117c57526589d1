#pragma once
// Game samples: one-shot, looping (asked for every frame), queued after the
// current sound, restarted; the list of started sounds; menu sounds played
// from files. Everything plays on the sound bus. Game thread, except the raw
// sample instance, which renders on the audio thread.
#include <cstdint>
#include <memory>
#include <vector>

#include "platform/osystem.h"
#include "soloud.h"

// One started sound; the source is deleted whenever the entry is dropped.
struct ActiveSound {
    uint32_t voiceHandle = 0;   // 0 when the kit refused it
    std::unique_ptr<SoLoud::AudioSource> source;
    bool looping = false;
};

extern std::vector<ActiveSound> activeSounds;   // in starting order, newest last

extern int32_t soundEnabled;            // sound switch of the system menu, 1 at start
extern int32_t lastSampleIndex;         // last sample started by playSample, -1 none
extern int32_t lastSkippedSample;       // last sample reported as skipped, -1 none
extern int32_t loopingSampleIndex;      // last sample started by playLoopingSample
extern int32_t loopingSamplePriority;   // its "PRIORITY.KVD" byte, -1 none
extern int32_t queuedSample;            // bits 0-13 sample, 0x4000 looping; -1 none
extern bool loopingSampleRequested;     // a script asked for the loop this frame
extern int32_t loopingSampleFrames;     // frames in a row with a request

// A game's raw 8-bit sample body: unsigned mono PCM at 1,000,000 / (256 - tc)
// Hz. Its instances share the samples, so they stay alive until every voice
// that reads them has stopped.
class KVD_AudioSource : public SoLoud::AudioSource {
public:
    // Copies the samples; count 0 gives a source that ends at once.
    KVD_AudioSource(const uint8_t* samples, int32_t count, float rate);
    SoLoud::AudioSourceInstance* createInstance() override;

    std::shared_ptr<const std::vector<uint8_t>> samples;
    int32_t lastIndex = -1;   // count - 1
};

class KVD_AudioInstance : public SoLoud::AudioSourceInstance {
public:
    explicit KVD_AudioInstance(std::shared_ptr<const std::vector<uint8_t>> samples);
    unsigned int getAudio(float* buffer, unsigned int samplesToRead, unsigned int bufferSize) override;
    bool hasEnded() override;
    SoLoud::result rewind() override;

    int32_t position = 0;

private:
    std::shared_ptr<const std::vector<uint8_t>> samples;
    int32_t lastIndex;
};

// Makes the raw-body source of a sample entry; null (logged) when the
// body's block length does not fit the entry.
std::unique_ptr<KVD_AudioSource> makeRawSampleSource(const uint8_t* data, int32_t size);

void playSample(int32_t n);
void requestLoopingSample(int32_t n);
void playLoopingSample(int32_t n);
void playSampleThen(int32_t a, int32_t b);
void restartSample(int32_t n);
void checkLoopingSample();
void startQueuedSample();

void pruneFinishedSounds();
