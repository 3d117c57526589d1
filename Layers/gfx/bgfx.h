#pragma once
// Rendering layer with the shape of the bgfx API. Calls on the game thread
// record a frame; frame() hands it over; renderFrame() on the main thread
// executes it.
#include <cstdint>

namespace bgfx {

struct RenderFrame {
    enum Enum { NoContext, Render, Timeout, Exiting, Count };
};

// Main thread only. The first call before init returns NoContext at once and
// makes the calling thread the render thread. Later calls wait up to msecs
// (negative: without limit) for a frame and execute it.
RenderFrame::Enum renderFrame(int32_t msecs = -1);

// Game thread: hands the recorded frame to the render thread and waits until
// it has been executed. Returns the frame number.
uint32_t frame(bool capture = false);

} // namespace bgfx
