// Stands in for the engine program: writes what it was started with to
// $FAKE_ENGINE_OUT (arguments, working folder, open descriptors), then sleeps.
#include <dirent.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

int main(int argc, char** argv)
{
    const char* out = getenv("FAKE_ENGINE_OUT");
    if (!out) return 2;
    // Listed before our own file is opened.
    std::string fds;
    if (DIR* dir = opendir("/proc/self/fd")) {
        const int own = dirfd(dir);
        while (dirent* entry = readdir(dir)) {
            if (entry->d_name[0] == '.' || atoi(entry->d_name) == own) continue;
            fds += std::string(entry->d_name) + " ";
        }
        closedir(dir);
    }
    char cwd[4096] = "";
    if (!getcwd(cwd, sizeof(cwd))) cwd[0] = 0;
    const std::string temp = std::string(out) + ".tmp";
    FILE* file = fopen(temp.c_str(), "w");
    if (!file) return 3;
    for (int i = 0; i < argc; ++i) fprintf(file, "arg %s\n", argv[i]);
    fprintf(file, "cwd %s\nfds %s\n", cwd, fds.c_str());
    fclose(file);
    rename(temp.c_str(), out);
    const char* seconds = getenv("FAKE_ENGINE_SLEEP");
    sleep(seconds ? static_cast<unsigned>(atoi(seconds)) : 3);
    return 0;
}
