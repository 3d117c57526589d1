// Built with VREX_GFX=noop: no GL executor in the program.
#include "gfx/internal.h"

namespace bgfx::detail {

std::unique_ptr<Executor> makeGlExecutor()
{
    return nullptr;
}

} // namespace bgfx::detail
