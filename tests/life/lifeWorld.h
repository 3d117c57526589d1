#pragma once
// A small world for life-script tests: world objects, actors, variables and
// defines of one game, with the owner of the script in actor slot 0 playing
// world object 0. Everything is reset by the constructor.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "fixtures/lifeAsm.h"
#include "fixtures/support.h"

struct Actor;

namespace lifeTest {

struct World {
    explicit World(int game = 0, int objects = 10);
    ~World();
    World(const World&) = delete;
    World& operator=(const World&) = delete;

    // Gives world object `object` the actor in slot `slot`.
    Actor& addActor(int object, int slot);

    // Assembles and runs one script as life `lifeNum` for the owner; returns
    // what it logged.
    std::string run(std::string_view text, int lifeNum = 12);
    std::string runBytes(const fx::Bytes& bytes, int lifeNum = 12);

    int game;
    std::vector<int16_t> varStore;
};

// The fake frame step every World installs: nextFrame credits
// fakeFrameTicks ticks and then calls onFakeFrame (scripted input), when set.
extern int fakeFrameTicks;
extern void (*onFakeFrame)(int frameNumber);
extern int fakeFrameCount;

// Value and words consumed by one evaluator operand read from `words`.
struct Eval {
    int32_t value;
    int consumed;
    bool broken;
};
Eval evalWords(const fx::Bytes& words);

} // namespace lifeTest
