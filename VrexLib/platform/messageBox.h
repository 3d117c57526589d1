#pragma once
// Error message boxes. Switched off when VREX_NO_MESSAGE_BOX is set or SDL runs
// a headless video driver, so that tests and servers never block on one.

bool messageBoxesEnabled();

// Shows an error message box with no owner window; returns when it is closed.
// SDL shows message boxes on the main thread only: from another thread the
// box is handed to the main thread (serveMessageBoxRequests) and this waits
// for it; without a main thread serving requests the box is only logged.
void showErrorMessageBox(const char* title, const char* text);

// Main thread: set once its loop serves requests; then shows a box another
// thread asked for, if any.
void setMessageBoxServer(bool serving);
void serveMessageBoxRequests();
