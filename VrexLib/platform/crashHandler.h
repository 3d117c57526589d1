#pragma once
// Crash reporting: a fault on any thread appends a report with a stack walk
// to "crash_log.txt" in the working directory, logs a line and ends the
// process. A fault is never resumed.
#include <cstdint>

#include "os/crash.h"

extern bool crashHandlersInstalled;

// Names the calling thread for its crash reports ("VrexMainThread" for the game
// thread); threads without a name report as "UNHANDLED".
void setCrashSiteName(const char* siteName);

// Installs the fault handlers once and empties "crash_log.txt" with its header.
// Starts the crash helper process: call while the program has one thread.
void installCrashHandlers();

// How the crash helper shows the fatal fault's box (showErrorMessageBox);
// set before installCrashHandlers. It runs in the helper process.
extern oscrash::MessageBoxFunction crashMessageBox;

// The game thread's guard: reports the fault with the site's name. Returns 1
// when the site handles the fault, 0 when it goes on to onUnhandledException.
int handleGuardedException(const oscrash::FaultInfo& info, const char* siteName);

// The process-wide last chance: full report, log line, message box.
int onUnhandledException(const oscrash::FaultInfo& info);

// Appends a full report with a stack trace, or a single line.
void writeCrashReport(const oscrash::FaultInfo& info, const char* kind);
void writeCrashLogLine(const oscrash::FaultInfo& info, const char* kind);
