// Debug and test builds: every call of SDL's window, mouse, cursor, text
// input, clipboard, message-box and event functions is checked to run on the
// main thread, which SDL 3.2 requires. SDL is not instrumented, so a thread
// sanitizer cannot see these races; this check ends the program at the first
// call from another thread, with a crash report naming the caller.
//
// The linker routes each call of NAME through __wrap_NAME (--wrap=NAME for
// every CHECKED line below; CMake reads the names from this file), which
// checks and calls SDL's own __real_NAME.
#include <SDL3/SDL.h>
#include <cstdio>
#include <cstdlib>
#include <type_traits>

static void requireMainThread(const char* function)
{
    if (SDL_IsMainThread()) return;
    printf("[SDL] %s called off the main thread\n", function);
    fflush(stdout);
    abort();
}

#define CHECKED(name, ret, params, args)                                        \
    extern "C" decltype(name) __real_##name;                                    \
    extern "C" ret __wrap_##name params                                         \
    {                                                                           \
        requireMainThread(#name);                                               \
        return __real_##name args;                                              \
    }                                                                           \
    static_assert(std::is_same_v<decltype(__wrap_##name), decltype(name)>, #name);

// --- Windows ---
CHECKED(SDL_CreateWindow, SDL_Window*, (const char* title, int w, int h, SDL_WindowFlags flags), (title, w, h, flags))
CHECKED(SDL_DestroyWindow, void, (SDL_Window* window), (window))
CHECKED(SDL_GetWindowSize, bool, (SDL_Window* window, int* w, int* h), (window, w, h))
CHECKED(SDL_GetWindowSizeInPixels, bool, (SDL_Window* window, int* w, int* h), (window, w, h))
CHECKED(SDL_SetWindowSize, bool, (SDL_Window* window, int w, int h), (window, w, h))
CHECKED(SDL_GetWindowPosition, bool, (SDL_Window* window, int* x, int* y), (window, x, y))
CHECKED(SDL_SetWindowPosition, bool, (SDL_Window* window, int x, int y), (window, x, y))
CHECKED(SDL_SetWindowMinimumSize, bool, (SDL_Window* window, int w, int h), (window, w, h))
CHECKED(SDL_SetWindowFullscreen, bool, (SDL_Window* window, bool fullscreen), (window, fullscreen))
CHECKED(SDL_SetWindowTitle, bool, (SDL_Window* window, const char* title), (window, title))
CHECKED(SDL_GetWindowFlags, SDL_WindowFlags, (SDL_Window* window), (window))
CHECKED(SDL_GetWindowDisplayScale, float, (SDL_Window* window), (window))
CHECKED(SDL_GetPrimaryDisplay, SDL_DisplayID, (void), ())
CHECKED(SDL_GetDisplayForWindow, SDL_DisplayID, (SDL_Window* window), (window))
CHECKED(SDL_GetDesktopDisplayMode, const SDL_DisplayMode*, (SDL_DisplayID display), (display))
CHECKED(SDL_GetDisplayContentScale, float, (SDL_DisplayID display), (display))
CHECKED(SDL_GetDisplayUsableBounds, bool, (SDL_DisplayID display, SDL_Rect* rect), (display, rect))
CHECKED(SDL_GetWindowBordersSize, bool, (SDL_Window* window, int* top, int* left, int* bottom, int* right),
        (window, top, left, bottom, right))
CHECKED(SDL_GetWindowID, SDL_WindowID, (SDL_Window* window), (window))
CHECKED(SDL_GetWindowFromID, SDL_Window*, (SDL_WindowID id), (id))
CHECKED(SDL_ShowWindow, bool, (SDL_Window* window), (window))
CHECKED(SDL_RaiseWindow, bool, (SDL_Window* window), (window))
CHECKED(SDL_MaximizeWindow, bool, (SDL_Window* window), (window))
CHECKED(SDL_RestoreWindow, bool, (SDL_Window* window), (window))
CHECKED(SDL_GL_CreateContext, SDL_GLContext, (SDL_Window* window), (window))
CHECKED(SDL_GL_MakeCurrent, bool, (SDL_Window* window, SDL_GLContext context), (window, context))
CHECKED(SDL_GL_SwapWindow, bool, (SDL_Window* window), (window))
CHECKED(SDL_GL_DestroyContext, bool, (SDL_GLContext context), (context))

// --- Mouse and cursor ---
CHECKED(SDL_GetMouseFocus, SDL_Window*, (void), ())
CHECKED(SDL_GetMouseState, SDL_MouseButtonFlags, (float* x, float* y), (x, y))
CHECKED(SDL_GetGlobalMouseState, SDL_MouseButtonFlags, (float* x, float* y), (x, y))
CHECKED(SDL_WarpMouseInWindow, void, (SDL_Window* window, float x, float y), (window, x, y))
CHECKED(SDL_CaptureMouse, bool, (bool enabled), (enabled))
CHECKED(SDL_GetWindowRelativeMouseMode, bool, (SDL_Window* window), (window))
CHECKED(SDL_SetWindowRelativeMouseMode, bool, (SDL_Window* window, bool enabled), (window, enabled))
CHECKED(SDL_CreateSystemCursor, SDL_Cursor*, (SDL_SystemCursor id), (id))
CHECKED(SDL_SetCursor, bool, (SDL_Cursor* cursor), (cursor))
CHECKED(SDL_DestroyCursor, void, (SDL_Cursor* cursor), (cursor))
CHECKED(SDL_ShowCursor, bool, (void), ())
CHECKED(SDL_HideCursor, bool, (void), ())
CHECKED(SDL_CursorVisible, bool, (void), ())

// --- Keyboard focus, text input and clipboard ---
CHECKED(SDL_GetKeyboardFocus, SDL_Window*, (void), ())
CHECKED(SDL_StartTextInput, bool, (SDL_Window* window), (window))
CHECKED(SDL_StopTextInput, bool, (SDL_Window* window), (window))
CHECKED(SDL_TextInputActive, bool, (SDL_Window* window), (window))
CHECKED(SDL_SetTextInputArea, bool, (SDL_Window* window, const SDL_Rect* rect, int cursor), (window, rect, cursor))
CHECKED(SDL_SetClipboardText, bool, (const char* text), (text))
CHECKED(SDL_GetClipboardText, char*, (void), ())

// --- Message boxes and events ---
CHECKED(SDL_ShowSimpleMessageBox, bool, (SDL_MessageBoxFlags flags, const char* title, const char* message, SDL_Window* window),
        (flags, title, message, window))
CHECKED(SDL_ShowMessageBox, bool, (const SDL_MessageBoxData* data, int* button), (data, button))
CHECKED(SDL_PumpEvents, void, (void), ())
CHECKED(SDL_PollEvent, bool, (SDL_Event* event), (event))
