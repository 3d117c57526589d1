#pragma once
// The launcher's entry: start, frame loop, exit. Returns the exit code.
int launcherMain();
