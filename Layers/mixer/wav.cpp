// Decoded and streamed sound files through libsndfile (WAV, Ogg Vorbis, FLAC,
// MP3), plus the plain disk file.
#include "soloud.h"

#include <sndfile.h>

#include <algorithm>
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
    std::shared_ptr<const std::vector<unsigned char>> keepAlive;

    bool openPath(const char* path)
    {
        file = sf_open(path, SFM_READ, &info);
        return valid();
    }
    bool openMemory(std::shared_ptr<const std::vector<unsigned char>> bytes)
    {
        keepAlive = std::move(bytes);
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
    if (d.info.frames > 0 && d.info.frames < (sf_count_t)1 << 28)
        out.reserve((size_t)d.info.frames * channels);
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

class WavStreamInstance : public AudioSourceInstance {
public:
    bool open(const WavStream& s)
    {
        bool ok = s.mMemory ? mDecoder.openMemory(s.mMemory) : (s.mPath && mDecoder.openPath(s.mPath->c_str()));
        if (!ok)
            return false;
        mFileChannels = (unsigned int)mDecoder.info.channels;
        // Decoded on the audio thread into this block, sized once here.
        mBlock.assign((size_t)512 * mFileChannels, 0.0f);
        return true;
    }
    unsigned int getAudio(float* buffer, unsigned int samplesToRead, unsigned int bufferSize) override
    {
        unsigned int done = 0;
        while (done < samplesToRead && !mEnded) {
            unsigned int want = std::min(samplesToRead - done, 512u);
            sf_count_t got = sf_readf_float(mDecoder.file, mBlock.data(), want);
            if (got <= 0) {
                mEnded = true;
                break;
            }
            for (unsigned int c = 0; c < mChannels; ++c) {
                unsigned int fc = std::min(c, mFileChannels - 1);
                float* dst = buffer + (size_t)c * bufferSize + done;
                for (sf_count_t i = 0; i < got; ++i)
                    dst[i] = mBlock[(size_t)i * mFileChannels + fc];
            }
            done += (unsigned int)got;
        }
        return done;
    }
    bool hasEnded() override { return mEnded; }
    result rewind() override
    {
        if (sf_seek(mDecoder.file, 0, SEEK_SET) < 0)
            return UNKNOWN_ERROR;
        mEnded = false;
        mStreamTime = 0.0;
        return SO_NO_ERROR;
    }

private:
    Decoder mDecoder;
    std::vector<float> mBlock;
    unsigned int mFileChannels = 1;
    bool mEnded = false;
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
    if (!inst->open(*this)) {
        delete inst;
        return nullptr;
    }
    return inst;
}

} // namespace SoLoud
