#include "folderPicker.h"

#include <SDL3/SDL_dialog.h>
#include <SDL3/SDL_error.h>
#include <SDL3/SDL_mutex.h>
#include <SDL3/SDL_properties.h>

#include <atomic>
#include <cstring>

#include <imgui.h>

#include "launcherTexts.h"
#include "popups.h"

static std::atomic<bool> s_dialogOpen{false};
static std::atomic<int32_t> s_typedPathGame{-1};   // a game waiting for the typed-path popup
static int32_t s_typedPathShownFor = -1;          // main thread
static char s_typedPath[4096];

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

void drawFolderPathPopup(const LauncherMetrics& metrics, const LauncherFonts& fonts)
{
    const int32_t waiting = s_typedPathGame.exchange(-1);
    if (waiting >= 0) {
        s_typedPathShownFor = waiting;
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
    if (ImGui::IsWindowAppearing()) ImGui::SetKeyboardFocusHere();
    ImGui::SetNextItemWidth(-1.0f);
    const bool entered =
        ImGui::InputText("##folderPath", s_typedPath, sizeof s_typedPath, ImGuiInputTextFlags_EnterReturnsTrue);
    ImGui::Spacing();
    const PopupButtons buttons = drawPopupButtonRow("##folderAccept", launcherText(36), "##folderCancel",
                                                    launcherText(58), metrics, fonts);
    const bool cancel = buttons.secondary || ImGui::IsKeyPressed(ImGuiKey_Escape, false);
    if (entered || buttons.primary || cancel) {
        // An empty answer is a cancel.
        if (!cancel && s_typedPath[0]) postFolder(s_typedPathShownFor, s_typedPath);
        s_typedPathShownFor = -1;
        s_dialogOpen.store(false);
        ImGui::CloseCurrentPopup();
    }
    endLauncherPopup(metrics);
}
