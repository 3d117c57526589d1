#pragma once
// The frame's requests applied in a fixed order, the re-evaluation of the
// selected game and the per-frame values the screens show.
#include "launcherState.h"

struct SDL_Window;
struct CoverTextures;

void handleLauncherActions(LauncherState& state, const LauncherActions& actions, SDL_Window* window);
void refreshSelectedGame(LauncherState& state);
LauncherView buildLauncherView(const LauncherState& state, const CoverTextures covers[3]);
