// SDL's window, mouse, cursor and message-box calls are checked, in test and
// debug builds, to run on the main thread: SDL is not instrumented, so a
// thread sanitizer would not see these races.
#include <gtest/gtest.h>

#include <SDL3/SDL.h>
#include <string>
#include <thread>
#include <unistd.h>

#include "platform/menuFonts.h"
#include "platform/window.h"

namespace {

#ifdef VREX_MAIN_THREAD_CHECKS

// Starts video on this thread, then makes one call from another thread.
template <typename Call>
void callFromAnotherThread(Call call)
{
    dup2(STDERR_FILENO, STDOUT_FILENO);   // the check's line, where the death test reads
    if (!SDL_Init(SDL_INIT_VIDEO)) _exit(2);
    SDL_Window* window = SDL_CreateWindow("check", 320, 200, 0);
    std::thread([&] { call(window); }).join();
    _exit(0);
}

TEST(MainThreadCheckDeathTest, OffThreadCallsEndTheProgramNamingTheFunction)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_DEATH(callFromAnotherThread([](SDL_Window* w) { int x, y; SDL_GetWindowSize(w, &x, &y); }),
                 "\\[SDL\\] SDL_GetWindowSize called off the main thread");
    EXPECT_DEATH(callFromAnotherThread([](SDL_Window*) { SDL_GetMouseState(nullptr, nullptr); }),
                 "\\[SDL\\] SDL_GetMouseState called off the main thread");
    EXPECT_DEATH(callFromAnotherThread([](SDL_Window*) { SDL_HideCursor(); }),
                 "\\[SDL\\] SDL_HideCursor called off the main thread");
    EXPECT_DEATH(callFromAnotherThread([](SDL_Window* w) { SDL_ShowSimpleMessageBox(0, "t", "m", w); }),
                 "\\[SDL\\] SDL_ShowSimpleMessageBox called off the main thread");
    EXPECT_DEATH(callFromAnotherThread([](SDL_Window*) { SDL_GetPrimaryDisplay(); }),
                 "\\[SDL\\] SDL_GetPrimaryDisplay called off the main thread");
    EXPECT_DEATH(callFromAnotherThread([](SDL_Window* w) { SDL_GetDesktopDisplayMode(SDL_GetDisplayForWindow(w)); }),
                 "\\[SDL\\] SDL_GetDisplayForWindow called off the main thread");
    EXPECT_DEATH(callFromAnotherThread([](SDL_Window*) { SDL_GetDesktopDisplayMode(1); }),
                 "\\[SDL\\] SDL_GetDesktopDisplayMode called off the main thread");
    EXPECT_DEATH(callFromAnotherThread([](SDL_Window*) { SDL_GetDisplayContentScale(1); }),
                 "\\[SDL\\] SDL_GetDisplayContentScale called off the main thread");
}

// The game thread builds the menu fonts from what the main thread read of
// the display, asking SDL nothing itself.
TEST(MainThreadCheckDeathTest, MenuFontsAreBuiltOffTheMainThread)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            dup2(STDERR_FILENO, STDOUT_FILENO);
            if (!SDL_Init(SDL_INIT_VIDEO)) _exit(2);
            snapshotWindowSize();
            std::thread(buildMenuFonts).join();
            _exit(0);
        },
        ::testing::ExitedWithCode(0), "");
}

TEST(MainThreadCheck, MainThreadCallsPass)
{
    ASSERT_TRUE(SDL_Init(SDL_INIT_VIDEO));
    SDL_Window* window = SDL_CreateWindow("check", 320, 200, 0);
    int w = 0, h = 0;
    EXPECT_TRUE(SDL_GetWindowSize(window, &w, &h));
    EXPECT_EQ(w, 320);
    SDL_DestroyWindow(window);
    SDL_Quit();
}

#endif

} // namespace
