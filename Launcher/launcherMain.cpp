/*
 * Runs the launcher: loads settings and game folders, opens an SDL window with a Dear ImGui
 * interface, loops over frames until a quit is asked, then saves settings and tears down. Each
 * frame handles SDL events, applies a folder left in pickedFolder, and recomputes metrics. It
 * rebuilds fonts, style or theme when the scale, touch mode or selected game changed, draws the
 * main window and turns its actions into state changes. It then draws the popups in a fixed order
 * and presents. The file check and the update work are polled each frame and are stopped or waited
 * for before the window goes away.
 */
#include "launcherMain.h"

#include <SDL3/SDL.h>
#include <imgui.h>
#include <imgui_impl_sdl3.h>
#include <imgui_impl_sdlrenderer3.h>
#include <imgui_internal.h>

#include "actions.h"
#include "covers.h"
#include "dataFolders.h"
#include "gameConfig.h"
#include "launcherApp.h"
#include "launcherConfig.h"
#include "launcherState.h"
#include "launcherTexts.h"
#include "folderPicker.h"
#include "covers.h"
#include "folderPicker.h"
#include "launcherFileCheck.h"
#include "popups.h"
#include "screens.h"
#include "updater.h"
#include "popups.h"
#include "screens.h"
#ifdef VREX_LAUNCHER_TEST_HOOKS
#include "testHooks.h"
#endif

// A folder text becomes a line of "launcher.cfg": a line break or NUL in it
// would write a line of its own.
static bool isStorableFolderText(const std::string& folder)
{
    // The explicit length 3 puts the NUL into the search set; a plain literal would end at the
    // NUL.
    return folder.find_first_of(std::string("\r\n\0", 3)) == std::string::npos;
}

// --- Frame parts ---

static void processEvents(LauncherState& state)
{
    SDL_Event event;
    // Every event reaches ImGui first; the launcher then reacts only to gamepad arrival and
    // removal and to quit requests.
    while (SDL_PollEvent(&event)) {
        ImGui_ImplSDL3_ProcessEvent(&event);
        switch (event.type) {
        case SDL_EVENT_GAMEPAD_ADDED:
            // Only one gamepad is held; a pad added while one is open is not opened.
            if (!openGamepad) {
                openGamepad = SDL_OpenGamepad(event.gdevice.which);
                if (openGamepad) launcherLog("Controller connected: %s", SDL_GetGamepadName(openGamepad));
            }
            break;
        case SDL_EVENT_GAMEPAD_REMOVED:
            // A removal counts only when its id is the open pad's, so unplugging another pad
            // changes nothing.
            if (openGamepad && SDL_GetGamepadID(openGamepad) == event.gdevice.which) {
                SDL_CloseGamepad(openGamepad);
                openGamepad = nullptr;
                launcherLog("Controller disconnected");
            }
            break;
        case SDL_EVENT_QUIT:
        // Both ways of closing only set the flag, so the current frame finishes and the save and
        // teardown after the loop still run.
        case SDL_EVENT_WINDOW_CLOSE_REQUESTED:
            state.quitRequested = true;
            break;
        default:
            break;
        }
    }
}

// A folder chosen while a popup is open waits until it closes: the refresh
// would drop the start the files popup holds and change the options under the
// option windows.
static void applyPickedFolder(LauncherState& state)
{
    if (ImGui::IsPopupOpen("", ImGuiPopupFlags_AnyPopupId | ImGuiPopupFlags_AnyPopupLevel)) return;
    // The lock is held for the whole take, so no new folder can be written between the read of
    // pending and the clearing of the slot.
    SDL_LockMutex(pickedFolderMutex);
    if (pickedFolder.pending) {
        pickedFolder.pending = false;
        // A game outside 0..2, including the default -1, means the game selected now; the slot's
        // game is then reset to -1.
        const int32_t game = pickedFolder.game >= 0 && pickedFolder.game <= 2 ? pickedFolder.game : state.selectedGame;
        pickedFolder.game = -1;
        // A refused folder is still taken out of the slot because pending was cleared, so it is
        // not retried every frame.
        if (!isStorableFolderText(pickedFolder.folder)) {
            launcherLog("ERROR: folder refused: its name holds a line break or NUL");
        } else {
            state.dataFolder[game] = pickedFolder.folder;
            state.playError.clear();
            refreshSelectedGame(state);
            // Saved right away rather than only at exit.
            saveLauncherConfig(state);
        }
    }
    SDL_UnlockMutex(pickedFolderMutex);
}

// Kept between frames for the gamepad's FaceRight button: armed by a press and acted on at its
// release.
struct GamepadBack {
    bool armed = false;
    // Whether the topmost popup at the end of the last frame was modal, or no popup was open; it
    // starts true.
    bool topWasModalOrEmpty = true;
};

static void handleGamepadBack(GamepadBack& back)
{
    const bool advanced = ImGui::IsPopupOpen("##advancedPopup");
    const bool update = ImGui::IsPopupOpen("##updatePopup");
    const bool about = ImGui::IsPopupOpen("##aboutPopup");
    // The advanced popup cannot be closed this way while a controls binding capture is active, so
    // the button press goes to the capture.
    const bool closable = (advanced && !controlsBindingCaptureActive()) || update || about;
    // A press counts only when last frame's top popup was modal or absent, so a press while a
    // non-modal popup was on top does not also close the window beneath it.
    if (closable && back.topWasModalOrEmpty && ImGui::IsKeyPressed(ImGuiKey_GamepadFaceRight, false))
        back.armed = true;
    // Acting on the release, without repeat, turns one press into at most one request.
    if (back.armed && ImGui::IsKeyReleased(ImGuiKey_GamepadFaceRight)) {
        back.armed = false;
        if (closable) {
            // Exactly one request is set, tested in this order: update, about, the controls
            // window, the audio window, and the advanced popup last.
            if (update) backRequest[kBackUpdatePopup] = true;
            else if (about) backRequest[kBackAboutPopup] = true;
            else if (ImGui::IsPopupOpen("##controlsWindow")) backRequest[kBackControlsWindow] = true;
            else if (ImGui::IsPopupOpen("##audioWindow")) backRequest[kBackAudioWindow] = true;
            else backRequest[kBackAdvancedPopup] = true;
        }
    }
    // Read at the end of the handler from ImGui's internal popup stack, so the next frame's press
    // is judged by this frame's popups.
    const ImGuiContext& g = *ImGui::GetCurrentContext();
    back.topWasModalOrEmpty = g.OpenPopupStack.empty() ||
                              (g.OpenPopupStack.back().Window &&
                               (g.OpenPopupStack.back().Window->Flags & ImGuiWindowFlags_Modal));
}

static void drawCheckPopup(const LauncherState& state, const LauncherMetrics& metrics, const LauncherFonts& fonts)
{
    // The popup appears only after the check has run more than 300 ms and while no other popup is
    // open, so quick checks never flash it.
    if (state.checkRunning && SDL_GetTicks() - state.checkStartTicks > 300 &&
        !ImGui::IsPopupOpen("", ImGuiPopupFlags_AnyPopupId))
        ImGui::OpenPopup("##checkPopup");
    if (!beginLauncherPopup("##checkPopup", metrics)) return;
    // Closing inside the begun popup still lets this frame draw it; it is gone on the next frame.
    if (!state.checkRunning) ImGui::CloseCurrentPopup();
    ImGui::PushFont(fonts.semibold20, fonts.semibold20->LegacySize);
    ImGui::PushStyleColor(ImGuiCol_Text, launcherTheme[kThemeHighlight]);
    ImGui::TextUnformatted(launcherText(59));
    ImGui::PopStyleColor();
    ImGui::PopFont();
    ImGui::Spacing();
    const FileCheckProgress progress = getFileCheckProgress();
    const int32_t done = progress.filesDone, total = progress.filesTotal;
    ImGui::PushStyleColor(ImGuiCol_PlotHistogram, launcherTheme[3]);
    const ImVec2 size(-1.0f, 22.0f * metrics.scale);
    // While files are still being listed the total is 0, and the bar stays empty instead of
    // dividing by zero.
    if (total > 0) {
        char label[32];
        snprintf(label, sizeof(label), "%d / %d", done, total);
        // For example, 30 of 120 files shows a quarter-full bar labelled "30 / 120".
        ImGui::ProgressBar(static_cast<float>(done) / static_cast<float>(total), size, label);
    } else {
        ImGui::ProgressBar(0.0f, size, "");
    }
    ImGui::PopStyleColor();
    ImGui::Dummy(ImVec2(0.0f, 4.0f * metrics.scale));
    endLauncherPopup(metrics);   // pops the frame's padding too
}

// --- Entry ---

int launcherMain()
{
    // The log opens first so that an SDL_Init failure can be written to it.
    openLauncherLog();
    if (!SDL_Init(SDL_INIT_VIDEO | SDL_INIT_GAMEPAD)) {
        launcherLog("ERROR: SDL_Init failed: %s", SDL_GetError());
        return 1;
    }
    LauncherState state;
    loadLauncherConfig(state);
    // Folders read back from the file get the same test as picked ones, and a refused one is
    // cleared.
    for (std::string& folder : state.dataFolder) {
        if (!isStorableFolderText(folder)) {
            launcherLog("ERROR: folder refused: its name holds a line break or NUL");
            folder.clear();
        }
    }
    uiLanguageIndex = uiLanguageIndexOf(state.uiLanguage);
    setDataFolderDebugMode(state.debugMode);
    createUserDataTree();
    launcherLog("Version %s", getCurrentVersion());
    removeUpdateLeftovers();
    startUpdateCheck();
    bool updatePopupPending = true;
    checkConfiguredFolders(state);
    // With no first folder configured, the launcher's own folder is tried; it is taken only when
    // getFolderGameKind reports 0 for it.
    if (state.dataFolder[0].empty() && getFolderGameKind(getAppFolder(), 0) == 0) state.dataFolder[0] = getAppFolder();
    refreshSelectedGame(state);

    // These bounds are used only when neither the usable area nor the display's bounds can be
    // found.
    SDL_Rect usable{0, 0, 1920, 1040};
    const SDL_DisplayID display = SDL_GetPrimaryDisplay();
    // An empty usable area (a desktop work area that lies on another
    // monitor) tells nothing: the display's whole bounds stand in.
    if (!display || !SDL_GetDisplayUsableBounds(display, &usable) || usable.w <= 0 || usable.h <= 0) {
        SDL_Rect bounds{};
        const bool known = display && SDL_GetDisplayBounds(display, &bounds) && bounds.w > 0 && bounds.h > 0;
        usable = known ? bounds : SDL_Rect{0, 0, 1920, 1040};
    }
    const float contentScale = display ? SDL_GetDisplayContentScale(display) : 1.0f;
    const WindowSize size =
        computeWindowSize(state.windowWidth, state.windowHeight, usable.w, usable.h, contentScale);
    SDL_WindowFlags flags = SDL_WINDOW_RESIZABLE;
    if (state.windowMaximized) flags |= SDL_WINDOW_MAXIMIZED;
    SDL_Window* window = SDL_CreateWindow(launcherText(0), size.width, size.height, flags);
    SDL_Renderer* renderer = window ? SDL_CreateRenderer(window, nullptr) : nullptr;
    // The file check and the update install are stopped or waited for before SDL_Quit, even on
    // this early exit.
    if (!window || !renderer) {
        launcherLog("ERROR: could not create the window: %s", SDL_GetError());
        stopLauncherFileCheck();
        waitForUpdateInstall();
        if (window) SDL_DestroyWindow(window);
        SDL_Quit();
        return 1;
    }
    // The same 400x520 floor that computeWindowSize applies to the first size.
    SDL_SetWindowMinimumSize(window, 400, 520);
    // Whether vsync took effect decides the frame pacing at the bottom of the loop.
    const bool vsync = SDL_SetRenderVSync(renderer, 1);
    // Created before the loop, since applyPickedFolder locks it every frame.
    pickedFolderMutex = SDL_CreateMutex();

    IMGUI_CHECKVERSION();
    ImGui::CreateContext();
    ImGuiIO& io = ImGui::GetIO();
    // No ini file, so ImGui saves no window placement.
    io.IniFilename = nullptr;
    io.ConfigFlags |= ImGuiConfigFlags_NavEnableKeyboard | ImGuiConfigFlags_NavEnableGamepad;
    ImGui_ImplSDL3_InitForSDLRenderer(window, renderer);
    ImGui_ImplSDLRenderer3_Init(renderer);
    // In manual mode the backend opens no gamepads of its own; updateImGuiGamepadNav feeds it the
    // one held in openGamepad.
    ImGui_ImplSDL3_SetGamepadMode(ImGui_ImplSDL3_GamepadMode_Manual, nullptr, 0);

    CoverTextures covers[3];
    for (int32_t i = 0; i < 3; ++i) loadCoverTextures(renderer, i, covers[i]);
    float controllerAspect = 1.0f;
    SDL_Texture* controllerTexture = loadControllerDrawingTexture(renderer, controllerAspect);
    setLauncherControllerDrawing(controllerTexture, controllerAspect);

    LauncherFonts fonts;
    bool haveFonts = false;
    float fontScale = 0.0f;
    bool styleTouch = false;
    // -1 matches no game, so the first frame always builds the theme.
    int32_t themeGame = -1;
    GamepadBack back;
#ifdef VREX_LAUNCHER_TEST_HOOKS
    loadLauncherTestScript();
#endif

    while (!state.quitRequested) {
        const uint64_t frameStart = SDL_GetTicksNS();
#ifdef VREX_LAUNCHER_TEST_HOOKS
        runLauncherTestScript();
#endif
        processEvents(state);
        applyPickedFolder(state);

        int w = 0, h = 0;
        SDL_GetWindowSize(window, &w, &h);
        const LauncherMetrics metrics = computeLauncherMetrics(
            w, h, SDL_GetWindowDisplayScale(window), io.MouseSource == ImGuiMouseSource_TouchScreen);

        // After a theme change the style is reapplied only when fonts already exist; otherwise the
        // font build below applies it.
        if (state.selectedGame != themeGame) {
            themeGame = state.selectedGame;
            rebuildLauncherTheme(themeGame);
            if (haveFonts) applyOptionsStyle(metrics.scale, metrics.touch);
        }
        // Fonts are rebuilt on the first frame and whenever the scale moved more than 10%. The
        // renderer's device objects are recreated so that the new font atlas is uploaded.
        if (!haveFonts || fontsNeedRebuild(fontScale, metrics.scale)) {
            io.Fonts->Clear();
            fonts = buildLauncherFonts(metrics.scale);
            ImGui_ImplSDLRenderer3_DestroyDeviceObjects();
            ImGui_ImplSDLRenderer3_CreateDeviceObjects();
            applyOptionsStyle(metrics.scale, metrics.touch);
            haveFonts = true;
            fontScale = metrics.scale;
            styleTouch = metrics.touch;
        } else if (metrics.touch != styleTouch) {
            applyOptionsStyle(metrics.scale, metrics.touch);
            styleTouch = metrics.touch;
        }

        ImGui_ImplSDLRenderer3_NewFrame();
        ImGui_ImplSDL3_NewFrame();
        // Gamepad input is fed between the backend's NewFrame and ImGui::NewFrame so that it
        // counts in this frame.
        updateImGuiGamepadNav(openGamepad);
        ImGui::NewFrame();
        // Run before any popup is drawn, so the back requests it sets are seen by the popups drawn
        // later in this frame.
        handleGamepadBack(back);

        const LauncherView view = buildLauncherView(state, covers);
        LauncherActions actions = drawLauncherWindow(view, metrics, fonts);
#ifdef VREX_LAUNCHER_TEST_HOOKS
        applyLauncherTestActions(actions);
#endif
        handleLauncherActions(state, actions, window);
        // Polled after the actions every frame; it does nothing until a check the state waits for
        // has finished.
        logGameFileCheckResult(state);

        // The decision is made once: on the first frame where getUpdateState is not 1, the popup
        // opens only when the state is 3 and no other popup is open.
        if (updatePopupPending && getUpdateState() != 1) {
            if (getUpdateState() == 3 && !ImGui::IsPopupOpen("", ImGuiPopupFlags_AnyPopupId))
                ImGui::OpenPopup("##updatePopup");
            updatePopupPending = false;
        }

        // The popups are drawn after the main window so they lie above it, all under the regular
        // font.
        ImGui::PushFont(fonts.regular15, fonts.regular15->LegacySize);
        drawAdvancedOptionsPopup(state, metrics, fonts);
        drawLauncherOptionWindows(state, metrics, fonts);
        drawUpdatePopup(state, metrics, fonts);
        drawAboutPopup(metrics, fonts);
        drawFilesPopup(state, metrics, fonts);
        drawOptionsNotSavedPopup(state, metrics, fonts);
        drawCheckPopup(state, metrics, fonts);
        drawFolderPathPopup(metrics, fonts);
        ImGui::PopFont();

        ImGui::Render();
        SDL_SetRenderDrawColor(renderer, 27, 26, 30, 255);
        SDL_RenderClear(renderer);
        ImGui_ImplSDLRenderer3_RenderDrawData(ImGui::GetDrawData(), renderer);
#ifdef VREX_LAUNCHER_TEST_HOOKS
        captureLauncherTestFrame(renderer);
#endif
        SDL_RenderPresent(renderer);
        // Without vertical sync (headless drivers) a frame would take no time
        // at all: hold the loop near 60 frames a second instead of spinning.
        if (!vsync) {
            const uint64_t spent = SDL_GetTicksNS() - frameStart;
            // For example, a frame that took 4 ms waits about 12.67 ms more, while a frame slower
            // than about 16.67 ms waits nothing.
            if (spent < 16666666) SDL_DelayNS(16666666 - spent);
        }
    }

    // A maximized window leaves the saved width and height as they were, so the last normal size
    // is kept in the config.
    if (SDL_GetWindowFlags(window) & SDL_WINDOW_MAXIMIZED) {
        state.windowMaximized = true;
    } else {
        state.windowMaximized = false;
        SDL_GetWindowSize(window, &state.windowWidth, &state.windowHeight);
    }
    saveLauncherConfig(state);
    // Game options are saved at exit only when no game was started and the folder is valid.
    if (!state.gameStarted && state.folderValid)
        saveLauncherGameConfig(state.dataFolder[state.selectedGame], state);
    // The check thread and the update install finish before ImGui and SDL are torn down.
    stopLauncherFileCheck();
    waitForUpdateInstall();
    launcherLog("Launcher closed");

    for (CoverTextures& cover : covers) releaseCoverTextures(cover);
    // The drawing is unregistered before its texture is destroyed.
    setLauncherControllerDrawing(nullptr, 0.0f);
    if (controllerTexture) SDL_DestroyTexture(controllerTexture);
    ImGui_ImplSDLRenderer3_Shutdown();
    ImGui_ImplSDL3_Shutdown();
    ImGui::DestroyContext();
    if (openGamepad) SDL_CloseGamepad(openGamepad);
    openGamepad = nullptr;
    // The mutex is destroyed only after the loop, once applyPickedFolder no longer runs.
    SDL_DestroyMutex(pickedFolderMutex);
    pickedFolderMutex = nullptr;
    SDL_DestroyRenderer(renderer);
    SDL_DestroyWindow(window);
    SDL_Quit();
    return 0;
}
