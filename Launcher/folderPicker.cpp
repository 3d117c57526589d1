#include "folderPicker.h"

#include <SDL3/SDL_dialog.h>
#include <SDL3/SDL_error.h>
#include <SDL3/SDL_filesystem.h>
#include <SDL3/SDL_mutex.h>
#include <SDL3/SDL_properties.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <filesystem>
#include <string_view>
#include <system_error>

#include <imgui.h>

#include "launcherTexts.h"
#include "popups.h"

static std::atomic<bool> s_dialogOpen{false};
static std::atomic<int32_t> s_typedPathGame{-1};   // a game waiting for the typed-path popup
static int32_t s_typedPathShownFor = -1;          // main thread
static char s_typedPath[4096];
static bool s_typedPathRefused = false;           // main thread: the popup says the path is no folder
static bool s_typedPathRefocus = false;           // main thread

bool folderDialogOpen()
{
    return s_dialogOpen.load();
}

static void postFolder(int32_t game, const char* folder)
{
    SDL_LockMutex(pickedFolderMutex);
    pickedFolder.folder = folder;
    pickedFolder.game = game;
    pickedFolder.pending = true;
    SDL_UnlockMutex(pickedFolderMutex);
}

void folderDialogAnswered(int32_t game, const char* const* files)
{
    if (!files) {
        launcherLog("Folder dialog not available (%s): the path is typed instead", SDL_GetError());
        s_typedPathGame.store(game);   // the dialog stays open until that popup closes
        return;
    }
    if (files[0] && files[0][0]) postFolder(game, files[0]);
    s_dialogOpen.store(false);
}

static void SDLCALL dialogCallback(void* userdata, const char* const* files, int)
{
    folderDialogAnswered(static_cast<int32_t>(reinterpret_cast<intptr_t>(userdata)), files);
}

void pickFolder(SDL_Window* window, const std::string& startFolder, const char* title, int32_t game)
{
    if (s_dialogOpen.exchange(true)) return;
    snprintf(s_typedPath, sizeof s_typedPath, "%s", startFolder.c_str());
    const SDL_PropertiesID props = SDL_CreateProperties();
    if (window) SDL_SetPointerProperty(props, SDL_PROP_FILE_DIALOG_WINDOW_POINTER, window);
    if (!startFolder.empty()) SDL_SetStringProperty(props, SDL_PROP_FILE_DIALOG_LOCATION_STRING, startFolder.c_str());
    if (title && *title) SDL_SetStringProperty(props, SDL_PROP_FILE_DIALOG_TITLE_STRING, title);
    SDL_ShowFileDialogWithProperties(SDL_FILEDIALOG_OPENFOLDER, dialogCallback,
                                     reinterpret_cast<void*>(static_cast<intptr_t>(game)), props);
    SDL_DestroyProperties(props);
}

// The typed text as the system dialog gives a folder: a whole path from the
// root, so that it names the same folder whatever folder the launcher is
// started from next. A relative path is taken from the working folder, "~"
// and "~/..." from the home folder, as a shell takes them; "." and ".." are
// resolved by name, as a shell's cd does.
static std::filesystem::path wholePath(const char* text)
{
    namespace fs = std::filesystem;
    std::u8string_view typed(reinterpret_cast<const char8_t*>(text));
    fs::path path(typed);
    if (typed == u8"~" || typed.substr(0, 2) == u8"~/") {
        if (const char* home = SDL_GetUserFolder(SDL_FOLDER_HOME))
            path = fs::path(std::u8string_view(reinterpret_cast<const char8_t*>(home))) / fs::path(typed.substr(std::min<size_t>(typed.size(), 2)));
    }
    std::error_code ec;
    const fs::path absolute = fs::absolute(path, ec);
    if (ec) return path;
    fs::path normal = absolute.lexically_normal();
    // "/games/x/" names "/games/x": no empty last name.
    if (!normal.has_filename() && normal.has_relative_path()) normal = normal.parent_path();
    return normal;
}

// The system dialog only gives a folder that exists (links followed); a typed
// path keeps that promise. Null when it does, else why not, for the log.
static const char* typedPathFault(const std::filesystem::path& path)
{
    namespace fs = std::filesystem;
    std::error_code ec;
    const fs::file_status status = fs::status(path, ec);
    if (fs::is_directory(status)) return nullptr;
    if (status.type() == fs::file_type::not_found) return "does not exist";
    if (status.type() == fs::file_type::none) return "cannot be reached";
    return "is not a folder";
}

void drawFolderPathPopup(const LauncherMetrics& metrics, const LauncherFonts& fonts)
{
    const int32_t waiting = s_typedPathGame.exchange(-1);
    if (waiting >= 0) {
        s_typedPathShownFor = waiting;
        s_typedPathRefused = false;
        ImGui::OpenPopup("##folderPathPopup");
    }
    if (!beginLauncherPopup("##folderPathPopup", metrics)) {
        if (s_typedPathShownFor >= 0) {   // closed from outside
            s_typedPathShownFor = -1;
            s_dialogOpen.store(false);
        }
        return;
    }
    drawPopupTitle(fonts, launcherText(12));
    ImGui::Spacing();
    // Enter leaves the field: after a refusal it takes the keys again.
    if (ImGui::IsWindowAppearing() || s_typedPathRefocus) ImGui::SetKeyboardFocusHere();
    s_typedPathRefocus = false;
    ImGui::SetNextItemWidth(-1.0f);
    const bool entered =
        ImGui::InputText("##folderPath", s_typedPath, sizeof s_typedPath, ImGuiInputTextFlags_EnterReturnsTrue);
    if (s_typedPathRefused) {
        ImGui::PushStyleColor(ImGuiCol_Text, launcherTheme[kThemeError]);
        ImGui::TextWrapped("%s", launcherText(88));
        ImGui::PopStyleColor();
    }
    ImGui::Spacing();
    const PopupButtons buttons = drawPopupButtonRow("##folderAccept", launcherText(36), "##folderCancel",
                                                    launcherText(58), metrics, fonts);
    const bool cancel = buttons.secondary || ImGui::IsKeyPressed(ImGuiKey_Escape, false);
    const bool accept = (entered || buttons.primary) && !cancel;
    // A slip stays in the field to be mended, and the folder chosen before stays.
    const std::filesystem::path folder = accept && s_typedPath[0] ? wholePath(s_typedPath) : std::filesystem::path();
    const char* fault = folder.empty() ? nullptr : typedPathFault(folder);
    if (fault) {
        launcherLog("Typed folder refused: '%s' %s", s_typedPath, fault);
        s_typedPathRefused = true;
        s_typedPathRefocus = true;
    } else if (accept || cancel) {
        // An empty answer is a cancel.
        if (!folder.empty()) postFolder(s_typedPathShownFor, reinterpret_cast<const char*>(folder.u8string().c_str()));
        s_typedPathShownFor = -1;
        s_dialogOpen.store(false);
        ImGui::CloseCurrentPopup();
    }
    endLauncherPopup(metrics);
}
