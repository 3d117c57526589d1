#include "allocationProbe.h"

#include <cstdlib>
#include <new>

// The replacement pair uses malloc and free, which the compiler cannot see as
// a pair.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
#endif

std::atomic<bool> probeTrackAllocations{false};
std::atomic<size_t> probeLargestAllocation{0};
std::atomic<size_t> probeFailAbove{0};

// Every plain form is replaced so that each new meets its own delete (the
// sanitizers check the pairs); the aligned forms stay the library's.
static void* probedAllocation(size_t size) noexcept
{
    if (probeTrackAllocations.load(std::memory_order_relaxed)) {
        size_t seen = probeLargestAllocation.load();
        while (size > seen && !probeLargestAllocation.compare_exchange_weak(seen, size)) {
        }
    }
    const size_t limit = probeFailAbove.load(std::memory_order_relaxed);
    if (limit != 0 && size > limit)
        return nullptr;
    return std::malloc(size ? size : 1);
}
void* operator new(size_t size)
{
    if (void* p = probedAllocation(size))
        return p;
    throw std::bad_alloc();
}
void* operator new[](size_t size) { return operator new(size); }
void* operator new(size_t size, const std::nothrow_t&) noexcept { return probedAllocation(size); }
void* operator new[](size_t size, const std::nothrow_t&) noexcept { return probedAllocation(size); }
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, size_t) noexcept { std::free(p); }
void operator delete[](void* p, size_t) noexcept { std::free(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { std::free(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { std::free(p); }
