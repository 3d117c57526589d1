// The crash helper: a small process forked at start-up, while the program has
// one thread. A fault path may not allocate, load symbols or start programs
// (another thread may hold the allocator's or the loader's lock), so it hands
// its raw frames to the helper, which names them with the modules' symbol
// tables and addr2line, shows the message box, and ends the faulting process
// when its report does not finish in time.
//
// Index: --- Fault side --- / --- Naming frames --- / --- Helper process ---
#include "os/crash.h"

#include "os/posix/crashHelper.h"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <cxxabi.h>
#include <elf.h>
#include <fcntl.h>
#include <map>
#include <poll.h>
#include <string>
#include <sys/mman.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>
#include <vector>

namespace oscrash {

namespace {

// The parent's end of the socket pair, or -1 until startCrashHelper succeeds; every fault-side
// sender gives up at once while it is -1.
int s_socket = -1;
// Zero until the helper has been forked.
int s_helperPid = 0;
// A static buffer, so the fault path can build a message-box request without allocating. It holds
// the title, a NUL, the text and a NUL.
char s_boxRequest[2048];

// Deadlines in readAll and helperMain are compared in this unit, taken from CLOCK_MONOTONIC so
// that wall-clock changes cannot move them.
long long monotonicMs()
{
    struct timespec ts {};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<long long>(ts.tv_sec) * 1000 + ts.tv_nsec / 1000000;
}

// send may write only part of the buffer, so this loops. EINTR retries; an error or a zero-byte
// write returns false. MSG_NOSIGNAL turns a closed helper into an EPIPE error instead of a
// SIGPIPE.
bool sendAll(int fd, const void* data, size_t size)
{
    const char* p = static_cast<const char*>(data);
    while (size > 0) {
        // Never blocks: a stopped helper with a full socket counts as absent.
        ssize_t w = send(fd, p, size, MSG_NOSIGNAL | MSG_DONTWAIT);
        if (w < 0 && errno == EINTR) continue;
        if (w <= 0) return false;
        p += w;
        size -= static_cast<size_t>(w);
    }
    return true;
}

// The payload send is skipped when size is 0, so kMsgBegin and kMsgEnd can pass nullptr.
bool sendMessage(uint32_t type, const void* payload, uint32_t size)
{
    if (s_socket < 0) return false;
    const uint32_t header[2] = {type, size};
    return sendAll(s_socket, header, sizeof header) && (size == 0 || sendAll(s_socket, payload, size));
}

// Reads exactly size bytes before the deadline (monotonic ms; -1 waits forever).
bool readAll(int fd, void* data, size_t size, long long deadline)
{
    char* p = static_cast<char*>(data);
    while (size > 0) {
        int timeout = -1;
        // The poll timeout is recomputed from the time left on every pass, so partial reads share
        // one budget. With a deadline 500 ms away and a first chunk after 200 ms, the next poll
        // waits at most 300 ms.
        if (deadline >= 0) {
            long long left = deadline - monotonicMs();
            if (left <= 0) return false;
            timeout = static_cast<int>(left);
        }
        struct pollfd pfd = {fd, POLLIN, 0};
        int ready = poll(&pfd, 1, timeout);
        if (ready < 0 && errno == EINTR) continue;
        // A poll result of 0 means the time ran out; a read of 0 below means the helper closed its
        // end.
        if (ready <= 0) return false;
        ssize_t r = read(fd, p, size);
        if (r < 0 && errno == EINTR) continue;
        if (r <= 0) return false;
        p += r;
        size -= static_cast<size_t>(r);
    }
    return true;
}

} // namespace

// --- Fault side ---

int crashHelperPid()
{
    return s_helperPid;
}

// Arms the helper's deadline: if kMsgEnd does not follow in time, the helper ends this process.
void beginCrashReport()
{
    sendMessage(kMsgBegin, nullptr, 0);
}

// Disarms the helper's deadline and lets it show any pending message box.
void endCrashReport()
{
    sendMessage(kMsgEnd, nullptr, 0);
}

// Each part stops copying while n + 2 < 2048, so both terminators always fit. A 3000-character
// title copies 2046 characters and a NUL (n = 2047). The text loop then copies nothing and adds
// its NUL, giving n = 2048.
void requestCrashMessageBox(const char* title, const char* text)
{
    size_t n = 0;
    for (const char* part : {title, text}) {
        for (const char* c = part; *c && n + 2 < sizeof s_boxRequest; ++c) s_boxRequest[n++] = *c;
        s_boxRequest[n++] = 0;
    }
    sendMessage(kMsgMessageBox, s_boxRequest, static_cast<uint32_t>(n));
}

// The header carries type, payload size and count. Payload size counts the u32 count plus the
// frames, so the helper reads count from the payload's first four bytes. The answer is a u32 size
// followed by the text, of which only the first cap bytes are read.
long askHelperForNames(const RawFrame* frames, int count, char* out, size_t cap, int timeoutMs)
{
    if (s_socket < 0 || cap == 0) return -1;
    // One deadline covers both the size read and the text read.
    const long long deadline = monotonicMs() + timeoutMs;
    const uint32_t n = static_cast<uint32_t>(count);
    const uint32_t header[3] = {kMsgSymbolise, static_cast<uint32_t>(sizeof n + n * sizeof(RawFrame)), n};
    if (!sendAll(s_socket, header, sizeof header) || !sendAll(s_socket, frames, n * sizeof(RawFrame))) return -1;
    uint32_t size = 0;
    if (!readAll(s_socket, &size, sizeof size, deadline)) return -1;
    size_t keep = size < cap ? size : cap;
    if (!readAll(s_socket, out, keep, deadline)) return -1;
    return static_cast<long>(keep);
}

// --- Naming frames ---

namespace {

// A module file's function symbols, read from its section headers.
struct ModuleSymbols {
    // Set only when the file parses as 64-bit ELF. A module that fails stays unloaded, so
    // readSymbols runs again for each of its frames.
    bool loaded = false;
    bool positionIndependent = true;   // ET_DYN: symbol values are relative to the base
    // Sorted by start once readSymbols ends, so nameFrames can binary-search it.
    std::vector<std::pair<uint64_t, std::pair<uint64_t, std::string>>> functions;   // start, (size, name)
};

// The descriptor is closed right after mmap, since the mapping stays valid without it. The fits
// lambda checks offset + length against the file size without the sum overflowing.
void readSymbols(const std::string& path, ModuleSymbols& out)
{
    int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return;
    struct stat st {};
    if (fstat(fd, &st) != 0 || st.st_size < static_cast<off_t>(sizeof(Elf64_Ehdr))) { close(fd); return; }
    const size_t size = static_cast<size_t>(st.st_size);
    void* map = mmap(nullptr, size, PROT_READ, MAP_PRIVATE, fd, 0);
    close(fd);
    if (map == MAP_FAILED) return;
    const auto* bytes = static_cast<const uint8_t*>(map);
    const auto* eh = reinterpret_cast<const Elf64_Ehdr*>(bytes);
    auto fits = [size](uint64_t offset, uint64_t length) { return offset <= size && length <= size - offset; };
    // Only 64-bit ELF is accepted, and only with the expected section-header entry size and a
    // header table that lies inside the file.
    if (memcmp(eh->e_ident, ELFMAG, SELFMAG) == 0 && eh->e_ident[EI_CLASS] == ELFCLASS64 &&
        eh->e_shentsize == sizeof(Elf64_Shdr) && fits(eh->e_shoff, uint64_t(eh->e_shnum) * sizeof(Elf64_Shdr))) {
        out.loaded = true;
        out.positionIndependent = eh->e_type == ET_DYN;
        const auto* sections = reinterpret_cast<const Elf64_Shdr*>(bytes + eh->e_shoff);
        // The full table when present, else the dynamic one.
        for (uint32_t wanted : {uint32_t(SHT_SYMTAB), uint32_t(SHT_DYNSYM)}) {
            for (int i = 0; i < eh->e_shnum && out.functions.empty(); ++i) {
                const Elf64_Shdr& sh = sections[i];
                if (sh.sh_type != wanted || sh.sh_link >= eh->e_shnum || sh.sh_entsize != sizeof(Elf64_Sym)) continue;
                const Elf64_Shdr& strings = sections[sh.sh_link];
                if (!fits(sh.sh_offset, sh.sh_size) || !fits(strings.sh_offset, strings.sh_size)) continue;
                const auto* syms = reinterpret_cast<const Elf64_Sym*>(bytes + sh.sh_offset);
                const char* names = reinterpret_cast<const char*>(bytes + strings.sh_offset);
                for (size_t k = 0; k < sh.sh_size / sizeof(Elf64_Sym); ++k) {
                    const Elf64_Sym& s = syms[k];
                    // Skips non-function symbols, undefined ones (value 0), and names whose offset
                    // lies past the string table. The strnlen bound keeps an unterminated name
                    // inside the table.
                    if (ELF64_ST_TYPE(s.st_info) != STT_FUNC || s.st_value == 0 || s.st_name >= strings.sh_size) continue;
                    const char* name = names + s.st_name;
                    out.functions.push_back({s.st_value, {s.st_size, std::string(name, strnlen(name, strings.sh_size - s.st_name))}});
                }
            }
            if (!out.functions.empty()) break;
        }
        std::sort(out.functions.begin(), out.functions.end(),
                  [](const auto& a, const auto& b) { return a.first < b.first; });
    }
    munmap(map, size);
}

// __cxa_demangle returns null for a name that is not mangled, so such names come back unchanged.
// Its result is malloc'd, hence the free.
std::string demangle(const std::string& name)
{
    int status = 0;
    char* readable = abi::__cxa_demangle(name.c_str(), nullptr, nullptr, &status);
    if (!readable) return name;
    std::string result = readable;
    free(readable);
    return result;
}

// "file:line" for each address (module-relative), from addr2line; empty when unknown.
std::vector<std::string> lookUpLines(const std::string& module, const std::vector<uint64_t>& addresses)
{
    std::vector<std::string> lines(addresses.size());
    static const char* const kTool = "/usr/bin/addr2line";
    // lines always has one entry per address, even on early return, because nameFrames indexes it
    // by position.
    if (addresses.empty() || access(kTool, X_OK) != 0) return lines;
    int fds[2];
    if (pipe(fds) != 0) return lines;
    // One addr2line run per module, with all of its addresses. argv points into args, so args must
    // outlive execv.
    std::vector<std::string> args = {"addr2line", "-e", module};
    for (uint64_t a : addresses) {
        char hex[24];
        snprintf(hex, sizeof hex, "0x%llx", static_cast<unsigned long long>(a));
        args.push_back(hex);
    }
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    pid_t pid = fork();
    if (pid < 0) { close(fds[0]); close(fds[1]); return lines; }
    // The child sends stdout to the pipe and stderr to /dev/null. _exit(127) on a failed execv
    // avoids flushing the stdio buffers it copied from the helper.
    if (pid == 0) {
        dup2(fds[1], 1);
        int devNull = open("/dev/null", O_WRONLY);
        if (devNull >= 0) dup2(devNull, 2);
        close(fds[0]);
        close(fds[1]);
        execv(kTool, argv.data());
        _exit(127);
    }
    // The write end must be closed here, or read never sees end of file while the child's copy is
    // the only other one.
    close(fds[1]);
    std::string text;
    char buf[4096];
    for (;;) {
        ssize_t r = read(fds[0], buf, sizeof buf);
        if (r < 0 && errno == EINTR) continue;
        if (r <= 0) break;
        text.append(buf, static_cast<size_t>(r));
    }
    close(fds[0]);
    int status = 0;
    // Reaps the child so it does not stay a zombie.
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {}
    size_t pos = 0;
    for (std::string& line : lines) {
        size_t end = text.find('\n', pos);
        if (end == std::string::npos) break;
        line = text.substr(pos, end - pos);
        pos = end + 1;
        size_t disc = line.find(" (discriminator");
        if (disc != std::string::npos) line.resize(disc);
        if (line.empty() || line[0] == '?' || line[0] == ':' || line.find(":?") != std::string::npos ||
            (line.size() >= 2 && line.compare(line.size() - 2, 2, ":0") == 0))
            line.clear();
    }
    return lines;
}

} // namespace

// First pass: group frames by module and load each module's symbols. Second: one addr2line run per
// module. Third: build "  [i] 0x... - name+0xoff (file:line)" lines. Frames without a module get
// only their address.
void nameFrames(const RawFrame* frames, int count, char* out, size_t cap, size_t& length)
{
    std::map<std::string, ModuleSymbols> modules;
    std::map<std::string, std::vector<int>> framesOfModule;
    std::vector<std::string> where(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i) {
        std::string module(frames[i].module, strnlen(frames[i].module, sizeof frames[i].module));
        if (module.empty()) continue;
        ModuleSymbols& symbols = modules[module];
        if (!symbols.loaded) readSymbols(module, symbols);
        framesOfModule[module].push_back(i);
    }
    auto relative = [&](const RawFrame& f, uint64_t address) {
        const std::string module(f.module, strnlen(f.module, sizeof f.module));
        // For ET_DYN, symbol values are relative to the load base. Base 0x555555554000 and lookup
        // 0x555555555123 give 0x1123; fixed-address executables keep absolute values.
        return modules[module].positionIndependent ? address - f.base : address;
    };
    for (const auto& [module, indices] : framesOfModule) {
        std::vector<uint64_t> addresses;
        for (int i : indices) addresses.push_back(relative(frames[i], frames[i].lookup));
        std::vector<std::string> lines = lookUpLines(module, addresses);
        for (size_t k = 0; k < indices.size(); ++k) where[static_cast<size_t>(indices[k])] = lines[k];
    }

    std::string text;
    for (int i = 0; i < count; ++i) {
        const RawFrame& f = frames[i];
        char line[64];
        snprintf(line, sizeof line, "  [%d] 0x%016llX", i, static_cast<unsigned long long>(f.address));
        text += line;
        bool named = false;
        if (f.module[0]) {
            const ModuleSymbols& symbols = modules[std::string(f.module, strnlen(f.module, sizeof f.module))];
            const uint64_t lookup = relative(f, f.lookup);
            // upper_bound finds the first function starting after lookup, so the one before it is
            // the only candidate.
            auto it = std::upper_bound(symbols.functions.begin(), symbols.functions.end(), lookup,
                                       [](uint64_t a, const auto& fn) { return a < fn.first; });
            if (it != symbols.functions.begin()) {
                --it;
                // A zero-size symbol is treated as one byte, so only its exact start matches. A
                // function at 0x1100 of size 0x40 matches lookup 0x1123. Its offset uses address
                // rather than lookup: address 0x1124 prints "+0x24".
                if (lookup < it->first + std::max<uint64_t>(it->second.first, 1)) {
                    snprintf(line, sizeof line, "+0x%llX", static_cast<unsigned long long>(relative(f, f.address) - it->first));
                    text += " - " + demangle(it->second.second) + line;
                    named = true;
                }
            }
        }
        const std::string& place = where[static_cast<size_t>(i)];
        if (!place.empty()) {
            text += " (" + place + ")";
        } else if (!named && f.module[0]) {
            snprintf(line, sizeof line, "+0x%llX)", static_cast<unsigned long long>(f.address - f.base));
            text += std::string(" (") + f.module + line;
        }
        text += "\n";
    }
    // The text is cut to cap with no NUL added; length carries its size.
    length = std::min(text.size(), cap);
    memcpy(out, text.data(), length);
}

// --- Helper process ---

namespace {

// Polls the socket, with a timeout only while a report is armed. It reads one framed message at a
// time and acts on its type. It exits when the deadline passes or when the socket fails or closes.
[[noreturn]] void helperMain(int sock, int reportFd, MessageBoxFunction showMessageBox, pid_t parent)
{
    signal(SIGINT, SIG_IGN);   // a Ctrl+C in the terminal reaches the program, which ends us
    signal(SIGPIPE, SIG_IGN);
    bool armed = false;
    long long deadline = 0;
    std::string boxTitle, boxText;
    bool boxPending = false;
    // Shows a box only once per request, since boxPending is cleared whether or not one was shown.
    auto showBox = [&] {
        if (boxPending && showMessageBox) showMessageBox(boxTitle.c_str(), boxText.c_str());
        boxPending = false;
    };
    std::vector<RawFrame> frames;
    // Answers are cut at 32768 bytes by nameFrames.
    std::vector<char> named(32768);
    for (;;) {
        struct pollfd pfd = {sock, POLLIN, 0};
        // The time left is clamped at 0, so a passed deadline gives an immediate timeout;
        // disarmed, poll waits without limit.
        int timeout = armed ? static_cast<int>(std::max(0LL, deadline - monotonicMs())) : -1;
        int ready = poll(&pfd, 1, timeout);
        if (ready < 0 && errno == EINTR) continue;
        if (ready == 0) {
            // The report is stuck (a lock held by a thread that will not run
            // again): end the program, so that the fault cannot hang it. The
            // note goes first, so the report is whole once the program ends.
            static const char kNote[] = "Report cut short: the program did not finish it in time and was ended\n";
            writeAll(reportFd, kNote, sizeof kNote - 1);
            kill(parent, SIGKILL);
            showBox();
            _exit(0);
        }
        uint32_t header[2];
        // A read error or end of file, meaning the program has gone and its end is closed, leaves
        // the loop.
        if (ready < 0 || !readAll(sock, header, sizeof header, -1)) break;
        std::vector<char> payload(header[1]);
        // A payload over 1 MiB also ends the loop.
        if (header[1] > (1u << 20) || !readAll(sock, payload.data(), payload.size(), -1)) break;
        switch (header[0]) {
        case kMsgBegin:
            armed = true;
            // Each kMsgBegin restarts the deadline from now.
            deadline = monotonicMs() + kReportDeadlineMs;
            break;
        case kMsgSymbolise: {
            uint32_t count = 0;
            if (payload.size() >= sizeof count) memcpy(&count, payload.data(), sizeof count);
            // count is clamped to the frames the payload holds. Count 64 with room for 2 frames
            // names 2.
            count = std::min<uint32_t>(count, static_cast<uint32_t>((payload.size() - sizeof count) / sizeof(RawFrame)));
            frames.resize(count);
            if (count) memcpy(frames.data(), payload.data() + sizeof count, count * sizeof(RawFrame));
            size_t length = 0;
            nameFrames(frames.data(), static_cast<int>(count), named.data(), named.size(), length);
            const uint32_t size = static_cast<uint32_t>(length);
            // The u32 size and then the text, matching what askHelperForNames reads.
            if (write(sock, &size, sizeof size) == sizeof size) writeAll(sock, named.data(), length);
            break;
        }
        case kMsgMessageBox: {
            // Two NULs are appended so both parts end even without terminators. The payload "T\0"
            // gives title "T" and empty text.
            payload.push_back(0);
            payload.push_back(0);
            boxTitle = payload.data();
            boxText = payload.data() + boxTitle.size() + 1;
            boxPending = true;
            break;
        }
        // Disarms the deadline; the report finished in time.
        case kMsgEnd:
            armed = false;
            showBox();
            break;
        default:
            break;
        }
    }
    // The program ended.
    showBox();
    _exit(0);
}

} // namespace

// Returns true at once when already started. The socket pair is SOCK_CLOEXEC, so programs started
// later do not inherit it.
bool startCrashHelper(int reportFd, MessageBoxFunction showMessageBox)
{
    if (s_socket >= 0) return true;
    int pair[2];
    if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, pair) != 0) return false;
    // Taken before the fork, so the helper knows which process to kill.
    const pid_t parent = getpid();
    // Flushes stdio before forking, so the child's copies of buffered output are not written a
    // second time.
    fflush(nullptr);
    pid_t pid = fork();
    if (pid < 0) {
        close(pair[0]);
        close(pair[1]);
        return false;
    }
    if (pid == 0) {
        // The helper closes the parent's end, so its reads see end of file once the parent's copy
        // is closed, which happens when the program ends.
        close(pair[0]);
        // Keep only the standard streams (the log), the report and the socket.
        for (int fd = 3; fd < 1024; ++fd)
            if (fd != pair[1] && fd != reportFd) close(fd);
        helperMain(pair[1], reportFd, showMessageBox, parent);
    }
    // The parent drops the helper's end, keeping only its own.
    close(pair[1]);
    s_socket = pair[0];
    s_helperPid = pid;
    return true;
}

} // namespace oscrash
