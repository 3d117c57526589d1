#pragma once
// Start-up data every game keeps for the whole run: the screen memory, the
// engine defines (CVars) with their per-game map, the font, the box sprites
// and the sample priorities. Game thread only after start-up.
#include <cstdint>
#include <vector>

constexpr int32_t kScreenBytes = 320 * 200;
constexpr int32_t kScreenBufferBytes = kScreenBytes + 800;   // 800 spare bytes past the picture
constexpr int32_t kAuxBufferBytes = 65068;

extern uint8_t* screenBuffer;            // kScreenBufferBytes, 2D screens draw here
extern uint8_t uiLayer[kScreenBytes];    // drawn over the 3D scene (texts, interface)
extern uint8_t* Aux;                     // kAuxBufferBytes: pictures and screens load here
extern uint8_t* Aux2;                    // kAuxBufferBytes: a copy to draw over

// Engine defines of the running game, from "DEFINES.KVD" (sized by detectGame).
extern std::vector<int16_t> CVars;
// Symbolic define id of each CVars slot from slot 0, ended by -1.
extern const int32_t* knownCVarTable;

extern const int32_t kFirstGameCVarTable[];
extern const int32_t kSecondGameCVarTable[];   // second game, Vethra, Quenmar
extern const int32_t kThirdGameCVarTable[];

// Slot of a define id; 0 when the id has no slot (logged once per id) or
// CVars is empty.
int32_t cvarIndexOf(int32_t id);
bool hasCVar(int32_t id);

extern char* fontData;                 // game font, a "KVD_RESS" entry
extern char* frameSprites;             // box frames and menu sprites, a "KVD_RESS" entry
extern char* samplePriorities;         // "PRIORITY.KVD", one byte per sample
extern int32_t samplePriorityCount;    // its byte count

void allocateScreenBuffer();
// Zeroes uiLayer and the picture part of screenBuffer.
void clearScreenBuffers();
