#include "platform/messageBox.h"

#include <SDL3/SDL.h>
#include <cstdlib>
#include <cstring>

bool messageBoxesEnabled()
{
    if (getenv("VREX_NO_MESSAGE_BOX")) return false;
    const char* driver = getenv("SDL_VIDEO_DRIVER");
    return !(driver && (strcmp(driver, "dummy") == 0 || strcmp(driver, "offscreen") == 0));
}

void showErrorMessageBox(const char* title, const char* text)
{
    if (!messageBoxesEnabled()) return;
    SDL_ShowSimpleMessageBox(SDL_MESSAGEBOX_ERROR, title, text, nullptr);
}
