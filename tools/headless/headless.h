#pragma once
// Headless frame back end: no window, no GPU, no audio device. Each frame
// hand-off takes its ticks and input from a script, the frame is recorded by
// the recording renderer, and an observer writes one JSON line describing the
// world and may stop the run.
#include <cstdint>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

struct HeadlessFrame {
    int32_t ticks = 1;
    uint8_t key = 0, click = 0, joyD = 0;
    float mouseX = 0.0f, mouseY = 0.0f;   // window pixels, as ImGui sees them
    bool mouseDown = false;               // ImGui's left button
    uint32_t count = 1;                   // frames in a row played with this input
};

// Script lines: "ticks key click joyD [mouseX mouseY [button]]", missing
// fields keep their defaults; '#' starts a comment; a line "repeat N" repeats
// the previous frame N more times (its count: a long script costs its lines,
// not its frames). Bad lines are logged and skipped.
std::vector<HeadlessFrame> parseHeadlessScript(const std::string& text);

struct HeadlessRun {
    std::vector<HeadlessFrame> script;   // frames past its end: 1 tick, no input
    int32_t maxFrames = 0;               // 0: no limit; past it the run stops
    FILE* dump = nullptr;                // one JSON line per frame, or null
    uint32_t seed = 1;
    // Sees every frame's number and JSON line; true stops the run.
    std::function<bool(uint32_t frame, const std::string& line)> observer;
};

// Installs the back end for a run in process (startGame from a test): frame
// hand-off, scripted clock and mouse, fixed seed; starts the recording
// renderer and the mixer without device the first time. A stopped run asks
// the game to end (gameOver) at every frame.
void installHeadless(const HeadlessRun& run);
void removeHeadless();
int32_t headlessFramesRun();
uint64_t headlessMilliseconds();   // the scripted clock

// The recording renderer (bgfx Noop) with ImGui, without window; once per
// process. The shape of initRenderer for the harness.
bool startRecordingRenderer(int32_t argc, char** argv);

// The JSON line of the current world state (no newline).
std::string describeFrame(uint32_t frame);

// Runs the engine's game thread body under the back end on the data folder of
// the arguments ("--data" and the engine's own switches), after the main
// thread's start-up steps it needs (folders, mixer, options, recognition);
// the body starts the recording renderer. A stopped game that still runs 600
// frames later is ended as by closing the window. Returns the game thread's
// result; the back end stays installed.
int32_t runHeadlessGame(const HeadlessRun& run, int argc, char** argv);
