#include "os/crash.h"

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <dlfcn.h>
#include <elf.h>
#include <execinfo.h>
#include <fcntl.h>
#include <initializer_list>
#include <sys/mman.h>
#include <sys/wait.h>
#include <ucontext.h>
#include <unistd.h>

namespace oscrash {

namespace {

FaultHandler s_handler = nullptr;
long s_utcOffsetSeconds = 0;
constexpr size_t kAltStackSize = 64 * 1024;
thread_local bool t_altStackReady = false;

uintptr_t instructionPointer(const void* context)
{
#if defined(__x86_64__)
    return context ? static_cast<uintptr_t>(static_cast<const ucontext_t*>(context)->uc_mcontext.gregs[REG_RIP]) : 0;
#elif defined(__aarch64__)
    return context ? static_cast<uintptr_t>(static_cast<const ucontext_t*>(context)->uc_mcontext.pc) : 0;
#else
    (void)context;
    return 0;
#endif
}

uintptr_t stackPointer(const void* context)
{
#if defined(__x86_64__)
    return context ? static_cast<uintptr_t>(static_cast<const ucontext_t*>(context)->uc_mcontext.gregs[REG_RSP]) : 0;
#else
    (void)context;
    return 0;
#endif
}

void onSignal(int sig, siginfo_t* si, void* context)
{
    FaultInfo info;
    info.signal = sig;
    info.context = context;
    uintptr_t pc = instructionPointer(context);
    info.address = reinterpret_cast<const void*>(pc);
    switch (sig) {
    case SIGSEGV: {
        uintptr_t addr = reinterpret_cast<uintptr_t>(si->si_addr);
        uintptr_t sp = stackPointer(context);
        // A fault just below the stack pointer is the guard page of a full stack.
        if (sp && addr <= sp + 256 && sp - addr < 1024 * 1024) {
            info.code = kCodeStackOverflow;
            break;
        }
        info.code = kCodeAccessViolation;
        info.parameterCount = 2;
        uintptr_t kind = 0;
#if defined(__x86_64__)
        if (context) {
            long err = static_cast<const ucontext_t*>(context)->uc_mcontext.gregs[REG_ERR];
            if (err & 0x10) kind = 8;        // instruction fetch
            else if (err & 0x2) kind = 1;    // write
        }
#endif
        if (addr == pc) kind = 8;
        info.parameters[0] = kind;
        info.parameters[1] = addr;
        break;
    }
    case SIGBUS: info.code = kCodeMisalignment; break;
    case SIGILL: info.code = kCodeIllegalInstruction; break;
    case SIGFPE: info.code = kCodeIntDivideByZero; break;
    case SIGTRAP: info.code = kCodeBreakpoint; break;
    default: info.code = kCodeAbort; break;
    }
    if (s_handler) s_handler(info);
    terminateProcess(128 + sig);
}

size_t copyString(char* out, size_t cap, const char* s)
{
    size_t n = 0;
    while (s && s[n] && n + 1 < cap) { out[n] = s[n]; ++n; }
    out[n] = 0;
    return n;
}

// Runs addr2line for one address; fills the function name and "file:line".
bool lookUpLine(const char* module, uintptr_t address, char* function, size_t functionCap,
                char* where, size_t whereCap)
{
    static const char* const kTool = "/usr/bin/addr2line";
    if (access(kTool, X_OK) != 0) return false;
    int fds[2];
    if (pipe(fds) != 0) return false;
    char hex[32];
    snprintf(hex, sizeof hex, "0x%llx", static_cast<unsigned long long>(address));
    pid_t pid = fork();
    if (pid < 0) { close(fds[0]); close(fds[1]); return false; }
    if (pid == 0) {
        dup2(fds[1], 1);
        int devNull = open("/dev/null", O_WRONLY);
        if (devNull >= 0) dup2(devNull, 2);
        close(fds[0]);
        char* const argv[] = {const_cast<char*>("addr2line"), const_cast<char*>("-f"), const_cast<char*>("-C"),
                              const_cast<char*>("-e"), const_cast<char*>(module), hex, nullptr};
        char* const envp[] = {nullptr};
        execve(kTool, argv, envp);
        _exit(127);
    }
    close(fds[1]);
    char buf[4096];
    size_t used = 0;
    for (;;) {
        ssize_t r = read(fds[0], buf + used, sizeof buf - 1 - used);
        if (r > 0) { used += static_cast<size_t>(r); if (used >= sizeof buf - 1) break; continue; }
        if (r < 0 && errno == EINTR) continue;
        break;
    }
    close(fds[0]);
    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {}
    buf[used] = 0;
    char* newline = strchr(buf, '\n');
    if (!newline) return false;
    *newline = 0;
    char* second = newline + 1;
    if (char* end = strchr(second, '\n')) *end = 0;
    if (char* disc = strstr(second, " (discriminator")) *disc = 0;
    copyString(function, functionCap, buf);
    copyString(where, whereCap, second);
    return true;
}

void writeAll(int fd, const char* text, size_t n)
{
    while (n > 0) {
        ssize_t w = write(fd, text, n);
        if (w < 0) { if (errno == EINTR) continue; return; }
        text += w;
        n -= static_cast<size_t>(w);
    }
}

} // namespace

bool installFaultHandlers(FaultHandler handler)
{
    s_handler = handler;
    // backtrace() loads its unwinder on first use: do it now, not in a fault.
    void* warm[4];
    backtrace(warm, 4);
    time_t now = time(nullptr);
    struct tm local {};
    localtime_r(&now, &local);
    s_utcOffsetSeconds = local.tm_gmtoff;

    prepareThread();
    struct sigaction sa {};
    sa.sa_sigaction = onSignal;
    sa.sa_flags = SA_SIGINFO | SA_ONSTACK | SA_RESETHAND;
    sigemptyset(&sa.sa_mask);
    bool ok = true;
    for (int sig : {SIGSEGV, SIGBUS, SIGILL, SIGFPE, SIGTRAP, SIGABRT})
        ok = sigaction(sig, &sa, nullptr) == 0 && ok;
    return ok;
}

void prepareThread()
{
    if (t_altStackReady) return;
    void* mem = mmap(nullptr, kAltStackSize, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (mem == MAP_FAILED) return;
    stack_t ss {};
    ss.ss_sp = mem;
    ss.ss_size = kAltStackSize;
    if (sigaltstack(&ss, nullptr) == 0)
        t_altStackReady = true;
    else
        munmap(mem, kAltStackSize);
}

void writeStackTrace(int fd, const FaultInfo& info, int maxFrames)
{
    void* frames[64];
    int count = backtrace(frames, 64);
    uintptr_t pc = reinterpret_cast<uintptr_t>(info.address);
    // Skip this handler's own frames: start at the faulting instruction.
    int first = -1;
    for (int i = 0; i < count; ++i)
        if (reinterpret_cast<uintptr_t>(frames[i]) == pc) { first = i; break; }
    void* walk[64];
    int n = 0;
    if (first < 0) {
        if (pc) walk[n++] = reinterpret_cast<void*>(pc);
        for (int i = 0; i < count && n < 64; ++i) walk[n++] = frames[i];
    } else {
        for (int i = first; i < count; ++i) walk[n++] = frames[i];
    }
    if (n > maxFrames) n = maxFrames;

    for (int i = 0; i < n; ++i) {
        uintptr_t address = reinterpret_cast<uintptr_t>(walk[i]);
        char line[1024];
        int len = snprintf(line, sizeof line, "  [%d] 0x%016llX", i, static_cast<unsigned long long>(address));
        Dl_info dl {};
        bool haveModule = dladdr(walk[i], &dl) != 0 && dl.dli_fname;
        char function[512] = "";
        char where[512] = "";
        if (haveModule) {
            // Return addresses point after the call: look up the call itself.
            uintptr_t lookup = i == 0 ? address : address - 1;
            auto* header = static_cast<const Elf64_Ehdr*>(dl.dli_fbase);
            if (header && header->e_type == ET_DYN) lookup -= reinterpret_cast<uintptr_t>(dl.dli_fbase);
            const char* module = dl.dli_fname;
            char self[512];
            if (module[0] != '/') {
                ssize_t r = readlink("/proc/self/exe", self, sizeof self - 1);
                if (r > 0) { self[r] = 0; module = self; }
            }
            lookUpLine(module, lookup, function, sizeof function, where, sizeof where);
        }
        const char* name = function[0] && strcmp(function, "??") != 0 ? function : (haveModule ? dl.dli_sname : nullptr);
        if (name && len < static_cast<int>(sizeof line)) {
            if (dl.dli_saddr)
                len += snprintf(line + len, sizeof line - len, " - %s+0x%llX", name,
                                static_cast<unsigned long long>(address - reinterpret_cast<uintptr_t>(dl.dli_saddr)));
            else
                len += snprintf(line + len, sizeof line - len, " - %s", name);
        }
        if (where[0] && where[0] != '?' && where[0] != ':' && len < static_cast<int>(sizeof line))
            len += snprintf(line + len, sizeof line - len, " (%s)", where);
        if (len >= static_cast<int>(sizeof line) - 1) len = sizeof line - 2;
        line[len++] = '\n';
        writeAll(fd, line, static_cast<size_t>(len));
    }
}

void formatLocalTime(char out[64])
{
    static const char* const kDays[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
    static const char* const kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                          "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    struct timespec ts {};
    clock_gettime(CLOCK_REALTIME, &ts);
    long long t = static_cast<long long>(ts.tv_sec) + s_utcOffsetSeconds;
    long long days = t / 86400;
    long long rem = t % 86400;
    if (rem < 0) { rem += 86400; --days; }
    int weekday = static_cast<int>((4 + days % 7 + 7) % 7);   // 1970-01-01 was a Thursday
    // Civil date from days since the epoch.
    long long z = days + 719468;
    long long era = (z >= 0 ? z : z - 146096) / 146097;
    long long doe = z - era * 146097;
    long long yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    long long year = yoe + era * 400;
    long long doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    long long mp = (5 * doy + 2) / 153;
    long long day = doy - (153 * mp + 2) / 5 + 1;
    long long month = mp < 10 ? mp + 3 : mp - 9;
    if (month <= 2) ++year;
    snprintf(out, 64, "%s %s %2lld %02lld:%02lld:%02lld %lld", kDays[weekday], kMonths[month - 1], day,
             rem / 3600, (rem / 60) % 60, rem % 60, year);
}

void terminateProcess(int code)
{
    _exit(code);
}

} // namespace oscrash
