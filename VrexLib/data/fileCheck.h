#pragma once
// The background check of the game files against the known editions.

// Starts the check on a detached thread; returns at once.
void startGameFileCheck();
