/*
 * Replays a test script from a file, one step per frame. loadLauncherTestScript reads the lines
 * once. Each runLauncherTestScript call then carries out commands until one asks to wait for
 * frames, a log line or a file. Commands become pushed SDL events, virtual gamepad buttons, a
 * posted picked folder, pending LauncherActions fields or a PNG request. All of these live in the
 * file-static state below, which applyLauncherTestActions and captureLauncherTestFrame later
 * consume.
 */
#include "testHooks.h"

#include <SDL3/SDL.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#define STB_IMAGE_WRITE_IMPLEMENTATION
#include <stb_image_write.h>

#include "launcherApp.h"
#include "launcherState.h"

// Only non-empty lines that do not start with '#'.
static std::vector<std::string> s_lines;
// Index of the next line to run. It is never reset, so the script runs once.
static size_t s_next = 0;
// Number of runLauncherTestScript calls still to skip.
static int s_waitFrames = 0;
// Text awaited in launcher.log; empty when there is no such wait.
static std::string s_waitLog;
static std::string s_waitFile;
// SDL tick count when the current waitlog or waitfile began.
static uint64_t s_waitStart = 0;
// A wait for a line or a file gives up only on a hang: a busy machine may be
// slow to write it.
constexpr uint64_t kWaitLimitMs = 60000;
// Fields gathered by "set" commands until the next apply.
static LauncherActions s_actions;
static bool s_actionsPending = false;
// Where the next captured frame goes; empty means no capture.
static std::string s_pngPath;

void loadLauncherTestScript()
{
    const char* path = getenv("LAUNCHER_TEST_SCRIPT");
    // With no variable, or an empty one, s_lines stays empty and every run does nothing.
    if (!path || !*path) return;
    std::ifstream file(path);
    std::string line;
    while (std::getline(file, line)) {
        // Drops the carriage return of CRLF line ends.
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (!line.empty() && line[0] != '#') s_lines.push_back(line);
    }
}

static bool logHolds(const std::string& text)
{
    // The whole log is read again on every check; a missing log reads as empty and never matches.
    std::ifstream file(getAppFolder() + "launcher.log", std::ios::binary);
    std::stringstream content;
    content << file.rdbuf();
    return content.str().find(text) != std::string::npos;
}

// The launcher's one window: ImGui's back end drops events of no window,
// and headless drivers give no window the keyboard focus.
static SDL_WindowID launcherWindowID()
{
    int count = 0;
    SDL_Window** windows = SDL_GetWindows(&count);
    // The first listed window is used; with no window the ID is 0.
    const SDL_WindowID id = windows && count > 0 ? SDL_GetWindowID(windows[0]) : 0;
    SDL_free(windows);
    return id;
}

static void pushKey(SDL_Scancode scancode, bool down)
{
    SDL_Event event{};
    event.type = down ? SDL_EVENT_KEY_DOWN : SDL_EVENT_KEY_UP;
    event.key.scancode = scancode;
    // The key code is derived from the scancode with no modifiers held.
    event.key.key = SDL_GetKeyFromScancode(scancode, SDL_KMOD_NONE, false);
    event.key.down = down;
    event.key.windowID = launcherWindowID();
    SDL_PushEvent(&event);
}

static void pushClick(float x, float y)
{
    SDL_Event event{};
    // The motion event goes first so the button events land at an already known position.
    event.type = SDL_EVENT_MOUSE_MOTION;
    event.motion.windowID = launcherWindowID();
    event.motion.x = x;
    event.motion.y = y;
    SDL_PushEvent(&event);
    for (bool down : {true, false}) {
        SDL_Event button{};
        button.type = down ? SDL_EVENT_MOUSE_BUTTON_DOWN : SDL_EVENT_MOUSE_BUTTON_UP;
        button.button.button = SDL_BUTTON_LEFT;
        button.button.down = down;
        button.button.windowID = launcherWindowID();
        button.button.x = x;
        button.button.y = y;
        SDL_PushEvent(&button);
    }
}

static void setActionField(const std::string& field, const std::string& value)
{
    // atoi yields 0 for non-numbers; a flag is true only for "1" or "true".
    const int number = atoi(value.c_str());
    const bool flag = value == "1" || value == "true";
    LauncherActions& a = s_actions;
    if (field == "selectGame") a.selectGame = number;
    else if (field == "uiLanguageChoice") a.uiLanguageChoice = number;
    else if (field == "gameLanguage") a.gameLanguage = number;
    else if (field == "play") a.play = flag;
    else if (field == "playVethra") a.playVethra = flag;
    else if (field == "restoreDefaults") a.restoreDefaults = flag;
    else if (field == "openAdvanced") a.openAdvanced = flag;
    else if (field == "openControls") a.openControls = flag;
    else if (field == "openAudio") a.openAudio = flag;
    else if (field == "browseFolder") a.browseFolder = flag;
    else if (field == "openUpdate") a.openUpdate = flag;
    else if (field == "openAbout") a.openAbout = flag;
    else if (field == "exit") a.exit = flag;
    else fprintf(stderr, "test script: unknown field %s\n", field.c_str());
    // Set even after an unknown field, so the next apply still replaces the actions.
    s_actionsPending = true;
}

void runLauncherTestScript()
{
    if (s_waitFrames > 0) {
        --s_waitFrames;
        return;
    }
    if (!s_waitLog.empty()) {
        if (!logHolds(s_waitLog)) {
            // Keeps waiting until the text appears or 60 s pass since the wait began. On timeout
            // it reports on stderr and the script continues.
            if (SDL_GetTicks() - s_waitStart < kWaitLimitMs) return;
            fprintf(stderr, "test script: no log line %s\n", s_waitLog.c_str());
        }
        s_waitLog.clear();
    }
    if (!s_waitFile.empty()) {
        // A null info pointer makes this a plain existence test.
        if (!SDL_GetPathInfo(s_waitFile.c_str(), nullptr)) {
            if (SDL_GetTicks() - s_waitStart < kWaitLimitMs) return;
            fprintf(stderr, "test script: no file %s\n", s_waitFile.c_str());
        }
        s_waitFile.clear();
    }
    // Non-waiting commands all run within the same call.
    while (s_next < s_lines.size()) {
        const std::string line = s_lines[s_next++];
        const size_t space = line.find(' ');
        const std::string command = line.substr(0, space);
        const std::string rest = space == std::string::npos ? std::string() : line.substr(space + 1);
        if (command == "frames") {
            // For example, "frames 3" makes the next three calls return at once, and the fourth
            // resumes the script.
            s_waitFrames = atoi(rest.c_str());
            return;
        }
        if (command == "waitlog" || command == "waitfile") {
            (command == "waitlog" ? s_waitLog : s_waitFile) = rest;
            s_waitStart = SDL_GetTicks();
            return;
        }
        if (command == "key") {
            const SDL_Scancode scancode = SDL_GetScancodeFromName(rest.c_str());
            pushKey(scancode, true);
            pushKey(scancode, false);
        } else if (command == "click") {
            float x = 0, y = 0;
            // Missing numbers leave the coordinates at 0.
            sscanf(rest.c_str(), "%f %f", &x, &y);
            pushClick(x, y);
        } else if (command == "set") {
            const size_t split = rest.find(' ');
            setActionField(rest.substr(0, split), split == std::string::npos ? std::string() : rest.substr(split + 1));
        } else if (command == "pick") {
            // "\n", "\r" and "\0" stand for the bytes a line cannot hold.
            std::string folder;
            for (size_t i = 0; i < rest.size(); ++i) {
                // For example, "a\nb" becomes 'a', a newline byte, 'b'. A backslash followed by
                // any other character is copied unchanged.
                if (rest[i] == '\\' && i + 1 < rest.size() && strchr("nr0", rest[i + 1])) {
                    folder += rest[i + 1] == 'n' ? '\n' : rest[i + 1] == 'r' ? '\r' : '\0';
                    ++i;
                } else {
                    folder += rest[i];
                }
            }
            // The mutex guards pickedFolder while it is posted.
            SDL_LockMutex(pickedFolderMutex);
            pickedFolder.folder = folder;
            pickedFolder.pending = true;
            SDL_UnlockMutex(pickedFolderMutex);
        } else if (command == "pad") {
            const size_t split = rest.find(' ');
            const SDL_GamepadButton button = SDL_GetGamepadButtonFromString(rest.substr(0, split).c_str());
            // One virtual pad is attached on first use and kept for the rest of the run.
            static SDL_Joystick* pad = nullptr;
            if (!pad) {
                SDL_VirtualJoystickDesc desc;
                SDL_INIT_INTERFACE(&desc);
                desc.type = SDL_JOYSTICK_TYPE_GAMEPAD;
                desc.naxes = SDL_GAMEPAD_AXIS_COUNT;
                desc.nbuttons = SDL_GAMEPAD_BUTTON_COUNT;
                desc.name = "Test pad";
                pad = SDL_OpenJoystick(SDL_AttachVirtualJoystick(&desc));
            }
            // The button is pressed only when the second word is exactly "down"; anything else
            // releases it.
            if (pad && button != SDL_GAMEPAD_BUTTON_INVALID)
                SDL_SetJoystickVirtualButton(pad, button, split != std::string::npos && rest.substr(split + 1) == "down");
        } else if (command == "text") {
            static std::string typed;   // SDL keeps the pointer until the event is read
            typed = rest;
            SDL_Event event{};
            event.type = SDL_EVENT_TEXT_INPUT;
            event.text.text = typed.c_str();
            event.text.windowID = launcherWindowID();
            SDL_PushEvent(&event);
        } else if (command == "png") {
            // Taken by the next captureLauncherTestFrame call.
            s_pngPath = rest;
        } else if (command == "quit") {
            SDL_Event event{};
            event.type = SDL_EVENT_QUIT;
            SDL_PushEvent(&event);
        } else {
            fprintf(stderr, "test script: unknown command %s\n", command.c_str());
        }
    }
}

void applyLauncherTestActions(LauncherActions& actions)
{
    // With no "set" since the last apply, the frame's actions stay untouched.
    if (!s_actionsPending) return;
    // Every field is replaced, not only those set, and the gathered fields then start over from
    // defaults.
    actions = s_actions;
    s_actions = LauncherActions();
    s_actionsPending = false;
}

void captureLauncherTestFrame(SDL_Renderer* renderer)
{
    if (s_pngPath.empty()) return;
    SDL_Surface* surface = SDL_RenderReadPixels(renderer, nullptr);
    if (surface) {
        // ABGR8888 stores bytes as R, G, B, A on little-endian machines, which matches the
        // 4-channel layout stbi_write_png expects.
        SDL_Surface* rgba = SDL_ConvertSurface(surface, SDL_PIXELFORMAT_ABGR8888);
        if (rgba) {
            stbi_write_png(s_pngPath.c_str(), rgba->w, rgba->h, 4, rgba->pixels, rgba->pitch);
            SDL_DestroySurface(rgba);
        }
        SDL_DestroySurface(surface);
    }
    // Cleared even when reading or converting failed, so a failed capture is not retried.
    s_pngPath.clear();
}
