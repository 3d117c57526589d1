#pragma once
// Physical CD drives: the drive list (letter, type, volume label) and the
// string commands that play a disc's audio tracks. The POSIX build has no
// game CD drive: it lists none and refuses every command. Tests put a
// scripted drive in its place.
#include <string>
#include <vector>

namespace os {

struct CdDriveInfo {
    char letter = 0;
    bool isCdRom = false;
    std::string label;   // volume label
};

class CdDriveBackend {
public:
    virtual ~CdDriveBackend() = default;
    virtual std::vector<CdDriveInfo> drives() = 0;
    // One command ("open d: type cdaudio alias cdaudio", "play cdaudio from
    // 5 to 6", ...); true on success, with the device's answer in answer.
    virtual bool sendString(const std::string& command, std::string& answer) = 0;
};

// The backend in use: the system's unless a test set one.
CdDriveBackend& cdDriveBackend();
// Test seam: null restores the system's backend.
void setCdDriveBackend(CdDriveBackend* backend);

} // namespace os
