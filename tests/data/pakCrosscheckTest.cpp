// Independent checks of the PAK codecs: our implode encoder's streams, wrapped
// in a one-entry ZIP, must give the input back through Info-ZIP's unzip and
// 7-Zip, and our decoder must give the same bytes; raw deflate streams cut out
// of gzip's output must decode to the original. The modders' pakTool lists and
// extracts a fixture archive.
#include <gtest/gtest.h>

#include <cstdlib>
#include <random>
#include <sys/wait.h>
#include <unistd.h>

#include "data/explode.h"
#include "fixtures/pak.h"

namespace {

std::string findTool(const char* name)
{
    for (const char* dir : {"/usr/bin/", "/usr/local/bin/", "/bin/"}) {
        const std::string path = std::string(dir) + name;
        if (access(path.c_str(), X_OK) == 0)
            return path;
    }
    return {};
}

bool exitedZero(int status)
{
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

fx::Bytes ourExplode(const fx::Bytes& stream, size_t size, uint8_t info)
{
    fx::Bytes out(size, 0);
    explodePakEntry(stream.data(), out.data(), static_cast<uint32_t>(stream.size()), static_cast<int32_t>(size), info);
    return out;
}

struct ImplodeCase {
    const char* name;
    fx::Bytes input;
    fx::ImplodeOptions options;
};

std::vector<ImplodeCase> implodeCases()
{
    std::vector<uint64_t> skewed256(256), skewed64(64);
    for (size_t i = 0; i < 256; ++i)
        skewed256[i] = uint64_t(1) << std::min<size_t>(i / 8, 31);
    for (size_t i = 0; i < 64; ++i)
        skewed64[i] = uint64_t(1) << std::min<size_t>(i / 2, 31);
    const fx::ImplodeTrees longTrees{.literal = fx::limitedCodeLengths(skewed256),
                                     .length = fx::limitedCodeLengths(skewed64),
                                     .distance = fx::limitedCodeLengths(skewed64)};
    fx::Bytes leadingZeros(3000, 0);
    const fx::Bytes tail = fx::mixedCorpus(3000, 4);
    leadingZeros.insert(leadingZeros.end(), tail.begin(), tail.end());
    std::mt19937 rng(5);
    fx::Bytes noise(20000);
    for (uint8_t& b : noise)
        b = static_cast<uint8_t>(rng());
    return {
        {"short text", fx::bytes("It was a dark and stormy night; the rain fell in torrents, it was dark."), {}},
        {"mixed 200 KiB", fx::mixedCorpus(200 * 1024, 2), {}},
        {"long codes", fx::mixedCorpus(50000, 3), {.trees = longTrees}},
        {"matches before the start", leadingZeros, {.zerosBeforeStart = true}},
        {"noise", noise, {}},
    };
}

TEST(PakCrosscheck, ImplodeAgainstUnzipAnd7zip)
{
    const std::string unzip = findTool("unzip");
    const std::string sevenZip = findTool("7zz");
    if (unzip.empty() && sevenZip.empty())
        GTEST_SKIP() << "neither unzip nor 7zz is installed";
    fx::DataFolder dir;
    for (uint8_t info : {0x00, 0x02, 0x04, 0x06})
        for (const ImplodeCase& c : implodeCases()) {
            SCOPED_TRACE(testing::Message() << c.name << ", info " << int(info));
            const fx::Bytes stream = fx::implode(c.input, info, c.options);
            const fx::Bytes ours = ourExplode(stream, c.input.size(), info);
            EXPECT_TRUE(ours == c.input) << fx::hexDiff(c.input, ours);
            dir.write("t.zip", fx::zipImploded(stream, info, c.input));
            if (!unzip.empty()) {
                const int status = fx::runProgram({unzip, "-p", "t.zip"}, dir.str(), (dir.path() / "unzip.out").string());
                EXPECT_TRUE(exitedZero(status)) << "unzip status " << status;
                EXPECT_TRUE(fx::readFile(dir.path() / "unzip.out") == c.input) << "unzip disagrees";
            }
            if (!sevenZip.empty()) {
                const int status =
                    fx::runProgram({sevenZip, "e", "-so", "t.zip"}, dir.str(), (dir.path() / "7z.out").string());
                EXPECT_TRUE(exitedZero(status)) << "7zz status " << status;
                // 7zz -so writes its messages to standard error, which shares the file; the data comes first.
                const fx::Bytes got = fx::readFile(dir.path() / "7z.out");
                EXPECT_TRUE(got.size() >= c.input.size() && std::equal(c.input.begin(), c.input.end(), got.begin()))
                    << "7zz disagrees";
            }
        }
}

TEST(PakCrosscheck, DeflateFromGzip)
{
    const std::string gzip = findTool("gzip");
    if (gzip.empty())
        GTEST_SKIP() << "gzip is not installed";
    fx::DataFolder dir;
    const fx::Bytes inputs[] = {fx::bytes("hello, hello, hello"), fx::mixedCorpus(300 * 1024, 8), fx::Bytes(1, 0)};
    for (const fx::Bytes& input : inputs) {
        SCOPED_TRACE(input.size());
        dir.write("in.bin", input);
        ASSERT_TRUE(exitedZero(fx::runProgram({gzip, "-n", "-9", "-c", "in.bin"}, dir.str(), (dir.path() / "in.gz").string())));
        const fx::Bytes gz = fx::readFile(dir.path() / "in.gz");
        ASSERT_GT(gz.size(), 18u);
        const fx::Bytes raw(gz.begin() + 10, gz.end() - 8);   // no header, no trailer
        fx::Bytes out(input.size() + 8, 0xAA);
        inflatePakEntry(raw.data(), out.data(), static_cast<int32_t>(raw.size()), static_cast<int32_t>(input.size()));
        EXPECT_TRUE(std::equal(input.begin(), input.end(), out.begin()));
        EXPECT_EQ(fx::Bytes(out.end() - 8, out.end()), fx::Bytes(8, 0xAA));
    }
}

#ifdef VREX_PAKTOOL
TEST(PakCrosscheck, PakToolListsAndExtracts)
{
    fx::DataFolder dir;
    const fx::Bytes big = fx::mixedCorpus(50000, 12);
    dir.write("GAME/LISTLIFE.PAK", fx::makePak({
                                       {.bytes = fx::bytes("stored entry"), .name = "FIRST"},
                                       {.bytes = big, .flag = 1, .info = 6},
                                       {.bytes = big, .flag = 4},
                                       {.bytes = fx::bytes("?"), .flag = 2},
                                   }));
    const std::string tool = VREX_PAKTOOL;
    ASSERT_TRUE(exitedZero(fx::runProgram({tool, "list", "GAME/LISTLIFE.PAK"}, dir.str(), (dir.path() / "list.txt").string())));
    const std::string listing = fx::readText(dir.path() / "list.txt");
    EXPECT_NE(listing.find("GAME/LISTLIFE.PAK: 4 entries"), std::string::npos) << listing;
    EXPECT_NE(listing.find("    0  stored   0x00  12        12        FIRST"), std::string::npos) << listing;
    EXPECT_NE(listing.find("    1  implode  0x06"), std::string::npos) << listing;
    EXPECT_NE(listing.find("50000"), std::string::npos) << listing;
    EXPECT_NE(listing.find("    2  deflate"), std::string::npos) << listing;
    EXPECT_NE(listing.find("    3  unknown  0x00  1         0"), std::string::npos) << listing;

    for (const char* index : {"1", "2"}) {
        SCOPED_TRACE(index);
        ASSERT_TRUE(exitedZero(fx::runProgram({tool, "extract", "GAME/LISTLIFE.PAK", index, "out.bin"}, dir.str())));
        EXPECT_TRUE(fx::readFile(dir.path() / "out.bin") == big);
    }
    ASSERT_TRUE(exitedZero(fx::runProgram({tool, "extract-all", "GAME/LISTLIFE.PAK", "all"}, dir.str())));
    EXPECT_EQ(fx::readFile(dir.path() / "all/0000.bin"), fx::bytes("stored entry"));
    EXPECT_TRUE(fx::readFile(dir.path() / "all/0003.bin").empty());

    EXPECT_FALSE(exitedZero(fx::runProgram({tool, "list", "GAME/NOPE.PAK"}, dir.str())));
    EXPECT_FALSE(exitedZero(fx::runProgram({tool, "extract", "GAME/LISTLIFE.PAK", "-1", "x"}, dir.str())));
}
#endif

} // namespace
