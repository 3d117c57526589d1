// Scene drawing on the recording executor: the fixture worlds of the first
// game and of Vethra entered as a new game enters them, then drawn frame by
// frame; the first game's mask zones read from the raw camera record.
#include "render/scene.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "data/body.h"
#include "data/detect.h"
#include "data/engineData.h"
#include "data/gameFile.h"
#include "data/hqr.h"
#include "data/texts.h"
#include "fixtures/body.h"
#include "fixtures/enterWorld.h"
#include "fixtures/pak.h"
#include "fixtures/sprites.h"
#include "fixtures/world.h"
#include "gfx/noop/recorder.h"
#include "image.h"
#include "platform/config.h"
#include "platform/window.h"
#include "render/frame.h"
#include "render/masks.h"
#include "render/services.h"
#include "render/spriteSet.h"
#include "screens.h"
#include "world/actors.h"
#include "world/camera.h"
#include "world/floor.h"
#include "world/gameTime.h"
#include "world/mainLoop.h"
#include "world/messages.h"
#include "world/room.h"
#include "world/world.h"

namespace {

// Counts matches by restarting the search one character past each hit, so overlapping matches
// count: "aa" in "aaa" gives 2.
int countOf(const std::string& text, const std::string& what)
{
    int n = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
    return n;
}

// A panel 200 wide and 1000 high standing on its origin, facing the camera.
fx::BodySpec panelBody()
{
    fx::BodySpec body;
    body.flags = 0x0002;
    // Six extents: x -100..100, y -1000..0 and z -100..100, so the panel rises along negative y
    // from its origin.
    body.zv = {-100, 100, -1000, 0, -100, 100};
    body.vertices = {{-100, -1000, 0}, {100, -1000, 0}, {100, 0, 0}, {-100, 0, 0}};
    // The bone's fields are taken as they stand; it spans all four vertices from index 0.
    body.bones = {{0, 4, 0, 255, 0}};
    fx::PrimitiveSpec quad;
    quad.type = 1;
    quad.colour = 50;
    // One quad across all four vertices, so the whole panel is a single primitive.
    quad.points = {0, 1, 2, 3};
    body.primitives = {quad};
    return body;
}

// Every test here draws through the Noop renderer, whose submitted draws and texture uploads the
// tests read back as events.
class SceneTest : public ::testing::Test {
protected:
    fx::HeadlessRenderer renderer{bgfx::RendererType::Noop};
    fx::DataFolder folder;
    int32_t hero = -1, prop = -1;

    void SetUp() override
    {
        ASSERT_TRUE(renderer.ok());
        renderSize = {640, 400};
        // The buffers are globals, so they are allocated only while still null; later tests reuse
        // what an earlier test allocated.
        if (!Aux) Aux = static_cast<uint8_t*>(calloc(kAuxBufferBytes, 1));
        if (!Aux2) Aux2 = static_cast<uint8_t*>(calloc(kAuxBufferBytes, 1));
        if (!screenBuffer) allocateScreenBuffer();
    }
    void TearDown() override
    {
        // Cleared so a later test neither reads this test's data folder nor keeps logging draw
        // order.
        dataFolderPath.clear();
        gameConfig.logDrawOrder = false;
    }

    // The fixture world entered at floor 0, room 0, camera 0, with a camera
    // that sees the hero whole and the prop of room 1 far to its right.
    void enterWorld(int game, const std::vector<fx::ScreenMaskSpec>* masks = nullptr)
    {
        dataFolderPath = folder.str() + "/";
        gameId = game;
        const GameInfo* info = gameInfoOf(game);
        // The variable table is sized to the game's slot count and zeroed on each entry, so no
        // value carries over from a previous game.
        CVars.assign(size_t(info->cvarSlots), 0);
        knownCVarTable = info->cvarTable;
        // Every actor slot is reset so no actor from an earlier test or game is still listed.
        for (Actor& a : actorTable) a = Actor{};
        fx::SmallWorld w = fx::writeSmallWorld(folder, game);
        // With masks, only camera 0's view of room 0 changes and the floor is written again. Games
        // other than 0 also get a masks file of three camera entries, the first holding the masks.
        // Game 0 reads its zones from the camera record itself.
        if (masks) {
            // Camera 0's view of room 0 holds the given masks instead.
            w.floor.cameras[0].views[0] = fx::maskedView(game, 0, *masks);
            fx::writeFloor(folder, 0, w.floor);
            if (game != 0)
                fx::writeMasks(folder, 0,
                               {fx::maskedCameraEntry({*masks, {}}), fx::maskedCameraEntry({{}, {}}),
                                fx::maskedCameraEntry({{}, {}})});
        }
        const fx::Bytes bodies = fx::makePak({{.bytes = fx::makeBody(panelBody())}});
        folder.write("LISTBODY.PAK", bodies);
        // The first game also loads bodies from this second pack, so both names get the same
        // panel.
        if (game == 0) folder.write("LISTBOD2.PAK", bodies);

        fx::enterRoomZero();
        // The room's list must hold exactly the hero and the prop before the test goes on.
        ASSERT_EQ(drawListCount, 2);
        hero = worldObj[0].actorIndex;
        prop = worldObj[1].actorIndex;
        ASSERT_NE(hero, -1);
        ASSERT_NE(prop, -1);
        // Moved 4000 units right so the prop's panel projects wholly off screen.
        actorTable[prop].worldX = 4000;

        // The camera is set by hand after entering, so every screen box below depends only on
        // these values.
        setCameraAngles(0, 0, 0);
        setCameraPosition(0, -500, -2000);
        setProjection(160, 100, 0, 300, 250);
        roomLight = 0;
        roomLightChanged = 0;
        // One frame is begun and flushed and its events discarded, so drawFrame sees only the
        // events of its own frame.
        beginRenderFrame();
        bgfx::frame();
        bgfx::noop::takeEvents();
    }

    // Draws one frame at game time t; the mask draws it submitted.
    std::vector<bgfx::noop::Event> drawFrame(uint32_t t)
    {
        // The draw log is throttled by this timer, so each frame's tick decides whether it logs.
        gameTimer = t;
        beginRenderFrame();
        drawScene(0);
        flushBatches();
        bgfx::frame();
        std::vector<bgfx::noop::Event> masks;
        // Only draws made with the mask state are kept; actor and background draws are dropped.
        for (auto& e : bgfx::noop::takeEvents())
            if (e.kind == bgfx::noop::Event::Draw && e.state == kStateMask) masks.push_back(std::move(e));
        return masks;
    }
};

TEST_F(SceneTest, FixtureWorldsDrawTheirActorsWithBoxesMasksAndAThrottledLog)
{
    for (int game : {0, 1}) {
        SCOPED_TRACE(game);
        enterWorld(game);
        gameConfig.logDrawOrder = true;
        // Zero puts the last log far enough back that the frame at 1000 logs.
        lastDrawLogTick = 0;

        std::string text;
        std::vector<bgfx::noop::Event> masks;
        {
            fx::LogCapture log;
            masks = drawFrame(1000);
            // Ticks 1030 and 1059 are too soon after the log at 1000, and 1060 is not. Hence every
            // log count below is 2, from the frames at 1000 and 1060.
            drawFrame(1030);
            drawFrame(1059);
            drawFrame(1060);
            text = log.text();
        }
        const Actor& h = actorTable[hero];
        // The hero's box lies within the 320-pixel width and is not empty.
        EXPECT_GE(h.screenBox.xMin, 0);
        EXPECT_LE(h.screenBox.xMax, 319);
        EXPECT_LT(h.screenBox.xMin, h.screenBox.xMax);
        EXPECT_LT(h.screenBox.yMin, h.screenBox.yMax);
        // The prop's body projects wholly right of the screen.
        EXPECT_EQ(actorTable[prop].screenBox.xMin, -1);
        EXPECT_EQ(actorTable[prop].screenBox.yMax, -1);

        // The hero stands inside the zone of the one mask of its room.
        ASSERT_EQ(masks.size(), 1u);
        // The stencil word's low byte is 16 plus the hero's position in the draw list. The rest of
        // the word is fixed.
        EXPECT_EQ(masks[0].stencilFront, 0x1113FF00u | uint32_t(16 + actorDrawPosition[hero]));
        // The mask draw is clipped with a scissor, as the log's "clipped to" lines also show.
        EXPECT_TRUE(masks[0].scissor);

        EXPECT_EQ(countOf(text, "[DRAW] frame: floor 0, camera 0, room 0, 2 objects (far to near)\n"), 2) << text;
        EXPECT_EQ(countOf(text, "[DRAW]     mask 0 (room 0) clipped to "), 2);
        const std::string heroLine = "[DRAW]   #" + std::to_string(actorDrawPosition[hero]) + " actor " +
                                     std::to_string(hero) + " world 0 body 0 room 0 type ";
        EXPECT_EQ(countOf(text, heroLine), 2);
    }
}

TEST_F(SceneTest, MasksOfBothFormsCoverOnlyActorsInsideTheirZones)
{
    // Mask 0 holds a corner of the room, mask 1 the room's middle, where
    // the hero stands (box -10..10 in tens).
    const std::vector<fx::ScreenMaskSpec> masks = {{{{50, 50, 60, 60}}, 0, 0, 20, 20},
                                                   {{{70, 70, 80, 80}, {-20, -20, 20, 20}}, 100, 50, 200, 150}};
    // Both games get the same masks: the first game through the camera record, the second through
    // the masks file.
    for (int game : {0, 1}) {
        SCOPED_TRACE(game);
        enterWorld(game, &masks);
        ASSERT_GE(maskTable.size(), 1u);
        // Camera 0's first view holds both masks, so mask textures exist for both and can be told
        // apart by handle.
        ASSERT_EQ(maskTable[0].size(), 2u);
        std::vector<bgfx::noop::Event> drawn = drawFrame(100);
        ASSERT_EQ(drawn.size(), 1u);
        bool maskOne = false;
        // The last texture bound to the mask sampler decides which mask was drawn. It must be mask
        // 1, whose zone -20..20 holds the hero's -10..10.
        for (const auto& t : drawn[0].textures)
            if (t.sampler == "s_maskTexture") maskOne = t.texture == maskTable[0][1].texture.idx;
        EXPECT_TRUE(maskOne);

        // Out of every zone: no mask.
        actorTable[hero].ZV.x1 += 300;
        actorTable[hero].ZV.x2 += 300;
        EXPECT_TRUE(drawFrame(101).empty());
    }
}

TEST_F(SceneTest, SpriteActorsEndWithoutAScreenBox)
{
    enterWorld(1);
    // A sprite actor gets no body projection, so it gets no mask and its box stays at -1.
    actorTable[hero].flags |= kActorSprite;
    EXPECT_TRUE(drawFrame(100).empty());
    EXPECT_EQ(actorTable[hero].screenBox.xMin, -1);
    EXPECT_EQ(actorTable[hero].screenBox.xMax, -1);
}

TEST_F(SceneTest, EntriesThatAreNeitherActorsNorStartedAnimationsAreSkipped)
{
    enterWorld(0);
    gameConfig.logDrawOrder = true;
    lastDrawLogTick = 0;
    // The floor-animation flag and index 3 show in the log as 0x8003. With no animation started,
    // the entry names nothing.
    drawList[0] = kDrawListFloorAnim | 3;   // no floor animation was started
    // 55 names no listed actor, and is logged and skipped in the same way.
    drawList[1] = 55;
    drawList[2] = hero;
    drawListCount = 3;
    floorAnimCount = 0;
    std::string text;
    std::vector<bgfx::noop::Event> masks;
    {
        fx::LogCapture log;
        masks = drawFrame(500);
        text = log.text();
    }
    EXPECT_EQ(masks.size(), 1u);
    EXPECT_GE(actorTable[hero].screenBox.xMin, 0);
    EXPECT_EQ(countOf(text, "[DRAW]   #0 entry 0x8003 names nothing to draw, skipped\n"), 1) << text;
    EXPECT_EQ(countOf(text, "[DRAW]   #1 entry 0x37 names nothing to draw, skipped\n"), 1);
    // Skipped entries still use up positions, so the hero keeps its list index 2 as its draw
    // position.
    EXPECT_EQ(actorDrawPosition[hero], 2);
}

TEST_F(SceneTest, BodiesPartlyOffScreenKeepTheirBoxClampedToTheScreen)
{
    enterWorld(1);
    // -1000 units put part of the panel past the left edge. The box is clamped to 0 there, not
    // left negative.
    actorTable[hero].worldX = -1000;   // about 150 pixels to the left
    drawFrame(100);
    const ScreenBox& box = actorTable[hero].screenBox;
    EXPECT_EQ(box.xMin, 0);
    EXPECT_GT(box.xMax, 0);
    EXPECT_LT(box.xMax, 160);
}

TEST_F(SceneTest, EmptyListInALitRoomListsTheActorsAgain)
{
    enterWorld(0);
    // An emptied list in a lit room is rebuilt by the scene, which brings back both actors and the
    // hero's box.
    drawListCount = 0;
    drawFrame(100);
    EXPECT_EQ(drawListCount, 2);
    EXPECT_GE(actorTable[hero].screenBox.xMin, 0);
}

TEST_F(SceneTest, DarkFirstGameRoomLogsItsLitCircle)
{
    enterWorld(0);
    // The slot of the variable that picks which object carries the light.
    const int32_t litSlot = cvarIndexOf(13);
    roomLight = 1;
    CVars[size_t(litSlot)] = 0;   // the hero carries the light
    // Held by pointer so the capture can end before the expectations below, which read only the
    // saved text.
    auto log = std::make_unique<fx::LogCapture>();
    drawFrame(100);
    // These values are saved right after the first frame, because the later frames overwrite them.
    const bool darkness = darknessDrawnThisFrame;
    const ScreenBox box = actorTable[hero].screenBox;
    const int32_t heroX = litCircleCentreX, heroY = litCircleCentreY;

    CVars[size_t(litSlot)] = 1;   // the prop, off screen
    drawFrame(101);
    // The prop is off screen, so its centre is not its box's centre. The test expects 4000 and
    // -2000.
    const int32_t propX = litCircleCentreX, propY = litCircleCentreY;
    // Repeating the same lit object logs nothing more, so each lit-circle line counts once.
    drawFrame(102);

    // Turning the room's light back on ends the circle, which logs "ended" and draws no darkness.
    roomLight = 0;
    drawFrame(103);
    const std::string text = log->text();
    log.reset();
    EXPECT_TRUE(darkness);
    EXPECT_EQ(heroX, (box.xMin + box.xMax) / 2);
    EXPECT_EQ(heroY, (box.yMin + box.yMax) / 2);
    EXPECT_EQ(propX, 4000);
    EXPECT_EQ(propY, -2000);
    EXPECT_FALSE(darknessDrawnThisFrame);
    EXPECT_EQ(countOf(text, "[LIGHT] Lit circle around object 0 (floor 0 room 0)\n"), 1);
    EXPECT_EQ(countOf(text, "[LIGHT] Lit circle around object 1 (floor 0 room 0)\n"), 1);
    EXPECT_EQ(countOf(text, "[LIGHT] Lit circle ended (floor 0 room 0)\n"), 1);
}

TEST_F(SceneTest, SlicesRunFarToNearAndEverythingIsResetAfterTheList)
{
    enterWorld(1);
    drawFrame(100);
    // After the list is drawn, the depth slice, stencil reference and mode are back at zero. The
    // flag still shows slicing ran this frame.
    EXPECT_EQ(depthSliceVector[2], 0.0f);
    EXPECT_EQ(stencilReference, 0);
    EXPECT_EQ(drawSceneMode, 0);
    EXPECT_TRUE(depthSlicedThisFrame);
}

// The camera's own floor set, started by the camera set-up and drawn by the
// scene: frame 0 puts pixels 7, 8 at (100, 50) for 2 ticks, then frame 1
// puts them at (200, 150).
TEST_F(SceneTest, FloorAnimationOfTheCameraIsStartedPlacedAndDrawn)
{
    fx::SpriteSetSpec set;
    // Frame 0 places one sprite at (100, 50) and frame 1 one at (200, 150), both using image 0
    // with pixels 7 and 8.
    set.frames = {{{1, 0, 0, {{100, 50}}}}, {{1, 0, 0, {{200, 150}}}}};
    set.images = {{{{0, {7, 8}}}}};
    // The sequence shows frame 0 for 2 ticks and then frame 1.
    set.sequences = {{{0, 2}, {1, 0}}};
    const fx::Bytes bytes = fx::makeSpriteSet(set);
    // The pack is written before entering, so the camera set-up finds the animation set when it
    // loads.
    folder.write("ANIM00.PAK", fx::makePak({{.bytes = bytes}, {.bytes = bytes}, {.bytes = bytes}}));
    enterWorld(1);
    ASSERT_NE(floorSpriteSet, nullptr);
    // The view holds one zone list, which starts one animation.
    ASSERT_EQ(floorAnimCount, 1) << "the view's one zone list";
    const int32_t listed[] = {drawList[0], drawList[1]};
    ASSERT_EQ(listed[0], hero) << "far to near: the hero, then room 1's prop";
    // Tick offsets in the cases below count from this start.
    const uint32_t start = floorAnims[0].stepStartTick;

    // Overlay pixels (index, 1) of the frame's upload; -1 when none was made.
    auto overlayAt = [](const std::vector<bgfx::noop::Event>& events, int x, int y) {
        for (const auto& e : events)
            if (e.kind == bgfx::noop::Event::UpdateTexture && e.width == 320 && e.height == 200 &&
                e.bytes.size() == 320 * 200 * 2)
                return int(e.bytes[size_t(y * 320 + x) * 2]) | int(e.bytes[size_t(y * 320 + x) * 2 + 1]) << 8;
        return -1;
    };
    const struct {
        uint32_t tick;
        // At half 100 the box is -10..10 in tens, wider than the zone's -5..5. At 40 it is -4..4,
        // inside the zone.
        int16_t heroBoxHalf;   // the hero's box, -half..half in world units (zone: -5..5 tens)
        int32_t order[3];      // 0x8000: the animation
        int pixel[2];          // where frame's first pixel lands
    } cases[] = {
        {1, 100, {0x8000, listed[0], listed[1]}, {100, 50}},
        {2, 40, {listed[0], 0x8000, listed[1]}, {200, 150}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.tick);
        actorTable[hero].ZV = {int16_t(-c.heroBoxHalf), c.heroBoxHalf, -1000, 0, int16_t(-c.heroBoxHalf),
                               c.heroBoxHalf};
        // The list is restored each time because updateFloorAnims inserts the 0x8000 entry into
        // it.
        drawList[0] = listed[0];
        drawList[1] = listed[1];
        drawListCount = 2;
        gameTimer = start + c.tick;
        updateFloorAnims();
        for (int i = 0; i < 3; ++i) EXPECT_EQ(drawList[i], c.order[i]) << i;
        gameConfig.logDrawOrder = true;
        // Set far back so the throttle cannot suppress this frame's log line.
        lastDrawLogTick = gameTimer - 100000;   // the log's pause long over
        std::string text;
        {
            fx::LogCapture log;
            beginRenderFrame();
            drawScene(0);
            flushBatches();
            bgfx::frame();
            text = log.text();
        }
        const auto events = bgfx::noop::takeEvents();
        // The animation's log position is its index in the expected order.
        const int at = c.order[0] == 0x8000 ? 0 : 1;
        EXPECT_EQ(countOf(text, "[DRAW]   #" + std::to_string(at) + " 2D animation 0\n"), 1) << text;
        EXPECT_EQ(overlayAt(events, c.pixel[0], c.pixel[1]), 0x107);
        EXPECT_EQ(overlayAt(events, c.pixel[0] + 1, c.pixel[1]), 0x108);
        EXPECT_EQ(overlayAt(events, c.pixel[0] - 1, c.pixel[1]), 0);
        // 100 + 200 - x and 50 + 150 - y swap one frame's spot for the other's. For example (100,
        // 50) maps to (200, 150), which must stay empty.
        EXPECT_EQ(overlayAt(events, 100 + 200 - c.pixel[0], 50 + 150 - c.pixel[1]), 0) << "the other frame's place";
    }
}

// --- First game: mask zones read from the camera record ---

class FirstGameMaskZonesTest : public ::testing::Test {
protected:
    // Raw camera data; the tests fill it with little-endian 16-bit values.
    std::vector<char> block;
    Camera camera;

    void TearDown() override
    {
        floorCamerasData = nullptr;
        floorCamerasSize = 0;
        roomCameraData[0] = nullptr;
        roomCameras.clear();
        currentCamera = -1;
    }

    void put(size_t at, int16_t v)
    {
        // Grows the block to fit each write, so the block ends just after the last value written.
        if (block.size() < at + 2) block.resize(at + 2);
        block[at] = char(v & 0xFF);
        block[at + 1] = char((v >> 8) & 0xFF);
    }

    void useRecord(int16_t maskListOffset)
    {
        gameId = 0;
        camera.views.assign(1, CameraView{});
        camera.views[0].room = 0;
        camera.views[0].maskListOffset = maskListOffset;
        floorCamerasData = block.data();
        floorCamerasSize = int32_t(block.size());
        // The camera record starts 4 bytes into the data. Each view's mask list offset counts from
        // there.
        roomCameraData[0] = block.data() + 4;   // the record
        roomCameras = {&camera};
        currentCamera = 0;
    }
};

TEST_F(FirstGameMaskZonesTest, FirstGameMaskZonesStayInsideTheCameraRecord)
{
    // Record at 4; mask list at record + 8: two masks, the second one's
    // zones running past the end of the camera data.
    put(12, 2);
    // The block ends at byte 32, after the write at 30.
    put(14, 1), put(16, 0), put(18, -10), put(20, -20), put(22, 10), put(24, 20);
    put(26, 40), put(28, 0), put(30, 1);

    useRecord(8);
    // Only the first mask survives, with its one zone read as x1, z1, x2, z2 from bytes 18 to 24.
    // The second mask, whose zones run past the data, is not returned at all.
    std::vector<std::vector<ZoneRect>> masks = getViewMaskZones(0);
    ASSERT_EQ(masks.size(), 1u);
    ASSERT_EQ(masks[0].size(), 1u);
    EXPECT_EQ(masks[0][0].x1, -10);
    EXPECT_EQ(masks[0][0].z1, -20);
    EXPECT_EQ(masks[0][0].x2, 10);
    EXPECT_EQ(masks[0][0].z2, 20);

    // -4 lands before the record and 3000 far past the data. 27 lands at byte 31, whose 16-bit
    // read would need byte 32, one past the end. Each gives no masks.
    for (int16_t offset : {int16_t(-4), int16_t(27), int16_t(3000)}) {
        SCOPED_TRACE(offset);
        useRecord(offset);
        EXPECT_TRUE(getViewMaskZones(0).empty());
    }
    // The camera has one view, so view 1 gives nothing rather than reading beyond it.
    EXPECT_TRUE(getViewMaskZones(1).empty());   // no such view
}

TEST(MaskZoneRules, BoxInsideAndCentreInsideAZone)
{
    Actor a;
    // Dividing by 10 truncates toward zero, so -95 becomes -9 and 99 becomes 9.
    a.ZV = {-95, 95, -1000, 0, -99, 99};   // tens: -9..9, toward zero
    const std::vector<ZoneRect> zones = {{-20, 50, 20, 80}, {-9, -9, 9, 9}};
    // One containing zone is enough: the first misses, the second matches exactly.
    EXPECT_TRUE(isBoxInsideMaskZones(a, zones));
    // -9 lies below the zone's x1 of -8, so the box is not inside.
    EXPECT_FALSE(isBoxInsideMaskZones(a, {{-8, -9, 9, 9}}));

    a.ROOM = 1;
    a.roomX = 95;
    // The centre is (95 + 10) / 10 = 10 in x and -20 / 10 = -2 in z. Both sit on the zone's edges,
    // so edges count as inside.
    a.stepX = 10;   // centre x 10
    a.roomZ = -20;
    currentRoom = 0;
    const ZoneRect zone{10, -2, 12, 0};
    gameId = 2;
    EXPECT_TRUE(isInsideMaskZone(a, zone));
    // The first game never uses the centre test.
    gameId = 1;
    EXPECT_FALSE(isInsideMaskZone(a, zone));
    // In game 3 an actor of the current room fails the centre test.
    gameId = 3;
    a.ROOM = 0;
    EXPECT_FALSE(isInsideMaskZone(a, zone));   // the current room's actors never
}

} // namespace

// --- The later games' mask rules, on a camera set up by hand ---

namespace {

class LaterGameMaskTest : public ::testing::Test {
protected:
    fx::HeadlessRenderer renderer{bgfx::RendererType::Noop};
    Camera camera;

    void SetUp() override
    {
        ASSERT_TRUE(renderer.ok());
        renderSize = {640, 400};
        for (Actor& a : actorTable) a = Actor{};
        currentRoom = 0;
        // View 0 shows room 0, view 1 room 1; each has two masks: 0 in a far
        // corner, 1 around the room's middle.
        camera.views.assign(2, CameraView{});
        // Both views get the same zones, so which mask is drawn depends on the actor's room
        // picking the view.
        for (int v = 0; v < 2; ++v) {
            camera.views[size_t(v)].room = int16_t(v);
            camera.views[size_t(v)].maskZones = {{{400, 400, 450, 450}}, {{-20, -20, 20, 20}}};
        }
        roomCameras = {&camera};
        currentCamera = 0;
        std::vector<uint8_t> picture(320 * 200, 1);
        // Mask textures are built for both views and both masks from an all-1 picture covering the
        // whole 320x200 screen, so any box overlaps them.
        for (int v = 0; v < 2; ++v)
            for (int m = 0; m < 2; ++m) buildMaskTexture(picture.data(), v, m, 0, 0, 0, 319, 199);
        // -1 marks every slot as not in the draw list.
        std::fill(std::begin(actorDrawPosition), std::end(actorDrawPosition), -1);
        bgfx::frame();
        bgfx::noop::takeEvents();
    }
    void TearDown() override
    {
        roomCameras.clear();
        currentCamera = -1;
    }

    // Slot placed with its box (room frame) and centre (roomX, roomZ).
    Actor& place(int32_t slot, int16_t room, Zv box, int16_t x, int16_t z, uint16_t flags = 0)
    {
        Actor& a = actorTable[slot];
        a.worldObjIndex = int16_t(slot);
        a.ROOM = room;
        a.ZV = box;
        a.roomX = x;
        a.roomZ = z;
        a.flags = flags;
        return a;
    }

    // The masks drawn over slot's box: (view, mask) by the mask texture bound.
    std::vector<std::pair<int, int>> masksOver(int32_t slot, int32_t x1, int32_t y1, int32_t x2, int32_t y2)
    {
        bodyScreenBox.xMin = x1;
        bodyScreenBox.yMin = y1;
        bodyScreenBox.xMax = x2;
        bodyScreenBox.yMax = y2;
        drawMasksOverObject(actorTable[slot]);
        bgfx::frame();
        std::vector<std::pair<int, int>> drawn;
        for (const auto& e : bgfx::noop::takeEvents()) {
            if (e.kind != bgfx::noop::Event::Draw) continue;
            for (const auto& t : e.textures)
                if (t.sampler == "s_maskTexture")
                    for (int v = 0; v < 2; ++v)
                        for (int m = 0; m < 2; ++m)
                            if (maskTable[size_t(v)][size_t(m)].texture.idx == t.texture) drawn.push_back({v, m});
        }
        return drawn;
    }
};

using Drawn = std::vector<std::pair<int, int>>;

TEST_F(LaterGameMaskTest, ActorsOfOtherRoomsAreCoveredByTheirCentreInTheSecondAndThirdGames)
{
    // Room 1's actor: its box pokes out of mask 1's zone, its centre is in.
    place(3, 1, {-300, 100, -1000, 0, -100, 100}, 50, 0);
    const struct {
        int game;
        Drawn expected;
    } cases[] = {{1, {}}, {2, {{1, 1}}}, {3, {{1, 1}}}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.game);
        gameId = c.game;
        EXPECT_EQ(masksOver(3, 10, 10, 60, 80), c.expected);
        // The given box becomes the actor's screen box in every game, whether or not a mask is
        // drawn.
        EXPECT_EQ(actorTable[3].screenBox.xMax, 60);
    }
}

TEST_F(LaterGameMaskTest, TheThirdGameTestsTheCentreOfStillOrRealBoxedActorsOfItsRoom)
{
    Actor& a = place(4, 0, {-300, 100, -1000, 0, -100, 100}, 50, 0);
    gameId = 3;
    // In game 3 an actor of the current room with the plain flags gets no mask from its centre.
    EXPECT_EQ(masksOver(4, 10, 10, 60, 80), Drawn{});
    a.realZv = 1;
    // Setting realZv lets the centre test apply, which draws view 0's middle mask.
    EXPECT_EQ(masksOver(4, 10, 10, 60, 80), (Drawn{{0, 1}}));
    a.realZv = 0;
    // This combination of flags also lets the centre test apply.
    a.flags = kActorStill | kActorAnimated;   // animated: not a still object
    EXPECT_EQ(masksOver(4, 10, 10, 60, 80), (Drawn{{0, 1}}));
    gameId = 2;
    // Game 2 has no such rule for actors of the current room.
    EXPECT_EQ(masksOver(4, 10, 10, 60, 80), Drawn{});
}

TEST_F(LaterGameMaskTest, AStillObjectTakesTheMasksOfStillObjectsListedAfterIt)
{
    gameId = 2;
    // Slot 2, still, outside every zone; slot 5, still, inside mask 1 of
    // room 1 and later in the list; slot 7 inside too but drawn before slot 2.
    place(2, 0, {300, 400, -1000, 0, 300, 400}, 350, 350, kActorStill);
    place(5, 1, {-100, 100, -1000, 0, -100, 100}, 0, 0, kActorStill).screenBox = {100, 20, 150, 90};
    place(7, 0, {-100, 100, -1000, 0, -100, 100}, 0, 0, kActorStill).screenBox = {100, 20, 150, 90};
    actorDrawPosition[2] = 1;
    actorDrawPosition[5] = 3;
    actorDrawPosition[7] = 0;
    // The "of still object" log line is written only while this is set.
    drawLogActive = true;
    std::string text;
    Drawn drawn;
    {
        fx::LogCapture log;
        drawn = masksOver(2, 10, 10, 60, 80);
        text = log.text();
    }
    drawLogActive = false;
    // Only slot 5 passes on its mask. Slot 7, though inside the zone, has a draw position before
    // slot 2's.
    EXPECT_EQ(drawn, (Drawn{{1, 1}}));
    // The mask is clipped to slot 2's own box, not to slot 5's.
    EXPECT_EQ(countOf(text, "[DRAW]     mask 1 (room 1) of still object 5 clipped to 10,10-60,80\n"), 1) << text;

    // A still object off screen (no box) gives nothing.
    actorTable[5].screenBox = {-1, -1, -1, -1};
    EXPECT_EQ(masksOver(2, 10, 10, 60, 80), Drawn{});
}

} // namespace

namespace {

TEST_F(LaterGameMaskTest, SecondGameActorsOfOtherRoomsHideBehindAMaskPixelAtTheirCentre)
{
    setCameraAngles(0, 0, 0);
    setCameraPosition(0, -500, -2000);
    setProjection(160, 100, 0, 300, 250);
    Body body;
    body.vertices = {{-100, -1000, 0}, {100, -1000, 0}, {100, 0, 0}, {-100, 0, 0}};
    // Every mask pixel starts at 255, so the centre lies behind a mask until one pixel is opened.
    cameraMasks.assign(2, std::vector<MaskPicture>(2));
    for (auto& view : cameraMasks)
        for (MaskPicture& m : view) m.pixels.assign(320 * 200, 255);
    // Room 1's actor, its box inside mask 1's zone of view 1.
    Actor& a = place(6, 1, {-100, 100, -1000, 0, -100, 100}, 0, 0);
    cameraTargetActor = 0;

    gameId = 2;
    // The call projects the body and leaves the box in bodyScreenBox, from which the centre is
    // taken below.
    EXPECT_TRUE(isHiddenBehindWall(a, 0, 0, 0, 0, 0, 0, &body));
    const int32_t cx = (bodyScreenBox.xMin + bodyScreenBox.xMax) / 2;
    const int32_t cy = (bodyScreenBox.yMin + bodyScreenBox.yMax) / 2;
    cameraMasks[1][1].pixels[size_t(cy) * 320 + size_t(cx)] = 0;
    EXPECT_FALSE(isHiddenBehindWall(a, 0, 0, 0, 0, 0, 0, &body)) << "the mask is open at the centre";
    cameraMasks[1][1].pixels[size_t(cy) * 320 + size_t(cx)] = 255;

    // Without a body there is nothing to project, so the actor is not hidden.
    EXPECT_FALSE(isHiddenBehindWall(a, 0, 0, 0, 0, 0, 0, nullptr));
    cameraTargetActor = 6;
    EXPECT_FALSE(isHiddenBehindWall(a, 0, 0, 0, 0, 0, 0, &body)) << "the camera's own target";
    cameraTargetActor = 0;
    a.ROOM = 0;
    EXPECT_FALSE(isHiddenBehindWall(a, 0, 0, 0, 0, 0, 0, &body)) << "the current room's actor";
    a.ROOM = 1;
    gameId = 3;
    EXPECT_FALSE(isHiddenBehindWall(a, 0, 0, 0, 0, 0, 0, &body)) << "second game only";
    // Cleared so later tests do not find these masks.
    cameraMasks.clear();
}

} // namespace

namespace {

int s_frameEnds = 0;

TEST_F(SceneTest, ModesRestoreTheScreenAndFadeInAfterACameraOrALightChange)
{
    enterWorld(1);
    // The hooks are saved and restored, so the counting hooks do not outlive this test.
    const FrameStepHooks saved = frameStepHooks;
    frameStepHooks = {[] { return 1; }, [] { ++s_frameEnds; }, nullptr};
    // Aux2 holds a distinct pattern, so a restored screen shows 0x5A at both ends and a cleared
    // one shows 0.
    memset(Aux2, 0x5A, kScreenBytes);
    memset(screenBuffer, 0, kScreenBytes);
    const struct {
        int32_t mode;
        int16_t lightChanged;
        bool restored, faded;
    } cases[] = {
        {0, 1, false, false},
        {1, 0, true, false},
        {1, 1, true, true},
        {2, 0, true, true},
    };
    for (const auto& c : cases) {
        // The trace reads as mode and flag, so 11 is mode 1 with a light change.
        SCOPED_TRACE(c.mode * 10 + c.lightChanged);
        memset(screenBuffer, 0, kScreenBytes);
        roomLightChanged = c.lightChanged;
        drawSceneMode = c.mode;
        s_frameEnds = 0;
        beginRenderFrame();
        drawScene(c.mode);
        EXPECT_EQ(screenBuffer[0] == 0x5A && screenBuffer[kScreenBytes - 1] == 0x5A, c.restored);
        // The fade is taken to have run when at least 16 frame ends were counted.
        EXPECT_EQ(s_frameEnds >= 16, c.faded) << s_frameEnds << " frames";
        // The flag is cleared only by a fade. The one case with a change but no fade, mode 0,
        // leaves it at 1.
        EXPECT_EQ(roomLightChanged, c.faded || !c.lightChanged ? 0 : 1);
        // Every mode returns to 0 after the scene.
        EXPECT_EQ(drawSceneMode, 0);
        bgfx::frame();
        bgfx::noop::takeEvents();
    }
    frameStepHooks = saved;
}

} // namespace

namespace {

TEST_F(SceneTest, MessagesAreDrawnAndAgedByEachScene)
{
    enterWorld(1);
    fx::Bytes font = fx::makeTestFont();
    fx::installFont(font);
    fx::installTexts(fx::screenTexts());
    for (MessageSlot& slot : messageSlots) slot = MessageSlot{};
    postMessage(200);
    // The message is centred on the 320-wide screen, so its first column is 160 minus half its
    // width.
    const int32_t x = 160 - findText(200)->width / 2;
    frameTicks = 7;
    drawFrame(100);
    // Each scene adds frameTicks to the message's timer: 7 after one scene, 14 after two.
    EXPECT_EQ(messageSlots[0].timer, 7);
    // The test expects value 16 at the text's first column on row 184.
    EXPECT_EQ(uiLayer[184 * 320 + x], 16);
    drawFrame(107);
    EXPECT_EQ(messageSlots[0].timer, 14);
    // The scene clears the UI layer first: a gone message leaves nothing.
    messageSlots[0].timer = 200;
    drawFrame(114);
    EXPECT_EQ(messageSlots[0].entry, nullptr);
    EXPECT_EQ(uiLayer[184 * 320 + x], 0);
}

} // namespace
