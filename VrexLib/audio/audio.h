#pragma once
// Audio services of the engine beyond the osystem_ entry points.
#include <cstdint>

void closeCdMusic();
void shutdownAdlib();
// Starts the AdLib music driver; its answer is always 0.
int32_t initMusic();
