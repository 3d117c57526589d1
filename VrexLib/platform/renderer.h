#pragma once
// Renderer start and the platform side of a frame (game thread).

bool initRenderer(int argc, char** argv);
void beginPlatformFrame();
void finishFrame();
