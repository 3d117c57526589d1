#pragma once
// The life-script dump: every LISTLIFE entry as pseudo-C, one line per
// instruction with its byte offset and the if/switch nesting as indentation.
// Game thread only; not re-entrant.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>

extern FILE* lifeDumpFile;             // open during a dump run
extern std::string* lifeDumpCapture;   // set during decompileLifeToString

// printf-style; at most 4095 characters a call. Standard output unless
// capturing; the file and the capture get the text without ANSI escapes.
void printLifeDump(const char* format, ...) __attribute__((format(printf, 1, 2)));
std::string stripAnsiEscapes(std::string_view text);

// "UNKNOWN" outside 0..107.
const char* getDecompilerOpcodeName(int32_t canonical);

// The block of one entry through printLifeDump; the bytes are read with the
// operand layouts of game `game`.
void decompileLifeBytes(int32_t lifeNum, const uint8_t* data, size_t size, int32_t game);
// Entry lifeNum from lifeHqrCache and its size, null when the cache does not
// hand it out. The size is the cache slot's, so no archive is opened again.
const uint8_t* fetchLifeEntry(int32_t lifeNum, size_t& size);
// The block of LISTLIFE entry lifeNum of the loaded game.
void decompileLife(int32_t lifeNum);
std::string decompileLifeToString(int32_t lifeNum);

// Every entry of size above 0 into "LISTLIFE_dump.txt" and standard output;
// returns the number of entries listed.
int32_t dumpLifeScripts();
