#include "platform/crashHandler.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

#include "platform/log.h"
#include "platform/messageBox.h"

bool crashHandlersInstalled = false;

static const char* const kCrashLogName = "crash_log.txt";
// Opened before any fault, so a report never depends on opening a file.
static int s_crashLogFd = -1;
static thread_local const char* t_siteName = nullptr;

// --- Raw output (safe inside a signal handler) ---

static void writeRaw(int fd, const char* text, size_t length)
{
    while (length > 0) {
        ssize_t w = write(fd, text, length);
        if (w <= 0) return;
        text += w;
        length -= static_cast<size_t>(w);
    }
}

__attribute__((format(printf, 2, 3))) static void writeFormatted(int fd, const char* format, ...)
{
    char buffer[512];
    va_list args;
    va_start(args, format);
    int n = vsnprintf(buffer, sizeof buffer, format, args);
    va_end(args);
    if (n < 0) return;
    writeRaw(fd, buffer, n < static_cast<int>(sizeof buffer) ? static_cast<size_t>(n) : sizeof buffer - 1);
}

static void writeText(int fd, const char* text)
{
    writeRaw(fd, text, strlen(text));
}

static int crashLogFd()
{
    if (s_crashLogFd < 0)
        s_crashLogFd = open(kCrashLogName, O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
    return s_crashLogFd;
}

// Addresses are written as 16 hex digits, as the Windows "%p" gives them.
static unsigned long long pointerValue(const void* p)
{
    return static_cast<unsigned long long>(reinterpret_cast<uintptr_t>(p));
}

// --- Reports ---

void writeCrashReport(const oscrash::FaultInfo& info, const char* kind)
{
    int fd = crashLogFd();
    if (fd < 0) return;
    char stamp[64];
    oscrash::formatLocalTime(stamp);
    writeFormatted(fd, "\n=== %s EXCEPTION: %s ===\n", kind, stamp);
    writeFormatted(fd, "Exception Code: 0x%08lX\n", static_cast<unsigned long>(info.code));
    writeFormatted(fd, "Exception Address: 0x%016llX\n", pointerValue(info.address));
    writeFormatted(fd, "Exception Flags: 0x%08lX\n", static_cast<unsigned long>(info.flags));
    switch (info.code) {
    case oscrash::kCodeMisalignment: writeText(fd, "Type: DATATYPE MISALIGNMENT\n"); break;
    case oscrash::kCodeAccessViolation:
        writeText(fd, "Type: ACCESS VIOLATION\n");
        if (info.parameterCount >= 2) {
            const char* access = info.parameters[0] == 0 ? "Read" : info.parameters[0] == 1 ? "Write" : "Execute";
            writeFormatted(fd, "  %s at address 0x%016llX\n", access, static_cast<unsigned long long>(info.parameters[1]));
        }
        break;
    case oscrash::kCodeIllegalInstruction: writeText(fd, "Type: ILLEGAL INSTRUCTION\n"); break;
    case oscrash::kCodeStackOverflow: writeText(fd, "Type: STACK OVERFLOW\n"); break;
    case oscrash::kCodeHeapCorruption:
        writeText(fd, "Type: HEAP CORRUPTION\n");
        writeText(fd, "  The heap has been corrupted. This usually indicates:\n");
        writeText(fd, "  - Buffer overrun/underrun\n");
        writeText(fd, "  - Double-free\n");
        writeText(fd, "  - Use-after-free\n");
        writeText(fd, "  - Mismatched allocation/deallocation\n");
        break;
    default: writeFormatted(fd, "Type: UNKNOWN (0x%08lX)\n", static_cast<unsigned long>(info.code)); break;
    }
    writeText(fd, "\nStack Trace:\n");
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
    writeFormatted(fd, "[%s] %s: code=0x%08lX addr=0x%016llX\n", stamp, kind, static_cast<unsigned long>(info.code),
                   pointerValue(info.address));
}

int handleGuardedException(const oscrash::FaultInfo& info, const char* siteName)
{
    if (info.code == oscrash::kCodeHeapCorruption) {
        writeCrashLogLine(info, siteName);
        writeFormatted(STDOUT_FILENO,
                       "WARNING: Heap corruption detected in %s - logged and continuing. Run the AddressSanitizer "
                       "build to find the code that caused it.\n",
                       siteName);
        return 1;
    }
    if (info.code == oscrash::kCodeBreakpoint) {
        writeCrashLogLine(info, siteName);
        writeFormatted(STDOUT_FILENO, "WARNING: CRT debug break in %s - skipped\n", siteName);
        return 1;
    }
    writeCrashReport(info, siteName);
    if (info.code == oscrash::kCodeAccessViolation) {
        writeFormatted(STDOUT_FILENO, "ERROR: Access violation in %s - full stack trace written to crash_log.txt\n",
                       siteName);
        return 1;
    }
    return 0;
}

int onUnhandledException(const oscrash::FaultInfo& info)
{
    writeCrashReport(info, "UNHANDLED");
    writeFormatted(STDOUT_FILENO, "CRITICAL: Unhandled exception 0x%08lX - stack trace written to crash_log.txt\n",
                   static_cast<unsigned long>(info.code));
    char text[512];
    snprintf(text, sizeof text,
             "A critical error has occurred (0x%08lX).\n\nDetails have been logged to crash_log.txt and "
             "kesto.log\n\nThe application will now terminate.",
             static_cast<unsigned long>(info.code));
    showErrorMessageBox("Critical Error", text);
    return 1;
}

// Every fault ends the process: resuming after a wild write or a trap would
// only run on with corrupted state.
static void onFault(const oscrash::FaultInfo& info)
{
    const char* site = t_siteName;
    int exitCode = 128 + info.signal;
    if (site) {
        if (handleGuardedException(info, site) == 1) {
            writeFormatted(STDOUT_FILENO, "[SDL] CRITICAL: Exception caught at %s top level - ending the program\n",
                           site);
            exitCode = 255;   // the game thread's result -1
        } else {
            onUnhandledException(info);
        }
    } else {
        onUnhandledException(info);
    }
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
    bool registered = oscrash::installFaultHandlers(onFault);

    int fd = open(kCrashLogName, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) return;
    writeText(fd, "=== Application Started - Exception Handler Active ===\n");
    writeFormatted(fd, "Continue on heap corruption: %s\n", "NO");
    writeFormatted(fd, "Vectored Exception Handler: %s\n", registered ? "REGISTERED" : "FAILED");
    writeText(fd, "\n");
    close(fd);
    crashLogFd();
}
