#pragma once
// Starts another program and lets it run on its own.
#include <string>
#include <vector>

namespace os {

// Runs program with args (args[0] included, no shell) in workDir, with this
// process's environment and only descriptors 0-2, signals at their defaults,
// in a session of its own (no controlling terminal).
// The child is never waited for. Returns 0, or the error number.
int spawnDetached(const std::string& program, const std::vector<std::string>& args, const std::string& workDir);

} // namespace os
