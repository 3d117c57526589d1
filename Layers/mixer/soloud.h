#pragma once
// Our small mixing kit with the shape the engine expects of an audio kit:
// an engine with a voice table, buses, sources and their playing instances.
//
// Threads: every public call of Soloud takes the engine's mutex; mix() holds
// it for a whole chunk, so once stop() or a source's destructor returns, the
// audio thread no longer touches that voice's instance. The mix never frees,
// reads a file or decodes under that mutex: a voice that ends while mixing
// hands its instance to a list the caller's thread empties (play, stop, a
// source's destructor, releaseFinishedInstances); streams decode ahead on a
// thread of their own.
//
// Buffers handed to AudioSourceInstance::getAudio are planar: channel c of
// frame i is at buffer[c * bufferSize + i]. mix() writes interleaved frames.

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace SoLoud {

using result = unsigned int;
using handle = unsigned int;
using time = double;

enum SOLOUD_ERRORS {
    SO_NO_ERROR = 0,
    INVALID_PARAMETER = 1,
    FILE_NOT_FOUND = 2,
    FILE_LOAD_FAILED = 3,
    DLL_NOT_FOUND = 4,
    OUT_OF_MEMORY = 5,
    NOT_IMPLEMENTED = 6,
    UNKNOWN_ERROR = 7,
};

class Soloud;
class AudioSource;
struct Voice;

// Base of everything a voice plays. One instance per play.
class AudioSourceInstance {
public:
    virtual ~AudioSourceInstance();
    // Writes at most samplesToRead frames (planar, stride bufferSize) and
    // returns how many were written; fewer means the data ran out.
    virtual unsigned int getAudio(float* buffer, unsigned int samplesToRead, unsigned int bufferSize) = 0;
    virtual bool hasEnded() = 0;
    // Seek forward by decoding and discarding; rewind where the source can.
    virtual result seek(time seconds, float* scratch, unsigned int scratchSize);
    virtual result rewind();
    virtual float getInfo(unsigned int infoKey);

    unsigned int mChannels = 1;
    float mBaseSamplerate = 44100.0f;
    time mStreamTime = 0.0;   // seconds of source audio handed out
};

class AudioSource {
public:
    enum FLAGS { SHOULD_LOOP = 1, SINGLE_INSTANCE = 2 };

    AudioSource();
    AudioSource(const AudioSource&) = delete;
    AudioSource& operator=(const AudioSource&) = delete;
    // Stops every voice of this source first (under the engine lock), so no
    // instance outlives its source on the audio thread.
    virtual ~AudioSource();

    virtual void setFilter(unsigned int filterId, void* filter);
    virtual AudioSourceInstance* createInstance() = 0;

    void setLooping(bool loop);
    void setSingleInstance(bool single);
    void setVolume(float volume);
    void stop();

    float mBaseSamplerate = 44100.0f;
    unsigned int mChannels = 1;
    float mVolume = 1.0f;
    unsigned int mFlags = 0;

    // Set by the engine on first play.
    Soloud* mSoloud = nullptr;
    unsigned int mAudioSourceID = 0;
};

// A submix: voices played on a bus are mixed into it, then the bus voice's
// volume applies to all of them.
class Bus : public AudioSource {
public:
    Bus();
    ~Bus() override;
    AudioSourceInstance* createInstance() override;
    // Plays a source on this bus; 0 when the bus is not playing.
    handle play(AudioSource& sound, float volume = -1.0f, float pan = 0.0f, bool paused = false);

    handle mChannelHandle = 0;
};

// Whole sound decoded to float frames at load (WAV, Ogg Vorbis, FLAC, MP3 via
// libsndfile). Instances share the frames, so deleting a Wav while it plays
// cannot free what the audio thread reads.
class Wav : public AudioSource {
public:
    ~Wav() override;
    result load(const char* path);
    result loadMem(const unsigned char* data, unsigned int size, bool copy = false, bool takeOwnership = true);
    // Raw float frames, interleaved (tests and generated sounds).
    result loadRawWave(const float* frames, unsigned int frameCount, float samplerate, unsigned int channels);
    time getLength() const;
    AudioSourceInstance* createInstance() override;

    std::shared_ptr<const std::vector<float>> mData;   // interleaved
    unsigned int mSampleCount = 0;                      // frames
};

// Abstract file the streaming source reads from.
class File {
public:
    virtual ~File() = default;
    virtual unsigned int read(unsigned char* dst, unsigned int bytes) = 0;
    virtual unsigned int length() = 0;
    virtual void seek(int offset) = 0;
    virtual unsigned int pos() = 0;
    virtual int eof() = 0;
};

class DiskFile : public File {
public:
    explicit DiskFile(std::FILE* fp = nullptr);
    ~DiskFile() override;
    result open(const char* path);
    unsigned int read(unsigned char* dst, unsigned int bytes) override;
    unsigned int length() override;
    void seek(int offset) override;
    unsigned int pos() override;
    int eof() override;
    std::FILE* getFilePtr() const { return mFile; }

private:
    std::FILE* mFile = nullptr;
};

// Decoded while it plays. Each instance opens its own decoder over a path or
// over shared bytes and runs it on a thread of its own, a quarter second
// ahead of the mix; the audio thread only copies decoded frames.
class WavStream : public AudioSource {
public:
    ~WavStream() override;
    result load(const char* path);
    result loadMem(const unsigned char* data, unsigned int size, bool copy = false, bool takeOwnership = true);
    // Reads the whole file into memory, then streams from there.
    result loadFile(File* file);
    time getLength() const;
    AudioSourceInstance* createInstance() override;

    std::shared_ptr<const std::vector<unsigned char>> mMemory;
    std::shared_ptr<const std::string> mPath;
    unsigned int mSampleCount = 0;
};

// Back-end entry points that the engine calls.
using BackendCleanupFunc = void (*)(Soloud*);

class Soloud {
public:
    enum BACKENDS { AUTO = 0, SDL3 = 17, BACKEND_MAX = 18 };
    enum FLAGS { CLIP_ROUNDOFF = 1 };
    static constexpr unsigned int kVoiceCount = 1024;
    static constexpr unsigned int kDefaultMaxActiveVoices = 16;

    Soloud();
    ~Soloud();
    Soloud(const Soloud&) = delete;
    Soloud& operator=(const Soloud&) = delete;

    result init(unsigned int flags = CLIP_ROUNDOFF, unsigned int backend = AUTO, unsigned int samplerate = 0,
                unsigned int bufferSize = 0, unsigned int channels = 2);
    void deinit();

    handle play(AudioSource& sound, float volume = -1.0f, float pan = 0.0f, bool paused = false, unsigned int bus = 0);
    void stop(handle voiceHandle);
    void stopAll();
    void stopAudioSource(AudioSource& sound);
    void scheduleStop(handle voiceHandle, time seconds);
    bool isValidVoiceHandle(handle voiceHandle);
    void setVolume(handle voiceHandle, float volume);
    float getVolume(handle voiceHandle);
    void setPan(handle voiceHandle, float pan);
    void setPause(handle voiceHandle, bool paused);
    void setRelativePlaySpeed(handle voiceHandle, float speed);
    void setGlobalVolume(float volume);
    float getGlobalVolume();
    unsigned int getActiveVoiceCount();
    unsigned int getVoiceCount();
    unsigned int getMaxActiveVoiceCount();
    result setMaxActiveVoiceCount(unsigned int count);

    unsigned int getBackendSamplerate();
    unsigned int getBackendChannels();
    unsigned int getBackendBufferSize();
    unsigned int getBackendId();
    const char* getBackendString();

    // Destroys the instances of voices that ended (game thread; play and stop
    // do it too). Their count never passes kVoiceCount.
    void releaseFinishedInstances();
    // Instances waiting for releaseFinishedInstances (tests).
    unsigned int getFinishedInstanceCount();

    // Back ends only: mix interleaved frames. Never allocates or frees.
    void mix(float* buffer, unsigned int samples);
    void mixSigned16(short* buffer, unsigned int samples);
    void postinit_internal(unsigned int samplerate, unsigned int bufferSize, unsigned int flags, unsigned int channels);

    // Back-end slots, filled by the back end's init.
    BackendCleanupFunc mBackendCleanupFunc = nullptr;
    void* mBackendData = nullptr;
    const char* mBackendString = nullptr;
    unsigned int mBackendID = 0;

private:
    friend class Bus;
    friend class BusInstance;
    friend class AudioSource;

    Voice* findVoice(handle h);
    // Takes inst (made by the caller outside the lock) when the voice starts.
    handle playLocked(AudioSource& sound, float volume, float pan, bool paused, unsigned int busHandle,
                      std::unique_ptr<AudioSourceInstance>& inst);
    void stopVoiceLocked(unsigned int slot);
    void mixVoiceInto(unsigned int slot, float* out, unsigned int frames, float gain);
    void mixBusChildren(handle busHandle, float* out, unsigned int frames);
    void updateActiveSet();

    std::recursive_mutex mMutex;
    std::unique_ptr<Voice[]> mVoices;
    unsigned int mSamplerate = 0;
    unsigned int mBufferSize = 0;
    unsigned int mChannels = 2;
    unsigned int mFlags = 0;
    float mGlobalVolume = 1.0f;
    unsigned int mMaxActiveVoices = kDefaultMaxActiveVoices;
    unsigned int mActiveVoiceCount = 0;
    unsigned int mNextSourceId = 1;
    uint64_t mPlayCounter = 0;
    std::vector<float> mScratch;       // top-level mix, interleaved
    std::vector<unsigned int> mActiveSlots;
    std::vector<AudioSource*> mSources;   // played sources, cut loose at deinit
    // Instances of stopped voices, capacity kVoiceCount reserved up front.
    std::vector<std::unique_ptr<AudioSourceInstance>> mFinished;
};

} // namespace SoLoud
