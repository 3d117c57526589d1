/*
 * Checks the test assembler that turns life-script text into bytes. It pins the exact encodings of
 * a sample of instructions, including how encodings differ between game numbers. It checks which
 * inputs are refused with std::invalid_argument. It also checks how `.entry` and `.absent`
 * directives split one source into the entries of an archive.
 */
#include "fixtures/lifeAsm.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace {

fx::Bytes hex(std::initializer_list<uint8_t> b)
{
    return fx::Bytes(b);
}

TEST(LifeAsm, GoldenEntries)
{
    // The words here are opcode 4, then 0 followed by variable index 3, then -1 followed by the
    // constant 1, then jump 2. So operands are tagged by a leading 0 for a variable and -1 for a
    // constant.
    EXPECT_EQ(fx::assembleLife("IF_EGAL v3, #1, L; MESSAGE 5; L: END"),
              hex({0x04, 0, 0, 0, 3, 0, 0xff, 0xff, 1, 0, 2, 0, 0x11, 0, 5, 0, 0x0c, 0}));
    // The `@5` prefix sets bit 0x8000 on the opcode word and puts the object index 5 before the
    // operands.
    EXPECT_EQ(fx::assembleLife("@5 ANIM_ONCE 3, 1"), hex({0x01, 0x80, 5, 0, 3, 0, 1, 0}));
    EXPECT_EQ(fx::assembleLife("SWITCH obj3.DIST(7)"), fx::lifeWords({25, 0x800F, 3, 7}));
    EXPECT_EQ(fx::assembleLife("SWITCH FOUND(FOUND(v3))"), fx::lifeWords({25, 17, 17, 0, 3}));
    // A label on the GOTO itself gives the jump operand -2.
    EXPECT_EQ(fx::assembleLife("L: GOTO L"), fx::lifeWords({10, -2}));
    EXPECT_EQ(fx::assembleLife("VAR 1, #2", 2), fx::lifeWords({18, 1, -1, 2}));
    // The second argument selects the game: the same CVAR read uses switch opcode 25 and field 37
    // in game 0, but 24 and 35 in game 1.
    EXPECT_EQ(fx::assembleLife("SWITCH CVAR(4)", 0), fx::lifeWords({25, 37, 4}));
    EXPECT_EQ(fx::assembleLife("SWITCH CVAR(4)", 1), fx::lifeWords({24, 35, 4}));
    EXPECT_EQ(fx::assembleLife(".raw 0x8001, 5, -1"), fx::lifeWords({0x8001, 5, -1}));
}

TEST(LifeAsm, RefusesWhatTheGameLacks)
{
    EXPECT_THROW(fx::assembleLife("C_VAR 1, #2", 1), std::invalid_argument);
    EXPECT_THROW(fx::assembleLife("GOTO nowhere"), std::invalid_argument);
    EXPECT_THROW(fx::assembleLife("NOT_AN_OPCODE"), std::invalid_argument);
    EXPECT_THROW(fx::assembleLife("SWITCH DIST(1, 2)"), std::invalid_argument);
}

TEST(LifeAsm, EntriesOfAnArchive)
{
    // Entry 0 is never named yet still appears, so gaps before an `.entry` index are filled. Gap
    // entries and `.absent` entries both carry flag 2.
    const std::vector<fx::PakEntry> entries = fx::assembleLifeEntries(".entry 1; END; .absent 2; .entry 3; RETURN");
    ASSERT_EQ(entries.size(), 4u);
    EXPECT_EQ(entries[0].flag, 2);
    EXPECT_EQ(entries[1].bytes, fx::lifeWords({12}));
    EXPECT_EQ(entries[2].flag, 2);
    EXPECT_EQ(entries[3].bytes, fx::lifeWords({11}));
}

} // namespace
