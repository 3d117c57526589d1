// The mixing kit's decoders against damaged headers and its streams against
// a mix that keeps pulling while they decode.
#include "capture/captureBackend.h"
#include "soloud.h"

#include "allocationProbe.h"
#include "fixtures/support.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <new>
#include <sndfile.h>
#include <string>
#include <thread>
#include <vector>

using namespace SoLoud;

namespace {

// A stereo tone written by libsndfile; the bytes of the file.
std::vector<unsigned char> writeTone(const std::string& path, int format, int frames)
{
    SF_INFO info{};
    info.samplerate = 22050;
    info.channels = 2;
    info.format = format;
    SNDFILE* f = sf_open(path.c_str(), SFM_WRITE, &info);
    EXPECT_NE(f, nullptr) << sf_strerror(nullptr);
    if (!f)
        return {};
    std::vector<float> samples(2 * (size_t)frames);
    for (int i = 0; i < frames; ++i)
        samples[2 * i] = samples[2 * i + 1] = 0.25f * (float)std::sin(0.05 * i) + 0.001f * (float)(i % 200);
    sf_writef_float(f, samples.data(), frames);
    sf_close(f);
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

TEST(mixerDecodeTest, HugeFrameCountReservesNoMoreThanTheFile)
{
    fx::DataFolder dir;
    std::vector<unsigned char> flac =
        writeTone((dir.path() / "tone.flac").string(), SF_FORMAT_FLAC | SF_FORMAT_PCM_16, 4410);
    ASSERT_GT(flac.size(), 26u);
    ASSERT_EQ(std::string(flac.begin(), flac.begin() + 4), "fLaC");
    // STREAMINFO's 36-bit total sample count (bytes 21-25) claims 2^28 - 1 frames.
    flac[21] &= 0xF0;
    flac[22] = 0x0F;
    flac[23] = flac[24] = flac[25] = 0xFF;

    Wav wav;
    probeLargestAllocation = 0;
    probeTrackAllocations = true;
    const result r = wav.loadMem(flac.data(), (unsigned int)flac.size(), true);
    probeTrackAllocations = false;
    ASSERT_EQ(r, 0u);
    EXPECT_EQ(wav.mSampleCount, 4410u);
    // The decoded frames themselves, and nothing near the 2 GiB claimed.
    EXPECT_LT(probeLargestAllocation.load(), 256u * 1024u);
}

TEST(mixerDecodeTest, StreamLongerThanItsRingPlaysWhole)
{
    // Three times the stream's ring, pulled at twice real time: the decode
    // thread keeps ahead and the stream gives exactly what the whole sound
    // gives.
    fx::DataFolder dir;
    const std::string path = (dir.path() / "long.wav").string();
    writeTone(path, SF_FORMAT_WAV | SF_FORMAT_PCM_16, 50000);
    Wav wav;
    ASSERT_EQ(wav.load(path.c_str()), 0u);
    WavStream stream;
    ASSERT_EQ(stream.load(path.c_str()), 0u);

    Soloud a, b;
    ASSERT_EQ(capture_init(&a, 0, 22050, 2048, 2), 0u);
    ASSERT_EQ(capture_init(&b, 0, 22050, 2048, 2), 0u);
    const handle ha = a.play(wav);
    const handle hb = b.play(stream);
    ASSERT_NE(hb, 0u);
    std::vector<float> fromWav(2 * 1024), fromStream(2 * 1024);
    for (int chunk = 0; chunk < 50; ++chunk) {
        a.mix(fromWav.data(), 1024);
        b.mix(fromStream.data(), 1024);
        ASSERT_EQ(fromWav, fromStream) << "chunk " << chunk;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    EXPECT_FALSE(a.isValidVoiceHandle(ha));
    EXPECT_FALSE(b.isValidVoiceHandle(hb));
}

} // namespace
