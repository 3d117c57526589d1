// A CD track read ahead on its own thread while the audio thread mixes and
// the game thread starts and drops tracks (also run under ThreadSanitizer).
#include "audio/cdMusic.h"
#include "audio/mixer.h"
#include "platform/osystem.h"
#include "soloud.h"

#include "fixtures/audio.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

namespace {

TEST(cdTrackThreadsTest, TracksComeAndGoWhileTheMixRuns)
{
    fx::DataFolder dir;
    fx::Bytes raw(4 * 44100);   // one second
    for (size_t i = 0; i < raw.size(); i += 2)
        raw[i + 1] = (uint8_t)(i / 2 % 64);
    const auto path = dir.write("track.bin", raw);
    initCaptureAudio(44100);
    std::atomic<bool> done{false};
    std::thread audio([&] {
        std::vector<float> out(2 * 512);
        while (!done.load())
            soloudEngine->mix(out.data(), 512);
    });
    for (int round = 0; round < 40; ++round) {
        auto* track = new CdTrackSource(path, 4 * (round % 7), (int64_t)raw.size());
        const uint32_t h = playOnMusicBus(*track);
        EXPECT_NE(h, 0u);
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
        delete track;   // stops its voice first
        EXPECT_FALSE(soloudEngine->isValidVoiceHandle(h));
    }
    done = true;
    audio.join();
    osystem_shutdownAudio();
}

} // namespace
