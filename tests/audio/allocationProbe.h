#pragma once
// The plain operator new of the audio test program is replaced (see
// allocationProbe.cpp): while a probe is set it notes the largest single
// allocation, or refuses allocations above a size. Every other test of the
// program allocates as before.
#include <atomic>
#include <cstddef>

extern std::atomic<bool> probeTrackAllocations;
extern std::atomic<size_t> probeLargestAllocation;
// Allocations of more bytes fail (operator new throws std::bad_alloc, the
// nothrow forms give null); 0 = none fails.
extern std::atomic<size_t> probeFailAbove;
