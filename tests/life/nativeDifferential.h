#pragma once
// Native against bytecode on seeded worlds: the digest of everything a body
// may write, and the runs that produce it.
#include <cstdint>
#include <map>
#include <string>

#include "life/nativeRegistry.h"
#include "lifeWorld.h"

// One seeded world: the owner (object 0, slot 0), object 2 with an actor in
// slot 1, object 3 without one (ten objects), and the globals the evaluator
// reads, none of them 0. runFrames empties the rooms again.
void seedWorld(lifeTest::World& world, uint32_t seed);
// Vars, CVars, world-object and actor fields, engine globals and the
// engine's log lines other than the interpreter's trace.
std::string digest(const lifeTest::World& world, const std::string& log);
// The tokens where two digests part ("" when equal).
std::string differences(const std::string& a, const std::string& b);
// Three frames of life lifeNum on the world of seed: through processLife
// with registry as the native scripts (null: bytecode), or fn called directly.
std::string runFrames(int lifeNum, uint32_t seed, const std::map<int, NativeLifeScript>* registry,
                      NativeLifeScript fn = nullptr);
