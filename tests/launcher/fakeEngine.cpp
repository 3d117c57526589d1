// Stands in for the engine program: writes what it was started with to
// $FAKE_ENGINE_OUT (arguments, working folder, open descriptors), then sleeps
// $FAKE_ENGINE_SLEEP seconds, or less: it ends once the folder of its record
// is gone. The launcher starts it in a session of its own, out of reach of
// the test's process group, and it holds the test's output open: so it ends
// with the test's temporary folder, not seconds later.
#include <dirent.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>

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

    const std::string record = out;
    const size_t slash = record.find_last_of('/');
    const std::string folder = slash == std::string::npos ? "." : record.substr(0, slash + 1);
    const char* seconds = getenv("FAKE_ENGINE_SLEEP");
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(seconds ? atoi(seconds) : 3);
    while (std::chrono::steady_clock::now() < end && access(folder.c_str(), F_OK) == 0)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    return 0;
}
