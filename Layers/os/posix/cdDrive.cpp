#include "os/cdDrive.h"

namespace os {

namespace {

// No drive letters here: the CD image and music files are the music's paths.
class NoCdDrives : public CdDriveBackend {
public:
    std::vector<CdDriveInfo> drives() override { return {}; }
    bool sendString(const std::string&, std::string& answer) override
    {
        answer.clear();
        return false;
    }
};

NoCdDrives s_system;
CdDriveBackend* s_backend = nullptr;

} // namespace

CdDriveBackend& cdDriveBackend() { return s_backend ? *s_backend : s_system; }

void setCdDriveBackend(CdDriveBackend* backend) { s_backend = backend; }

} // namespace os
