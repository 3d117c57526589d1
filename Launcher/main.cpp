// The launcher program: SDL's entry point runs launcherMain.
#include <SDL3/SDL_main.h>

#include "launcherMain.h"

int main(int, char**)
{
    return launcherMain();
}
