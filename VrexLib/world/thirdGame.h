#pragma once
// Third-game rules applied around the common game code: difficulty, the
// floor map, the inventory backdrop, the narration timings of the books, the
// fixed interface colours and two object-specific corrections. Game thread.
#include <cstddef>
#include <cstdint>
#include <vector>

struct Actor;
struct PageVoiceRow;

// --- Difficulty ---
// Life, hero hits and villain hits, each 0, 1 or 2; 1 changes nothing.
extern int16_t difficultySettings[3];
// Third game: the hero's life points (variable named by CVars slot 2) scaled by difficulty.
void applyDifficultyToHeroLife();
// Damage of a hit on victim after the difficulty (third game; the force
// unchanged in the others).
int32_t scaleDamageByDifficulty(const Actor* victim, int32_t force);

// --- Fixed colours ---
// Writes the 16 fixed interface colours into entries 0 to 15 of a 768-byte palette.
void setFixedColors(uint8_t* palette);

// --- Floor map ---
// The room's arrow on the map picture; false when the room has none.
bool getMapLayout(int32_t floor, int32_t room, int32_t& x, int32_t& y);
// showMap() (declared in world/mainLoop.h) shows the map screen.

// --- Inventory backdrop ---
extern std::vector<uint8_t> inventoryBackdrop;     // 64,000 darkened pixels, or empty
extern std::vector<uint8_t> inventoryBackground;   // the backdrop with the inventory picture
extern int32_t snapshotCountdown;                  // inventory frames until the snapshot is read; 0 idle
extern char* thirdGameHeroSprites;                 // sprite set of the hero's inventory pictures, or null
extern int32_t loadedHeroSprites;                  // hero whose sprites are loaded, -1 none
// A palette index as one of the 8 dark colours 0x78..0x7F.
inline uint8_t darkenPixel(uint8_t p) { return uint8_t(((p >> 1) & 7) | 0x78); }
void makeInventoryBackdrop();
// Every inventory frame: on the fourth call after makeInventoryBackdrop the
// read-back scene replaces the darkened screen copy; true when it did and
// the screen must be redrawn.
bool makeBackdropFromSnapshot();
void drawInventoryBackgroundThirdGame();
void drawInventoryOverlayThirdGame();
// Puts x1..x2, y1..y2 (clamped) of inventoryBackground back into
// screenBuffer and clears it in uiLayer.
void restoreBackdropRect(int32_t x1, int32_t y1, int32_t x2, int32_t y2);
void releaseInventoryBackdrop();

// --- Narration ---
// Rows read from "NCTV3.EXE" (empty: the built-in tables hold).
extern std::vector<PageVoiceRow> pageVoiceTimes;
extern uint8_t pageVoiceTimesLoaded;   // 1 once the read was tried
void playPageVoiceThirdGame(int32_t text, int32_t page);
void loadPageVoiceTimes();
// The timings table inside a program file's bytes: 40 rows of 10 triplets
// {u16le seconds, u8 CD track} found by the tracks of texts 1 to 3. Its
// offset, or -1 (rows empty) without a signature, with a triplet out of
// range or with fewer than 20 texts.
int32_t findPageVoiceTimes(const uint8_t* bytes, size_t size, std::vector<PageVoiceRow>& rows);
// The built-in table of a language PAK name (24 rows).
const PageVoiceRow* builtInPageVoiceTable(const char* language);
constexpr int32_t kBuiltInPageVoiceRows = 24;

// --- Object-specific corrections (false / BETA outside the third game) ---
bool isActorHiddenByFix(const Actor& actor);
int32_t getFixedActorBeta(const Actor* actor);
