// The modders' pakTool, run black-box on a fixture archive.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include "fixtures/pak.h"

namespace {

// Counts a child as successful only when it exited normally with status 0, so a child killed by a
// signal is a failure.
bool exitedZero(int status)
{
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// Builds one archive with four entries, checks the tool's list, extract and extract-all output
// against it, then checks two calls that must fail.
TEST(PakTool, ListsAndExtracts)
{
    fx::DataFolder dir;
    // One corpus is the payload of both compressed entries, so each extraction is compared with
    // the same bytes.
    const fx::Bytes big = fx::mixedCorpus(50000, 12);
    // Entry flags pick the method the listing shows: no flag lists as stored, 1 as implode, 4 as
    // deflate and 2 as unknown. Entry 1's info value 6 appears as 0x06.
    dir.write("GAME/LISTLIFE.PAK", fx::makePak({
                                       {.bytes = fx::bytes("stored entry"), .name = "FIRST"},
                                       {.bytes = big, .flag = 1, .info = 6},
                                       {.bytes = big, .flag = 4},
                                       {.bytes = fx::bytes("?"), .flag = 2},
                                   }));
    const std::string tool = VREX_PAKTOOL;
    // The listing is written to list.txt and read back, since the checks search the tool's text
    // output.
    ASSERT_TRUE(exitedZero(fx::runProgram({tool, "list", "GAME/LISTLIFE.PAK"}, dir.str(), (dir.path() / "list.txt").string())));
    const std::string listing = fx::readText(dir.path() / "list.txt");
    EXPECT_NE(listing.find("GAME/LISTLIFE.PAK: 4 entries"), std::string::npos) << listing;
    // Both size columns read 12, the length of the stored text, and the name column shows the
    // entry's name.
    EXPECT_NE(listing.find("    0  stored   0x00  12        12        FIRST"), std::string::npos) << listing;
    EXPECT_NE(listing.find("    1  implode  0x06"), std::string::npos) << listing;
    EXPECT_NE(listing.find("50000"), std::string::npos) << listing;
    EXPECT_NE(listing.find("    2  deflate"), std::string::npos) << listing;
    // The unknown-method entry shows 1 for its one-byte payload in one size column and 0 in the
    // next.
    EXPECT_NE(listing.find("    3  unknown  0x00  1         0"), std::string::npos) << listing;

    // Both compressed entries must decode back to the same corpus, one per method, and
    // SCOPED_TRACE names the index in any failure.
    for (const char* index : {"1", "2"}) {
        SCOPED_TRACE(index);
        ASSERT_TRUE(exitedZero(fx::runProgram({tool, "extract", "GAME/LISTLIFE.PAK", index, "out.bin"}, dir.str())));
        EXPECT_TRUE(fx::readFile(dir.path() / "out.bin") == big);
    }
    // extract-all names each file by its four-digit index under the given folder. The
    // unknown-method entry still yields a file, but an empty one.
    ASSERT_TRUE(exitedZero(fx::runProgram({tool, "extract-all", "GAME/LISTLIFE.PAK", "all"}, dir.str())));
    EXPECT_EQ(fx::readFile(dir.path() / "all/0000.bin"), fx::bytes("stored entry"));
    EXPECT_TRUE(fx::readFile(dir.path() / "all/0003.bin").empty());

    // A missing archive and a negative index must both end in a non-zero exit.
    EXPECT_FALSE(exitedZero(fx::runProgram({tool, "list", "GAME/NOPE.PAK"}, dir.str())));
    EXPECT_FALSE(exitedZero(fx::runProgram({tool, "extract", "GAME/LISTLIFE.PAK", "-1", "x"}, dir.str())));
}

} // namespace
