/*
 * Turns fault signals into Windows-style fault reports, and writes stack traces and timestamps
 * without allocating, locking or using stdio. installFaultHandlers warms up backtrace, caches the
 * UTC offset and routes six signals to onSignal on an alternate stack. onSignal sorts each fault
 * into a code, calls the registered handler, then ends the process. writeStackTrace captures
 * frames and finds each frame's module in /proc/self/maps. It writes the helper's named lines when
 * it gets them, else raw module offsets.
 */
#include "os/crash.h"

#include "os/posix/crashHelper.h"

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <execinfo.h>
#include <fcntl.h>
#include <initializer_list>
#include <sys/mman.h>
#include <ucontext.h>
#include <unistd.h>

namespace oscrash {

namespace {

// Set by installFaultHandlers; onSignal calls it only when non-null.
FaultHandler s_handler = nullptr;
// Cached at install because localtime_r is not async-signal-safe; a later time-zone or
// daylight-saving change is therefore not reflected in formatLocalTime.
long s_utcOffsetSeconds = 0;
constexpr size_t kAltStackSize = 64 * 1024;
// Per thread, because sigaltstack affects only the calling thread; stops prepareThread from
// mapping a second stack.
thread_local bool t_altStackReady = false;

// Gives 0 without a context or on other architectures, which leaves FaultInfo::address null.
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

// Only x86-64 yields a stack pointer, so elsewhere the stack-overflow test below never fires and
// such faults report as access violations.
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
            // Example: sp 0x7ff000 and a fault at 0x7fefc0 give sp - addr = 0x40, within 1 MiB, so
            // this is a stack overflow, reported with no parameters.
            info.code = kCodeStackOverflow;
            break;
        }
        // Any other SIGSEGV gets the access-violation layout: parameters[0] the access kind,
        // parameters[1] the faulting address.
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
        // A fault at the instruction's own address means executing unmapped or non-executable
        // memory; this counts as execute even where no error code is read.
        if (addr == pc) kind = 8;
        info.parameters[0] = kind;
        info.parameters[1] = addr;
        break;
    }
    case SIGBUS: info.code = kCodeMisalignment; break;
    case SIGILL: info.code = kCodeIllegalInstruction; break;
    // Every SIGFPE maps to integer divide by zero, whatever its si_code; the default branch covers
    // SIGABRT.
    case SIGFPE: info.code = kCodeIntDivideByZero; break;
    case SIGTRAP: info.code = kCodeBreakpoint; break;
    default: info.code = kCodeAbort; break;
    }
    // If the handler returns, or none is set, the process still exits with 128 plus the signal
    // number.
    if (s_handler) s_handler(info);
    terminateProcess(128 + sig);
}

} // namespace

bool installFaultHandlers(FaultHandler handler)
{
    s_handler = handler;
    // backtrace() loads its unwinder on first use: do it now, not in a fault.
    void* warm[4];
    backtrace(warm, 4);
    // The offset is read here because localtime_r may take locks and read files, which the signal
    // path must not.
    time_t now = time(nullptr);
    struct tm local {};
    localtime_r(&now, &local);
    s_utcOffsetSeconds = local.tm_gmtoff;

    prepareThread();
    struct sigaction sa {};
    sa.sa_sigaction = onSignal;
    // SA_ONSTACK lets onSignal run after a stack overflow; SA_RESETHAND restores the default
    // action, so a second fault inside the handler kills the process instead of recursing.
    sa.sa_flags = SA_SIGINFO | SA_ONSTACK | SA_RESETHAND;
    sigemptyset(&sa.sa_mask);
    bool ok = true;
    for (int sig : {SIGSEGV, SIGBUS, SIGILL, SIGFPE, SIGTRAP, SIGABRT})
        ok = sigaction(sig, &sa, nullptr) == 0 && ok;
    return ok;
}

void prepareThread()
{
    // Once installed, a thread's 64 KiB stack is never unmapped.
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

// --- Raw text ---

RawText& RawText::add(const char* s)
{
    while (s && *s && length + 1 < sizeof text) text[length++] = *s++;
    // Text past 1023 characters is dropped silently; the buffer always stays NUL-terminated.
    text[length] = 0;
    return *this;
}

// Digits are built lowest first, then copied back to front. For example, addHex(0x2A, 4) builds
// "A2", pads it to "A200", and writes "002A". minDigits is capped at 16.
RawText& RawText::addHex(uint64_t value, int minDigits)
{
    char digits[16];
    int n = 0;
    do {
        digits[n++] = "0123456789ABCDEF"[value & 15];
        value >>= 4;
    } while (value != 0 && n < 16);
    while (n < minDigits && n < 16) digits[n++] = '0';
    while (n > 0 && length + 1 < sizeof text) text[length++] = digits[--n];
    text[length] = 0;
    return *this;
}

RawText& RawText::addDecimal(long long value)
{
    char digits[24];
    int n = 0;
    // Negating in unsigned arithmetic also handles LLONG_MIN, whose magnitude does not fit in long
    // long.
    unsigned long long v = value < 0 ? 0ull - static_cast<unsigned long long>(value) : static_cast<unsigned long long>(value);
    do {
        digits[n++] = static_cast<char>('0' + v % 10);
        v /= 10;
    } while (v != 0);
    if (value < 0) digits[n++] = '-';
    while (n > 0 && length + 1 < sizeof text) text[length++] = digits[--n];
    text[length] = 0;
    return *this;
}

void RawText::writeTo(int fd) const
{
    writeAll(fd, text, length);
}

void writeAll(int fd, const char* text, size_t length)
{
    while (length > 0) {
        ssize_t w = write(fd, text, length);
        if (w < 0 && errno == EINTR) continue;
        // A zero or failed write gives up quietly, leaving the rest of the text unwritten.
        if (w <= 0) return;
        text += w;
        length -= static_cast<size_t>(w);
    }
}

// --- Stack walk ---

namespace {

// Only one thread writes a report (the others wait for the process to end),
// so the walk's buffers need not live on the small signal stack.
RawFrame s_frames[kMaxFrames];
char s_mapsChunk[8192];
char s_namedLines[32768];

// Accepts lower-case hex only, as /proc/self/maps writes it; stops at the first other character
// and leaves p there.
uint64_t parseHex(const char*& p, const char* end)
{
    uint64_t v = 0;
    for (; p < end; ++p) {
        char c = *p;
        int d = c >= '0' && c <= '9' ? c - '0' : c >= 'a' && c <= 'f' ? c - 'a' + 10 : -1;
        if (d < 0) break;
        v = v << 4 | static_cast<uint64_t>(d);
    }
    return v;
}

void skipField(const char*& p, const char* end)
{
    while (p < end && *p == ' ') ++p;
    while (p < end && *p != ' ') ++p;
}

// One line of /proc/self/maps: "start-end perms offset dev inode   path".
// Gives each frame inside the mapping its module and base.
void matchMapsLine(const char* p, const char* end, RawFrame* frames, int count)
{
    uint64_t start = parseHex(p, end);
    if (p < end && *p == '-') ++p;
    uint64_t stop = parseHex(p, end);
    skipField(p, end);   // perms
    while (p < end && *p == ' ') ++p;
    uint64_t offset = parseHex(p, end);
    skipField(p, end);   // device
    skipField(p, end);   // inode
    while (p < end && *p == ' ') ++p;
    if (p >= end || *p != '/') return;   // anonymous, [stack], [vdso]
    for (int i = 0; i < count; ++i) {
        RawFrame& f = frames[i];
        // A frame keeps the first mapping that holds it. base is the file's load address (start
        // minus file offset), so address - base is the offset within the module.
        if (f.module[0] || f.lookup < start || f.lookup >= stop) continue;
        f.base = start - offset;
        size_t n = 0;
        // The path runs to the end of the line; names longer than the module field are cut.
        for (const char* q = p; q < end && n + 1 < sizeof f.module; ++q) f.module[n++] = *q;
        f.module[n] = 0;
    }
}

void findModules(RawFrame* frames, int count)
{
    int fd = open("/proc/self/maps", O_RDONLY | O_CLOEXEC);
    if (fd < 0) return;
    size_t used = 0;
    for (;;) {
        // Reads into the part of the chunk after the carried-over partial line.
        ssize_t r = read(fd, s_mapsChunk + used, sizeof s_mapsChunk - used);
        if (r < 0 && errno == EINTR) continue;
        if (r <= 0) break;
        used += static_cast<size_t>(r);
        size_t lineStart = 0;
        for (size_t i = 0; i < used; ++i) {
            if (s_mapsChunk[i] != '\n') continue;
            matchMapsLine(s_mapsChunk + lineStart, s_mapsChunk + i, frames, count);
            lineStart = i + 1;
        }
        // A line longer than the chunk is dropped; keep the unfinished tail.
        if (lineStart == 0 && used == sizeof s_mapsChunk) lineStart = used;
        memmove(s_mapsChunk, s_mapsChunk + lineStart, used - lineStart);
        used -= lineStart;
    }
    close(fd);
}

int captureFrames(const FaultInfo& info, RawFrame* out, int maxFrames)
{
    void* frames[kMaxFrames];
    int count = backtrace(frames, kMaxFrames);
    uintptr_t pc = reinterpret_cast<uintptr_t>(info.address);
    // Skip this handler's own frames: start at the faulting instruction.
    int first = -1;
    for (int i = 0; i < count; ++i)
        if (reinterpret_cast<uintptr_t>(frames[i]) == pc) { first = i; break; }
    int n = 0;
    // When the pc is not among the captured frames, it becomes frame 0 and the whole backtrace
    // follows, handler frames included.
    if (first < 0 && pc) out[n++].address = pc;
    for (int i = first < 0 ? 0 : first; i < count && n < maxFrames; ++i)
        out[n++].address = reinterpret_cast<uintptr_t>(frames[i]);
    for (int i = 0; i < n; ++i) {
        // Return addresses point after the call: look up the call itself.
        out[i].lookup = i == 0 ? out[i].address : out[i].address - 1;
        out[i].base = 0;
        out[i].module[0] = 0;
    }
    findModules(out, n);
    return n;
}

} // namespace

void writeStackTrace(int fd, const FaultInfo& info, int maxFrames)
{
    // Clamped so captureFrames cannot run past s_frames.
    if (maxFrames > kMaxFrames) maxFrames = kMaxFrames;
    int count = captureFrames(info, s_frames, maxFrames);
    long named = askHelperForNames(s_frames, count, s_namedLines, sizeof s_namedLines, kSymbolWaitMs);
    // A non-negative answer is taken as the byte length of the text in s_namedLines.
    if (named >= 0) {
        writeAll(fd, s_namedLines, static_cast<size_t>(named));
        return;
    }
    for (int i = 0; i < count; ++i) {
        const RawFrame& f = s_frames[i];
        RawText line;
        line.add("  [").addDecimal(i).add("] 0x").addHex(f.address, 16);
        // Frames with no file-backed mapping print only their address.
        if (f.module[0]) line.add(" (").add(f.module).add("+0x").addHex(f.address - f.base, 1).add(")");
        line.add("\n");
        line.writeTo(fd);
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
    // Division truncates toward zero, so times before the epoch need this fix-up to keep rem in
    // 0..86399.
    if (rem < 0) { rem += 86400; --days; }
    // For example, days 0 gives (4+0+7)%7 = 4, Thursday; days -1 gives 3, Wednesday.
    int weekday = static_cast<int>((4 + days % 7 + 7) % 7);   // 1970-01-01 was a Thursday
    // Civil date from days since the epoch.
    long long z = days + 719468;
    // Counts whole 400-year eras of 146097 days in a calendar that starts each year in March, so
    // the leap day falls at a year's end.
    long long era = (z >= 0 ? z : z - 146096) / 146097;
    long long doe = z - era * 146097;
    long long yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    long long year = yoe + era * 400;
    long long doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    long long mp = (5 * doy + 2) / 153;
    long long day = doy - (153 * mp + 2) / 5 + 1;
    long long month = mp < 10 ? mp + 3 : mp - 9;
    // January and February close the March-based year, so they belong to the next civil year.
    if (month <= 2) ++year;
    auto twoDigits = [](RawText& s, long long v) { s.addDecimal(v / 10).addDecimal(v % 10); };
    RawText s;
    // ctime pads a one-digit day with an extra space.
    s.add(kDays[weekday]).add(" ").add(kMonths[month - 1]).add(day < 10 ? "  " : " ").addDecimal(day).add(" ");
    twoDigits(s, rem / 3600);
    s.add(":");
    twoDigits(s, (rem / 60) % 60);
    s.add(":");
    twoDigits(s, rem % 60);
    s.add(" ").addDecimal(year);
    // Copies the NUL as well, cut to 63 characters.
    memcpy(out, s.text, s.length + 1 < 64 ? s.length + 1 : 64);
    out[63] = 0;
}

void terminateProcess(int code)
{
    // _exit skips atexit handlers and stdio flushing, neither of which is safe in a signal
    // handler.
    _exit(code);
}

} // namespace oscrash
