#pragma once
// Error message boxes. Switched off when VREX_NO_MESSAGE_BOX is set or SDL runs
// a headless video driver, so that tests and servers never block on one.

bool messageBoxesEnabled();

// Shows an error message box with no owner window; returns when it is closed.
void showErrorMessageBox(const char* title, const char* text);
