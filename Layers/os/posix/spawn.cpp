#include "os/spawn.h"

#include <signal.h>
#include <spawn.h>

extern char** environ;

namespace os {

int spawnDetached(const std::string& program, const std::vector<std::string>& args, const std::string& workDir)
{
    std::vector<char*> argv;
    argv.reserve(args.size() + 1);
    for (const std::string& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
    argv.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawnattr_t attr;
    if (int error = posix_spawn_file_actions_init(&actions)) return error;
    if (int error = posix_spawnattr_init(&attr)) {
        posix_spawn_file_actions_destroy(&actions);
        return error;
    }
    int error = 0;
    if (!workDir.empty()) error = posix_spawn_file_actions_addchdir_np(&actions, workDir.c_str());
    // Descriptors the launcher opened (its log, SDL's) stay ours.
    if (!error) error = posix_spawn_file_actions_addclosefrom_np(&actions, 3);
    sigset_t all, none;
    sigfillset(&all);
    sigemptyset(&none);
    if (!error) error = posix_spawnattr_setsigdefault(&attr, &all);
    if (!error) error = posix_spawnattr_setsigmask(&attr, &none);
    // A session of its own: closing the terminal the launcher was started
    // from (its hang-up) does not reach the game.
    if (!error) error = posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSID);
    pid_t pid = 0;
    if (!error) error = posix_spawn(&pid, program.c_str(), &actions, &attr, argv.data(), environ);
    posix_spawnattr_destroy(&attr);
    posix_spawn_file_actions_destroy(&actions);
    return error;
}

} // namespace os
