#pragma once
// A launcher program folder for one test: getAppFolder points at a fresh
// temporary folder, and the log is written there.
#include <gtest/gtest.h>

#include <string>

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
