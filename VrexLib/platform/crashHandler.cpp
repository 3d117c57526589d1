// Crash reports. Everything from the signal handler on is async-signal-safe:
// raw writes of text built on the stack, no allocation, no stdio; names of
// the stack's functions and the message box come from the crash helper
// process (os/crash.h), which the report waits for a bounded time.
#include "platform/crashHandler.h"

#include <atomic>
#include <fcntl.h>
#include <time.h>
#include <unistd.h>

#include "platform/messageBox.h"

bool crashHandlersInstalled = false;
oscrash::MessageBoxFunction crashMessageBox = showErrorMessageBox;

static const char* const kCrashLogName = "crash_log.txt";
// Opened before any fault, so a report never depends on opening a file.
static int s_crashLogFd = -1;
static thread_local const char* t_siteName = nullptr;
// The first faulting thread writes the report; any other waits for the end.
static std::atomic<int> s_reporting{0};
static_assert(std::atomic<int>::is_always_lock_free);

static int crashLogFd()
{
    if (s_crashLogFd < 0)
        s_crashLogFd = open(kCrashLogName, O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
    return s_crashLogFd;
}

static void writeText(int fd, const char* text)
{
    oscrash::RawText().add(text).writeTo(fd);
}

static uint64_t pointerValue(const void* p)
{
    return static_cast<uint64_t>(reinterpret_cast<uintptr_t>(p));
}

// --- Reports ---

void writeCrashReport(const oscrash::FaultInfo& info, const char* kind)
{
    int fd = crashLogFd();
    if (fd < 0) return;
    char stamp[64];
    oscrash::formatLocalTime(stamp);
    oscrash::RawText head;
    head.add("\n=== ").add(kind).add(" EXCEPTION: ").add(stamp).add(" ===\n");
    head.add("Exception Code: 0x").addHex(info.code, 8).add("\n");
    // Addresses are written as 16 hex digits, as the Windows "%p" gives them.
    head.add("Exception Address: 0x").addHex(pointerValue(info.address), 16).add("\n");
    head.add("Exception Flags: 0x").addHex(info.flags, 8).add("\n");
    switch (info.code) {
    case oscrash::kCodeMisalignment: head.add("Type: DATATYPE MISALIGNMENT\n"); break;
    case oscrash::kCodeAccessViolation:
        head.add("Type: ACCESS VIOLATION\n");
        if (info.parameterCount >= 2) {
            const char* access = info.parameters[0] == 0 ? "Read" : info.parameters[0] == 1 ? "Write" : "Execute";
            head.add("  ").add(access).add(" at address 0x").addHex(info.parameters[1], 16).add("\n");
        }
        break;
    case oscrash::kCodeIllegalInstruction: head.add("Type: ILLEGAL INSTRUCTION\n"); break;
    case oscrash::kCodeStackOverflow: head.add("Type: STACK OVERFLOW\n"); break;
    case oscrash::kCodeHeapCorruption:
        head.add("Type: HEAP CORRUPTION\n");
        head.add("  The heap has been corrupted. This usually indicates:\n");
        head.add("  - Buffer overrun/underrun\n");
        head.add("  - Double-free\n");
        head.add("  - Use-after-free\n");
        head.add("  - Mismatched allocation/deallocation\n");
        break;
    default: head.add("Type: UNKNOWN (0x").addHex(info.code, 8).add(")\n"); break;
    }
    head.add("\nStack Trace:\n");
    head.writeTo(fd);
    oscrash::writeStackTrace(fd, info, 20);
    writeText(fd, "Events leading up to this error: see kesto.log\n");
    writeText(fd, "=== End of Exception Report ===\n\n");
    fsync(fd);
}

void writeCrashLogLine(const oscrash::FaultInfo& info, const char* kind)
{
    int fd = crashLogFd();
    if (fd < 0) return;
    char stamp[64];
    oscrash::formatLocalTime(stamp);
    oscrash::RawText line;
    line.add("[").add(stamp).add("] ").add(kind).add(": code=0x").addHex(info.code, 8);
    line.add(" addr=0x").addHex(pointerValue(info.address), 16).add("\n");
    line.writeTo(fd);
}

int handleGuardedException(const oscrash::FaultInfo& info, const char* siteName)
{
    if (info.code == oscrash::kCodeHeapCorruption) {
        writeCrashLogLine(info, siteName);
        oscrash::RawText()
            .add("WARNING: Heap corruption detected in ").add(siteName)
            .add(" - logged and continuing. Run the AddressSanitizer build to find the code that caused it.\n")
            .writeTo(STDOUT_FILENO);
        return 1;
    }
    if (info.code == oscrash::kCodeBreakpoint) {
        writeCrashLogLine(info, siteName);
        oscrash::RawText().add("WARNING: CRT debug break in ").add(siteName).add(" - skipped\n").writeTo(STDOUT_FILENO);
        return 1;
    }
    writeCrashReport(info, siteName);
    if (info.code == oscrash::kCodeAccessViolation) {
        oscrash::RawText()
            .add("ERROR: Access violation in ").add(siteName).add(" - full stack trace written to crash_log.txt\n")
            .writeTo(STDOUT_FILENO);
        return 1;
    }
    return 0;
}

int onUnhandledException(const oscrash::FaultInfo& info)
{
    writeCrashReport(info, "UNHANDLED");
    oscrash::RawText()
        .add("CRITICAL: Unhandled exception 0x").addHex(info.code, 8).add(" - stack trace written to crash_log.txt\n")
        .writeTo(STDOUT_FILENO);
    oscrash::RawText text;
    text.add("A critical error has occurred (0x").addHex(info.code, 8)
        .add(").\n\nDetails have been logged to crash_log.txt and kesto.log\n\nThe application will now terminate.");
    // Shown by the crash helper once the report is over: this process may
    // hold any lock, SDL's among them.
    oscrash::requestCrashMessageBox("Critical Error", text.text);
    return 1;
}

// Every fault ends the process: resuming after a wild write or a trap would
// only run on with corrupted state.
static void onFault(const oscrash::FaultInfo& info)
{
    if (s_reporting.exchange(1) != 0) {
        // Another thread is writing its report and will end the process.
        struct timespec pause = {0, 100 * 1000 * 1000};
        for (int i = 0; i < 100; ++i) nanosleep(&pause, nullptr);
        oscrash::terminateProcess(128 + info.signal);
    }
    oscrash::beginCrashReport();
    const char* site = t_siteName;
    int exitCode = 128 + info.signal;
    if (site && handleGuardedException(info, site) == 1) {
        oscrash::RawText()
            .add("[SDL] CRITICAL: Exception caught at ").add(site).add(" top level - ending the program\n")
            .writeTo(STDOUT_FILENO);
        exitCode = 255;   // the game thread's result -1
    } else {
        onUnhandledException(info);
    }
    oscrash::endCrashReport();
    oscrash::terminateProcess(exitCode);
}

void setCrashSiteName(const char* siteName)
{
    t_siteName = siteName;
    oscrash::prepareThread();
}

void installCrashHandlers()
{
    if (crashHandlersInstalled) return;
    crashHandlersInstalled = true;

    int fd = open(kCrashLogName, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd >= 0) close(fd);
    // The helper keeps the report's descriptor, to note a report it cut short.
    oscrash::startCrashHelper(crashLogFd(), crashMessageBox);
    bool registered = oscrash::installFaultHandlers(onFault);

    fd = crashLogFd();
    if (fd < 0) return;
    oscrash::RawText head;
    head.add("=== Application Started - Exception Handler Active ===\n");
    head.add("Continue on heap corruption: NO\n");
    head.add("Vectored Exception Handler: ").add(registered ? "REGISTERED" : "FAILED").add("\n\n");
    head.writeTo(fd);
}
