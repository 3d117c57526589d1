// Game samples on the sound bus: the playSample family, the list of started
// sounds and the menu sounds.
//
// Index:
//   --- Raw sample source ---
//   --- Sound list ---
//   --- Playing bytes ---
//   --- Sample API ---
#include "audio/samples.h"

#include "audio/mixer.h"
#include "audio/voc.h"
#include "data/detect.h"
#include "data/engineData.h"
#include "data/hqr.h"
#include "data/pak.h"
#include "life/life.h"
#include "platform/osystem.h"
#include "world/actors.h"
#include "world/floor.h"
#include "world/gameTime.h"
#include "world/room.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

// Every sound started through osystem_playSound or osystem_playLoopingSound, holding its source so
// the source lives as long as its entry; pruneFinishedSounds removes the finished ones.
std::vector<ActiveSound> activeSounds;

int32_t soundEnabled = 1;
// The last one-shot sample played; playSample skips a repeat of it while any sound plays, and -1
// lets the next request through.
int32_t lastSampleIndex = -1;
// The sample whose skip was last logged, so a run of skips of one sample logs once.
int32_t lastSkippedSample = -1;
int32_t loopingSampleIndex = -1;
// The priority of the looping sample, -1 when none; when gameId is 3, a one-shot at or above it
// stops the loop.
int32_t loopingSamplePriority = -1;
// -1 for none; otherwise a sample number in the low 14 bits (mask 0x3FFF), with 0x4000 marking it
// as looping.
int32_t queuedSample = -1;
bool loopingSampleRequested = false;
// The number of consecutive checks that found the looping sample requested; checkLoopingSample
// counts and resets it.
int32_t loopingSampleFrames = 0;

static SoLoud::Wav* s_uiSound = nullptr;   // last menu sound, owned
static uint32_t s_uiSoundHandle = 0;

// --- Raw sample source ---

// Raw body of a sample entry (first four games):
//   0   26 bytes  header, not read
//   26  u8        block type, not read
//   27  u24       block length L, covering bytes 30 onward
//   30  u8        time constant tc: rate 1,000,000 / (256 - tc)
//   31  u8        codec, not read
//   32  L - 2     unsigned 8-bit mono samples, 128 = silence
static constexpr int32_t kRawSampleHeader = 32;

KVD_AudioSource::KVD_AudioSource(const uint8_t* data, int32_t count, float rate)
{
    // A negative count is clamped to 0, which gives lastIndex -1 and a voice that ends at once.
    count = std::max(count, 0);
    // The bytes are copied into a shared vector so that every instance created from this source
    // reads the same samples.
    samples = std::make_shared<const std::vector<uint8_t>>(data, data + count);
    lastIndex = count - 1;
    mBaseSamplerate = rate;
    mChannels = 1;
}

SoLoud::AudioSourceInstance* KVD_AudioSource::createInstance() { return new KVD_AudioInstance(samples); }

KVD_AudioInstance::KVD_AudioInstance(std::shared_ptr<const std::vector<uint8_t>> s)
    : samples(std::move(s)), lastIndex((int32_t)samples->size() - 1)
{
}

unsigned int KVD_AudioInstance::getAudio(float* buffer, unsigned int samplesToRead, unsigned int)
{
    // Audio thread. The samples are shared with the source, so deleting the
    // source while this voice plays frees nothing this reads.
    unsigned int written = 0;
    const uint8_t* s = samples->data();
    while (written < samplesToRead && position <= lastIndex) {
        // Unsigned 8-bit to float is (s - 128) / 128, so 0 gives -1.0, 128 gives 0 and 255 gives
        // 0.9921875.
        buffer[written++] = ((int32_t)s[position] - 128) * 0.0078125f;
        ++position;
    }
    // Returns fewer samples than asked at the end of the data; hasEnded then reports the end.
    return written;
}

bool KVD_AudioInstance::hasEnded() { return lastIndex < 0 || position > lastIndex; }

SoLoud::result KVD_AudioInstance::rewind()
{
    // Back to sample 0 and stream time 0, so the voice plays from the start again.
    position = 0;
    mStreamTime = 0.0;
    return SoLoud::SO_NO_ERROR;
}

// Little-endian: the bytes 10 00 00 give 16.
static uint32_t readU24le(const uint8_t* p) { return (uint32_t)p[0] | ((uint32_t)p[1] << 8) | ((uint32_t)p[2] << 16); }

std::unique_ptr<KVD_AudioSource> makeRawSampleSource(const uint8_t* data, int32_t size)
{
    if (!data || size < kRawSampleHeader) {
        printf("[AL] [SOUND] Raw sample of %d bytes is shorter than its header\n", size);
        return nullptr;
    }
    uint32_t length = readU24le(data + 27);
    uint8_t tc = data[30];
    // Safety: the copy of L - 2 bytes stays inside the entry; a body that
    // claims more plays the bytes it has (samplesTest.RawBodyLongerThanItsEntry).
    int64_t count = (int64_t)length - 2;
    int64_t present = size - kRawSampleHeader;
    if (count < 0) {
        printf("[AL] [SOUND] Raw sample block length %u holds no samples\n", length);
        count = 0;
    } else if (count > present) {
        printf("[AL] [SOUND] Raw sample claims %lld bytes, %lld present: playing those\n", (long long)count,
               (long long)present);
        count = present;
    }
    // tc 156 gives 1,000,000 / 100 = 10,000 Hz. tc is at most 255, so the divisor is never zero,
    // and tc 0 gives 3,906 Hz.
    float rate = (float)(1000000u / (256u - tc));
    return std::make_unique<KVD_AudioSource>(data + kRawSampleHeader, (int32_t)count, rate);
}

// --- Sound list ---

static bool voiceValid(const ActiveSound& s)
{
    // Handle 0 stands for no voice; otherwise the engine reports whether the voice still plays.
    return s.voiceHandle != 0 && soloudEngine->isValidVoiceHandle(s.voiceHandle);
}

bool osystem_isSoundPlaying()
{
    if (!soloudEngine)
        return false;
    return std::any_of(activeSounds.begin(), activeSounds.end(), voiceValid);
}

bool osystem_isLoopingSoundPlaying()
{
    if (!soloudEngine)
        return false;
    return std::any_of(activeSounds.begin(), activeSounds.end(),
                       [](const ActiveSound& s) { return s.looping && voiceValid(s); });
}

// Stops the voice; the source goes with the entry, which also stops every
// voice still playing it.
static void dropEntry(ActiveSound& s)
{
    if (s.voiceHandle)
        soloudEngine->stop(s.voiceHandle);
    s.source.reset();
}

void osystem_stopLastSound()
{
    // A looping entry at the end is left in place, so this only ever stops a one-shot, and only
    // the newest entry.
    if (!soloudEngine || activeSounds.empty() || activeSounds.back().looping)
        return;
    dropEntry(activeSounds.back());
    activeSounds.pop_back();
}

static int32_t dropLooping()
{
    int32_t count = 0;
    // Counted before dropping, for the return value: the looping entries whose voice still played.
    for (ActiveSound& s : activeSounds)
        if (s.looping && voiceValid(s))
            ++count;
    for (ActiveSound& s : activeSounds)
        if (s.looping)
            dropEntry(s);
    activeSounds.erase(std::remove_if(activeSounds.begin(), activeSounds.end(),
                                      [](const ActiveSound& s) { return s.looping; }),
                       activeSounds.end());
    return count;
}

void osystem_stopLoopingSounds()
{
    if (!soloudEngine)
        return;
    int32_t count = 0;
    for (const ActiveSound& s : activeSounds)
        if (s.looping && voiceValid(s))
            ++count;
    if (count > 0)
        printf("[AL] [SOUND] Stopped %d looping sounds\n", count);
    dropLooping();
}

void osystem_stopAllSounds()
{
    if (!soloudEngine)
        return;
    int32_t count = (int32_t)std::count_if(activeSounds.begin(), activeSounds.end(), voiceValid);
    if (count > 0)
        printf("[AL] [SOUND] Stopped %d sounds\n", count);
    for (ActiveSound& s : activeSounds)
        dropEntry(s);
    activeSounds.clear();
}

void pruneFinishedSounds()
{
    if (!soloudEngine)
        return;
    // Two passes: entries whose voice ended lose their source, then every entry without a source
    // is erased.
    for (ActiveSound& s : activeSounds)
        if (!voiceValid(s))
            s.source.reset();
    activeSounds.erase(std::remove_if(activeSounds.begin(), activeSounds.end(),
                                      [](const ActiveSound& s) { return !s.source; }),
                       activeSounds.end());
}

// --- Playing bytes ---

// A kit WAV source of VOC bytes (converted) or of any file the kit reads.
// Null when the bytes cannot be read; VOC data that do not convert are
// logged.
static std::unique_ptr<SoLoud::Wav> loadWavSource(const uint8_t* data, int32_t size, bool looping)
{
    auto wav = std::make_unique<SoLoud::Wav>();
    // VOC data go through convertVocToWav first; other bytes are handed to the kit's reader as
    // they are.
    if (hasVocSignature(data, (size_t)size)) {
        uint8_t* converted = nullptr;
        size_t convertedSize = 0;
        if (!convertVocToWav(data, (size_t)size, &converted, &convertedSize)) {
            if (looping)
                printf("[VO] Failed to decode VOC sample for looping (%d bytes)\n", size);
            else
                printf("[VO] Failed to decode VOC sample (%d bytes)\n", size);
            return nullptr;
        }
        SoLoud::result r = wav->loadMem(converted, (unsigned int)convertedSize, true, false);
        delete[] converted;
        if (r != SoLoud::SO_NO_ERROR)
            return nullptr;
        return wav;
    }
    if (wav->loadMem(data, (unsigned int)size, true, false) != SoLoud::SO_NO_ERROR)
        return nullptr;
    return wav;
}

void osystem_playSound(const uint8_t* data, int32_t size)
{
    if (!soloudEngine || !data || size <= 0)
        return;
    pruneFinishedSounds();
    std::unique_ptr<SoLoud::AudioSource> source;
    // VOC bytes, and every sample when gameId is 4 or more, go to the kit's reader; the raw bodies
    // of the earlier games go through makeRawSampleSource.
    if (hasVocSignature(data, (size_t)size) || gameId >= 4) {
        source = loadWavSource(data, size, false);
    } else {
        source = makeRawSampleSource(data, size);
    }
    if (!source)
        return;
    source->setLooping(false);
    ActiveSound entry;
    entry.voiceHandle = playOnSoundBus(*source);
    entry.source = std::move(source);
    // The entry is kept even with handle 0; the next prune removes it.
    activeSounds.push_back(std::move(entry));
}

void osystem_playLoopingSound(const uint8_t* data, int32_t size, float volume)
{
    if (!soloudEngine || !data || size <= 0)
        return;
    // Counted only for the log line; dropLooping does the stopping.
    int32_t replaced = 0;
    for (const ActiveSound& s : activeSounds)
        if (s.looping && voiceValid(s))
            ++replaced;
    if (replaced > 0)
        printf("[AL] [SOUND] New looping sound replaces %d\n", replaced);
    // Every earlier looping entry is dropped, so after this call the list holds at most this one
    // looping sound.
    dropLooping();
    pruneFinishedSounds();
    std::unique_ptr<SoLoud::AudioSource> source;
    if (!hasVocSignature(data, (size_t)size) && gameId < 4) {
        // Left open: a raw body asked to loop loops through its own source
        // (the kit's WAV reader cannot read it).
        source = makeRawSampleSource(data, size);
    } else {
        source = loadWavSource(data, size, true);
    }
    if (!source)
        return;
    source->setLooping(true);
    // The volume is set on the source, for any later voice of it, and on this voice directly.
    source->setVolume(volume);
    ActiveSound entry;
    entry.voiceHandle = playOnSoundBus(*source);
    if (entry.voiceHandle)
        soloudEngine->setVolume(entry.voiceHandle, volume);
    entry.source = std::move(source);
    entry.looping = true;
    activeSounds.push_back(std::move(entry));
}

void osystem_playSoundFile(const char* path)
{
    if (!soloudEngine || soundEnabled == 0 || !path)
        return;
    // One menu sound at a time: the previous one is stopped and freed before the next loads.
    if (s_uiSoundHandle != 0) {
        soloudEngine->stop(s_uiSoundHandle);
        s_uiSoundHandle = 0;
    }
    delete s_uiSound;
    s_uiSound = nullptr;
    auto* wav = new SoLoud::Wav();
    // On a failed load nothing plays and s_uiSound stays null.
    if (wav->load(path) != SoLoud::SO_NO_ERROR) {
        delete wav;
        return;
    }
    s_uiSoundHandle = playOnSoundBus(*wav);
    s_uiSound = wav;
}

// --- Sample API ---

static void logSample(const char* label, int32_t n)
{
    printf("[MAIN] [SOUND] %s %d by object %d (life %d), floor %d room %d, tick %u\n", label, n, currentActorIndex,
           currentLifeNum, currentFloor, currentRoom, gameTimer);
}

// gameId 4 reads its samples from SAMPLES, the other games from LISTSAMP.
static const char* samplePakName() { return gameId == 4 ? "SAMPLES" : "LISTSAMP"; }

static int32_t priorityOf(int32_t n)
{
    // 0 when there is no table or n lies outside it; the byte is read unsigned, so priorities run
    // from 0 to 255.
    if (!samplePriorities || n < 0 || n >= samplePriorityCount)
        return 0;
    return (uint8_t)samplePriorities[n];
}

// The entry's bytes and size, or null.
static const uint8_t* sampleBytes(int32_t n, int32_t& size)
{
    size = getPakSize(samplePakName(), n);
    // A zero or negative size from the pak gives null without reading the cache.
    if (size <= 0 || !sampleHqrCache)
        return nullptr;
    return reinterpret_cast<const uint8_t*>(sampleHqrCache->get(n));
}

void playSample(int32_t n)
{
    if (n == -1 || soundEnabled == 0)
        return;
    // Only a repeat of the last sample is skipped, and only while some sound, not necessarily that
    // one, still plays.
    if (n == lastSampleIndex && osystem_isSoundPlaying()) {
        if (n != lastSkippedSample) {
            logSample("Sample skipped (still playing)", n);
            lastSkippedSample = n;
        }
        return;
    }
    int32_t size = 0;
    const uint8_t* bytes = sampleBytes(n, size);
    if (!bytes) {
        logSample("Sample missing", n);
        return;
    }
    // With a loop at priority 5, a sample of priority 5 or 7 stops the loop and clears its
    // priority; a sample of priority 4 plays beside it.
    if (gameId == 3 && loopingSamplePriority >= 0 && priorityOf(n) >= loopingSamplePriority) {
        osystem_stopLoopingSounds();
        loopingSamplePriority = -1;
    }
    osystem_playSound(bytes, size);
    lastSampleIndex = n;
    // Cleared so that the next skip of any sample is logged again.
    lastSkippedSample = -1;
    logSample("Sample", n);
}

void playLoopingSample(int32_t n)
{
    if (n == -1 || soundEnabled == 0)
        return;
    // When gameId is 3 only a looping sound blocks the repeat; otherwise any playing sound does.
    if (n == loopingSampleIndex && (gameId == 3 ? osystem_isLoopingSoundPlaying() : osystem_isSoundPlaying()))
        return;
    int32_t size = 0;
    const uint8_t* bytes = sampleBytes(n, size);
    if (!bytes)
        return;
    // Quirk: sample 90 of the first game loops at twice the others' volume.
    float volume = (gameId == 0 && n == 90) ? 2.0f : 1.0f;
    osystem_playLoopingSound(bytes, size, volume);
    loopingSampleIndex = n;
    // Kept for playSample's priority test.
    loopingSamplePriority = priorityOf(n);
    logSample("Looping sample", n);
}

void requestLoopingSample(int32_t n)
{
    loopingSampleRequested = true;
    playLoopingSample(n);
}

// With a request before the first and second calls and none before the third, the third call stops
// the loops and resets the count; a single request followed by none stops nothing.
void checkLoopingSample()
{
    if (loopingSampleRequested) {
        ++loopingSampleFrames;
        loopingSampleRequested = false;
        return;
    }
    if (loopingSampleFrames >= 2) {
        printf("[MAIN] [SOUND] Looping sample no longer asked for: stopped\n");
        osystem_stopLoopingSounds();
    }
    loopingSampleFrames = 0;
    loopingSampleRequested = false;
}

void playSampleThen(int32_t a, int32_t b)
{
    // Looping sounds stop before a plays, and b waits in queuedSample until startQueuedSample
    // finds no sound playing.
    osystem_stopLoopingSounds();
    playSample(a);
    queuedSample = b;
    // b keeps its flag bits: 0x4002 is sample 2, queued to loop.
    printf("[MAIN] Sound: sample %d, then %d%s\n", a, b & 0x3FFF, (b & 0x4000) ? " (looping)" : "");
}

void startQueuedSample()
{
    // Waits for every sound to end, not only sample a.
    if (queuedSample == -1 || osystem_isSoundPlaying())
        return;
    int32_t q = queuedSample;
    // Cleared before starting so that the queued sample starts once.
    queuedSample = -1;
    int32_t n = q & 0x3FFF;
    printf("[MAIN] Sound: queued sample %d starts%s\n", n, (q & 0x4000) ? " (looping)" : "");
    if (q & 0x4000)
        playLoopingSample(n);
    else
        playSample(n);
}

void restartSample(int32_t n)
{
    // Stops the newest one-shot entry when n was the last sample and something still plays;
    // clearing lastSampleIndex keeps playSample from skipping n as a repeat.
    if (n == lastSampleIndex && osystem_isSoundPlaying())
        osystem_stopLastSound();
    lastSampleIndex = -1;
    playSample(n);
}
