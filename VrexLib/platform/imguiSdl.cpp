// Dear ImGui's SDL3 platform back end on the main thread. ImGui's context is
// shared by both threads through the frame hand-off: the main thread feeds it
// events and the back end's frame data between frames, the game thread runs
// its frame. The calls ImGui makes into the platform during a frame (text
// input area, clipboard) are queued here and carried out at the next hand-off.
#include "platform/imguiSdl.h"

#include <atomic>
#include <cstdio>
#include <imgui.h>
#include <imgui_impl_sdl3.h>
#include <string>

#include "platform/platformMain.h"

static std::atomic<int> s_request{0};   // 0 none, 1 OpenGL, 2 another renderer
static bool s_started = false;

// Set during the game thread's frame, served by the main thread after it.
static bool s_imePending = false;
static ImGuiPlatformImeData s_imeData;
static ImGuiViewport* s_imeViewport = nullptr;
static bool s_clipboardPending = false;
static std::string s_clipboardOut;
static std::string s_clipboardIn;   // the system clipboard, read while text input is on

static void (*s_backendSetImeData)(ImGuiContext*, ImGuiViewport*, ImGuiPlatformImeData*) = nullptr;
static void (*s_backendSetClipboard)(ImGuiContext*, const char*) = nullptr;
static const char* (*s_backendGetClipboard)(ImGuiContext*) = nullptr;

static void queueImeData(ImGuiContext*, ImGuiViewport* viewport, ImGuiPlatformImeData* data)
{
    s_imeData = *data;
    s_imeViewport = viewport;
    s_imePending = true;
}

static void queueClipboardText(ImGuiContext*, const char* text)
{
    s_clipboardOut = text ? text : "";
    s_clipboardIn = s_clipboardOut;
    s_clipboardPending = true;
}

static const char* clipboardSnapshot(ImGuiContext*)
{
    return s_clipboardIn.c_str();
}

void requestImGuiSdlBackend(bool openGl)
{
    s_request.store(openGl ? 1 : 2);
}

bool imguiSdlBackendStarted()
{
    return s_started;
}

static void startBackend(int request)
{
    if (!mainWindow || !ImGui::GetCurrentContext()) return;
    // The main thread holds no OpenGL context; the back end needs one only
    // for windows of its own, which this program does not open.
    bool ok = request == 1 ? ImGui_ImplSDL3_InitForOpenGL(mainWindow, nullptr) : ImGui_ImplSDL3_InitForOther(mainWindow);
    if (!ok) {
        printf("[SDL] ImGui's SDL back end could not start\n");
        return;
    }
    // processEvents feeds the gamepad (updateImGuiGamepadNav), not the back end.
    ImGui_ImplSDL3_SetGamepadMode(ImGui_ImplSDL3_GamepadMode_Manual, nullptr, 0);
    ImGuiPlatformIO& platform = ImGui::GetPlatformIO();
    s_backendSetImeData = platform.Platform_SetImeDataFn;
    s_backendSetClipboard = platform.Platform_SetClipboardTextFn;
    s_backendGetClipboard = platform.Platform_GetClipboardTextFn;
    platform.Platform_SetImeDataFn = queueImeData;
    platform.Platform_SetClipboardTextFn = queueClipboardText;
    platform.Platform_GetClipboardTextFn = clipboardSnapshot;
    s_started = true;
}

void serveImGuiSdlFrame()
{
    if (!s_started) {
        if (int request = s_request.load()) startBackend(request);
        if (!s_started) return;
    }
    ImGuiContext* context = ImGui::GetCurrentContext();
    if (s_imePending) {
        s_imePending = false;
        if (s_backendSetImeData && s_imeViewport) s_backendSetImeData(context, s_imeViewport, &s_imeData);
    }
    if (s_clipboardPending) {
        s_clipboardPending = false;
        if (s_backendSetClipboard) s_backendSetClipboard(context, s_clipboardOut.c_str());
    }
    // The system clipboard is read only while a text field may paste from it.
    if (ImGui::GetIO().WantTextInput && s_backendGetClipboard) {
        const char* text = s_backendGetClipboard(context);
        s_clipboardIn = text ? text : "";
    }
    ImGui_ImplSDL3_NewFrame();
}

void stopImGuiSdlBackend()
{
    s_request.store(0);
    if (!s_started) return;
    ImGuiPlatformIO& platform = ImGui::GetPlatformIO();
    platform.Platform_SetImeDataFn = s_backendSetImeData;
    platform.Platform_SetClipboardTextFn = s_backendSetClipboard;
    platform.Platform_GetClipboardTextFn = s_backendGetClipboard;
    ImGui_ImplSDL3_Shutdown();
    s_started = false;
    s_imePending = false;
    s_clipboardPending = false;
}
