#pragma once
// The native code generator: every LISTLIFE entry as a function of helper
// calls with labels and gotos, plus the registration and the reference
// listing the registry validates against. Game thread only.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <set>
#include <string>

extern FILE* nativeSourceFile;   // open during a generator run

// printf-style into nativeSourceFile when open (at most 4095 characters).
void printNativeSource(const char* format, ...) __attribute__((format(printf, 1, 2)));

// True for the eighteen opcodes whose object prefix the generated body
// honours through a target block; every other prefix would act on the owner.
bool hasNativeLifeTargetForm(int32_t canonical);

// Byte offsets that the entry's jumps reach, 0 <= t <= size (the end of the
// entry is a target of its own).
std::set<int> collectLifeJumpTargets(const uint8_t* data, size_t size, int32_t game);

// The function text of one entry ("// Life script N ..." through the closing
// brace and its empty line). ok is false when the entry jumps outside itself
// or into an instruction, or its operands run past its end: the body then
// only returns and says why.
std::string generateNativeLifeFunction(int lifeNum, const uint8_t* data, size_t size, int32_t game, bool& ok);

// The whole run over the loaded LISTLIFE: "nativeLifeScripts_generated.cpp"
// and "nativeLifeReference_generated.cpp" in folder ("" the working folder).
// Returns the number of functions written, -1 when a file cannot be opened.
int generateNativeLifeScripts(const std::string& folder);
void generateNativeLifeScripts();
void generateNativeLifeScript(int lifeNum);
