/*
 * Shows error message boxes from any thread by passing them to the main thread. On the main thread
 * a box is shown at once. Another thread, once a server is set with setMessageBoxServer, waits out
 * any earlier request, posts its title and text under s_mutex, and blocks until
 * serveMessageBoxRequests has shown the box and cleared s_pending.
 */
#include "platform/messageBox.h"

#include <SDL3/SDL.h>
#include <atomic>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>

// One box at a time: the asking thread waits until the main thread closed it.
static std::atomic<bool> s_serving{false};
static std::mutex s_mutex;
static std::condition_variable s_shown;
static const char* s_title = nullptr;
static const char* s_text = nullptr;
static bool s_pending = false;

bool messageBoxesEnabled()
{
    if (getenv("VREX_NO_MESSAGE_BOX")) return false;
    const char* driver = getenv("SDL_VIDEO_DRIVER");
    return !(driver && (strcmp(driver, "dummy") == 0 || strcmp(driver, "offscreen") == 0));
}

void showErrorMessageBox(const char* title, const char* text)
{
    if (!messageBoxesEnabled()) return;
    if (SDL_IsMainThread()) {
        SDL_ShowSimpleMessageBox(SDL_MESSAGEBOX_ERROR, title, text, nullptr);
        return;
    }
    if (!s_serving.load()) {
        printf("[SDL] Message box \"%s\" not shown: no main thread serves it\n", title);
        return;
    }
    std::unique_lock lock(s_mutex);
    // The first wait queues a second asker behind an unserved request. title and text must stay
    // valid until the second wait returns.
    s_shown.wait(lock, [] { return !s_pending; });
    s_title = title;
    s_text = text;
    s_pending = true;
    s_shown.wait(lock, [] { return !s_pending; });
}

void setMessageBoxServer(bool serving)
{
    s_serving.store(serving);
}

void serveMessageBoxRequests()
{
    std::unique_lock lock(s_mutex);
    if (!s_pending) return;
    const char* title = s_title;
    const char* text = s_text;
    // The mutex is released while the modal box is open, so other askers can block without holding
    // it.
    lock.unlock();
    SDL_ShowSimpleMessageBox(SDL_MESSAGEBOX_ERROR, title, text, nullptr);
    lock.lock();
    s_pending = false;
    s_shown.notify_all();
}
