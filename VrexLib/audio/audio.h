#pragma once
// Audio services of the engine beyond the osystem_ entry points.

void closeCdMusic();
void shutdownAdlib();
