#pragma once
// The world of a game: its objects ("OBJETS.KVD") and variables ("VARS.KVD"),
// loaded anew at every new game and save load.
#include <cstddef>
#include <cstdint>
#include <vector>

// One world object, 28 int16 fields in file order (field 3 is not stored).
struct WorldObj {
    int16_t actorIndex = 0;   // actor slot playing the object, -1 none
    int16_t BODY = 0;
    uint16_t flags = 0;       // 0x20: collision test
    int16_t reserved = 0;     // not in the file nor in saves
    int16_t zvType = 0;
    int16_t FOUND_BODY = 0;
    int16_t FOUND_NAME = 0;
    uint16_t foundFlags = 0;  // low bits: inventory actions; 0x8000 carried, 0x4000 placed, 0x1000 thrown
    int16_t FOUND_LIFE = 0;
    int16_t x = 0, y = 0, z = 0;
    int16_t ALPHA = 0, BETA = 0, GAMMA = 0;
    int16_t STAGE = 0;
    int16_t ROOM = 0;
    int16_t lifeMode = 0;
    int16_t LIFE = 0;
    int16_t stageLife = 0;
    int16_t ANIM = 0;
    int16_t FRAME = 0;
    int16_t animType = 0;
    int16_t animInfo = 0;
    int16_t trackMode = 0;
    int16_t NUM_TRACK = 0;
    int16_t positionInTrack = 0;   // FOUND_WEIGHT while in an inventory
    int16_t MARK = 0;              // not loaded in the first game
};
static_assert(sizeof(WorldObj) == 28 * 2);

constexpr int kWorldObjFieldCount = 28;
// Field by its number in the table above (saves store them in this order);
// 0 for a number outside 0..27.
int16_t getWorldObjField(const WorldObj& o, int field);
void setWorldObjField(WorldObj& o, int field, int16_t value);

extern std::vector<WorldObj> worldObj;
extern int16_t worldObjCount;
extern int16_t* vars;      // the whole "VARS.KVD" (malloc)
extern int32_t varsSize;   // bytes

void loadWorldData();
// Fills worldObj and worldObjCount from the bytes of "OBJETS.KVD"; a count
// beyond the bytes or below 0 is logged and cut.
void readWorldObjects(const uint8_t* data, size_t size);
void resetGameState();
// The whole reset between two games, on the game thread: resetGameState and
// the repairs of state the last game left in the engine (hidden horse body,
// half turn, found-life timers). startGame calls it after loadWorldData; the
// save loader must call it the same way, before it reads the save.
void resetGameStateForNewGameOrLoad();
