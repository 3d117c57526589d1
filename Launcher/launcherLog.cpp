#include "launcherApp.h"

#include <cstdarg>
#include <cstdio>
#include <ctime>

#include "data/paths.h"

// The folder, the log and the interface language: all the data-folder and
// settings code needs of the entry, kept apart from the window's state.

int32_t uiLanguageIndex = 0;
const char* const uiLanguageCodes[5] = {"en", "es", "fr", "it", "de"};

static FILE* s_log = nullptr;

// --- Folder and log ---

std::string getAppFolder()
{
    return getProgramFolder().string();
}

void openLauncherLog()
{
    if (s_log) fclose(s_log);
    s_log = fopen((getAppFolder() + "launcher.log").c_str(), "w");
    if (!s_log) return;
    const time_t now = time(nullptr);
    struct tm local {};
    localtime_r(&now, &local);
    char stamp[32];
    strftime(stamp, sizeof(stamp), "%Y-%m-%d %H:%M:%S", &local);
    fprintf(s_log, "=== Launcher started %s\n", stamp);
    fflush(s_log);
}

void launcherLog(const char* format, ...)
{
    if (!s_log) return;
    // One line a call even with several threads: format first, write once.
    char stackBuffer[1024];
    va_list args;
    va_start(args, format);
    va_list copy;
    va_copy(copy, args);
    const int n = vsnprintf(stackBuffer, sizeof(stackBuffer), format, args);
    va_end(args);
    if (n < 0) {
        va_end(copy);
        return;
    }
    std::string line;
    if (static_cast<size_t>(n) < sizeof(stackBuffer)) {
        line.assign(stackBuffer, static_cast<size_t>(n));
    } else {
        line.resize(static_cast<size_t>(n) + 1);
        vsnprintf(line.data(), line.size(), format, copy);
        line.resize(static_cast<size_t>(n));
    }
    va_end(copy);
    line += '\n';
    flockfile(s_log);
    fwrite(line.data(), 1, line.size(), s_log);
    fflush(s_log);
    funlockfile(s_log);
}

void closeLauncherLogForTests()
{
    if (s_log) fclose(s_log);
    s_log = nullptr;
}

int32_t uiLanguageIndexOf(const std::string& code)
{
    for (int32_t i = 0; i < 5; ++i)
        if (code == uiLanguageCodes[i]) return i;
    return 0;
}

