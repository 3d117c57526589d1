#pragma once
// Track modes: none, manual (the player's input), follow (walk after a world
// object) and track script ("LISTTRAK" macros); the camera-relative stick.
// Game thread only, on currentActor.
#include <cstdint>

constexpr int16_t kTrackNone = 0;
constexpr int16_t kTrackManual = 1;
constexpr int16_t kTrackFollow = 2;
constexpr int16_t kTrackScript = 3;

// Manual mode, shared by every actor in it.
extern uint8_t halfTurnLatched;
extern int32_t halfTurnActor;   // -1 none
extern uint32_t halfTurnStartTime;
extern int16_t halfTurnStartBeta;
extern uint32_t lastForwardTime;

// Third game: gameTimer of the last gated macro per actor slot.
extern uint32_t lastGatedMacroTime[50];

// Stick heading.
extern bool stickHeadingActive;
extern int32_t stickHeadingActor;
extern int32_t stickHeading;
extern int32_t stickContext;
extern bool walkingToward;
extern bool headingValid;
extern bool holdingHeading;
extern float holdAngle;
extern uint32_t lastStickTurnTime;

void setTrackMode(int32_t mode, int32_t parameter);
// One step of currentActor's track mode.
void processTrack();
// Turns currentActor by the input only, over time ticks a quarter turn.
void manualRotate(int32_t time);
// -1, 0 or 1: the way to turn from facing beta at (x, z) toward (tx, tz).
int32_t getTurnDirection(int32_t x, int32_t z, int32_t beta, int32_t tx, int32_t tz);

void updateStickHeading();
bool turnTowardStickHeading();
bool findStickHeading(float stickX, float stickY, int32_t& heading);
bool projectHeading(int32_t angle, float stickX, float stickY, float& score);
