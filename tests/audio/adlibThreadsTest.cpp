// The AdLib driver entered by the game thread while the mixer's thread plays
// it: the two locks (the engine's, the music's) are always taken in the order
// the mix takes them.
#include "audio/adlib.h"

#include "audio/mixer.h"
#include "platform/osystem.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

namespace {

TEST(adlibThreadsTest, InitWhileMixingTakesTheLocksInOneOrder)
{
    // Under ThreadSanitizer an inverted order is reported even when the
    // threads happen not to deadlock; in other builds a deadlock would hang
    // the test until ctest's timeout.
    initCaptureAudio(44100);
    initMusic();
    startAdlibOutput();
    std::atomic<bool> done{false};
    std::atomic<int> chunks{0};
    std::thread audio([&] {
        std::vector<float> out(2 * 256);
        while (!done) {
            soloudEngine->mix(out.data(), 256);
            ++chunks;
        }
    });
    for (int i = 0; i < 200; ++i)
        EXPECT_EQ(initMusic(), 0);
    while (chunks < 10)
        std::this_thread::yield();
    done = true;
    audio.join();
    EXPECT_TRUE(adlibRunning);
    stopAdlibOutput();
    osystem_shutdownAudio();
    shutdownAdlib();
}

} // namespace
