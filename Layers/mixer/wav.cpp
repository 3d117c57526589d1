// Decoded and streamed sound files through libsndfile (WAV, Ogg Vorbis, FLAC,
// MP3), plus the plain disk file.
#include "soloud.h"

#include <sndfile.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <mutex>
#include <thread>
#include <cstring>

namespace SoLoud {

// --- Reading through libsndfile ---

namespace {

// libsndfile's virtual I/O over bytes in memory.
struct MemoryReader {
    const unsigned char* data;
    sf_count_t size;
    sf_count_t pos;
};

sf_count_t memLength(void* user) { return static_cast<MemoryReader*>(user)->size; }

sf_count_t memSeek(sf_count_t offset, int whence, void* user)
{
    auto* m = static_cast<MemoryReader*>(user);
    sf_count_t base = whence == SEEK_CUR ? m->pos : whence == SEEK_END ? m->size : 0;
    sf_count_t to = base + offset;
    if (to < 0 || to > m->size)
        return -1;
    m->pos = to;
    return to;
}

sf_count_t memRead(void* ptr, sf_count_t count, void* user)
{
    auto* m = static_cast<MemoryReader*>(user);
    if (count <= 0 || m->pos >= m->size)
        return 0;
    sf_count_t n = std::min(count, m->size - m->pos);
    std::memcpy(ptr, m->data + m->pos, (size_t)n);
    m->pos += n;
    return n;
}

sf_count_t memWrite(const void*, sf_count_t, void*) { return 0; }

sf_count_t memTell(void* user) { return static_cast<MemoryReader*>(user)->pos; }

SF_VIRTUAL_IO memoryIo = {memLength, memSeek, memRead, memWrite, memTell};

// An open decoder over a path or over bytes.
struct Decoder {
    SNDFILE* file = nullptr;
    SF_INFO info{};
    MemoryReader reader{};
    uint64_t byteSize = 0;   // of the file or the bytes
    std::shared_ptr<const std::vector<unsigned char>> keepAlive;

    bool openPath(const char* path)
    {
        std::error_code error;
        const auto bytes = std::filesystem::file_size(path, error);
        byteSize = error ? 0 : (uint64_t)bytes;
        file = sf_open(path, SFM_READ, &info);
        return valid();
    }
    bool openMemory(std::shared_ptr<const std::vector<unsigned char>> bytes)
    {
        keepAlive = std::move(bytes);
        byteSize = keepAlive->size();
        reader = {keepAlive->data(), (sf_count_t)keepAlive->size(), 0};
        file = sf_open_virtual(&memoryIo, SFM_READ, &info, &reader);
        return valid();
    }
    bool valid()
    {
        if (file && (info.channels <= 0 || info.samplerate <= 0)) {
            sf_close(file);
            file = nullptr;
        }
        return file != nullptr;
    }
    ~Decoder()
    {
        if (file)
            sf_close(file);
    }
};

// Decodes everything into interleaved float frames of at most two channels
// (wider files keep their first two). Frame counts of MP3 are estimates, so
// this reads until a short read.
bool decodeAll(Decoder& d, std::vector<float>& out, unsigned int& channels, float& rate)
{
    unsigned int inCh = (unsigned int)d.info.channels;
    channels = std::min(inCh, 2u);
    rate = (float)d.info.samplerate;
    std::vector<float> block((size_t)4096 * inCh);
    out.clear();
    // Safety: the header's frame count is only a hint; a frame takes at least
    // a byte of the file, so the reservation is held to the file's size
    // (mixerKitTest.HugeFrameCountReservesNoMoreThanTheFile).
    if (d.info.frames > 0)
        out.reserve((size_t)std::min<uint64_t>((uint64_t)d.info.frames, d.byteSize) * channels);
    for (;;) {
        sf_count_t got = sf_readf_float(d.file, block.data(), 4096);
        if (got <= 0)
            break;
        for (sf_count_t f = 0; f < got; ++f)
            for (unsigned int c = 0; c < channels; ++c)
                out.push_back(block[(size_t)f * inCh + c]);
    }
    return !out.empty();
}

} // namespace

// --- Wav ---

class WavInstance : public AudioSourceInstance {
public:
    explicit WavInstance(std::shared_ptr<const std::vector<float>> data, unsigned int channels)
        : mData(std::move(data)), mSourceChannels(channels)
    {
    }
    unsigned int getAudio(float* buffer, unsigned int samplesToRead, unsigned int bufferSize) override
    {
        if (!mData || mSourceChannels == 0)
            return 0;
        size_t frames = mData->size() / mSourceChannels;
        unsigned int n = (unsigned int)std::min<size_t>(samplesToRead, frames - std::min(frames, mOffset));
        const float* src = mData->data() + mOffset * mSourceChannels;
        for (unsigned int c = 0; c < mChannels; ++c) {
            unsigned int sc = std::min(c, mSourceChannels - 1);
            float* dst = buffer + (size_t)c * bufferSize;
            for (unsigned int i = 0; i < n; ++i)
                dst[i] = src[(size_t)i * mSourceChannels + sc];
        }
        mOffset += n;
        return n;
    }
    bool hasEnded() override { return !mData || mOffset * mSourceChannels >= mData->size(); }
    result rewind() override
    {
        mOffset = 0;
        mStreamTime = 0.0;
        return SO_NO_ERROR;
    }

private:
    std::shared_ptr<const std::vector<float>> mData;
    unsigned int mSourceChannels;
    size_t mOffset = 0;
};

Wav::~Wav() { stop(); }

static result commitWav(Wav& w, std::vector<float>&& frames, unsigned int channels, float rate)
{
    w.stop();
    w.mSampleCount = (unsigned int)(frames.size() / channels);
    w.mData = std::make_shared<const std::vector<float>>(std::move(frames));
    w.mChannels = channels;
    w.mBaseSamplerate = rate;
    return SO_NO_ERROR;
}

result Wav::load(const char* path)
{
    if (!path)
        return INVALID_PARAMETER;
    Decoder d;
    if (!d.openPath(path)) {
        std::FILE* probe = std::fopen(path, "rb");
        if (!probe)
            return FILE_NOT_FOUND;
        std::fclose(probe);
        return FILE_LOAD_FAILED;
    }
    std::vector<float> frames;
    unsigned int channels = 0;
    float rate = 0;
    if (!decodeAll(d, frames, channels, rate))
        return FILE_LOAD_FAILED;
    return commitWav(*this, std::move(frames), channels, rate);
}

result Wav::loadMem(const unsigned char* data, unsigned int size, bool copy, bool takeOwnership)
{
    if (!data || size == 0)
        return INVALID_PARAMETER;
    // Decoding copies out of the bytes, so they are never kept: with
    // takeOwnership and no copy the caller's buffer is freed as promised.
    auto bytes = std::make_shared<const std::vector<unsigned char>>(data, data + size);
    if (!copy && takeOwnership)
        delete[] data;
    Decoder d;
    if (!d.openMemory(bytes))
        return FILE_LOAD_FAILED;
    std::vector<float> frames;
    unsigned int channels = 0;
    float rate = 0;
    if (!decodeAll(d, frames, channels, rate))
        return FILE_LOAD_FAILED;
    return commitWav(*this, std::move(frames), channels, rate);
}

result Wav::loadRawWave(const float* frames, unsigned int frameCount, float samplerate, unsigned int channels)
{
    if (!frames || frameCount == 0 || samplerate <= 0.0f || channels == 0 || channels > 2)
        return INVALID_PARAMETER;
    return commitWav(*this, std::vector<float>(frames, frames + (size_t)frameCount * channels), channels,
                     samplerate);
}

time Wav::getLength() const { return mBaseSamplerate > 0 ? mSampleCount / (double)mBaseSamplerate : 0.0; }

AudioSourceInstance* Wav::createInstance()
{
    if (!mData)
        return nullptr;
    return new WavInstance(mData, mChannels);
}

// --- DiskFile ---

DiskFile::DiskFile(std::FILE* fp) : mFile(fp) {}

DiskFile::~DiskFile()
{
    if (mFile)
        std::fclose(mFile);
}

result DiskFile::open(const char* path)
{
    if (!path)
        return INVALID_PARAMETER;
    if (mFile)
        std::fclose(mFile);
    mFile = std::fopen(path, "rb");
    return mFile ? SO_NO_ERROR : FILE_NOT_FOUND;
}

unsigned int DiskFile::read(unsigned char* dst, unsigned int bytes)
{
    return mFile ? (unsigned int)std::fread(dst, 1, bytes, mFile) : 0;
}

unsigned int DiskFile::length()
{
    if (!mFile)
        return 0;
    long here = std::ftell(mFile);
    std::fseek(mFile, 0, SEEK_END);
    long end = std::ftell(mFile);
    std::fseek(mFile, here, SEEK_SET);
    return end < 0 ? 0 : (unsigned int)end;
}

void DiskFile::seek(int offset)
{
    if (mFile)
        std::fseek(mFile, offset, SEEK_SET);
}

unsigned int DiskFile::pos()
{
    long p = mFile ? std::ftell(mFile) : 0;
    return p < 0 ? 0 : (unsigned int)p;
}

int DiskFile::eof() { return mFile ? std::feof(mFile) : 1; }

// --- WavStream ---

// The decoder runs on the instance's own thread into a ring of frames (at
// most two channels, interleaved); the audio thread copies out of the ring.
// Single producer, single consumer: the decode thread alone moves mWritten,
// the audio thread alone moves mRead. A ring running dry before the end gives
// silence rather than an end, so the voice waits for the decoder.
class WavStreamInstance : public AudioSourceInstance {
public:
    static constexpr unsigned int kRingFrames = 16384;
    static constexpr unsigned int kBlockFrames = 1024;

    ~WavStreamInstance() override
    {
        {
            std::lock_guard<std::mutex> lock(mWakeMutex);
            mQuit = true;
        }
        mWake.notify_one();
        if (mThread.joinable())
            mThread.join();
    }

    // Game thread: opens the decoder, fills the ring once so the first mix
    // has frames, then starts the decode thread.
    bool open(const WavStream& s, unsigned int channels)
    {
        bool ok = s.mMemory ? mDecoder.openMemory(s.mMemory) : (s.mPath && mDecoder.openPath(s.mPath->c_str()));
        if (!ok)
            return false;
        mFileChannels = (unsigned int)mDecoder.info.channels;
        mRingChannels = std::max(1u, std::min(channels, 2u));
        mBlock.assign((size_t)kBlockFrames * mFileChannels, 0.0f);
        mRing.assign((size_t)kRingFrames * mRingChannels, 0.0f);
        decodeAhead();
        mThread = std::thread([this] { decodeLoop(); });
        return true;
    }

    unsigned int getAudio(float* buffer, unsigned int samplesToRead, unsigned int bufferSize) override
    {
        // The end is read before the frame count: the decoder publishes its
        // last frames first, then the end; a rewind asked is no end.
        const bool ended = !mRewindAsked.load() && mDecodeEnded.load();
        const uint64_t read = mRead.load(std::memory_order_relaxed);
        const uint64_t available = mWritten.load(std::memory_order_acquire) - read;
        const unsigned int n = (unsigned int)std::min<uint64_t>(samplesToRead, available);
        const bool silence = n < samplesToRead && !ended;
        for (unsigned int c = 0; c < mChannels; ++c) {
            const unsigned int rc = std::min(c, mRingChannels - 1);
            float* dst = buffer + (size_t)c * bufferSize;
            for (unsigned int i = 0; i < n; ++i)
                dst[i] = mRing[(size_t)((read + i) % kRingFrames) * mRingChannels + rc];
            if (silence)
                std::fill(dst + n, dst + samplesToRead, 0.0f);
        }
        mRead.store(read + n, std::memory_order_release);
        return silence ? samplesToRead : n;
    }

    bool hasEnded() override
    {
        const bool ended = !mRewindAsked.load() && mDecodeEnded.load();
        return ended && mWritten.load() == mRead.load();
    }

    // Asked by the mix at the end of a looping stream; the decode thread seeks.
    result rewind() override
    {
        mRewindAsked.store(true);
        mStreamTime = 0.0;
        mWake.notify_one();
        return SO_NO_ERROR;
    }

private:
    // Decode thread (and open): tops the ring up.
    void decodeAhead()
    {
        if (mRewindAsked.load()) {
            if (sf_seek(mDecoder.file, 0, SEEK_SET) >= 0)
                mDecodeEnded.store(false);
            mRewindAsked.store(false);
        }
        while (!mDecodeEnded.load() && !mQuit) {
            const uint64_t written = mWritten.load(std::memory_order_relaxed);
            const uint64_t space = kRingFrames - (written - mRead.load(std::memory_order_acquire));
            if (space < kBlockFrames)
                break;
            const sf_count_t got = sf_readf_float(mDecoder.file, mBlock.data(), kBlockFrames);
            if (got <= 0) {
                mDecodeEnded.store(true);
                    break;
            }
            for (sf_count_t i = 0; i < got; ++i)
                for (unsigned int c = 0; c < mRingChannels; ++c)
                    mRing[(size_t)((written + i) % kRingFrames) * mRingChannels + c] =
                        mBlock[(size_t)i * mFileChannels + std::min(c, mFileChannels - 1)];
            mWritten.store(written + (uint64_t)got, std::memory_order_release);
        }
    }

    void decodeLoop()
    {
        std::unique_lock<std::mutex> lock(mWakeMutex);
        while (!mQuit) {
            lock.unlock();
            decodeAhead();
            lock.lock();
            // The mix does not wake us per chunk (no system call on the audio
            // thread but a rewind's); a few milliseconds is well inside the ring.
            mWake.wait_for(lock, std::chrono::milliseconds(4), [this] { return mQuit || mRewindAsked.load(); });
        }
    }

    Decoder mDecoder;
    std::vector<float> mBlock;   // decode thread only
    std::vector<float> mRing;
    unsigned int mFileChannels = 1;
    unsigned int mRingChannels = 1;
    std::atomic<uint64_t> mWritten{0};
    std::atomic<uint64_t> mRead{0};
    std::atomic<bool> mDecodeEnded{false};
    std::atomic<bool> mRewindAsked{false};
    std::mutex mWakeMutex;
    std::condition_variable mWake;
    std::atomic<bool> mQuit{false};   // set under mWakeMutex
    std::thread mThread;
};

WavStream::~WavStream() { stop(); }

static result probeStream(WavStream& w, Decoder& d)
{
    w.mChannels = std::min((unsigned int)d.info.channels, 2u);
    w.mBaseSamplerate = (float)d.info.samplerate;
    w.mSampleCount = d.info.frames > 0 ? (unsigned int)std::min<sf_count_t>(d.info.frames, 0xFFFFFFFF) : 0;
    return SO_NO_ERROR;
}

result WavStream::load(const char* path)
{
    if (!path)
        return INVALID_PARAMETER;
    stop();
    Decoder d;
    if (!d.openPath(path))
        return FILE_LOAD_FAILED;
    mMemory.reset();
    mPath = std::make_shared<const std::string>(path);
    return probeStream(*this, d);
}

result WavStream::loadMem(const unsigned char* data, unsigned int size, bool copy, bool takeOwnership)
{
    if (!data || size == 0)
        return INVALID_PARAMETER;
    stop();
    auto bytes = std::make_shared<const std::vector<unsigned char>>(data, data + size);
    if (!copy && takeOwnership)
        delete[] data;
    Decoder d;
    if (!d.openMemory(bytes))
        return FILE_LOAD_FAILED;
    mPath.reset();
    mMemory = std::move(bytes);
    return probeStream(*this, d);
}

result WavStream::loadFile(File* file)
{
    if (!file)
        return INVALID_PARAMETER;
    unsigned int size = file->length();
    if (size == 0)
        return FILE_LOAD_FAILED;
    std::vector<unsigned char> bytes(size);
    file->seek(0);
    if (file->read(bytes.data(), size) != size)
        return FILE_LOAD_FAILED;
    return loadMem(bytes.data(), size, true, false);
}

time WavStream::getLength() const { return mBaseSamplerate > 0 ? mSampleCount / (double)mBaseSamplerate : 0.0; }

AudioSourceInstance* WavStream::createInstance()
{
    auto* inst = new WavStreamInstance();
    if (!inst->open(*this, mChannels)) {
        delete inst;
        return nullptr;
    }
    return inst;
}

} // namespace SoLoud
