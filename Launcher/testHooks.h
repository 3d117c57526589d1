#pragma once
// Test build only: a script named by LAUNCHER_TEST_SCRIPT drives the running
// launcher between frames. One command a line:
//   frames N            wait N frames
//   waitlog TEXT        wait until "launcher.log" holds TEXT (10 s at most)
//   waitfile PATH       wait until PATH exists (10 s at most)
//   key NAME            press and release the key of that SDL scancode name
//   click X Y           press and release the left mouse button at X, Y
//   set FIELD VALUE     set a LauncherActions field in the next frame
//   pick FOLDER         post FOLDER as a picked data folder ("\n", "\r", "\0" escapes)
//   text TEXT           type TEXT (UTF-8) into the focused field
//   pad BUTTON down|up  a virtual gamepad (plugged in on first use): an SDL button name
//   png FILE            save the next frame as a PNG picture
//   quit                post SDL's quit event
struct LauncherActions;
struct SDL_Renderer;

void loadLauncherTestScript();
// Before the frame's events: runs commands until one waits.
void runLauncherTestScript();
// After the screens: the fields a "set" asked for.
void applyLauncherTestActions(LauncherActions& actions);
// Before present: a "png" request.
void captureLauncherTestFrame(SDL_Renderer* renderer);
