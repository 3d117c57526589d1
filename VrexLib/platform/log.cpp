#include "platform/log.h"

#include <cstdio>
#include <initializer_list>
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

    // A program started with a standard stream closed gets it on /dev/null
    // first: the log must not take descriptor 1 or 2 itself and then be
    // closed again as the copy's source below.
    for (int stream : {STDIN_FILENO, STDOUT_FILENO, STDERR_FILENO}) {
        if (fcntl(stream, F_GETFD) >= 0) continue;
        int devNull = open("/dev/null", stream == STDIN_FILENO ? O_RDONLY : O_WRONLY);
        if (devNull >= 0 && devNull != stream) {
            dup2(devNull, stream);
            close(devNull);
        }
    }

    int fd = open(kLogName, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) return;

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
