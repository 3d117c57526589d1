#pragma once
// Headless frame back end: no window, no GPU. Each frame hand-off takes its
// ticks and input from a script and ends with an observer that writes one
// JSON line describing the world.
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

struct HeadlessFrame {
    int32_t ticks = 1;
    uint8_t key = 0, click = 0, joyD = 0;
    float mouseX = 0.0f, mouseY = 0.0f;
};

// Script lines: "ticks key click joyD [mouseX mouseY]", missing fields keep
// their defaults; '#' starts a comment; a line "repeat N" repeats the
// previous frame N more times. Bad lines are logged and skipped.
std::vector<HeadlessFrame> parseHeadlessScript(const std::string& text);

struct HeadlessRun {
    std::vector<HeadlessFrame> script;   // frames past its end: 1 tick, no input
    int32_t maxFrames = 0;               // 0: no limit; past it the game is asked to end
    FILE* dump = nullptr;                // one JSON line per frame, or null
    uint32_t seed = 1;
};

// Installs the back end (frame hooks, cursor port, scripted clock, seed).
void installHeadless(const HeadlessRun& run);
void removeHeadless();
int32_t headlessFramesRun();
uint64_t headlessMilliseconds();   // the scripted clock

// The JSON line of the current world state (no newline).
std::string describeFrame(uint32_t frame);

// Runs the game of the data folder in process: folders, detection, engine
// data, then the game's start sequence. Returns the game's result.
int32_t runHeadlessGame(int argc, char** argv);
