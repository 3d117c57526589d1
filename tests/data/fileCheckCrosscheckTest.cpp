// The CRC-32 the game-file check lists, against gzip's and 7-Zip's.
#include "data/fileCheck.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>

#include "cdImage.h"
#include "data/folders.h"
#include "pak.h"
#include "support.h"

namespace fs = std::filesystem;

namespace {

// First line of a shell command's output.
std::string runShell(const std::string& command)
{
    // Gathers all of the command's output; if popen fails, the result is empty, and the sscanf
    // checks below then fail.
    std::string out;
    if (FILE* p = popen(command.c_str(), "r")) {
        char buffer[512];
        while (fgets(buffer, sizeof buffer, p))
            out += buffer;
        pclose(p);
    }
    return out;
}

TEST(FileCheckCrosscheck, ListedCrcMatchesGzipAnd7Zip)
{
    FX_NEED_TOOL(fx::hasTool("gzip"), "gzip");
    FX_NEED_TOOL(fx::hasTool("7zz"), "7zz");
    fx::DataFolder data;
    const fx::Bytes objects = fx::mixedCorpus(70000, 7);
    data.write("OBJETS.KVD", objects);
    // The recorded size of 1 and CRC of 2 cannot match, so the file is reported as unmatched, and
    // its report line carries the measured size and CRC-32.
    KnownFile row = {"OBJETS.KVD", 1, 2, true};   // recorded values the file does not have
    setKnownFileTablesForTests({{&row, 1}});
    FileCheckSource source;
    source.folder = data.path();
    FileCheckCache cache;
    const FileCheckResult result = checkGameFiles({source}, cache);
    // The real tables are restored before any ASSERT can return early, so a failure here cannot
    // leave the test table installed for later tests.
    setKnownFileTablesForTests({});
    ASSERT_EQ(result.unmatchedFiles.size(), 1u);
    unsigned size = 0, crc = 0;
    // An unmatched line reads "NAME size 0xCRC", with the CRC as eight hex digits.
    ASSERT_EQ(sscanf(result.unmatchedFiles[0].c_str(), "OBJETS.KVD %u 0x%08X", &size, &crc), 2);
    EXPECT_EQ(size, objects.size());

    {
        const fs::path path = data.path() / "OBJETS.KVD";
        // -k keeps OBJETS.KVD for the 7-Zip check, and -f replaces any .gz left from an earlier
        // run.
        runShell("gzip -k -f '" + path.string() + "'");
        // method crc date time compressed uncompressed ratio name
        const std::string listing = runShell("gzip -lv '" + path.string() + ".gz' | sed -n 2p");
        char method[16] = {};
        unsigned gzipCrc = 0;
        ASSERT_EQ(sscanf(listing.c_str(), "%15s %x", method, &gzipCrc), 2) << listing;
        EXPECT_EQ(crc, gzipCrc) << listing;
    }
    {
        const std::string listing =
            runShell("7zz h -scrcCRC32 '" + (data.path() / "OBJETS.KVD").string() + "' | grep 'CRC32  for data'");
        unsigned sevenZipCrc = 0;
        // A space in a scanf format matches any run of whitespace, so this also accepts the two
        // spaces that grep looks for.
        ASSERT_EQ(sscanf(listing.c_str(), "CRC32 for data: %X", &sevenZipCrc), 1) << listing;
        EXPECT_EQ(crc, sevenZipCrc) << listing;
    }
}

} // namespace
