#include "platform/log.h"

#include <cstdio>
#include <ctime>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

bool logOpen = false;

static const char* const kLogName = "kesto.log";
static const char* const kPreviousLogName = "kesto.prev.log";

void openLogFile()
{
    if (logOpen) return;
    // rename() replaces an existing target; a missing log is fine.
    rename(kLogName, kPreviousLogName);

    int fd = open(kLogName, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) return;

    // A program started without standard streams gets them on /dev/null
    // first, so that the descriptors below are the right ones.
    if (fcntl(STDOUT_FILENO, F_GETFD) < 0) freopen("/dev/null", "w", stdout);
    if (fcntl(STDERR_FILENO, F_GETFD) < 0) freopen("/dev/null", "w", stderr);

    fflush(stdout);
    fflush(stderr);
    dup2(fd, STDOUT_FILENO);
    dup2(fd, STDERR_FILENO);
    close(fd);

    // Unbuffered: every line reaches the file at once, whole, from any thread.
    setvbuf(stdout, nullptr, _IONBF, 0);
    setvbuf(stderr, nullptr, _IONBF, 0);

    logOpen = true;
    time_t now = time(nullptr);
    char stamp[32];
    printf("=== Kesto log started %s", ctime_r(&now, stamp));
}

void flushLog()
{
    if (!logOpen) return;
    fflush(stdout);
    fflush(stderr);
}
