#pragma once
// The engine's log: standard output and standard error, unbuffered, into
// "kesto.log" in the working directory.

extern bool logOpen;   // true once openLogFile has redirected the output

// Moves the previous "kesto.log" to "kesto.prev.log", then redirects standard
// output and standard error into a new "kesto.log". Does nothing once open.
void openLogFile();

// Flushes standard output and standard error when the log is open.
void flushLog();
