/*
 * Tests the HQR cache over small PAK archives written into a temporary data folder. Decoded caches
 * hand out Body and Anim objects, raw caches hand out byte buffers, and a memory cache hands out
 * keyed allocations. Each test builds a cache, calls its getters, then checks the public fields
 * slots, slotsUsed and budgetLeft and any logged skip line. The fixture points the global
 * dataFolderPath at its folder before any cache is created, so the caches open their archives
 * there. timerFreezeDepth is checked to be back at zero after loads.
 */
#include "data/hqr.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>

#include "data/anim.h"
#include "data/body.h"
#include "data/gameFile.h"
#include "fixtures/body.h"
#include "fixtures/pak.h"
#include "world/gameTime.h"

namespace {

class HqrTest : public ::testing::Test {
protected:
    // The global path carries a trailing slash; TearDown clears it so no later test reads a folder
    // that is gone.
    void SetUp() override { dataFolderPath = data.str() + "/"; }
    void TearDown() override { dataFolderPath.clear(); }
    fx::DataFolder data;
};

// The first vertex's x equals the argument, so a test can tell which entry was decoded: entry 12
// gives vertices[0].x == 12.
fx::Bytes bodyEntry(int16_t x)
{
    fx::BodySpec s;
    s.vertices = {{x, 0, 0}, {0, x, 0}};
    s.primitives = {{.type = 0, .points = {0, 1}}};
    return fx::makeBody(s);
}

TEST_F(HqrTest, BodiesAreDecodedOnceUntilCleared)
{
    std::vector<fx::PakEntry> entries;
    for (int i = 0; i < 13; ++i)
        entries.push_back({.bytes = bodyEntry(static_cast<int16_t>(i)), .flag = i % 2 ? 1 : 0, .info = 6});
    data.write("LISTBODY.PAK", fx::makePak(entries));
    std::unique_ptr<HqrCache> cache(createDecodedHqrCache("LISTBODY", 37000));

    Body* body = cache->getBody(12);
    ASSERT_NE(body, nullptr);
    EXPECT_EQ(body->vertices[0].x, 12);
    // The load left no timer freeze open.
    EXPECT_EQ(timerFreezeDepth, 0);
    EXPECT_EQ(cache->slotsUsed, 1);
    EXPECT_EQ(cache->slots[0].index, 12);

    // A hit reads nothing: the archive may be gone.
    std::filesystem::rename(data.path() / "LISTBODY.PAK", data.path() / "AWAY.PAK");
    // Index 12 is a hit and returns the same pointer even with the archive renamed away; index 3
    // is a miss that cannot be read, so it gives nullptr.
    EXPECT_EQ(cache->getBody(12), body);
    EXPECT_EQ(cache->getBody(3), nullptr);
    std::filesystem::rename(data.path() / "AWAY.PAK", data.path() / "LISTBODY.PAK");

    EXPECT_NE(cache->getBody(3), nullptr);
    EXPECT_EQ(cache->slotsUsed, 2);
    // Clearing empties every slot and gives back the whole budget of 37000, and the next load
    // reuses slot 0.
    cache->clearBodies();
    EXPECT_EQ(cache->slotsUsed, 0);
    EXPECT_EQ(cache->budgetLeft, 37000);
    Body* again = cache->getBody(12);
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(cache->slots[0].index, 12);
    EXPECT_EQ(again->vertices[0].x, 12);
    // A negative index is refused.
    EXPECT_EQ(cache->getBody(-1), nullptr);
}

TEST_F(HqrTest, Anims)
{
    // Two frames and two bones in the long form; rotation is then present even on the last bone of
    // the last frame.
    fx::AnimSpec spec{.longForm = true, .numBones = 2, .frames = {{.duration = 5}, {.duration = 6}}};
    data.write("LISTANIM.PAK", fx::makePak({{.bytes = fx::makeAnim(spec), .flag = 4}}));
    std::unique_ptr<HqrCache> cache(createDecodedHqrCache("LISTANIM", 30000));
    Anim* anim = cache->getAnim(0);
    ASSERT_NE(anim, nullptr);
    EXPECT_EQ(anim->numFrames, 2);
    EXPECT_TRUE(anim->frames[1].bones[1].rotation.has_value());
    EXPECT_EQ(cache->getAnim(0), anim);
    cache->clearAnims();
    EXPECT_EQ(cache->slotsUsed, 0);
}

TEST_F(HqrTest, BudgetAndFailures)
{
    // Entry 0 is 65000 bytes, equal to the budget, and is refused because the check is >=. Entry 1
    // is 64999 bytes and fits, leaving 1. Entry 2 has flag 2, for which there is no decoder, so
    // its size is 0.
    data.write("LISTLIFE.PAK", fx::makePak({
                                   {.bytes = fx::Bytes(65000, 1)},
                                   {.bytes = fx::Bytes(64999, 2)},
                                   {.bytes = fx::bytes("x"), .flag = 2},
                               }));
    std::unique_ptr<HqrCache> cache(createHqrCache("LISTLIFE", 65000));
    fx::LogCapture log;
    EXPECT_EQ(cache->get(0), nullptr);
    EXPECT_TRUE(log.contains("[HQR] LISTLIFE entry 0 too large (65000 >= 65000), skipping\n"));
    char* p = cache->get(1);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p[64998], 2);
    EXPECT_EQ(cache->get(2), nullptr);   // no decoder: size 0
    EXPECT_EQ(cache->get(7), nullptr);   // past the table
    EXPECT_EQ(timerFreezeDepth, 0);

    // A raw cache is not held to its budget: budgetLeft wraps.
    const uint16_t before = cache->budgetLeft;
    data.write("LISTTRAK.PAK", fx::makePak({{.bytes = fx::Bytes(15000, 3)}, {.bytes = fx::Bytes(15000, 4)}}));
    std::unique_ptr<HqrCache> tracks(createHqrCache("LISTTRAK", 20000));
    EXPECT_NE(tracks->get(0), nullptr);
    EXPECT_NE(tracks->get(1), nullptr);
    EXPECT_EQ(tracks->budgetLeft, static_cast<uint16_t>(20000 - 30000));
    EXPECT_EQ(before, static_cast<uint16_t>(65000 - 64999));
}

TEST_F(HqrTest, AllSlotsTaken)
{
    data.write("LISTTRAK.PAK", fx::makePak({{.bytes = fx::bytes("t")}}));
    std::unique_ptr<HqrCache> cache(createHqrCache("LISTTRAK", 20000));
    // Every slot gets a foreign index, a real allocation and raw content, so no slot is free for
    // index 0.
    for (HqrSlot& slot : cache->slots) {
        slot.index = 30000;
        slot.data = malloc(1);
        slot.content = HqrContent::raw;
    }
    fx::LogCapture log;
    EXPECT_EQ(cache->get(0), nullptr);
    EXPECT_TRUE(log.contains("[HQR] LISTTRAK no free HQR entry for index 0, skipping\n"));
}

TEST_F(HqrTest, MemoryCache)
{
    // With a budget of 10000, a 6000 allocation leaves 4000, so a second of 5000 fails with -1.
    // Freeing restores 10000, and the next key is k+1 and reuses slot 0. Freeing -1 or an unknown
    // key changes nothing, so 5000 remains.
    std::unique_ptr<HqrCache> cache(createMemoryHqrCache(10000));
    EXPECT_EQ(cache->name, "_MEMORY_");
    const int32_t k = cache->allocMemoryEntry(6000);
    ASSERT_GE(k, 0);
    EXPECT_NE(cache->findMemoryEntry(k), nullptr);
    EXPECT_EQ(cache->allocMemoryEntry(5000), -1);
    cache->freeMemoryEntry(k);
    EXPECT_EQ(cache->findMemoryEntry(k), nullptr);
    EXPECT_EQ(cache->budgetLeft, 10000);
    EXPECT_EQ(cache->allocMemoryEntry(5000), k + 1);
    EXPECT_EQ(cache->slots[0].index, k + 1);
    EXPECT_EQ(cache->slotsUsed, 1);
    EXPECT_EQ(cache->findMemoryEntry(-1), nullptr);
    cache->freeMemoryEntry(-1);
    cache->freeMemoryEntry(12345);
    EXPECT_EQ(cache->budgetLeft, 5000);
}

TEST_F(HqrTest, MemoryKeysStayInSixteenBitsAndUnique)
{
    std::unique_ptr<HqrCache> cache(createMemoryHqrCache(10000));
    // Keys come from the global counter: 32766 and 32767. Setting it to 32768 wraps it to 0. Once
    // a is freed, 0 is free and becomes c. From 32767 again, 32767 (b) and 0 (c) are live, so d is
    // 1.
    memoryKeyCounter = 32766;
    const int32_t a = cache->allocMemoryEntry(10);
    const int32_t b = cache->allocMemoryEntry(10);
    EXPECT_EQ(a, 32766);
    EXPECT_EQ(b, 32767);
    // Wraps to 0 and steps over a key still in use.
    memoryKeyCounter = 32767 + 1;
    cache->freeMemoryEntry(a);
    const int32_t c = cache->allocMemoryEntry(10);
    EXPECT_EQ(c, 0);
    memoryKeyCounter = 32767;
    const int32_t d = cache->allocMemoryEntry(10);
    EXPECT_EQ(d, 1);   // 32767 and 0 are live
    for (int32_t key : {b, c, d})
        EXPECT_NE(cache->findMemoryEntry(key), nullptr);
}

// An entry held as a Body is not handed out by getAnim; it is logged and nullptr is returned.
TEST_F(HqrTest, GetterKindsDoNotMix)
{
    data.write("LISTBODY.PAK", fx::makePak({{.bytes = bodyEntry(1)}}));
    std::unique_ptr<HqrCache> cache(createDecodedHqrCache("LISTBODY", 37000));
    ASSERT_NE(cache->getBody(0), nullptr);
    fx::LogCapture log;
    EXPECT_EQ(cache->getAnim(0), nullptr);
    EXPECT_TRUE(log.contains("[HQR] LISTBODY entry 0 is held as another kind, skipping\n"));
}

} // namespace
