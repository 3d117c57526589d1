#pragma once
// Save files: a slot's ".KVD" save in the byte layout of the running game, its
// ".png" preview and, in the third game, its ".LNG" language marker. Game
// thread only, while the main loop waits in a menu or a start sequence.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "world/interpolatedValue.h"

struct SaveLayout {
    int32_t inventories = 2;        // inventories in the narrow form (1 or 2)
    int32_t timeBytes = 4;          // bytes of a stored InterpolatedValue start: 2 or 4
    uint8_t stageBeforeRoom = 0;    // actor records: 1 STAGE, ROOM; 0 ROOM, STAGE
    uint8_t laterGameFormat = 0;    // palette, scrambling, wide inventories, actors after vars
    uint8_t thirdGameFormat = 0;    // difficulty, date, split count, extra block
};

constexpr SaveLayout kOlderEngineSaveLayout{2, 4, 0, 0, 0};
// The running game's row: edition layouts for the first three games, the older
// engine layout for the others.
SaveLayout getSaveLayoutOfGame(int32_t game);

extern SaveLayout currentSaveLayout;
extern uint8_t saveScrambleByte;          // 0 outside the scrambled blocks
constexpr uint8_t kSaveScrambleValue = 0x5A;

extern std::vector<uint8_t> saveExtraData;   // third game: stored whole, else untouched
extern uint32_t saveCarriedValue;            // stored in every save, 0 until a load

constexpr uint32_t kSaveMaxFileBytes = 1u << 20;
constexpr int32_t kSaveSlotCount = 9;

// saves folder + "SAVE" + slot + extension (".KVD", ".png", ".LNG").
std::string getSaveFileName(int32_t slot, const char* extension);

// A save being written in memory: whole, then moved onto the disk in one step.
struct SaveBuffer {
    std::vector<uint8_t> bytes;
    size_t pos = 0;
};
// A save being read: bounded; past the end nothing is read and ok is false.
struct SaveReader {
    const uint8_t* data = nullptr;
    size_t size = 0;
    size_t pos = 0;
    bool ok = true;
};

// Block write and read like the C library's, XORing with saveScrambleByte when
// it is not 0 (the caller's bytes stay plain). Return the whole items moved.
size_t writeScrambled(const void* data, size_t size, size_t count, SaveBuffer& file);
size_t readScrambled(void* data, size_t size, size_t count, SaveReader& file);
// from, to, duration, then the start in currentSaveLayout.timeBytes bytes; a
// 2-byte start comes back as the latest time not after gameTimer with those
// low 16 bits.
void writeInterpolatedValue(const InterpolatedValue& value, SaveBuffer& file);
void readInterpolatedValue(InterpolatedValue& value, SaveReader& file);

// The bytes of a save of the running game; false (with a log line) when the
// layout cannot hold the state whole. Frees effect actors and gives the hidden
// horse body back first, like saveGameState.
bool buildSaveFile(std::vector<uint8_t>& out, int32_t slot);
// Writes the slot's save (atomically), its language marker and its preview;
// 1, or 0 with the slot's old files untouched.
int32_t saveGameState(int32_t slot);
void clearSaveExtraData();
// Third game: false when the slot's marker names a language other than the
// one in use (only "FRANCAIS" counts as different). True in the other games.
bool checkSaveLanguage(int32_t slot);

// Loads the slot into the running game; 1, or 0 with nothing changed.
int32_t loadGameState(int32_t slot);
// Validates and loads bytes of a save as if read from the slot; the loader's
// body, open to the fuzz target and tests.
int32_t loadGameStateFromBytes(int32_t slot, const uint8_t* data, size_t size);
// Only the recognition, parse and checks of loadGameStateFromBytes: true when
// the bytes would load. Changes nothing but currentSaveLayout on success.
bool checkSaveBytes(int32_t slot, const uint8_t* data, size_t size);

// The slot screens: 0 when the player leaves, else the save's or load's result.
int32_t saveGameMenu();
int32_t loadGameMenu(bool inGame);
