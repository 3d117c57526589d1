/*
 * Runs the lifegen program as a child process against archives built in a scratch folder. One test
 * checks the generated native sources, the reference table, the dump and the log. Another checks
 * that it finds the game in both a plain copy and a CD image folder. The last checks that it exits
 * nonzero on input it cannot use.
 */
#include <gtest/gtest.h>

#include <string>

#include "fixtures/lifeAsm.h"
#include "fixtures/folders.h"
#include "fixtures/support.h"

namespace {

TEST(LifeGen, WritesSourcesAndDumpFromAnArchive)
{
    fx::DataFolder data;
    // Two entries, the second a READ with two operands; the checks below find a third operand of
    // -1 in both the native call and the dump.
    data.write("in/LISTLIFE.PAK", fx::makeLifePak(".entry 0; END; .entry 1; READ 1, 2; END", 1));
    const std::string out = data.str() + "/out";
    const int status = fx::runProgram({LIFEGEN_PATH, "--pak", data.str() + "/in/LISTLIFE.PAK", "--game-id", "1",
                                       "--out", out, "--dump"},
                                      "", data.str() + "/log.txt");
    EXPECT_EQ(status, 0) << fx::readText(data.path() / "log.txt");
    const std::string source = fx::readText(data.path() / "out/nativeLifeScripts_generated.cpp");
    EXPECT_NE(source.find("static void nativeLife_1(int lifeNum, bool callFoundLife)\n"), std::string::npos);
    EXPECT_NE(source.find("    life_Read(1, 2, -1);\n"), std::string::npos);   // the later games' layout
    EXPECT_NE(fx::readText(data.path() / "out/nativeLifeReference_generated.cpp").find("    {1, kLife1},\n"),
              std::string::npos);
    EXPECT_NE(fx::readText(data.path() / "out/LISTLIFE_dump.txt").find("/* 0000 */ READ(type=1, index=2, voc=-1);\n"),
              std::string::npos);
    // The count of 2 matches the archive's two entries.
    EXPECT_NE(fx::readText(data.path() / "log.txt").find("[LIFE] Generated 2 native life scripts to " + out),
              std::string::npos);
}

TEST(LifeGen, FindsTheGameInADataFolderOrItsCdImage)
{
    const fx::GameLayout game{0, false, {{"LISTLIFE.PAK", fx::makeLifePak(".entry 0; MESSAGE 3; END")}}};
    fx::DataFolder data;
    const std::filesystem::path plain = fx::makePlainCopy(data.path() / "plain", game);
    const std::filesystem::path image = fx::makeImageFolder(data.path() / "image", game);
    for (const std::filesystem::path& folder : {plain, image}) {
        const std::string out = data.str() + "/out";
        // Clearing the output first means each folder's check sees only files from its own run.
        std::filesystem::remove_all(out);
        const int status = fx::runProgram({LIFEGEN_PATH, "--data", folder.string(), "--out", out}, data.str(),
                                          data.str() + "/log.txt");
        EXPECT_EQ(status, 0) << fx::readText(data.path() / "log.txt");
        EXPECT_NE(fx::readText(data.path() / "out/nativeLifeScripts_generated.cpp").find("    life_Message(3);\n"),
                  std::string::npos)
            << folder;
    }
}

TEST(LifeGen, RefusesWhatItCannotRead)
{
    fx::DataFolder data;
    // The pak path names no existing file, so lifegen must exit nonzero and log why; an unknown
    // option must also fail.
    EXPECT_NE(fx::runProgram({LIFEGEN_PATH, "--pak", data.str() + "/LISTLIFE.PAK"}, "", data.str() + "/log.txt"), 0);
    EXPECT_NE(fx::readText(data.path() / "log.txt").find("not a file named LISTLIFE.PAK"), std::string::npos);
    EXPECT_NE(fx::runProgram({LIFEGEN_PATH, "--bogus"}, "", data.str() + "/log.txt"), 0);
}

} // namespace
