/*
 * Tests the PAK archive reader against archives built by fx::makePak in a temporary folder that
 * each test sets as dataFolderPath. Archives are written as "NAME.PAK" and asked for as "NAME".
 * The tests pin down several behaviours: each coding flag decodes; missing or malformed entries
 * and unknown flags give a zeroed 4096-byte buffer with a logged warning; sizes follow special
 * rules; loadPakToPtr cuts a copy at the destination's capacity; and fatal errors end the program.
 * A last test serves an archive from a cue/bin image through setupDataFolders instead.
 */
#include "data/pak.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>

#include "data/folders.h"
#include "data/gameFile.h"
#include "data/paths.h"
#include "fixtures/folders.h"
#include "fixtures/pak.h"

namespace {

class PakTest : public ::testing::Test {
protected:
    // The reader looks names up under the global dataFolderPath, given here with a trailing slash.
    // TearDown clears it so that no later test uses this test's folder.
    void SetUp() override { dataFolderPath = data.str() + "/"; }
    void TearDown() override { dataFolderPath.clear(); }

    // The decoded entry as bytes (empty for null), and its buffer size.
    fx::Bytes load(const char* name, int32_t index)
    {
        size_t size = 0;
        // The buffer belongs to the caller and is released with free. A null result becomes an
        // empty vector, which cannot be told apart from an empty entry.
        char* p = loadPak(name, index, &size);
        if (!p)
            return {};
        fx::Bytes out(p, p + size);
        free(p);
        return out;
    }

    fx::DataFolder data;
};

fx::Bytes pattern(size_t n, uint32_t seed = 7)
{
    fx::Bytes b = fx::mixedCorpus(n, seed);
    return b;
}

// Flag 0 is stored, 1 imploded and 4 deflated. Info bits 0x02 and 0x04 pick the window and tree
// count, and 0x01 must still decode. Entry 0 checks that reading entry 1 leaves the table intact.
TEST_F(PakTest, DecodesEveryCoding)
{
    struct Case {
        const char* name;
        int flag;
        uint8_t info;
    };
    const Case cases[] = {
        {"stored", 0, 0},        {"implode 4K two trees", 1, 0x00}, {"implode 8K two trees", 1, 0x02},
        {"implode 4K three trees", 1, 0x04}, {"implode 8K three trees", 1, 0x06}, {"implode info 0x01", 1, 0x01},
        {"deflate", 4, 0},
    };
    const fx::Bytes content = pattern(70000);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        data.write("A.PAK", fx::makePak({{.bytes = fx::bytes("hello")}, {.bytes = content, .flag = c.flag, .info = c.info}}));
        EXPECT_EQ(getPakNumFiles("A"), 2);
        EXPECT_EQ(getPakSize("A", 1), 70000);
        const fx::Bytes got = load("A", 1);
        EXPECT_TRUE(got == content) << fx::hexDiff(content, got);
        EXPECT_EQ(load("A", 0), fx::bytes("hello"));
    }
}

TEST_F(PakTest, FlagWithoutDecoderGivesZeroedDummy)
{
    // None of these flags has a decoder. 0xFF is logged as -1 because the expected line prints the
    // flag as a signed byte.
    const uint8_t flags[] = {2, 3, 0xFF};
    for (uint8_t flag : flags) {
        SCOPED_TRACE(flag);
        data.write("A.PAK", fx::makePak({{.bytes = fx::bytes("payload"), .flag = flag}}));
        fx::LogCapture log;
        // The size reads as 0, yet load returns a 4096-byte zeroed dummy.
        EXPECT_EQ(getPakSize("A", 0), 0);
        const fx::Bytes got = load("A", 0);
        EXPECT_EQ(got, fx::Bytes(4096, 0));
        char line[96];
        snprintf(line, sizeof line, "[PAK] Warning: DOS buffer skipover - unknown compressionFlag %d\n",
                 static_cast<int8_t>(flag));
        EXPECT_TRUE(log.contains(line)) << log.text();

        // A copy through loadPakToPtr copies nothing and still succeeds.
        fx::Bytes dest(16, 0xAA);
        EXPECT_EQ(loadPakToPtr("A", 0, dest.data(), dest.size()), 1);
        EXPECT_EQ(dest, fx::Bytes(16, 0xAA));
    }
}

TEST_F(PakTest, MissingArchive)
{
    fx::LogCapture log;
    // With no file, the count is 0 and the warning reports numFiles=0.
    EXPECT_EQ(getPakNumFiles("NOPE"), 0);
    EXPECT_EQ(getPakSize("NOPE", 0), 0);
    EXPECT_EQ(loadPak("NOPE", 0), nullptr);
    fx::Bytes dest(8, 0xAA);
    EXPECT_EQ(loadPakToPtr("NOPE", 0, dest.data(), dest.size()), 0);
    EXPECT_EQ(dest, fx::Bytes(8, 0xAA));
    const std::string text = log.text();
    EXPECT_NE(text.find("[PAK] Warning: DOS buffer skipover - getPakSize index 0 for 'NOPE' (numFiles=0)\n"),
              std::string::npos);
    EXPECT_NE(text.find("[PAK] Warning: DOS buffer skipover - loadPak index 0 for 'NOPE' (numFiles=0)\n"),
              std::string::npos);
}

TEST_F(PakTest, NumFiles)
{
    data.write("THREE.PAK", fx::makePak({{.bytes = fx::bytes("a")}, {.bytes = fx::bytes("b")}, {.bytes = fx::bytes("c")}}));
    // Byte 4 holds the first offset. Three 4-byte slots from byte 4 end at 16, and the count works
    // out as 16 / 4 - 1 = 3.
    EXPECT_EQ(fx::readFile(data.path() / "THREE.PAK")[4], 16);
    EXPECT_EQ(getPakNumFiles("THREE"), 3);
    data.write("SHORT.PAK", fx::Bytes{0, 0, 0, 0, 8, 0});
    EXPECT_EQ(getPakNumFiles("SHORT"), 0);
    data.write("ZERO.PAK", fx::Bytes(8, 0));   // first offset 0: no entries, not -1
    EXPECT_EQ(getPakNumFiles("ZERO"), 0);
    // A first offset past the end: only the slots the file holds count.
    data.write("HUGE.PAK", fx::Bytes{0, 0, 0, 0, 0xF0, 0xFF, 0xFF, 0x7F, 0, 0, 0, 0, 0, 0, 0, 0});
    fx::LogCapture log;
    EXPECT_EQ(getPakNumFiles("HUGE"), 3);
    EXPECT_TRUE(log.contains("[PAK] HUGE: first offset 2147483632 does not fit the file (16 bytes), taking 3 entries\n"))
        << log.text();
}

TEST_F(PakTest, HeaderFields)
{
    data.write("A.PAK", fx::makePak({
                            {.bytes = fx::bytes("extra"), .extraHeaderSize = 12},
                            {.bytes = fx::bytes("named"), .name = "BODY.DAT"},
                            {.bytes = fx::bytes("both"), .flag = 1, .info = 4, .name = "X", .extraHeaderSize = 4},
                        }));
    EXPECT_EQ(load("A", 0), fx::bytes("extra"));
    EXPECT_EQ(load("A", 1), fx::bytes("named"));
    EXPECT_EQ(load("A", 2), fx::bytes("both"));
    PakEntryHeader h;
    // This call returns a status and fills the header on success; nameLength counts the
    // one-character name "X".
    ASSERT_EQ(readPakEntryHeader("A", 2, h), PakEntryStatus::ok);
    EXPECT_EQ(h.compressionFlag, 1);
    EXPECT_EQ(h.info, 4);
    EXPECT_EQ(h.nameLength, 1);
    EXPECT_EQ(h.uncompressedSize, 4u);
}

TEST_F(PakTest, SizeRule)
{
    // compressedSize 0 in a stored entry: 4,096 bytes from the data position.
    data.write("A.PAK", fx::makePak({{.bytes = fx::bytes("abc"), .compressedSize = 0}}));
    // A compressedSize of 0 in a stored entry makes the size 4096. Here 3 real bytes are followed
    // by 4093 zeros, since the file ends there.
    EXPECT_EQ(getPakSize("A", 0), 4096);
    fx::Bytes got = load("A", 0);
    ASSERT_EQ(got.size(), 4096u);
    EXPECT_EQ(fx::Bytes(got.begin(), got.begin() + 3), fx::bytes("abc"));
    EXPECT_EQ(fx::Bytes(got.begin() + 3, got.end()), fx::Bytes(4093, 0));

    // uncompressedSize past 16 MiB in an imploded entry: 4,096 decoded bytes.
    const fx::Bytes content = pattern(5000);
    // 16777217 is 16 MiB plus one byte. Any size past 16 MiB gives 4096, and decoding stops after
    // the first 4096 bytes of the 5000.
    data.write("B.PAK", fx::makePak({{.bytes = content, .flag = 1, .info = 6, .uncompressedSize = 16777217}}));
    EXPECT_EQ(getPakSize("B", 0), 4096);
    got = load("B", 0);
    EXPECT_EQ(got, fx::Bytes(content.begin(), content.begin() + 4096));
}

TEST_F(PakTest, IndexPastTableReadsOn)
{
    // Quirk: index 2 of a two-entry archive takes the first word of entry 0's
    // header (0) as its offset, so the file's start is read as a header.
    data.write("A.PAK", fx::makePak({{.bytes = fx::bytes("one")}, {.bytes = fx::bytes("two")}}));
    fx::LogCapture log;
    // Two slots end at byte 12, so slot 2 is the first word of entry 0's header, its extra size of
    // 0. Offset 0 makes the reader parse byte 0 as a header, whose compressedSize field at byte 4
    // is offset[0] = 12.
    EXPECT_EQ(getPakSize("A", 2), 12);   // "compressedSize" = offset[0]
    EXPECT_TRUE(log.contains("[PAK] Warning: DOS buffer skipover - getPakSize index 2 for 'A' (numFiles=2)\n"));
    EXPECT_EQ(load("A", 2).size(), 12u);
}

TEST_F(PakTest, EntryMissingCases)
{
    const fx::Bytes good = fx::makePak({{.bytes = fx::bytes("data")}});
    // Returns a copy of the good archive with one value written over it at the given byte
    // position.
    auto with32 = [&](size_t at, uint32_t v) {
        fx::Bytes b = good;
        memcpy(&b[at], &v, 4);
        return b;
    };
    auto with16 = [&](size_t at, int16_t v) {
        fx::Bytes b = good;
        memcpy(&b[at], &v, 2);
        return b;
    };
    struct Case {
        const char* name;
        fx::Bytes file;
        int32_t index;
    };
    // Entry 0's header starts at 8: extra @8, sizes @12/@16, flag @20, info @21, nameLength @22.
    const Case cases[] = {
        {"negative index", good, -1},
        {"very negative index", good, -0x40000000},
        {"offset slot past the end", good, 1000},
        {"entry offset past the end", with32(4, 0x7FFFFFF0), 0},
        {"entry offset in the last bytes", with32(4, static_cast<uint32_t>(good.size() - 2)), 0},
        {"extra header past the end", with32(8, 0xFFFFFFF0), 0},
        {"negative name length", with16(22, -8), 0},
        {"name past the end", with16(22, 5000), 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        data.write("A.PAK", c.file);
        fx::LogCapture log;
        // Every malformed case expects the same outcome: size 0, the 4096-byte zeroed dummy, a
        // "treated as missing" log line and the missing status.
        EXPECT_EQ(getPakSize("A", c.index), 0);
        EXPECT_EQ(load("A", c.index), fx::Bytes(4096, 0));
        EXPECT_TRUE(log.contains("treated as missing")) << log.text();
        PakEntryHeader h;
        EXPECT_EQ(readPakEntryHeader("A", c.index, h), PakEntryStatus::missing);
    }
}

TEST_F(PakTest, ShortDataIsZeroFilled)
{
    // The header promises more bytes than the file holds.
    data.write("A.PAK", fx::makePak({{.bytes = fx::bytes("abcd"), .compressedSize = 10}}));
    fx::LogCapture log;
    EXPECT_EQ(load("A", 0), (fx::Bytes{'a', 'b', 'c', 'd', 0, 0, 0, 0, 0, 0}));
    EXPECT_TRUE(log.contains("[PAK] A: entry 0 data cut short (4 of 10 bytes), the rest is zero\n"));

    // A deflate stream cut in half: the decoded start, then zeros.
    const fx::Bytes content = pattern(20000);
    fx::Bytes stream = fx::deflateRaw(content);
    // The entry keeps content's size but holds only the first half of the deflate stream.
    stream.resize(stream.size() / 2);
    data.write("B.PAK", fx::makePak({{.bytes = content, .flag = 4, .stored = stream}}));
    const fx::Bytes got = load("B", 0);
    ASSERT_EQ(got.size(), content.size());
    size_t same = 0;
    while (same < got.size() && got[same] == content[same])
        ++same;
    // The decoded prefix must be long and also incomplete. From 64 bytes past the first mismatch
    // to the end, every byte must be zero.
    EXPECT_GT(same, 1000u);
    EXPECT_LT(same, content.size());
    EXPECT_EQ(fx::Bytes(got.begin() + same + 64, got.end()), fx::Bytes(got.size() - same - 64, 0));
}

TEST_F(PakTest, LoadPakToPtrBounds)
{
    const fx::Bytes content = pattern(64768);
    data.write("A.PAK", fx::makePak({{.bytes = content}}));
    // 300 extra bytes of 0xAA must survive, so nothing is written past the entry's 64768 bytes.
    fx::Bytes dest(65068, 0xAA);
    EXPECT_EQ(loadPakToPtr("A", 0, dest.data(), dest.size()), 1);
    EXPECT_TRUE(std::equal(content.begin(), content.end(), dest.begin()));
    EXPECT_EQ(fx::Bytes(dest.begin() + 64768, dest.end()), fx::Bytes(300, 0xAA));

    // Safety: an entry larger than the destination is cut at its capacity.
    fx::Bytes small(1000 + 16, 0xAA);
    fx::LogCapture log;
    EXPECT_EQ(loadPakToPtr("A", 0, small.data(), 1000), 1);
    EXPECT_TRUE(std::equal(small.begin(), small.begin() + 1000, content.begin()));
    EXPECT_EQ(fx::Bytes(small.begin() + 1000, small.end()), fx::Bytes(16, 0xAA));
    EXPECT_TRUE(log.contains("[PAK] A: entry 0 has 64768 bytes, the destination holds 1000; copy cut\n"));
}

TEST_F(PakTest, LoadFile)
{
    data.write("VARS.KVD", fx::bytes("0123456789"));
    // Loads the whole file into a buffer the caller frees and sets the global loadedFileSize.
    char* p = loadFileOrFatal("VARS.KVD");
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(loadedFileSize, 10);
    EXPECT_EQ(memcmp(p, "0123456789", 10), 0);
    free(p);
}

TEST_F(PakTest, FatalFileErrorEndsTheProgram)
{
    // Each call runs in a death-test child, which must exit with code 1 when the file is missing.
    EXPECT_EXIT(loadPakOrFatal("NOPE", 0), ::testing::ExitedWithCode(1), "");
    EXPECT_EXIT(loadFileOrFatal("NOPE.KVD"), ::testing::ExitedWithCode(1), "");

    char text[512];
    // The function gets no buffer size, so the tests give it 512 bytes. The 600-character name is
    // cut to 511 characters plus the terminator.
    formatFatalFileError("LISTBODY", text);
    EXPECT_STREQ(text, "A file of the game is missing or cannot be read: LISTBODY\n\nCheck the game folder chosen in the "
                       "launcher.");
    const std::string longName(600, 'N');
    formatFatalFileError(longName.c_str(), text);
    EXPECT_EQ(strlen(text), 511u);
}

TEST(PakOnCdImage, EntriesComeFromTheImage)
{
    // The third game as a cue/bin image: the archive is served from memory.
    fx::DataFolder program, data;
    const fx::Bytes big = pattern(100000, 3);
    fx::GameLayout game;
    // Series 2 with the "nctv3" key is the third game. Entries 1 and 2 hold the same 100000 bytes,
    // one imploded with info 6 and one deflated.
    game.series = 2;
    game.files = {{"LISTLIFE.PAK", fx::makePak({{.bytes = fx::bytes("stored")},
                                                 {.bytes = big, .flag = 1, .info = 6},
                                                 {.bytes = big, .flag = 4}})}};
    fx::makeImageFolder(data.path(), game);
    setProgramFolderForTests(program.path());
    const std::string dataArg = data.str();
    const char* argv[] = {"Kesto", "--game", "nctv3", "--data", dataArg.c_str()};
    setupDataFolders(5, const_cast<char**>(argv));

    EXPECT_EQ(getPakNumFiles("LISTLIFE"), 3);
    EXPECT_EQ(getPakSize("LISTLIFE", 1), 100000);
    for (int32_t index : {1, 2}) {
        size_t size = 0;
        char* p = loadPak("LISTLIFE", index, &size);
        ASSERT_NE(p, nullptr);
        EXPECT_TRUE(fx::Bytes(p, p + size) == big);
        free(p);
    }
    fx::LogCapture log;
    size_t size = 0;
    // Slot 4000 lies at byte 4 + 4000 * 4, past the archive's end.
    char* p = loadPak("LISTLIFE", 4000, &size);   // its offset slot lies past the end
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(fx::Bytes(p, p + size), fx::Bytes(4096, 0));
    free(p);
    EXPECT_TRUE(log.contains("treated as missing"));
}

} // namespace
