#include "data/explode.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <thread>

#include "fixtures/pak.h"

namespace {

// Decodes into a buffer with guard bytes after uncompressedSize.
fx::Bytes explode(const fx::Bytes& stream, int32_t uncompressedSize, uint8_t info, uint8_t fill = 0)
{
    fx::Bytes out(static_cast<size_t>(uncompressedSize) + 64, fill);
    explodePakEntry(stream.data(), out.data(), static_cast<uint32_t>(stream.size()), uncompressedSize, info);
    for (size_t i = static_cast<size_t>(uncompressedSize); i < out.size(); ++i)
        EXPECT_EQ(out[i], fill) << "written past the output at " << i;
    out.resize(static_cast<size_t>(uncompressedSize));
    return out;
}

fx::Bytes randomBytes(size_t n, uint32_t seed)
{
    std::mt19937 rng(seed);
    fx::Bytes b(n);
    for (uint8_t& v : b)
        v = static_cast<uint8_t>(rng());
    return b;
}

// Counts spanning 2^31 force codes far longer than the 9-bit lookups.
std::vector<uint64_t> skewedCounts(size_t n, size_t step)
{
    std::vector<uint64_t> c(n);
    for (size_t i = 0; i < n; ++i)
        c[i] = uint64_t(1) << std::min<size_t>(i / step, 31);
    return c;
}

const uint8_t kInfos[] = {0x00, 0x02, 0x04, 0x06};

TEST(Explode, RoundTrips)
{
    struct Input {
        const char* name;
        fx::Bytes bytes;
    };
    const Input inputs[] = {
        {"one byte", fx::bytes("x")},
        {"text", fx::bytes("the door opens onto a dark hall, the door opens onto a dark hall; the end")},
        {"mixed 100 KiB", fx::mixedCorpus(100 * 1024, 3)},
        {"runs", fx::Bytes(50000, 0x41)},
        {"random 300 KiB (compressed above 200,000 bytes)", randomBytes(300 * 1024, 9)},
    };
    for (uint8_t info : kInfos)
        for (const Input& in : inputs) {
            SCOPED_TRACE(testing::Message() << in.name << ", info " << int(info));
            const fx::Bytes stream = fx::implode(in.bytes, info);
            const fx::Bytes got = explode(stream, static_cast<int32_t>(in.bytes.size()), info);
            EXPECT_TRUE(got == in.bytes) << fx::hexDiff(in.bytes, got);
        }
}

TEST(Explode, LongCodes)
{
    const fx::Bytes input = fx::mixedCorpus(60000, 5);
    fx::ImplodeTrees trees{.literal = fx::limitedCodeLengths(skewedCounts(256, 8)),
                           .length = fx::limitedCodeLengths(skewedCounts(64, 2)),
                           .distance = fx::limitedCodeLengths(skewedCounts(64, 2))};
    for (const auto* t : {&trees.literal, &trees.length, &trees.distance})
        ASSERT_GT(*std::max_element(t->begin(), t->end()), 12);
    for (uint8_t info : kInfos) {
        SCOPED_TRACE(int(info));
        const fx::Bytes stream = fx::implode(input, info, {.trees = trees});
        EXPECT_TRUE(explode(stream, 60000, info) == input);
    }
}

TEST(Explode, MatchesBeforeTheStartGiveZeros)
{
    for (uint8_t info : kInfos) {
        SCOPED_TRACE(int(info));
        const int minMatch = (info & 4) ? 3 : 2;
        const std::vector<fx::ImplodeToken> tokens = {
            {.length = minMatch + 7, .distance = 100},     // all before the start
            {.length = 0, .literal = 'A'},
            {.length = minMatch + 2, .distance = 6},      // copies the bytes 6 back
            {.length = 0, .literal = 'B'},
        };
        const size_t n = (minMatch + 7) + 1 + (minMatch + 2) + 1;
        fx::Bytes expected(n, 0);
        expected[minMatch + 7] = 'A';
        // The second match starts 6 back: positions minMatch + 2 .. (zeros and the 'A').
        const size_t second = minMatch + 8;
        for (size_t i = 0; i < static_cast<size_t>(minMatch + 2); ++i)
            expected[second + i] = expected[second + i - 6];
        expected[n - 1] = 'B';
        EXPECT_EQ(explode(fx::implodeTokens(tokens, info), static_cast<int32_t>(n), info, 0xAA), expected);

        // The encoder reaches into the zeros too: leading zeros cost one match.
        fx::Bytes zeros(5000, 0);
        zeros.push_back(1);
        const fx::Bytes stream = fx::implode(zeros, info, {.zerosBeforeStart = true});
        EXPECT_LT(stream.size(), 400u);
        EXPECT_EQ(explode(stream, 5001, info, 0xAA), zeros);
    }
}

TEST(Explode, OutputIsCutAtItsSize)
{
    const fx::Bytes input = fx::mixedCorpus(40000, 11);
    for (uint8_t info : kInfos) {
        SCOPED_TRACE(int(info));
        const fx::Bytes stream = fx::implode(input, info);
        for (int32_t size : {1, 333, 32768, 39999}) {
            SCOPED_TRACE(size);
            EXPECT_EQ(explode(stream, size, info, 0xAA), fx::Bytes(input.begin(), input.begin() + size));
        }
    }
    // A long match cut by the end: the run of 320 stops at 5 bytes.
    const std::vector<fx::ImplodeToken> tokens = {{.length = 0, .literal = 'z'}, {.length = 320, .distance = 1}};
    EXPECT_EQ(explode(fx::implodeTokens(tokens, 0), 5, 0, 0xAA), fx::Bytes(5, 'z'));
}

TEST(Explode, InputPastTheEndReadsAsZero)
{
    // Cutting the stream changes only what follows the cut: the decoder reads on through zeros.
    const fx::Bytes input = fx::mixedCorpus(20000, 13);
    for (uint8_t info : kInfos) {
        SCOPED_TRACE(int(info));
        fx::Bytes stream = fx::implode(input, info);
        stream.resize(stream.size() / 2);
        const fx::Bytes got = explode(stream, 20000, info, 0xAA);
        EXPECT_TRUE(std::equal(got.begin(), got.begin() + 1000, input.begin()));
        // Past the cut, all 20,000 bytes come out as from zero bytes that are really there.
        fx::Bytes padded = stream;
        padded.resize(stream.size() + 64 * 1024, 0);
        const fx::Bytes fromZeros = explode(padded, 20000, info, 0x55);
        EXPECT_TRUE(got == fromZeros) << fx::hexDiff(fromZeros, got);
        EXPECT_FALSE(std::equal(got.begin() + 10000, got.end(), input.begin() + 10000));
    }
}

TEST(Explode, InvalidCodeDropsTheUnflushedWindow)
{
    // Literal tree of 256 nine-bit codes: half the code space is unused, and
    // all-ones bits after the stream hit it.
    const fx::Bytes input = fx::mixedCorpus(40000, 17);
    std::vector<fx::ImplodeToken> tokens;
    for (uint8_t b : input)
        tokens.push_back({.length = 0, .literal = b});
    fx::ImplodeTrees trees{.literal = std::vector<uint8_t>(256, 9), .length = {}, .distance = {}};
    fx::Bytes stream = fx::implodeTokens(tokens, 4, trees);
    stream.insert(stream.end(), 64, 0xFF);
    const fx::Bytes got = explode(stream, 50000, 4, 0);
    EXPECT_TRUE(std::equal(input.begin(), input.begin() + 32768, got.begin()));
    EXPECT_EQ(fx::Bytes(got.begin() + 32768, got.end()), fx::Bytes(50000 - 32768, 0));
}

TEST(Explode, TreesThatCannotBeBuiltDecodeNothing)
{
    struct Case {
        const char* name;
        fx::Bytes stream;
    };
    const fx::Bytes uniform64 = {0x03, 0xF5, 0xF5, 0xF5, 0xF5};   // 64 six-bit codes
    auto join = [](std::initializer_list<fx::Bytes> parts) {
        fx::Bytes out;
        for (const fx::Bytes& p : parts)
            out.insert(out.end(), p.begin(), p.end());
        out.insert(out.end(), 32, 0x55);
        return out;
    };
    const Case cases[] = {
        {"over-subscribed length tree", join({{0x03, 0xF0, 0xF0, 0xF0, 0xF0}, uniform64})},
        {"too few lengths", join({{0x00, 0xF5}, uniform64})},
        // One 1-bit code and 63 of 16 bits: incomplete, and the 1-bit code
        // would share its prefix with the 16-bit ones.
        {"incomplete tree with clashing codes", join({{0x04, 0x00, 0xFF, 0xFF, 0xFF, 0xEF}, uniform64})},
        {"empty input", fx::Bytes{}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(explode(c.stream, 100, 0, 0xAA), fx::Bytes(100, 0xAA));
    }
    // A pair past the tree's 64 lengths ends its description (its byte is
    // consumed): with one extra pair the trees are the uniform ones.
    const fx::Bytes plain = explode(join({uniform64, uniform64}), 100, 0, 0xAA);
    EXPECT_NE(plain, fx::Bytes(100, 0xAA));
    fx::Bytes overrun = join({{0x04, 0xF5, 0xF5, 0xF5, 0xF5, 0xF5}, uniform64});
    EXPECT_EQ(explode(overrun, 100, 0, 0xAA), plain);
}

TEST(Explode, SeveralThreadsAtOnce)
{
    // The game thread and the picture-export threads decode at the same time;
    // each thread keeps its own tables.
    struct Job {
        uint8_t info;
        fx::Bytes input, stream, output;
    };
    std::vector<Job> jobs;
    for (uint8_t info : kInfos) {
        Job j{info, fx::mixedCorpus(60000, info + 30u), {}, {}};
        j.stream = fx::implode(j.input, info);
        jobs.push_back(std::move(j));
    }
    std::vector<std::thread> threads;
    for (Job& j : jobs)
        threads.emplace_back([&j] {
            for (int round = 0; round < 20; ++round) {
                j.output.assign(j.input.size(), 0);
                explodePakEntry(j.stream.data(), j.output.data(), static_cast<uint32_t>(j.stream.size()),
                                static_cast<int32_t>(j.output.size()), j.info);
                if (j.output != j.input)
                    return;
            }
        });
    for (std::thread& t : threads)
        t.join();
    for (const Job& j : jobs)
        EXPECT_TRUE(j.output == j.input) << "info " << int(j.info);
}

TEST(Inflate, RawDeflate)
{
    const fx::Bytes input = fx::mixedCorpus(100000, 21);
    const fx::Bytes stream = fx::deflateRaw(input);
    fx::Bytes out(input.size() + 16, 0xAA);
    inflatePakEntry(stream.data(), out.data(), static_cast<int32_t>(stream.size()), static_cast<int32_t>(input.size()));
    EXPECT_TRUE(std::equal(input.begin(), input.end(), out.begin()));
    EXPECT_EQ(fx::Bytes(out.end() - 16, out.end()), fx::Bytes(16, 0xAA));

    // A smaller output stops the decode there.
    fx::Bytes small(1016, 0xAA);
    inflatePakEntry(stream.data(), small.data(), static_cast<int32_t>(stream.size()), 1000);
    EXPECT_TRUE(std::equal(input.begin(), input.begin() + 1000, small.begin()));
    EXPECT_EQ(fx::Bytes(small.end() - 16, small.end()), fx::Bytes(16, 0xAA));
}

} // namespace
