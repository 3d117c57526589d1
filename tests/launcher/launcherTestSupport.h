#pragma once
// A launcher program folder for one test: getAppFolder points at a fresh
// temporary folder, and the log is written there.
#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "data/paths.h"
#include "dataFolders.h"
#include "launcherApp.h"
#include "support.h"

class LauncherFolderTest : public testing::Test {
protected:
    fx::DataFolder app;
    void SetUp() override
    {
        setProgramFolderForTests(app.path());
        setDataFolderDebugMode(false);
        uiLanguageIndex = 0;
        openLauncherLog();
    }
    void TearDown() override
    {
        closeLauncherLogForTests();
        setProgramFolderForTests({});
        setDataFolderDebugMode(false);
    }
    std::string log() { return fx::readText(app.path() / "launcher.log"); }
    bool logHas(const std::string& line) { return log().find(line + "\n") != std::string::npos; }
};

// A first-game data folder whose options file lives in the program's user folder.
class GameConfigFile : public LauncherFolderTest {
protected:
    fx::DataFolder data;
    std::string folder;
    std::filesystem::path cfg;
    void SetUp() override
    {
        LauncherFolderTest::SetUp();
        data.write("LISTBOD2.PAK", "x");   // a copy of the first game's data
        folder = data.str();
        cfg = app.path() / "UserData" / "nctv_remaster.cfg";
    }
    std::vector<std::string> lines()
    {
        std::vector<std::string> out;
        std::istringstream in(fx::readText(cfg));
        for (std::string line; std::getline(in, line);) out.push_back(line);
        return out;
    }
};
