#pragma once
// Dear ImGui's SDL3 platform back end, run by the main thread in the frame
// hand-off: its start (cursor creation), its per-frame call (window size,
// mouse, cursor) and the text-input and clipboard requests that ImGui makes
// during the game thread's frame. SDL wants all of them on the main thread.

// Game thread (initRenderer): asks for the back end over the main window; the
// main thread starts it at its next hand-off.
void requestImGuiSdlBackend(bool openGl);

// Main thread, while the game thread waits between frames: starts the back
// end when asked, applies the requests of the last frame and runs the back
// end's per-frame call for the next one.
void serveImGuiSdlFrame();

bool imguiSdlBackendStarted();

// Main thread: shuts the back end down and forgets the request (tests that
// destroy ImGui's context between runs).
void stopImGuiSdlBackend();
