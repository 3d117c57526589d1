#include "platform/messageBox.h"

#include <gtest/gtest.h>

#include <SDL3/SDL.h>
#include <atomic>
#include <chrono>
#include <thread>

#include "support.h"

namespace {

// A message box asked for on another thread waits until the main thread has
// shown it; with no main thread serving boxes it is only logged.
TEST(MessageBoxHandOff, BoxAskedOffTheMainThreadIsShownByIt)
{
    ASSERT_TRUE(SDL_Init(SDL_INIT_VIDEO));   // this thread is SDL's main thread
    // Boxes on (a desktop driver named), but no display: SDL gives up at once.
    setenv("SDL_VIDEO_DRIVER", "x11", 1);
    unsetenv("DISPLAY");
    unsetenv("WAYLAND_DISPLAY");
    unsetenv("VREX_NO_MESSAGE_BOX");
    ASSERT_TRUE(messageBoxesEnabled());

    setMessageBoxServer(true);
    std::atomic<bool> done{false};
    std::thread asker([&] {
        showErrorMessageBox("title", "text");
        done = true;
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_FALSE(done.load()) << "the box was shown off the main thread";
    for (int i = 0; i < 500 && !done.load(); ++i) {
        serveMessageBoxRequests();
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    asker.join();
    EXPECT_TRUE(done.load());

    setMessageBoxServer(false);
    fx::LogCapture log;
    std::thread([] { showErrorMessageBox("title", "text"); }).join();
    EXPECT_TRUE(log.contains("[SDL] Message box \"title\" not shown: no main thread serves it\n")) << log.text();
    SDL_Quit();
}

} // namespace
