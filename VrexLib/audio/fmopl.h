#pragma once
// Software model of the YM3812 (OPL2) FM chip, driven through its two ports
// as on an AdLib card, rendering signed 16-bit mono samples at any rate.
//
// Not thread-safe by itself: the AdLib driver makes every call under its
// recursive music mutex (game thread writes, audio thread renders).
#include <cstdint>

// Creates and resets `chips` chips (at most kFmoplMaxChips). Returns -1 when
// chips already exist, the count is out of range or a creation failed.
int fmoplInit(int chips, int clock, int rate);
// Port bit 0 clear: latch the register number; set: write the latched
// register. Returns status bit 7.
int fmoplWrite(int chip, int port, int value);
// Renders `count` samples of one chip.
void fmoplGenerate(int chip, int16_t* buffer, int count);
// Frees every chip; the shared tables go with the last.
void fmoplShutdown();

constexpr int kFmoplMaxChips = 2;
