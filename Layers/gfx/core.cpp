#include "gfx/bgfx.h"

#include <chrono>
#include <condition_variable>
#include <mutex>

namespace bgfx {

namespace {
std::mutex s_mutex;
std::condition_variable s_cv;
bool s_renderThreadChosen = false;
bool s_framePending = false;
uint32_t s_frameNumber = 0;
} // namespace

RenderFrame::Enum renderFrame(int32_t msecs)
{
    std::unique_lock lock(s_mutex);
    if (!s_renderThreadChosen) {
        s_renderThreadChosen = true;
        return RenderFrame::NoContext;
    }
    auto pending = [] { return s_framePending; };
    if (msecs < 0)
        s_cv.wait(lock, pending);
    else if (!s_cv.wait_for(lock, std::chrono::milliseconds(msecs), pending))
        return RenderFrame::Timeout;
    s_framePending = false;
    s_cv.notify_all();
    return RenderFrame::Render;
}

uint32_t frame(bool)
{
    std::unique_lock lock(s_mutex);
    if (s_renderThreadChosen) {
        s_framePending = true;
        s_cv.notify_all();
        s_cv.wait(lock, [] { return !s_framePending; });
    }
    return ++s_frameNumber;
}

} // namespace bgfx
