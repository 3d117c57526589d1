#pragma once
// The socket protocol between the faulting process and its crash helper.
// Each message: u32 type, u32 payload size, then the payload.
#include <cstddef>
#include <cstdint>

namespace oscrash {

enum HelperMessage : uint32_t {
    kMsgBegin = 1,        // no payload: arm the deadline
    kMsgSymbolise = 2,    // u32 count, then count RawFrame; answered with u32 size + text
    kMsgMessageBox = 3,   // title, NUL, text, NUL
    kMsgEnd = 4,          // no payload: the report is over
};

// One frame as the fault path sees it: no names, only where it lies.
struct RawFrame {
    uint64_t address = 0;   // as the report prints it
    uint64_t lookup = 0;    // the call itself for return addresses (address - 1)
    uint64_t base = 0;      // start of the module's mapping minus its file offset
    char module[256] = {};  // path from /proc/self/maps, empty when unknown
};

constexpr int kMaxFrames = 64;

// Fault path: sends the frames and waits at most timeoutMs for the named
// lines ("  [i] ...\n" each). Returns the text's length, or -1 when the
// helper is missing or did not answer in time.
long askHelperForNames(const RawFrame* frames, int count, char* out, size_t cap, int timeoutMs);

// Helper side: the named lines for the frames, as askHelperForNames returns them.
// Runs in the helper process, which may allocate and start programs.
void nameFrames(const RawFrame* frames, int count, char* out, size_t cap, size_t& length);

} // namespace oscrash
