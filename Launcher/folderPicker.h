#pragma once
// The folder dialog: SDL's system dialog in folder mode, or, where the system
// has no dialog service, a popup that takes a typed path. The answer goes to
// pickedFolder for the game the dialog was opened for; the frame loop applies it.
#include <cstdint>
#include <string>

#include "launcherApp.h"

struct SDL_Window;

// Main thread. Returns at once; does nothing while a dialog is open.
void pickFolder(SDL_Window* window, const std::string& startFolder, const char* title, int32_t game);
bool folderDialogOpen();

// The dialog's answer, from any thread: files is SDL's list (null: no dialog
// service, empty: cancelled).
void folderDialogAnswered(int32_t game, const char* const* files);

// Main thread, with the popups: the typed-path popup "##folderPathPopup".
void drawFolderPathPopup(const LauncherMetrics& metrics, const LauncherFonts& fonts);
