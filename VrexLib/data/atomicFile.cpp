#include "data/atomicFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>

namespace fs = std::filesystem;

namespace {

struct InjectedFault {
    AtomicFileStep step = AtomicFileStep::Open;
    int countdown = 0;   // 0: none armed
    int error = 0;
};
InjectedFault s_fault;

// True (errno set) where a test made this step fail now.
bool injected(AtomicFileStep step)
{
    if (s_fault.countdown == 0 || s_fault.step != step || --s_fault.countdown != 0)
        return false;
    errno = s_fault.error;
    return true;
}

// Writes all bytes, resuming after a signal or a partial write.
bool writeAll(int fd, std::string_view content)
{
    while (!content.empty()) {
        if (injected(AtomicFileStep::Write))
            return false;
        const ssize_t n = ::write(fd, content.data(), content.size());
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        content.remove_prefix(size_t(n));
    }
    return true;
}

void syncFolder(const fs::path& folder)
{
    // Makes the rename itself durable; a file system that cannot sync a
    // folder still has the new file in place, so failure is not reported.
    const int fd = ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
}

} // namespace

void failAtomicFileStep(AtomicFileStep step, int nth, int error)
{
    s_fault = {step, nth > 0 ? nth : 0, error};
}

bool writeFileAtomically(const fs::path& path, std::string_view content)
{
    fs::path target = path;
    struct stat st {};
    if (::lstat(path.c_str(), &st) == 0 && S_ISLNK(st.st_mode)) {
        std::error_code ec;
        const fs::path linked = fs::canonical(path, ec);
        if (!ec)
            target = linked;
    }
    const bool exists = ::stat(target.c_str(), &st) == 0;
    if (exists && !S_ISREG(st.st_mode)) {
        errno = S_ISDIR(st.st_mode) ? EISDIR : EINVAL;
        return false;
    }

    // A temporary file left by a crash is replaced; one made anew, so that
    // nothing already at that name (a link) receives the bytes.
    const fs::path temp = target.string() + ".tmp";
    ::unlink(temp.c_str());
    const int fd = injected(AtomicFileStep::Open) ? -1 : ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0)
        return false;
    bool ok = true;
    if (exists)
        ok = ::fchmod(fd, st.st_mode & 07777) == 0;   // the file keeps its permissions
    ok = ok && writeAll(fd, content);
    ok = ok && !injected(AtomicFileStep::Sync) && ::fsync(fd) == 0;
    int savedErrno = errno;
    const bool closed = ::close(fd) == 0 && !injected(AtomicFileStep::Close);
    if (!closed && ok) {
        ok = false;
        savedErrno = errno;
    }
    if (ok && (injected(AtomicFileStep::Rename) || ::rename(temp.c_str(), target.c_str()) != 0)) {
        ok = false;
        savedErrno = errno;
    }
    if (!ok) {
        ::unlink(temp.c_str());
        errno = savedErrno;
        return false;
    }
    syncFolder(target.parent_path());
    return true;
}
