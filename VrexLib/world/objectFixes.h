#pragma once
// Object fixes: per game, corrections of position, angle and size that the
// scene drawing applies to given 3D objects through hookObjectOverride.
// The table is filled at start and read by the game thread for every drawn
// actor; objectFixMutex guards it so that an editor may change it meanwhile.
#include <cstdint>
#include <mutex>
#include <vector>

struct ObjectScale;

struct ObjectFix {
    int32_t floor = 0;
    int32_t world = -1;   // world object, or negative: a fix by room and body
    int32_t room = 0, body = 0;
    int32_t dx = 0, dy = 0, dz = 0;
    int32_t dalpha = 0, dbeta = 0, dgamma = 0;   // 10-bit angles
    int32_t sizeX = 100, sizeY = 100, sizeZ = 100;   // percent
    int32_t growX = 0, growY = 0, growZ = 0;   // 0 both sides, 1 the positive side, -1 the negative
};

extern std::vector<ObjectFix> objectFixes;
extern std::mutex objectFixMutex;

// Installs applyObjectFix as hookObjectOverride and the running game's fixes.
void selectObjectFixes();
// Appends the fixes of a text: a line a fix, "floor world room body dx dy dz
// dalpha dbeta dgamma sizeX sizeY sizeZ growX growY growZ"; empty lines and
// lines starting with '#' are skipped, lines of fewer than 10 values dropped.
void parseObjectFixes(const char* text);
// The hook: the first fix matching the slot's actor on this floor moves and
// turns it and fills the scale. Always true (the object is drawn).
bool applyObjectFix(int32_t slot, int32_t* x, int32_t* y, int32_t* z, int32_t* alpha, int32_t* beta, int32_t* gamma,
                    ObjectScale* scale);
