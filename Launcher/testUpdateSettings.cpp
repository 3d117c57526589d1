// Test build only: the updater asks a release service of the test's own,
// LAUNCHER_TEST_UPDATE_ADDRESS (owner "o", repository "r"), with the key
// LAUNCHER_TEST_UPDATE_KEY and the certificate LAUNCHER_TEST_UPDATE_CA;
// without an address it asks a closed local port, so a test never reaches
// any other address.
#include <cstdlib>
#include <string>

#include "updater.h"

namespace {

struct TestUpdateSettings {
    TestUpdateSettings()
    {
        const char* address = std::getenv("LAUNCHER_TEST_UPDATE_ADDRESS");
        const char* key = std::getenv("LAUNCHER_TEST_UPDATE_KEY");
        const char* ca = std::getenv("LAUNCHER_TEST_UPDATE_CA");
        UpdateSettings& s = updateSettings();
        s.apiAddress = s.webAddress = address ? address : "https://127.0.0.1:1";
        s.owner = "o";
        s.repository = "r";
        if (key) s.publicKey = key;
        if (ca) s.caFile = ca;
        // Limits on a hang, with room for a busy machine.
        s.checkSeconds = 60;
        s.downloadSeconds = 60;
    }
};

const TestUpdateSettings s_testUpdateSettings;

} // namespace
