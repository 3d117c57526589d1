#pragma once
// Window, viewport and integer scaling (main thread).

void toggleFullscreen();
void applyWindowAspect();
