// The engine: voice table, handles, buses, resampling and the mix.
//
// Index:
//   --- Voice table and handles ---
//   --- Sources and buses ---
//   --- Engine set-up ---
//   --- Voice control ---
//   --- Mixing ---
#include "soloud.h"

#include "sdl/sdl3Backend.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace SoLoud {

// Frames decoded ahead per voice and mixed per pass; the mix works in chunks of
// kChunk output frames so every buffer it touches is allocated up front.
static constexpr unsigned int kSourceFrames = 512;
static constexpr unsigned int kChunk = 256;
static constexpr unsigned int kMaxChannels = 2;

// --- Voice table and handles ---
// A handle is (generation << 12) | (slot + 1). Each slot's generation grows on
// every play in it (20 bits, never 0), so a handle of a stopped voice stays
// invalid until its slot has been reused a million times.
static constexpr unsigned int kSlotBits = 12;
static constexpr unsigned int kGenerationMask = 0xFFFFF;

struct Voice {
    std::unique_ptr<AudioSourceInstance> instance;
    unsigned int generation = 0;
    bool playing = false;
    bool isBus = false;
    unsigned int sourceId = 0;
    handle self = 0;
    handle busHandle = 0;   // 0: top level
    float volume = 1.0f;
    float pan = 0.0f;
    float speed = 1.0f;
    bool paused = false;
    bool looping = false;
    bool audible = true;
    uint64_t playOrder = 0;
    uint64_t framesLeft = UINT64_MAX;   // scheduled stop, in output frames

    // Source frames waiting to be resampled, planar with stride kSourceFrames.
    std::vector<float> source;
    unsigned int sourceChannels = 1;
    unsigned int sourceValid = 0;
    double sourcePos = 0.0;
    bool sourceEnded = false;

    // Bus voices: their children's mix at the output rate, interleaved.
    std::vector<float> busMix;
};

static unsigned int slotOf(handle h) { return (h & ((1u << kSlotBits) - 1)) - 1; }

Voice* Soloud::findVoice(handle h)
{
    if (!mVoices || h == 0)
        return nullptr;
    unsigned int slot = slotOf(h);
    if (slot >= kVoiceCount)
        return nullptr;
    Voice& v = mVoices[slot];
    if (!v.playing || v.self != h)
        return nullptr;
    return &v;
}

// --- Sources and buses ---

AudioSourceInstance::~AudioSourceInstance() = default;

result AudioSourceInstance::seek(time seconds, float* scratch, unsigned int scratchSize)
{
    if (scratchSize == 0 || mChannels == 0)
        return INVALID_PARAMETER;
    double frames = seconds * mBaseSamplerate;
    unsigned int perPass = scratchSize / mChannels;
    while (frames >= 1.0 && !hasEnded()) {
        unsigned int n = (unsigned int)std::min<double>(perPass, frames);
        unsigned int got = getAudio(scratch, n, perPass);
        if (got == 0)
            break;
        frames -= got;
    }
    return SO_NO_ERROR;
}

result AudioSourceInstance::rewind() { return NOT_IMPLEMENTED; }

float AudioSourceInstance::getInfo(unsigned int) { return 0.0f; }

AudioSource::AudioSource() = default;

AudioSource::~AudioSource() { stop(); }

void AudioSource::setFilter(unsigned int, void*) {}

void AudioSource::setLooping(bool loop)
{
    mFlags = loop ? (mFlags | SHOULD_LOOP) : (mFlags & ~SHOULD_LOOP);
}

void AudioSource::setSingleInstance(bool single)
{
    mFlags = single ? (mFlags | SINGLE_INSTANCE) : (mFlags & ~SINGLE_INSTANCE);
}

void AudioSource::setVolume(float volume) { mVolume = volume; }

void AudioSource::stop()
{
    if (!mSoloud)
        return;
    Soloud* engine = mSoloud;
    {
        std::lock_guard<std::recursive_mutex> lock(engine->mMutex);
        engine->stopAudioSource(*this);
        auto& list = engine->mSources;
        list.erase(std::remove(list.begin(), list.end(), this), list.end());
        mSoloud = nullptr;
    }
    // No instance of this source outlives it, even one the mix retired.
    engine->releaseFinishedInstances();
}

class BusInstance : public AudioSourceInstance {
public:
    unsigned int getAudio(float*, unsigned int, unsigned int) override { return 0; }
    bool hasEnded() override { return false; }
};

Bus::Bus() = default;

Bus::~Bus() = default;

AudioSourceInstance* Bus::createInstance() { return new BusInstance(); }

handle Bus::play(AudioSource& sound, float volume, float pan, bool paused)
{
    if (!mSoloud || mChannelHandle == 0)
        return 0;
    mSoloud->releaseFinishedInstances();
    std::unique_ptr<AudioSourceInstance> instance(sound.createInstance());
    std::lock_guard<std::recursive_mutex> lock(mSoloud->mMutex);
    if (!mSoloud->findVoice(mChannelHandle))
        return 0;
    return mSoloud->playLocked(sound, volume, pan, paused, mChannelHandle, instance);
}

// --- Engine set-up ---

Soloud::Soloud() : mVoices(new Voice[kVoiceCount]) { mFinished.reserve(kVoiceCount); }

Soloud::~Soloud() { deinit(); }

result Soloud::init(unsigned int flags, unsigned int backend, unsigned int samplerate, unsigned int bufferSize,
                    unsigned int channels)
{
    if (backend >= BACKEND_MAX || channels > 8 || channels == 3 || channels == 5 || channels == 7)
        return INVALID_PARAMETER;
    if (backend != AUTO && backend != SDL3)
        return NOT_IMPLEMENTED;
    if (samplerate == 0)
        samplerate = 44100;
    if (bufferSize == 0)
        bufferSize = 2048;
    if (channels == 0)
        channels = 2;
    result r = sdl3_init(this, flags, samplerate, bufferSize, channels, nullptr);
    if (r != SO_NO_ERROR)
        return backend == AUTO ? (result)UNKNOWN_ERROR : r;
    mBackendID = SDL3;
    return SO_NO_ERROR;
}

void Soloud::postinit_internal(unsigned int samplerate, unsigned int bufferSize, unsigned int flags,
                               unsigned int channels)
{
    std::lock_guard<std::recursive_mutex> lock(mMutex);
    mSamplerate = samplerate;
    mBufferSize = bufferSize;
    mFlags = flags;
    // Safety: the mix speaks mono or stereo; wider layouts get stereo in the
    // first two channels and silence in the rest.
    mChannels = channels == 0 ? 2 : std::min(channels, 8u);
    mScratch.assign((size_t)kChunk * kMaxChannels, 0.0f);
    mActiveSlots.reserve(kVoiceCount);
}

void Soloud::deinit()
{
    BackendCleanupFunc cleanup = nullptr;
    {
        std::lock_guard<std::recursive_mutex> lock(mMutex);
        cleanup = mBackendCleanupFunc;
        mBackendCleanupFunc = nullptr;
    }
    // The back end stops its thread before voices go, outside our lock so a
    // callback waiting for the lock can finish.
    if (cleanup)
        cleanup(this);
    {
        std::lock_guard<std::recursive_mutex> lock(mMutex);
        stopAll();
        for (AudioSource* s : mSources)
            s->mSoloud = nullptr;
        mSources.clear();
        mBackendData = nullptr;
        mBackendString = nullptr;
        mBackendID = 0;
        mSamplerate = 0;
        mBufferSize = 0;
    }
    releaseFinishedInstances();
}

void Soloud::releaseFinishedInstances()
{
    std::vector<std::unique_ptr<AudioSourceInstance>> finished;
    {
        std::lock_guard<std::recursive_mutex> lock(mMutex);
        if (mFinished.empty())
            return;
        finished.reserve(mFinished.size());
        for (auto& instance : mFinished)
            finished.push_back(std::move(instance));
        mFinished.clear();   // keeps its capacity for the mix
    }
    // Destroyed here, outside the lock: a stream's destructor joins its thread.
}

unsigned int Soloud::getFinishedInstanceCount()
{
    std::lock_guard<std::recursive_mutex> lock(mMutex);
    return (unsigned int)mFinished.size();
}

unsigned int Soloud::getBackendSamplerate()
{
    std::lock_guard<std::recursive_mutex> lock(mMutex);
    return mSamplerate;
}

unsigned int Soloud::getBackendChannels()
{
    std::lock_guard<std::recursive_mutex> lock(mMutex);
    return mSamplerate ? mChannels : 0;
}

unsigned int Soloud::getBackendBufferSize()
{
    std::lock_guard<std::recursive_mutex> lock(mMutex);
    return mBufferSize;
}

unsigned int Soloud::getBackendId()
{
    std::lock_guard<std::recursive_mutex> lock(mMutex);
    return mBackendID;
}

const char* Soloud::getBackendString()
{
    std::lock_guard<std::recursive_mutex> lock(mMutex);
    return mBackendString;
}

// --- Voice control ---

handle Soloud::play(AudioSource& sound, float volume, float pan, bool paused, unsigned int bus)
{
    // Every play empties the list first, so it holds at most the instances
    // alive since then: never more than kVoiceCount.
    releaseFinishedInstances();
    // Made before the lock: a stream opens its file and decodes its first
    // frames here. Declared before the lock, so an instance left unplayed is
    // destroyed after the lock is released.
    std::unique_ptr<AudioSourceInstance> instance(sound.createInstance());
    std::lock_guard<std::recursive_mutex> lock(mMutex);
    return playLocked(sound, volume, pan, paused, bus, instance);
}

handle Soloud::playLocked(AudioSource& sound, float volume, float pan, bool paused, unsigned int busHandle,
                          std::unique_ptr<AudioSourceInstance>& inst)
{
    if (sound.mSoloud && sound.mSoloud != this)
        return 0;
    if (sound.mSoloud == nullptr) {
        sound.mSoloud = this;
        sound.mAudioSourceID = mNextSourceId++;
        if (mNextSourceId == 0)
            mNextSourceId = 1;
        mSources.push_back(&sound);
    }
    if (sound.mFlags & AudioSource::SINGLE_INSTANCE)
        stopAudioSource(sound);

    unsigned int slot = kVoiceCount;
    for (unsigned int i = 0; i < kVoiceCount; ++i) {
        if (!mVoices[i].playing) {
            slot = i;
            break;
        }
    }
    if (slot == kVoiceCount)
        return 0;

    if (!inst)
        return 0;
    bool isBus = dynamic_cast<Bus*>(&sound) != nullptr;
    Voice& v = mVoices[slot];
    v.generation = (v.generation + 1) & kGenerationMask;
    if (v.generation == 0)
        v.generation = 1;
    v.self = (v.generation << kSlotBits) | (slot + 1);
    inst->mChannels = std::max(1u, std::min(sound.mChannels, kMaxChannels));
    inst->mBaseSamplerate = sound.mBaseSamplerate;
    v.instance = std::move(inst);
    v.isBus = isBus;
    v.sourceId = sound.mAudioSourceID;
    v.busHandle = busHandle;
    v.volume = volume < 0.0f ? sound.mVolume : volume;
    v.pan = std::clamp(pan, -1.0f, 1.0f);
    v.speed = 1.0f;
    v.paused = paused;
    v.looping = (sound.mFlags & AudioSource::SHOULD_LOOP) != 0;
    v.audible = true;
    v.playOrder = ++mPlayCounter;
    v.framesLeft = UINT64_MAX;
    v.sourceChannels = v.instance->mChannels;
    v.source.assign((size_t)kSourceFrames * v.sourceChannels, 0.0f);
    v.sourceValid = 0;
    v.sourcePos = 0.0;
    v.sourceEnded = false;
    if (isBus) {
        v.busMix.assign((size_t)kChunk * kMaxChannels, 0.0f);
        static_cast<Bus&>(sound).mChannelHandle = v.self;
    } else {
        v.busMix.clear();
    }
    v.playing = true;
    updateActiveSet();
    return v.self;
}

void Soloud::stopVoiceLocked(unsigned int slot)
{
    Voice& v = mVoices[slot];
    if (!v.playing)
        return;
    v.playing = false;
    handle self = v.self;
    // Safety: the mix may stop a voice; freeing there would take the heap's
    // lock on the audio thread (mixerKitTest.EndedVoicesAreFreedOffTheAudioThread).
    // The list cannot fill, as every play empties it first; if it ever did,
    // the instance would be freed here as before.
    if (v.instance && mFinished.size() < mFinished.capacity())
        mFinished.push_back(std::move(v.instance));
    v.instance.reset();
    // A stopped bus takes its voices with it.
    if (v.isBus) {
        for (unsigned int i = 0; i < kVoiceCount; ++i)
            if (mVoices[i].playing && mVoices[i].busHandle == self)
                stopVoiceLocked(i);
    }
}

void Soloud::stop(handle voiceHandle)
{
    {
        std::lock_guard<std::recursive_mutex> lock(mMutex);
        if (findVoice(voiceHandle)) {
            stopVoiceLocked(slotOf(voiceHandle));
            updateActiveSet();
        }
    }
    releaseFinishedInstances();
}

void Soloud::stopAll()
{
    {
        std::lock_guard<std::recursive_mutex> lock(mMutex);
        for (unsigned int i = 0; i < kVoiceCount; ++i)
            stopVoiceLocked(i);
        updateActiveSet();
    }
    releaseFinishedInstances();
}

void Soloud::stopAudioSource(AudioSource& sound)
{
    {
        std::lock_guard<std::recursive_mutex> lock(mMutex);
        if (sound.mAudioSourceID == 0)
            return;
        for (unsigned int i = 0; i < kVoiceCount; ++i)
            if (mVoices[i].playing && mVoices[i].sourceId == sound.mAudioSourceID)
                stopVoiceLocked(i);
        updateActiveSet();
    }
    releaseFinishedInstances();
}

void Soloud::scheduleStop(handle voiceHandle, time seconds)
{
    std::lock_guard<std::recursive_mutex> lock(mMutex);
    Voice* v = findVoice(voiceHandle);
    if (!v)
        return;
    double frames = std::max(0.0, seconds) * mSamplerate;
    v->framesLeft = (uint64_t)frames;
}

bool Soloud::isValidVoiceHandle(handle voiceHandle)
{
    std::lock_guard<std::recursive_mutex> lock(mMutex);
    return findVoice(voiceHandle) != nullptr;
}

void Soloud::setVolume(handle voiceHandle, float volume)
{
    std::lock_guard<std::recursive_mutex> lock(mMutex);
    if (Voice* v = findVoice(voiceHandle)) {
        v->volume = volume;
        updateActiveSet();
    }
}

float Soloud::getVolume(handle voiceHandle)
{
    std::lock_guard<std::recursive_mutex> lock(mMutex);
    Voice* v = findVoice(voiceHandle);
    return v ? v->volume : 0.0f;
}

void Soloud::setPan(handle voiceHandle, float pan)
{
    std::lock_guard<std::recursive_mutex> lock(mMutex);
    if (Voice* v = findVoice(voiceHandle))
        v->pan = std::clamp(pan, -1.0f, 1.0f);
}

void Soloud::setPause(handle voiceHandle, bool paused)
{
    std::lock_guard<std::recursive_mutex> lock(mMutex);
    if (Voice* v = findVoice(voiceHandle))
        v->paused = paused;
}

void Soloud::setRelativePlaySpeed(handle voiceHandle, float speed)
{
    std::lock_guard<std::recursive_mutex> lock(mMutex);
    if (Voice* v = findVoice(voiceHandle))
        v->speed = speed > 0.0f ? speed : v->speed;
}

void Soloud::setGlobalVolume(float volume)
{
    std::lock_guard<std::recursive_mutex> lock(mMutex);
    mGlobalVolume = volume;
}

float Soloud::getGlobalVolume()
{
    std::lock_guard<std::recursive_mutex> lock(mMutex);
    return mGlobalVolume;
}

unsigned int Soloud::getVoiceCount()
{
    std::lock_guard<std::recursive_mutex> lock(mMutex);
    unsigned int n = 0;
    for (unsigned int i = 0; i < kVoiceCount; ++i)
        n += mVoices[i].playing ? 1 : 0;
    return n;
}

unsigned int Soloud::getActiveVoiceCount()
{
    std::lock_guard<std::recursive_mutex> lock(mMutex);
    return mActiveVoiceCount;
}

unsigned int Soloud::getMaxActiveVoiceCount()
{
    std::lock_guard<std::recursive_mutex> lock(mMutex);
    return mMaxActiveVoices;
}

result Soloud::setMaxActiveVoiceCount(unsigned int count)
{
    if (count == 0 || count > kVoiceCount)
        return INVALID_PARAMETER;
    std::lock_guard<std::recursive_mutex> lock(mMutex);
    mMaxActiveVoices = count;
    updateActiveSet();
    return SO_NO_ERROR;
}

// Past the voice limit the quietest, then oldest, voices go on silently (they
// keep their place in time); buses always stay audible.
void Soloud::updateActiveSet()
{
    mActiveSlots.clear();
    for (unsigned int i = 0; i < kVoiceCount; ++i)
        if (mVoices[i].playing)
            mActiveSlots.push_back(i);
    if (mActiveSlots.size() > mMaxActiveVoices) {
        std::sort(mActiveSlots.begin(), mActiveSlots.end(), [this](unsigned int a, unsigned int b) {
            const Voice& va = mVoices[a];
            const Voice& vb = mVoices[b];
            if (va.isBus != vb.isBus)
                return va.isBus;
            if (va.volume != vb.volume)
                return va.volume > vb.volume;
            return va.playOrder > vb.playOrder;
        });
    }
    unsigned int n = 0;
    for (unsigned int slot : mActiveSlots) {
        mVoices[slot].audible = n < mMaxActiveVoices;
        ++n;
    }
    mActiveVoiceCount = std::min<unsigned int>((unsigned int)mActiveSlots.size(), mMaxActiveVoices);
}

// --- Mixing ---

// Pulls source frames after the ones still needed for interpolation. Returns
// false when the source has nothing more.
static bool refill(Voice& v)
{
    if (v.sourceEnded)
        return false;
    unsigned int keep = 0;
    unsigned int first = (unsigned int)v.sourcePos;
    if (first < v.sourceValid) {
        keep = v.sourceValid - first;
        for (unsigned int c = 0; c < v.sourceChannels; ++c) {
            float* ch = v.source.data() + (size_t)c * kSourceFrames;
            std::memmove(ch, ch + first, keep * sizeof(float));
        }
        v.sourcePos -= first;
    } else {
        // A step over 2 source frames can pass the end of what was read: the
        // frames it passed are skipped in the new data too, or the sound
        // would play slow (mixerKitTest.HighRatesSkipTheFramesTheyPass).
        v.sourcePos -= v.sourceValid;
    }
    v.sourceValid = keep;
    bool rewound = false;
    while (v.sourceValid < kSourceFrames) {
        unsigned int want = kSourceFrames - v.sourceValid;
        unsigned int got = 0;
        if (!v.instance->hasEnded())
            got = std::min(want, v.instance->getAudio(v.source.data() + v.sourceValid, want, kSourceFrames));
        v.instance->mStreamTime += got / (double)std::max(1.0f, v.instance->mBaseSamplerate);
        v.sourceValid += got;
        if (got == want)
            break;
        if (got > 0)
            rewound = false;
        // A looping source that gives nothing right after a rewind is empty:
        // give up rather than spin.
        if (v.looping && !rewound && v.instance->rewind() == SO_NO_ERROR) {
            rewound = true;
            continue;
        }
        v.sourceEnded = true;
        break;
    }
    return v.sourceValid > keep;
}

static void channelGains(const Voice& v, unsigned int outChannels, float gain, float g[2])
{
    float vol = v.volume * gain;
    if (outChannels == 1 || v.isBus) {
        g[0] = g[1] = vol;
        return;
    }
    // Constant power: each side at -3 dB in the middle.
    float angle = (v.pan + 1.0f) * 0.78539816f;
    g[0] = std::cos(angle) * vol;
    g[1] = std::sin(angle) * vol;
}

void Soloud::mixBusChildren(handle busHandle, float* out, unsigned int frames)
{
    for (unsigned int i = 0; i < kVoiceCount; ++i) {
        Voice& c = mVoices[i];
        if (c.playing && c.busHandle == busHandle)
            mixVoiceInto(i, out, frames, 1.0f);
    }
}

// Adds `frames` output frames of one voice into out (interleaved, mChannels
// capped at 2), resampling linearly from its own rate.
void Soloud::mixVoiceInto(unsigned int slot, float* out, unsigned int frames, float gain)
{
    Voice& v = mVoices[slot];
    if (!v.playing || v.paused)
        return;
    unsigned int outCh = std::min(mChannels, kMaxChannels);
    unsigned int todo = frames;
    bool stopAfter = false;
    if (v.framesLeft != UINT64_MAX) {
        if (v.framesLeft <= frames) {
            todo = (unsigned int)v.framesLeft;
            stopAfter = true;
        }
        v.framesLeft -= todo;
    }
    float g[2];
    channelGains(v, outCh, v.audible ? gain : 0.0f, g);

    if (v.isBus) {
        float* bus = v.busMix.data();
        std::fill(bus, bus + (size_t)todo * outCh, 0.0f);
        mixBusChildren(v.self, bus, todo);
        if (v.audible)
            for (unsigned int i = 0; i < todo * outCh; ++i)
                out[i] += bus[i] * g[i % outCh];
    } else {
        double step = v.instance->mBaseSamplerate * v.speed / (double)mSamplerate;
        unsigned int srcCh = v.sourceChannels;
        for (unsigned int i = 0; i < todo; ++i) {
            while ((unsigned int)v.sourcePos + 1 >= v.sourceValid) {
                if (!refill(v))
                    break;
            }
            unsigned int idx = (unsigned int)v.sourcePos;
            if (idx >= v.sourceValid) {
                stopAfter = true;
                break;
            }
            float frac = (float)(v.sourcePos - idx);
            bool hasNext = idx + 1 < v.sourceValid;
            float s[2] = {0.0f, 0.0f};
            for (unsigned int c = 0; c < srcCh; ++c) {
                const float* ch = v.source.data() + (size_t)c * kSourceFrames;
                float a = ch[idx];
                float b = hasNext ? ch[idx + 1] : a;
                s[c] = a + (b - a) * frac;
            }
            if (outCh == 1) {
                out[i] += (srcCh == 2 ? (s[0] + s[1]) * 0.5f : s[0]) * g[0];
            } else {
                float l = s[0];
                float r = srcCh == 2 ? s[1] : s[0];
                out[i * 2] += l * g[0];
                out[i * 2 + 1] += r * g[1];
            }
            v.sourcePos += step;
        }
        if (v.sourceEnded && (unsigned int)v.sourcePos >= v.sourceValid)
            stopAfter = true;
    }
    if (stopAfter)
        stopVoiceLocked(slot);
}

static inline float roundoff(float x)
{
    // Soft knee above 0.75, approaching 1 without ever reaching it.
    float a = std::fabs(x);
    if (a <= 0.75f)
        return x;
    float t = (a - 0.75f) * 4.0f;
    float y = 0.75f + 0.25f * t / (1.0f + t);
    return x < 0.0f ? -y : y;
}

void Soloud::mix(float* buffer, unsigned int samples)
{
    std::lock_guard<std::recursive_mutex> lock(mMutex);
    unsigned int ch = mChannels;
    unsigned int mixCh = std::min(ch, kMaxChannels);
    if (mScratch.empty() || mSamplerate == 0) {
        std::fill(buffer, buffer + (size_t)samples * ch, 0.0f);
        return;
    }
    unsigned int done = 0;
    while (done < samples) {
        unsigned int n = std::min(kChunk, samples - done);
        float* scratch = mScratch.data();
        std::fill(scratch, scratch + (size_t)n * mixCh, 0.0f);
        for (unsigned int i = 0; i < kVoiceCount; ++i)
            if (mVoices[i].playing && mVoices[i].busHandle == 0)
                mixVoiceInto(i, scratch, n, 1.0f);
        float* dst = buffer + (size_t)done * ch;
        for (unsigned int f = 0; f < n; ++f) {
            for (unsigned int c = 0; c < ch; ++c) {
                float x = c < mixCh ? scratch[f * mixCh + c] * mGlobalVolume : 0.0f;
                if (mFlags & CLIP_ROUNDOFF)
                    x = roundoff(x);
                else
                    x = std::clamp(x, -1.0f, 1.0f);
                dst[f * ch + c] = x;
            }
        }
        done += n;
    }
    // Voices that ended while mixing leave the active set.
    updateActiveSet();
}

void Soloud::mixSigned16(short* buffer, unsigned int samples)
{
    std::lock_guard<std::recursive_mutex> lock(mMutex);
    unsigned int ch = mChannels;
    float tmp[kChunk * 8];
    unsigned int done = 0;
    while (done < samples) {
        unsigned int n = std::min(kChunk, samples - done);
        mix(tmp, n);
        for (unsigned int i = 0; i < n * ch; ++i) {
            float x = std::clamp(tmp[i], -1.0f, 1.0f);
            buffer[(size_t)done * ch + i] = (short)std::lrint(x * 32767.0f);
        }
        done += n;
    }
}

} // namespace SoLoud
