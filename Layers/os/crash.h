#pragma once
// Fault catching and stack walks, in place of the Windows exception API.
// Everything here may run inside a signal handler: no allocation, no stdio.
#include <cstdint>

namespace oscrash {

// Exception codes in the Windows form, so reports read the same everywhere.
enum : uint32_t {
    kCodeBreakpoint = 0x80000003u,
    kCodeMisalignment = 0x80000002u,
    kCodeAccessViolation = 0xC0000005u,
    kCodeIllegalInstruction = 0xC000001Du,
    kCodeIntDivideByZero = 0xC0000094u,
    kCodeStackOverflow = 0xC00000FDu,
    kCodeHeapCorruption = 0xC0000374u,
    kCodeAbort = 0x40000015u,
};

struct FaultInfo {
    uint32_t code = 0;
    const void* address = nullptr;   // instruction that faulted
    uint32_t flags = 0;
    int parameterCount = 0;          // 2 for access violations, as on Windows
    uintptr_t parameters[2] = {};    // access kind (0 read, 1 write, 8 execute), address
    int signal = 0;
    void* context = nullptr;         // ucontext_t of the fault
};

// Called on the faulting thread, on its alternate stack. It must not return:
// a fault is never resumed.
using FaultHandler = void (*)(const FaultInfo& info);

// Installs the handler for SIGSEGV, SIGBUS, SIGILL, SIGFPE, SIGTRAP and SIGABRT
// and gives the calling thread an alternate signal stack.
bool installFaultHandlers(FaultHandler handler);

// Gives the calling thread its own alternate signal stack, so that a stack
// overflow can still be reported. Call at the start of every long-lived thread.
void prepareThread();

// Writes up to maxFrames lines "  [i] 0x%016llX - name+0xN (file:line)\n" to fd,
// starting at the faulting instruction. Names and lines come from the
// program's symbols (addr2line where installed, else the dynamic symbols).
void writeStackTrace(int fd, const FaultInfo& info, int maxFrames);

// Local time in the C runtime's ctime form without its newline
// ("Mon Dec 14 09:22:45 2026"), safe inside a signal handler.
void formatLocalTime(char out[64]);

// Ends the process at once with the code, running no exit-time code.
[[noreturn]] void terminateProcess(int code);

} // namespace oscrash
