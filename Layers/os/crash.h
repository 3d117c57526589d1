#pragma once
// Fault catching and stack walks, in place of the Windows exception API.
// Everything the fault path calls here is async-signal-safe: no allocation,
// no stdio, no lock. Symbol names and the message box come from a helper
// process started before any fault, which the fault path asks through a
// socket and waits for a bounded time.
#include <cstddef>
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

// --- Helper process ---

// Shows a message box; runs in the helper process, never in the faulting one.
using MessageBoxFunction = void (*)(const char* title, const char* text);

// Forks the helper. Call while the process has one thread, before the fault
// handlers. reportFd is where the helper notes a report it had to cut short.
// Returns false when no helper could be started: reports then keep raw frames.
bool startCrashHelper(int reportFd, MessageBoxFunction showMessageBox);
int crashHelperPid();   // 0 without a helper

// A report begins: from here the helper ends this process if the report is
// not over within kReportDeadlineMs, so a fault path that blocks cannot hang.
void beginCrashReport();
// The report is over; a message box asked for is shown now, by the helper,
// while this process ends.
void endCrashReport();
// Asks the helper to show a message box once the report is over.
void requestCrashMessageBox(const char* title, const char* text);

constexpr int kSymbolWaitMs = 3000;        // the fault path's wait for names
constexpr int kReportDeadlineMs = 4500;    // the helper's limit for a whole report

// Writes up to maxFrames lines to fd, starting at the faulting instruction:
// "  [i] 0x%016llX - name+0xN (file:line)\n" with the helper's names, or,
// when it does not answer in time, "  [i] 0x%016llX (module+0xN)\n".
void writeStackTrace(int fd, const FaultInfo& info, int maxFrames);

// --- Raw text (async-signal-safe formatting) ---

struct RawText {
    char text[1024];
    size_t length = 0;

    RawText& add(const char* s);
    RawText& addHex(uint64_t value, int minDigits);   // upper-case digits
    RawText& addDecimal(long long value);
    void writeTo(int fd) const;
};

// Writes all of text to fd, retrying after interruptions.
void writeAll(int fd, const char* text, size_t length);

// Local time in the C runtime's ctime form without its newline
// ("Mon Dec 14 09:22:45 2026"), safe inside a signal handler.
void formatLocalTime(char out[64]);

// Ends the process at once with the code, running no exit-time code.
[[noreturn]] void terminateProcess(int code);

} // namespace oscrash
