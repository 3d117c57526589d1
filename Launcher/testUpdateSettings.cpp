// Test build only: the updater asks a release service of the test's own,
// LAUNCHER_TEST_UPDATE_ADDRESS (owner "o", repository "r"), with the key
// LAUNCHER_TEST_UPDATE_KEY; without one it asks a closed local port, so a
// test never reaches any other address.
#include <cstdlib>
#include <string>

#include "updater.h"

namespace {

struct TestUpdateSettings {
    TestUpdateSettings()
    {
        const char* address = std::getenv("LAUNCHER_TEST_UPDATE_ADDRESS");
        const char* key = std::getenv("LAUNCHER_TEST_UPDATE_KEY");
        UpdateSettings& s = updateSettings();
        s.apiAddress = s.webAddress = address ? address : "https://127.0.0.1:1";
        s.owner = "o";
        s.repository = "r";
        if (key) s.publicKey = key;
        s.checkSeconds = 5;
        s.downloadSeconds = 10;
    }
};

const TestUpdateSettings s_testUpdateSettings;

} // namespace
