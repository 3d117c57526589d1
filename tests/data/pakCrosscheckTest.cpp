// Independent checks of the PAK codecs: our implode encoder's streams, wrapped
// in a one-entry ZIP, must give the input back through Info-ZIP's unzip and
// 7-Zip, and our decoder must give the same bytes; raw deflate streams cut out
// of gzip's output must decode to the original.
#include <gtest/gtest.h>

#include <cstdlib>
#include <random>
#include <sys/wait.h>
#include <unistd.h>

#include "data/explode.h"
#include "fixtures/pak.h"

namespace {

// Looks only in these three folders, in this order, and not along PATH. It returns the first
// executable match, or an empty string when none has the tool; the tests below treat an empty
// string as the tool being absent.
std::string findTool(const char* name)
{
    for (const char* dir : {"/usr/bin/", "/usr/local/bin/", "/bin/"}) {
        const std::string path = std::string(dir) + name;
        if (access(path.c_str(), X_OK) == 0)
            return path;
    }
    return {};
}

// Takes a wait status. It is true only for a normal exit with code 0, so a child killed by a
// signal counts as a failure just as a nonzero code does.
bool exitedZero(int status)
{
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// Decodes into a zero-filled buffer of exactly the expected size, so bytes the decoder never
// writes stay zero. The stream length and the size are narrowed to the 32-bit types the decoder
// takes.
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
    // Weights double every 8 literals, or every 2 lengths and distances, capped at 2^31. For
    // example, literal 0 weighs 1 and literal 255 weighs 2^(255/8) = 2^31. These uneven weights
    // make limitedCodeLengths give some very long codes.
    std::vector<uint64_t> skewed256(256), skewed64(64);
    for (size_t i = 0; i < 256; ++i)
        skewed256[i] = uint64_t(1) << std::min<size_t>(i / 8, 31);
    for (size_t i = 0; i < 64; ++i)
        skewed64[i] = uint64_t(1) << std::min<size_t>(i / 2, 31);
    const fx::ImplodeTrees longTrees{.literal = fx::limitedCodeLengths(skewed256),
                                     .length = fx::limitedCodeLengths(skewed64),
                                     .distance = fx::limitedCodeLengths(skewed64)};
    // 3000 zero bytes before mixed data, for the zerosBeforeStart option that the "matches before
    // the start" case turns on.
    fx::Bytes leadingZeros(3000, 0);
    const fx::Bytes tail = fx::mixedCorpus(3000, 4);
    leadingZeros.insert(leadingZeros.end(), tail.begin(), tail.end());
    // The fixed seed gives the same noise on each run; random bytes barely compress.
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

// Each case is encoded with each of the four window and tree settings named in pakTest. It must
// come back through our decoder, then from a one-entry ZIP through both external tools.
TEST(PakCrosscheck, ImplodeAgainstUnzipAnd7zip)
{
    const std::string unzip = findTool("unzip");
    const std::string sevenZip = findTool("7zz");
    FX_NEED_TOOL(!unzip.empty(), "unzip");
    FX_NEED_TOOL(!sevenZip.empty(), "7zz");
    fx::DataFolder dir;
    for (uint8_t info : {0x00, 0x02, 0x04, 0x06})
        for (const ImplodeCase& c : implodeCases()) {
            SCOPED_TRACE(testing::Message() << c.name << ", info " << int(info));
            const fx::Bytes stream = fx::implode(c.input, info, c.options);
            const fx::Bytes ours = ourExplode(stream, c.input.size(), info);
            EXPECT_TRUE(ours == c.input) << fx::hexDiff(c.input, ours);
            // The same t.zip is overwritten for each case; the tools get the relative name and run
            // with dir as their working folder.
            dir.write("t.zip", fx::zipImploded(stream, info, c.input));
            if (!unzip.empty()) {
                // With -p, unzip writes the extracted bytes to standard output, which runProgram
                // sends into unzip.out.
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
                // The output is compared as a prefix because trailing messages may follow the data
                // in the same file.
                EXPECT_TRUE(got.size() >= c.input.size() && std::equal(c.input.begin(), c.input.end(), got.begin()))
                    << "7zz disagrees";
            }
        }
}

TEST(PakCrosscheck, DeflateFromGzip)
{
    const std::string gzip = findTool("gzip");
    FX_NEED_TOOL(!gzip.empty(), "gzip");
    fx::DataFolder dir;
    // A short repetitive string, 300 KiB of mixed data and a single zero byte.
    const fx::Bytes inputs[] = {fx::bytes("hello, hello, hello"), fx::mixedCorpus(300 * 1024, 8), fx::Bytes(1, 0)};
    for (const fx::Bytes& input : inputs) {
        SCOPED_TRACE(input.size());
        dir.write("in.bin", input);
        // -n leaves out the name and timestamp, so the header is the plain 10 bytes; -c writes to
        // standard output.
        ASSERT_TRUE(exitedZero(fx::runProgram({gzip, "-n", "-9", "-c", "in.bin"}, dir.str(), (dir.path() / "in.gz").string())));
        const fx::Bytes gz = fx::readFile(dir.path() / "in.gz");
        // The file must exceed the 10-byte header plus the 8-byte trailer, so the raw stream keeps
        // at least one byte.
        ASSERT_GT(gz.size(), 18u);
        const fx::Bytes raw(gz.begin() + 10, gz.end() - 8);   // no header, no trailer
        // 8 guard bytes of 0xAA past the expected size show whether the decoder writes beyond it.
        fx::Bytes out(input.size() + 8, 0xAA);
        inflatePakEntry(raw.data(), out.data(), static_cast<int32_t>(raw.size()), static_cast<int32_t>(input.size()));
        EXPECT_TRUE(std::equal(input.begin(), input.end(), out.begin()));
        EXPECT_EQ(fx::Bytes(out.end() - 8, out.end()), fx::Bytes(8, 0xAA));
    }
}

} // namespace
