/*
 * Checks the sprite-set reader, the picture blitter, frame drawing and the two sprite animation
 * steppers. Resources come from fx::makeSpriteSet specs and go through parse, so each test
 * controls every byte, and prefixes and rewritten header entries probe the bounds checks and their
 * log lines. Pictures land in a 64,000-entry overlay of 16-bit values, 320 per row, which is read
 * back as a list of non-zero entries. Outlines reach a noop bgfx backend whose Draw events are
 * counted. The animation tests write sets into PAKs in a temporary data folder and reset the
 * shared actor, timer, draw-list and floor-animation globals around each test.
 */
#include "render/spriteSet.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "data/gameFile.h"
#include "data/hqr.h"
#include "fixtures/pak.h"
#include "fixtures/sprites.h"
#include "gfx/noop/recorder.h"
#include "image.h"
#include "render/batches.h"
#include "render/frame.h"
#include "render/scene.h"
#include "render/screenEffects.h"
#include "render/services.h"
#include "world/actors.h"
#include "world/floor.h"
#include "world/gameTime.h"
#include "world/mainLoop.h"
#include "world/room.h"

namespace {

using fx::SpriteImageSpec;

// Points both current-actor globals at the same slot; the sprite-actor tests call it right before
// advanceSpriteActorAnim so that index and pointer agree.
void selectSlot(int32_t slot)
{
    currentActor = &actorTable[slot];
    currentActorIndex = slot;
}
using fx::SpriteSetSpec;

// Reads into a fresh set, with the byte count as the end of the resource; the cut test relies on
// this count alone to mark where reading must stop, down to a count of 0.
SpriteSet parse(const fx::Bytes& bytes)
{
    SpriteSet set;
    parseSpriteSet(set, bytes.data(), uint32_t(bytes.size()));
    return set;
}

// Frame 0: picture 0 at (10, 20); frame 1: an outline of three points in
// colour 33 and picture 1 at (0, 5). Image 0: two rows; image 1: one pixel.
SpriteSetSpec twoFrameSet()
{
    // Each element is {type, b2, b3, points}: type 1 draws image b2 at its first point, and type 6
    // draws an outline through its points in colour b3. Each image row is a list of {skip, pixels}
    // runs, and each sequence is a list of {frame, duration} steps.
    SpriteSetSpec s;
    s.frames = {{{1, 0, 0, {{10, 20}}}}, {{6, 0, 33, {{1, 2}, {30, 2}, {30, 40}}}, {1, 1, 0, {{0, 5}}}}};
    s.images = {{{{2, {7, 8, 9, 10, 11}}}, {{0, {12}}, {3, {13, 14}}}}, {{{0, {99}}}}};
    s.sequences = {{{0, 5}, {1, 0}}, {{1, 60}}};
    return s;
}

// --- Reading ---

TEST(SpriteSetParseTest, ReadsFramesImagesAndSequencesInOrder)
{
    const SpriteSet set = parse(fx::makeSpriteSet(twoFrameSet()));
    ASSERT_EQ(set.frames.size(), 2u);
    EXPECT_EQ(set.frames[0].header, 0x100);
    ASSERT_EQ(set.frames[1].elements.size(), 2u);
    const SpriteElement& outline = set.frames[1].elements[0];
    EXPECT_EQ(outline.type, 6);
    EXPECT_EQ(outline.pointCount, 3);
    EXPECT_EQ(outline.b3, 33);
    EXPECT_EQ(outline.points, (std::vector<int16_t>{1, 2, 30, 2, 30, 40}));
    EXPECT_EQ(set.frames[1].elements[1].b2, 1);

    ASSERT_EQ(set.images.size(), 2u);
    const SpriteImage& image = set.images[0];
    EXPECT_EQ(image.rowCount, 2);
    ASSERT_EQ(image.rows.size(), 2u);
    ASSERT_EQ(image.rows[0].runs.size(), 1u);
    // Five pixels come back as one quad and one single: 5 = 4 × 1 + 1.
    EXPECT_EQ(image.rows[0].runs[0].skip, 2);
    EXPECT_EQ(image.rows[0].runs[0].quads, 1);
    EXPECT_EQ(image.rows[0].runs[0].singles, 1);
    EXPECT_EQ(image.rows[0].runs[0].pixels, (std::vector<uint8_t>{7, 8, 9, 10, 11}));
    EXPECT_EQ(image.rows[0].closing, 0xEE);
    EXPECT_EQ(image.rows[1].runs[1].pixels, (std::vector<uint8_t>{13, 14}));
    EXPECT_EQ(set.images[1].rows[0].runs[0].pixels, (std::vector<uint8_t>{99}));

    ASSERT_EQ(set.sequences.size(), 2u);
    EXPECT_EQ(set.sequences[0].stepCount, 2);
    ASSERT_EQ(set.sequences[0].steps.size(), 2u);
    EXPECT_EQ(set.sequences[0].steps[1].frame, 1);
    EXPECT_EQ(set.sequences[1].steps[0].duration, 60);
}

TEST(SpriteSetParseTest, AbsentSectionsGiveEmptyLists)
{
    // With no images the builder leaves section 1 out; the other two sections must still read
    // whole.
    SpriteSetSpec s = twoFrameSet();
    s.images.clear();
    const SpriteSet set = parse(fx::makeSpriteSet(s));
    EXPECT_EQ(set.frames.size(), 2u);
    EXPECT_TRUE(set.images.empty());
    EXPECT_EQ(set.sequences.size(), 2u);
}

// Every prefix of a resource parses without reading past it, and never
// yields more items than the whole resource holds.
TEST(SpriteSetParseTest, EveryCutOfTheResourceStaysInside)
{
    // Prefix lengths run from 0 to the full size inclusive. Each prefix is copied into its own
    // buffer, so a read past the cut leaves the allocation.
    const fx::Bytes whole = fx::makeSpriteSet(twoFrameSet());
    for (size_t cut = 0; cut <= whole.size(); ++cut) {
        SCOPED_TRACE(cut);
        const fx::Bytes part(whole.begin(), whole.begin() + long(cut));
        // Captures the log lines that each cut produces.
        fx::LogCapture log;
        const SpriteSet set = parse(part);
        EXPECT_LE(set.frames.size(), 2u);
        EXPECT_LE(set.images.size(), 2u);
        EXPECT_LE(set.sequences.size(), 2u);
        // stepCount and rowCount are read from the resource; the kept lists may fall short of them
        // but never exceed them.
        for (const SpriteSequence& q : set.sequences) EXPECT_LE(q.steps.size(), q.stepCount);
        for (const SpriteImage& i : set.images) EXPECT_LE(i.rows.size(), i.rowCount);
    }
}

TEST(SpriteSetParseTest, ItemsPastTheEndAreDroppedWithALogLine)
{
    struct Case {
        const char* what;
        uint32_t headerSlot;     // header entry rewritten
        uint32_t value;
        const char* line;
    };
    const Case cases[] = {
        {"images section past the end", 1, 100000, "[SPRITE] Section 1 at 100000 lies past the end"},
        {"frames table claims 1000 frames", 0, 0, "[SPRITE] Frame table of 1000 entries runs past the end"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fx::Bytes bytes = fx::makeSpriteSet(twoFrameSet());
        // A non-zero value replaces the 32-bit little-endian header entry at byte headerSlot × 4;
        // for example, slot 1 with 100,000 points section 1 far past the end. A zero value selects
        // the frame-table case instead.
        if (c.value) {
            for (int i = 0; i < 4; ++i) bytes[c.headerSlot * 4 + uint32_t(i)] = uint8_t(c.value >> (8 * i));
        } else {
            // Header entry 0 gives the frame table's offset, taken here from its low two bytes.
            const uint32_t frames = bytes[0] | bytes[1] << 8;
            // The first frame offset announces 1000 frames.
            bytes[frames] = uint8_t(4000 & 0xFF);
            // Writing 4000 as the first frame offset makes the table 4000 / 4 = 1000 entries long,
            // which the resource cannot hold.
            bytes[frames + 1] = uint8_t(4000 >> 8);
        }
        fx::LogCapture log;
        const SpriteSet set = parse(bytes);
        EXPECT_TRUE(log.contains(c.line)) << log.text();
        // However large the claimed count, only frames inside the resource are kept.
        EXPECT_LT(set.frames.size(), 1000u);
    }
}

TEST(SpriteSetParseTest, ACutImageKeepsItsWholeRows)
{
    SpriteSetSpec s;
    // One image of two rows: two pixels, then six.
    s.images = {{{{0, {1, 2}}}, {{0, {3, 4, 5, 6, 7, 8}}}}};
    const fx::Bytes whole = fx::makeSpriteSet(s);
    // Cut inside the second row's pixels.
    const fx::Bytes part(whole.begin(), whole.end() - 3);
    fx::LogCapture log;
    const SpriteSet set = parse(part);
    // rowCount keeps the value read from the resource, while rows holds only the row that lies
    // wholly inside it.
    ASSERT_EQ(set.images.size(), 1u);
    EXPECT_EQ(set.images[0].rowCount, 2);
    ASSERT_EQ(set.images[0].rows.size(), 1u);
    EXPECT_EQ(set.images[0].rows[0].runs[0].pixels, (std::vector<uint8_t>{1, 2}));
    EXPECT_TRUE(log.contains("[SPRITE] Image 0: 1 of 2 rows inside the resource, the rest dropped"));
}

// --- Pictures ---

std::vector<uint16_t> blit(const SpriteImageSpec& image, int32_t x, int32_t y)
{
    SpriteSetSpec s;
    s.images = {image};
    const SpriteSet set = parse(fx::makeSpriteSet(s));
    std::vector<uint16_t> overlay(64000, 0);
    blitSpriteImage(0, x, y, overlay.data(), set.images);
    return overlay;
}

// One overlay entry: its offset (row × 320 + column) and its 16-bit value.
struct Written {
    int32_t offset;
    uint16_t value;
};

// Lists the non-zero entries in offset order. A zero entry counts as untouched, which is why
// palette index 0 has to come out of the blitter as 0x100.
std::vector<Written> writtenPixels(const std::vector<uint16_t>& overlay)
{
    std::vector<Written> out;
    for (size_t i = 0; i < overlay.size(); ++i)
        if (overlay[i]) out.push_back({int32_t(i), overlay[i]});
    return out;
}

TEST(SpriteImageTest, RowsRunsAndScreenEdges)
{
    struct Case {
        const char* what;
        SpriteImageSpec image;
        int32_t x, y;
        std::vector<Written> expected;
    };
    // Values are 0x100 | palette index, and an image's bottom row lies on y - 1. In the first
    // case, two rows at y = 50 go to rows 48 and 49. Run {0, {6, 7}} fills columns 10 and 11, and
    // run {2, {8}} starts two past its end, at column 14.
    const Case cases[] = {
        {"bottom row on y - 1, skips from the previous run's end",
         {{{1, {5}}}, {{0, {6, 7}}, {2, {8}}}},
         10, 50,
         {{48 * 320 + 11, 0x105}, {49 * 320 + 10, 0x106}, {49 * 320 + 11, 0x107}, {49 * 320 + 14, 0x108}}},
        {"rows above the screen are cut one by one",
         {{{0, {1}}}, {{0, {2}}}, {{0, {3}}}},
         0, 2,
         {{0 * 320, 0x102}, {1 * 320, 0x103}}},
        {"rows below the screen are skipped",
         {{{0, {1}}}, {{0, {2}}}},
         5, 201,
         {{199 * 320 + 5, 0x101}}},
        {"a run past column 319 goes on along the next row",
         {{{0, {1, 2, 3}}}},
         318, 11,
         {{10 * 320 + 318, 0x101}, {10 * 320 + 319, 0x102}, {11 * 320, 0x103}}},
        {"a run starting before offset 0 is dropped whole, the next one kept",
         {{{0, {1, 2, 3}}, {0, {4}}}},
         -2, 1,
         {{1, 0x104}}},
        {"a run ending past offset 64,000 is dropped whole",
         {{{0, {1}}, {0, {2, 3, 4}}}},
         317, 200,
         {{199 * 320 + 317, 0x101}}},
        {"a run ending exactly at 64,000 is kept",
         {{{0, {1, 2, 3}}}},
         317, 200,
         {{63997, 0x101}, {63998, 0x102}, {63999, 0x103}}},
        {"palette index 0 is written as covered",
         {{{0, {0}}}},
         0, 1,
         {{0, 0x100}}},
    };
    // Runs are placed by flat offset. At (-2, 1) the single row lies on row 0: the first run spans
    // offsets -2 to 0 and is dropped, and the next run starts at its end, offset 1. At (317, 200)
    // the row is 199, so a three-pixel run from 63,997 ends exactly at 64,000.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::vector<Written> got = writtenPixels(blit(c.image, c.x, c.y));
        ASSERT_EQ(got.size(), c.expected.size());
        for (size_t i = 0; i < got.size(); ++i) {
            EXPECT_EQ(got[i].offset, c.expected[i].offset) << i;
            EXPECT_EQ(got[i].value, c.expected[i].value) << i;
        }
    }
}

TEST(SpriteImageTest, MissingOrEmptyImagesDrawNothing)
{
    SpriteSetSpec s;
    // One image with no rows. Indices -1, 1 and 300 lie outside the list of one, and index 0 has
    // nothing to draw.
    s.images = {{}};
    const SpriteSet set = parse(fx::makeSpriteSet(s));
    std::vector<uint16_t> overlay(64000, 0);
    for (int32_t image : {-1, 0, 1, 300}) blitSpriteImage(image, 10, 10, overlay.data(), set.images);
    EXPECT_TRUE(writtenPixels(overlay).empty());
}

// --- Frames on the renderer ---

class SpriteDrawTest : public ::testing::Test {
protected:
    // Headless bgfx on the noop backend, which hands submitted work back as events.
    fx::HeadlessRenderer renderer{bgfx::RendererType::Noop};
    ScreenEffects effects;

    // Sets 640 × 400 scene targets and opens a render frame. It then submits a frame and takes its
    // events, so each test sees only its own draws.
    void SetUp() override
    {
        ASSERT_TRUE(renderer.ok());
        fx::useSceneTargets(effects, 640, 400, false);
        beginRenderFrame();
        bgfx::frame();
        bgfx::noop::takeEvents();
    }
    // Submits the pending frame and keeps only its Draw events, dropping the rest.
    std::vector<bgfx::noop::Event> draws()
    {
        bgfx::frame();
        std::vector<bgfx::noop::Event> out;
        for (auto& e : bgfx::noop::takeEvents())
            if (e.kind == bgfx::noop::Event::Draw) out.push_back(e);
        return out;
    }
};

TEST_F(SpriteDrawTest, PicturesGoToTheOverlayMovedOutlinesToTheLinesUnmoved)
{
    const SpriteSet set = parse(fx::makeSpriteSet(twoFrameSet()));
    // Frame 1 of twoFrameSet at (100, 50): an outline and picture 1, whose one pixel has palette
    // index 99 = 0x63.
    drawSpriteSetFrame(1, 100, 50, set);
    // Picture 1 at (0, 5) + (100, 50): its one row lies on row 5 + 50 + 1 - 1.
    EXPECT_EQ(writtenPixels(std::vector<uint16_t>(spriteOverlay, spriteOverlay + 64000)).size(), 1u);
    EXPECT_EQ(spriteOverlay[55 * 320 + 100], 0x163);
    const std::vector<bgfx::noop::Event> d = draws();
    ASSERT_EQ(d.size(), 2u) << "the lines, then the overlay";
    // The outline's 12 vertices stay within its own points plus half a pixel (0.5..30.5,
    // 1.5..40.5), so the (100, 50) offset was not added to them.
    ASSERT_EQ(d[0].numVertices, 12u);
    const ScreenVertex* v = reinterpret_cast<const ScreenVertex*>(d[0].bytes.data());
    for (int i = 0; i < 12; ++i) {
        EXPECT_GE(v[i].x, 0.5f);
        EXPECT_LE(v[i].x, 30.5f);
        EXPECT_GE(v[i].y, 1.5f);
        EXPECT_LE(v[i].y, 40.5f);
    }
}

TEST_F(SpriteDrawTest, EachFrameStartsFromAClearOverlay)
{
    const SpriteSet set = parse(fx::makeSpriteSet(twoFrameSet()));
    // As in the test above, picture 0 at (10, 20) blits one row lower: its two rows lie on 19 and
    // 20, and the top row's skip of 2 puts pixel 7 at column 12, giving 0x107.
    drawSpriteSetFrame(0, 0, 0, set);
    EXPECT_EQ(spriteOverlay[19 * 320 + 12], 0x107);
    // Frame 1 clears that pixel and puts picture 1, at (0, 5), on row 5, column 0.
    drawSpriteSetFrame(1, 0, 0, set);
    EXPECT_EQ(spriteOverlay[19 * 320 + 12], 0);
    EXPECT_EQ(spriteOverlay[5 * 320], 0x163);
}

TEST_F(SpriteDrawTest, WithoutImagesOnlyTheOutlinesDraw)
{
    SpriteSetSpec s = twoFrameSet();
    s.images.clear();
    // Picture 1 names an image that no longer exists, so only the outline adds vertices; the
    // overlay draw is still submitted second.
    const SpriteSet set = parse(fx::makeSpriteSet(s));
    drawSpriteSetFrame(1, 0, 0, set);
    EXPECT_TRUE(writtenPixels(std::vector<uint16_t>(spriteOverlay, spriteOverlay + 64000)).empty());
    const std::vector<bgfx::noop::Event> d = draws();
    ASSERT_EQ(d.size(), 2u);
    EXPECT_EQ(d[0].numVertices, 12u);
}

TEST_F(SpriteDrawTest, PictureWithoutPointsDrawsNothing)
{
    SpriteSetSpec s = twoFrameSet();
    // One picture element with no points, so it has no position to draw at.
    s.frames = {{{1, 0, 0, {}}}};
    const SpriteSet set = parse(fx::makeSpriteSet(s));
    // A marked entry that must disappear: frame 0 exists, so the overlay is cleared even though
    // nothing is drawn.
    spriteOverlay[0] = 0x155;
    drawSpriteSetFrame(0, 0, 0, set);
    EXPECT_TRUE(writtenPixels(std::vector<uint16_t>(spriteOverlay, spriteOverlay + 64000)).empty());
}

TEST_F(SpriteDrawTest, FramesOutsideTheSetDrawNothing)
{
    const SpriteSet set = parse(fx::makeSpriteSet(twoFrameSet()));
    spriteOverlay[0] = 0x155;
    // Frames -1 and 2 lie outside the set's two frames.
    drawSpriteSetFrame(-1, 0, 0, set);
    drawSpriteSetFrame(2, 0, 0, set);
    EXPECT_EQ(spriteOverlay[0], 0x155) << "not even cleared";
    EXPECT_TRUE(draws().empty());
}

// --- Sprite actors and floor animations (sets read from PAKs) ---

class SpriteAnimTest : public ::testing::Test {
protected:
    // Temporary folder the PAK files are written to; dataFolderPath points the loaders at it.
    fx::DataFolder data;

    void SetUp() override
    {
        dataFolderPath = data.str() + "/";
        // Every actor, the clock, floor, room, draw list, floor animations and render records
        // start from known values, since all of them are globals shared between tests.
        for (Actor& a : actorTable) a = Actor{};
        gameTimer = 1000;
        currentFloor = 0;
        currentRoom = 0;
        drawListCount = 0;
        clearFloorAnims();
        clearRenderRecords();
    }
    void TearDown() override
    {
        // Tests create the cache with createDecodedHqrCache; it is deleted here and the pointer
        // nulled, so the next test starts without one.
        delete spriteSetHqrCache;
        spriteSetHqrCache = nullptr;
        roomCameraViews.clear();
        currentCamera = -1;
        dataFolderPath.clear();
    }
    // Writes NAME.PAK with one entry per spec, in order, so a spec's position is its set number.
    void writeSets(const char* pak, const std::vector<SpriteSetSpec>& sets)
    {
        std::vector<fx::PakEntry> entries;
        for (const SpriteSetSpec& s : sets) entries.push_back({fx::makeSpriteSet(s)});
        data.write(std::string(pak) + ".PAK", fx::makePak(entries));
    }
};

// One sequence of three steps of durations 2, 0 and 3 ticks.
SpriteSetSpec threeSteps()
{
    SpriteSetSpec s;
    s.frames = {{}, {}, {}};
    s.sequences = {{{0, 2}, {1, 0}, {2, 3}}};
    return s;
}

TEST_F(SpriteAnimTest, SpriteActorStepsLoopsOrStops)
{
    writeSets("LISTHYB", {threeSteps()});
    spriteSetHqrCache = createDecodedHqrCache("LISTHYB", 20000);
    ASSERT_NE(spriteSetHqrCache->getSpriteSet(0), nullptr);   // a miss freezes time: before the clock is set
    // Restarts the clock after the load, so each tick below counts from 1000.
    gameTimer = 1000;
    // animType 1 loops the sequence; animType 0 plays it once and sets ANIM to -1 at its end.
    for (int16_t type : {1, 0}) {
        SCOPED_TRACE(type);
        Actor& a = actorTable[3];
        a.ANIM = 0;
        a.BODY = 0;
        a.FRAME = 0;
        a.animType = type;
        // Step times count from now.
        a.spriteFrameTime = gameTimer;
        selectSlot(3);
        // Cleared here so the check after the ticks shows that the ticks set it.
        actorListChanged = 0;
        struct Tick {
            uint32_t advance;
            int16_t frame, endAnim, anim;
        };
        const Tick ticks[] = {
            {1, 0, 0, 0},                           // 1 of 2 ticks
            {1, 1, 0, 0},                           // step 0 done
            {0, 2, 0, 0},                           // duration 0: the next call moves on
            {2, 2, 0, 0},
            {1, 0, 1, int16_t(type == 1 ? 0 : -1)}, // the end: back to 0, END_ANIM for this frame
        };
        for (const Tick& t : ticks) {
            gameTimer += t.advance;
            advanceSpriteActorAnim();
            EXPECT_EQ(a.FRAME, t.frame);
            EXPECT_EQ(a.END_ANIM, t.endAnim);
            EXPECT_EQ(a.ANIM, t.anim);
        }
        EXPECT_EQ(actorListChanged, 1);
        // Ten ticks on, END_ANIM is gone after one more call. The looping actor has passed step
        // 0's two ticks and shows frame 1, while the stopped one stays on frame 0.
        gameTimer += 10;
        advanceSpriteActorAnim();
        EXPECT_EQ(a.END_ANIM, 0);
        EXPECT_EQ(a.FRAME, type == 1 ? 1 : 0) << "a stopped sequence no longer advances";
    }
}

TEST_F(SpriteAnimTest, SpriteActorWithoutSetSequenceOrStepStaysPut)
{
    writeSets("LISTHYB", {threeSteps()});
    spriteSetHqrCache = createDecodedHqrCache("LISTHYB", 20000);
    struct Case {
        int16_t anim, body, frame;
    };
    // The cases are: sequence 5, absent from the set's one sequence; set 1, absent from the PAK's
    // one entry; step 3, past the three steps; and set -1. Each leaves FRAME as it was and clears
    // END_ANIM.
    for (const Case& c : {Case{5, 0, 0}, Case{0, 1, 0}, Case{0, 0, 3}, Case{0, -1, 0}}) {
        Actor& a = actorTable[0];
        a.ANIM = c.anim;
        a.BODY = c.body;
        a.FRAME = c.frame;
        a.END_ANIM = 1;
        a.spriteFrameTime = 0;
        selectSlot(0);
        advanceSpriteActorAnim();
        EXPECT_EQ(a.FRAME, c.frame);
        EXPECT_EQ(a.END_ANIM, 0);
    }
}

// Floor animation set: sequence k shows frame k for 2 ticks, then frame 10 + k.
SpriteSetSpec floorSet(int sequences)
{
    SpriteSetSpec s;
    s.frames.resize(1);
    for (int k = 0; k < sequences; ++k) s.sequences.push_back({{uint16_t(k), 2}, {uint16_t(10 + k), 0}});
    return s;
}

TEST_F(SpriteAnimTest, FloorAnimationsGoBehindAllOrRightAfterTheNearestActorInTheirZone)
{
    writeSets("ANIM00", {floorSet(2)});
    CameraView view;
    // Zone k serves floor animation k.
    view.floorAnimZones = {{{0, 0, 10, 10}}, {{100, 100, 110, 110}}};
    roomCameraViews = {&view};
    currentCamera = 0;
    // Set 0 of ANIM00 holds two sequences, so animations 0 and 1 can start.
    loadFloorSpriteSet(0);
    ASSERT_NE(floorSpriteSet, nullptr);
    startFloorAnim(0);
    startFloorAnim(1);
    ASSERT_EQ(floorAnimCount, 2);

    // Far to near: actors 4, 7, 2. Actor 7 stands in zone 0 (box in tens
    // 1..9), actor 2 as well but in another room; nobody in zone 1.
    actorTable[4].ZV = {500, 600, 0, 0, 500, 600};
    actorTable[7].ZV = {10, 99, 0, 0, 10, 99};
    actorTable[2].ZV = {10, 99, 0, 0, 10, 99};
    actorTable[2].ROOM = 1;
    // Draw-list entries are actor slots, far to near, and 0x8000 | k stands for floor animation k.
    drawList[0] = 4;
    drawList[1] = 7;
    drawList[2] = 2;
    drawListCount = 3;
    updateFloorAnims();
    // The inserted entries are not counted: drawListCount still holds the three actors.
    EXPECT_EQ(drawListCount, 3);
    // Animation 1 has nobody in its zone and goes in front, behind everyone. Animation 0 goes
    // right after actor 7, the nearest actor that is both in zone 0 and in room 0.
    const int32_t expected[] = {0x8001, 4, 7, 0x8000, 2};
    for (int i = 0; i < 5; ++i) EXPECT_EQ(drawList[i], expected[i]) << i;

    // A box reaching out of the zone by one ten no longer counts.
    actorTable[7].ZV = {10, 110, 0, 0, 10, 99};
    drawList[0] = 4;
    drawList[1] = 7;
    drawList[2] = 2;
    updateFloorAnims();
    // Now nobody stands in either zone, so both go in front, with the later-handled animation 1
    // first.
    EXPECT_EQ(drawList[0], 0x8001);
    EXPECT_EQ(drawList[1], 0x8000);
}

TEST_F(SpriteAnimTest, FloorAnimationStepsLoopAndDurationZeroStepsEveryFrame)
{
    writeSets("ANIM00", {floorSet(1)});
    CameraView view;
    view.floorAnimZones = {{}};
    roomCameraViews = {&view};
    currentCamera = 0;
    loadFloorSpriteSet(0);
    startFloorAnim(0);
    // Step 0 shows frame 0 for 2 ticks, and step 1 shows frame 10 for 0 ticks. After 1 tick the
    // frame is still 0; at 2 it is 10. The next update, with no time passing, loops back to frame
    // 0, which then needs 2 more ticks, reached within the 5 given last.
    const int32_t ticks[] = {1, 1, 0, 0, 5};
    const uint16_t frames[] = {0, 10, 0, 0, 10};   // 2 ticks, then 0 ticks: the next frame
    for (int i = 0; i < 5; ++i) {
        gameTimer += uint32_t(ticks[i]);
        updateFloorAnims();
        ASSERT_NE(floorAnims[0].step, nullptr);
        EXPECT_EQ(floorAnims[0].step->frame, frames[i]) << i;
    }
}

TEST_F(SpriteAnimTest, AnimationsWithoutSequenceAreNeitherAdvancedNorInserted)
{
    writeSets("ANIM00", {floorSet(1)});
    CameraView view;
    view.floorAnimZones = {{}, {}, {}};
    roomCameraViews = {&view};
    currentCamera = 0;
    loadFloorSpriteSet(0);
    fx::LogCapture log;
    // The set holds one sequence, so only animation 0 starts; animations 1 and 2 are refused with
    // a log line.
    for (int k = 0; k < 3; ++k) startFloorAnim(k);
    EXPECT_EQ(floorAnimCount, 1);
    EXPECT_TRUE(log.contains("[SPRITE] Floor animation 1: no sequence 1 in the floor set (1), not started"));
    drawList[0] = 5;
    drawListCount = 1;
    updateFloorAnims();
    // Animation 0's zone {} holds no actor, so it goes in front of actor 5.
    EXPECT_EQ(drawList[0], 0x8000);
    EXPECT_EQ(drawList[1], 5);
    EXPECT_EQ(drawList[2], 0) << "nothing past the started animation";

    // No set at all: nothing starts.
    delete floorSpriteSet;
    floorSpriteSet = nullptr;
    clearFloorAnims();
    startFloorAnim(0);
    EXPECT_EQ(floorAnimCount, 0);
}

TEST_F(SpriteAnimTest, ListNeverPassesFiftyEntries)
{
    writeSets("ANIM00", {floorSet(20)});
    CameraView view;
    view.floorAnimZones.assign(25, {});
    roomCameraViews = {&view};
    currentCamera = 0;
    loadFloorSpriteSet(0);
    // Zones 20 to 24 have no sequence in the set of 20.
    for (int k = 0; k < 25; ++k) startFloorAnim(k);
    EXPECT_EQ(floorAnimCount, 20) << "20 slots";
    // -7 marks every entry, so any write past index 49 would show.
    for (int i = 0; i < kDrawListSize; ++i) drawList[i] = -7;
    for (int i = 0; i < 45; ++i) drawList[i] = i;
    drawListCount = 45;
    // 45 actors leave room for 5 of the 20 animations within the 50-entry limit (45 + 5 = 50), and
    // animations 5 to 19 are left out.
    updateFloorAnims();
    // Each goes in front: 4 3 2 1 0 then the actors.
    for (int i = 0; i < 5; ++i) EXPECT_EQ(drawList[i], 0x8000 | (4 - i)) << i;
    EXPECT_EQ(drawList[5], 0);
    EXPECT_EQ(drawList[49], 44);
    EXPECT_EQ(drawList[50], -7) << "untouched past 50";
}

TEST_F(SpriteAnimTest, MissingFloorSetLeavesNone)
{
    writeSets("ANIM00", {floorSet(1)});
    // With recording on, each load request is noted, whether the set is found or not.
    recordFloorAnimsForTests = true;
    loadFloorSpriteSet(0);
    ASSERT_NE(floorSpriteSet, nullptr);
    // The PAK holds one entry, so set 4 is missing and the current set becomes null.
    loadFloorSpriteSet(4);
    recordFloorAnimsForTests = false;
    EXPECT_EQ(floorSpriteSet, nullptr);
    EXPECT_EQ(recordedFloorSpriteSets, (std::vector<int32_t>{0, 4}));
}

TEST_F(SpriteAnimTest, PlayKeepsNoRecordOfFloorSetsAndStarts)
{
    writeSets("ANIM00", {floorSet(2)});
    // Fifty rounds of one load and two starts, with recording left off.
    for (int camera = 0; camera < 50; ++camera) {
        loadFloorSpriteSet(0);
        startFloorAnim(0);
        startFloorAnim(1);
    }
    EXPECT_EQ(floorAnimCount, 2);
    EXPECT_TRUE(recordedFloorSpriteSets.empty());
    EXPECT_TRUE(recordedFloorAnimStarts.empty());
}

} // namespace
