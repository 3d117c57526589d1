// Replacement backgrounds and masks: which file is used, the 4:3 part shown,
// the half-second check, the mask list and when a replacement applies.
#include "render/customPictures.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <unistd.h>

#include "image.h"
#include "pictures.h"
#include "platform/config.h"
#include "platform/hooks.h"
#include "platform/jobSystem.h"
#include "platform/renderer.h"
#include "render/decodeAhead.h"
#include "support.h"
#include "world/floor.h"
#include "world/room.h"

namespace fs = std::filesystem;

namespace {

// Each test moves this clock by hand, so the half-second check runs only when a test adds enough
// time to pass it.
double s_clock = 100.0;
// SetUp installs this as customPictureClock, so the timing under test follows s_clock and not real
// time.
double testClock()
{
    return s_clock;
}

// Runs in a fresh folder (the custom folders are relative to it), with the
// option on, the 3D loop running and a Noop renderer for the textures.
class CustomPictures : public ::testing::Test {
protected:
    // The Noop renderer lets textures be created and checked with bgfx::isValid without drawing
    // anything; SetUp asserts that it started.
    fx::HeadlessRenderer renderer{bgfx::RendererType::Noop};
    fx::DataFolder dir;
    fs::path saved;
    // Stands in for the game's own picture buffer in each onBackgroundLoaded call: 64000 bytes,
    // all 7.
    std::vector<uint8_t> picture = std::vector<uint8_t>(64000, 7);

    // The order matters here: the old working directory is saved before moving into dir, so
    // TearDown can go back to it. The clock is installed and reset before resetCustomPictures, so
    // no slot carries time or state over from another test.
    void SetUp() override
    {
        ASSERT_TRUE(renderer.ok());
        saved = fs::current_path();
        fs::current_path(dir.path());
        fs::create_directories("backgrounds_custom");
        gameConfig.customBackgrounds = true;
        inMainLoop = true;
        documentShown = false;
        customPictureClock = testClock;
        s_clock = 100.0;
        resetCustomPictures();
    }
    void TearDown() override
    {
        // Slots are released while the folder and the clock are still the test's own, and only
        // then is the global state put back.
        resetCustomPictures();
        customPictureClock = nullptr;
        gameConfig.customBackgrounds = false;
        inMainLoop = false;
        fs::current_path(saved);
    }
    static void touchLater(const fs::path& path, int seconds)
    {
        // Moves the file's time forward by whole seconds, so a rewrite counts as a change even if
        // the new write time would otherwise match the old one.
        fs::last_write_time(path, fs::last_write_time(path) + std::chrono::seconds(seconds));
    }
    // A real PNG, its last half lost as by a copy that stopped.
    static void cutShortPng(const fs::path& path)
    {
        fx::writePatternPng(path, 640, 480);
        // Halving the size keeps the start of the file, so the file still begins like a PNG and
        // fails only later, during the decode.
        fs::resize_file(path, fs::file_size(path) / 2);
    }
    // n half-second checks.
    static void checks(int n)
    {
        for (int i = 0; i < n; ++i) {
            // 0.6 is more than the half-second interval, so each pass of the loop makes exactly
            // one check due.
            s_clock += 0.6;
            updateCustomPictures();
        }
    }
    // What run printed; asserting outside the capture keeps failures visible.
    static std::string logOf(const std::function<void()>& run)
    {
        // The capture ends when this function returns, so callers assert on the returned text and
        // not inside the capture.
        fx::LogCapture log;
        run();
        return log.text();
    }
    static int count(const std::string& text, const std::string& line)
    {
        int n = 0;
        // Searching again from at + 1 counts each place the line appears, including repeats that
        // lie next to each other.
        for (size_t at = text.find(line); at != std::string::npos; at = text.find(line, at + 1)) ++n;
        return n;
    }
};

// Traced for 1920x1080: a 4:3 part at height 1080 is 1440 wide, so (1920 - 1440) / 2 = 240 and 240
// / 1920 = 0.125 is cut from each side, which ends at 0.875. 1920x1200 is 16:10 and is shown
// whole. 1280x1024 is 5:4, narrower than 4:3, so it is refused.
TEST_F(CustomPictures, WideningsAreCroppedTo4By3SixteenByTenShownWholeNarrowRefused)
{
    struct Case {
        int w, h;
        bool used;
        float uStart, uEnd;
        bool is16by10;
    };
    const Case cases[] = {
        {1920, 1080, true, 0.125f, 0.875f, false},
        {1920, 1200, true, 0.0f, 1.0f, true},
        {640, 480, true, 0.0f, 1.0f, false},
        {1280, 1024, false, 0, 0, false},
    };
    // Each case writes a new file, CAMERA01_001 to 004, so no case reuses a slot loaded by an
    // earlier one; the refused case is 004.
    int camera = 0;
    for (const Case& c : cases) {
        ++camera;
        char name[64];
        snprintf(name, sizeof name, "backgrounds_custom/CAMERA01_%03d.png", camera);
        fx::writePatternPng(name, c.w, c.h);
        fx::LogCapture log;
        onBackgroundLoaded("CAMERA01", camera, picture.data());
        CustomBackgroundView view;
        // ASSERT stops the loop, because reading view.uStart makes no sense when the two sides
        // disagree on whether the file is used.
        ASSERT_EQ(getCustomBackgroundView(&view), c.used) << c.w << "x" << c.h;
        if (c.used) {
            EXPECT_FLOAT_EQ(view.uStart, c.uStart) << c.w << "x" << c.h;
            EXPECT_FLOAT_EQ(view.uEnd, c.uEnd) << c.w << "x" << c.h;
            EXPECT_EQ(customBackgroundSlot.is16by10, c.is16by10);
            // A success line gives only the file name and says how the file was decoded. The
            // refusal line below gives the full relative path.
            snprintf(name, sizeof name, "[MAIN] Custom background CAMERA01_%03d.png (%dx%d, decoded ahead)\n", camera,
                     c.w, c.h);
            EXPECT_TRUE(log.contains(name)) << log.text();
        } else {
            EXPECT_TRUE(log.contains("[MAIN] Custom background backgrounds_custom/CAMERA01_004.png is narrower than "
                                     "4:3 (1280x1024): not used\n"))
                << log.text();
        }
    }
}

TEST_F(CustomPictures, ExtensionsAreTriedInOrderAndAMissingNameIsThePngOne)
{
    // With no file present, the .png path is returned anyway, and it names the file that would be
    // looked for.
    EXPECT_EQ(findCustomPictureFile("CAMERA01_002"), fs::path("backgrounds_custom/CAMERA01_002.png"));
    fx::writePatternPng("backgrounds_custom/CAMERA01_002.PNG", 4, 3);
    fx::writePatternPng("backgrounds_custom/CAMERA01_002.jpeg", 4, 3);
    // Of .PNG and .jpeg, the .jpeg one is picked. Once a lower-case .png exists, it comes first.
    EXPECT_EQ(findCustomPictureFile("CAMERA01_002"), fs::path("backgrounds_custom/CAMERA01_002.jpeg"));
    fx::writePatternPng("backgrounds_custom/CAMERA01_002.png", 4, 3);
    EXPECT_EQ(findCustomPictureFile("CAMERA01_002"), fs::path("backgrounds_custom/CAMERA01_002.png"));

    CustomPicture slot;
    snprintf(slot.name, sizeof slot.name, "INTRO");
    slot.index = 12;
    slot.isSequence = true;
    // The index is padded to three digits. Sequence frames live in a folder per sequence, while
    // other pictures use a NAME_NNN base name.
    EXPECT_EQ(customPictureName(slot), "sequences/INTRO/012");
    slot.isSequence = false;
    EXPECT_EQ(customPictureName(slot), "INTRO_012");
}

TEST_F(CustomPictures, ChangedFileShowsAtTheNextCheckAndADeletedOneBringsBackTheGamesPicture)
{
    const fs::path file = fx::writePatternPng("backgrounds_custom/CAMERA00_003.png", 640, 480);
    onBackgroundLoaded("CAMERA00", 3, picture.data());
    updateCustomPictures();
    EXPECT_EQ(customBackgroundSlot.width, 640);

    fx::writePatternPng(file, 800, 600);
    // Without the later time, the rewrite might keep the old write time and not be seen as a
    // change.
    touchLater(file, 5);
    s_clock += 0.4;
    updateCustomPictures();
    // Only 0.4 s has passed since the last check, so the file is not looked at again yet.
    EXPECT_EQ(customBackgroundSlot.width, 640);   // not yet half a second
    s_clock += 0.2;
    updateCustomPictures();
    // 0.4 + 0.2 passes the half second, and the 800x600 file replaces the 640x480 one.
    EXPECT_EQ(customBackgroundSlot.width, 800);

    fs::remove(file);
    s_clock += 0.6;
    updateCustomPictures();
    // A deleted file empties the slot (width 0), so the game's own picture is drawn.
    EXPECT_EQ(customBackgroundSlot.width, 0);
    CustomBackgroundView view;
    EXPECT_FALSE(getCustomBackgroundView(&view));

    // Switched off: released at the next frame; on again: reloaded.
    fx::writePatternPng(file, 640, 480);
    s_clock += 0.6;
    updateCustomPictures();
    EXPECT_TRUE(getCustomBackgroundView(&view));
    // Turning the option off releases the texture at the next update, with no wait for the
    // half-second check.
    gameConfig.customBackgrounds = false;
    updateCustomPictures();
    EXPECT_FALSE(bgfx::isValid(customBackgroundSlot.customTexture));
    gameConfig.customBackgrounds = true;
    // Turning the option on again loads the file back in the same update.
    updateCustomPictures();
    EXPECT_TRUE(bgfx::isValid(customBackgroundSlot.customTexture));
}

TEST_F(CustomPictures, BadFilesLogTheirLineAndLeaveTheGamesPicture)
{
    dir.write("backgrounds_custom/CAMERA00_001.png", std::string_view("garbage"));
    // A folder with the picture's name must be reported as unreadable like any bad file, not
    // opened.
    fs::create_directories("backgrounds_custom/CAMERA00_002.png");   // a folder in the way
    // A 49-byte file whose header claims 20000 x 10000.
    const std::string huge = std::string("\x89PNG\r\n\x1a\n", 8) + std::string("\0\0\0\x0dIHDR", 8) +
                             std::string("\0\0\x4e\x20\0\0\x27\x10\x08\x02\0\0\0", 13) + std::string(20, '\0');
    // Only the header is valid; it is enough to ask for a size check before any pixels are
    // decoded.
    dir.write("backgrounds_custom/CAMERA00_003.png", std::string_view(huge));
    {
        fx::LogCapture log;
        onBackgroundLoaded("CAMERA00", 3, picture.data());
        // Only the start of the line is matched, because the line goes on to give the renderer's
        // texture limit, which depends on the platform.
        EXPECT_TRUE(log.contains("[MAIN] Custom background backgrounds_custom/CAMERA00_003.png could not be read "
                                 "(20000x10000 is larger than the largest texture, "))
            << log.text();
    }
    // 10000 x 10000 fits a texture but not the pixel budget.
    fx::writePngHeaderOnly("backgrounds_custom/CAMERA00_004.png", 10000, 10000);
    {
        // This size passes the texture limit checked above but fails the separate check on total
        // pixels.
        fx::LogCapture log;
        onBackgroundLoaded("CAMERA00", 4, picture.data());
        EXPECT_TRUE(log.contains("[MAIN] Custom background backgrounds_custom/CAMERA00_004.png could not be read "
                                 "(10000x10000 is more than 64 megapixels)\n"))
            << log.text();
    }
    // Camera 1 holds garbage bytes and camera 2 is a folder. The reasons differ, so only the
    // common start of the line is checked, and in both cases no replacement is offered.
    for (int camera : {1, 2}) {
        fx::LogCapture log;
        onBackgroundLoaded("CAMERA00", camera, picture.data());
        EXPECT_NE(log.text().find("[MAIN] Custom background backgrounds_custom/CAMERA00_00" +
                                  std::to_string(camera) + ".png could not be read ("),
                  std::string::npos)
            << log.text();
        CustomBackgroundView view;
        EXPECT_FALSE(getCustomBackgroundView(&view));
    }
}

TEST_F(CustomPictures, DocumentsAndOtherPicturesHideTheReplacement)
{
    fx::writePatternPng("backgrounds_custom/CAMERA00_000.png", 640, 480);
    onBackgroundLoaded("CAMERA00", 0, picture.data());
    CustomBackgroundView view;
    EXPECT_TRUE(getCustomBackgroundView(&view));
    // A shown document hides the replacement even though the slot is still loaded.
    documentShown = true;
    EXPECT_FALSE(getCustomBackgroundView(&view));
    documentShown = false;
    // Outside the main 3D loop the replacement is never offered.
    inMainLoop = false;
    EXPECT_FALSE(getCustomBackgroundView(&view));
    inMainLoop = true;

    // A full-screen picture applies while uploads match its source in more
    // than half the bytes.
    fx::writePatternPng("backgrounds_custom/sequences/INTRO/004.png", 640, 480);
    std::vector<uint8_t> frame(64000, 3);
    // Naming a sequence frame does not yet mark a full-screen picture as shown. That happens only
    // when an upload matches the frame.
    onSequenceFrameNamed("INTRO", 4, frame.data());
    EXPECT_FALSE(fullScreenShown);
    onBackgroundUpload(frame.data());
    ASSERT_TRUE(getCustomBackgroundView(&view));
    EXPECT_EQ(view.customTexture.idx, customScreenSlot.customTexture.idx);
    std::vector<uint8_t> drawnOver = frame;
    // 31999 bytes changed leaves 32001 of the 64000 matching, more than half, so the full-screen
    // picture still applies.
    std::fill(drawnOver.begin(), drawnOver.begin() + 31999, 9);
    onBackgroundUpload(drawnOver.data());
    EXPECT_TRUE(fullScreenShown);
    // Now 32000 match, exactly half, which is not more than half. The full-screen picture is
    // dropped and the view falls back to the camera background below.
    drawnOver[31999] = 9;   // 32000 differ
    onBackgroundUpload(drawnOver.data());
    EXPECT_FALSE(fullScreenShown);
    ASSERT_TRUE(getCustomBackgroundView(&view));
    EXPECT_EQ(view.customTexture.idx, customBackgroundSlot.customTexture.idx);
}

TEST_F(CustomPictures, MasksBelongToTheCameraAndFollowTheirFiles)
{
    fx::writePatternPng("backgrounds_custom/CAMERA02_005.png", 640, 480);
    // A 640x400 grey mask has a ratio of 1.6, which is the 16:10 case that getCustomMaskTexture
    // reports through its wide flag.
    fx::writeGreyPng("backgrounds_custom/CAMERA02_005_mask_0_1.png", 640, 400, 255);
    dir.write("backgrounds_custom/CAMERA02_005_mask_1_0.png", std::string_view("no png"));
    std::vector<uint8_t> mask(64000, 0);
    onBackgroundLoaded("CAMERA02", 5, picture.data());
    fx::LogCapture log;
    // Three masks are built: (0,1) has a good file, (0,2) has no file and (1,0) has an unreadable
    // one.
    onMaskBuilt(0, 1, mask.data(), 0, 0, 10, 10);
    onMaskBuilt(0, 2, mask.data(), 0, 0, 10, 10);
    onMaskBuilt(1, 0, mask.data(), 0, 0, 10, 10);
    EXPECT_TRUE(log.contains("[MAIN] Custom mask CAMERA02_005_mask_0_1.png (640x400)\n")) << log.text();
    EXPECT_TRUE(log.contains("[MAIN] Custom mask backgrounds_custom/CAMERA02_005_mask_1_0.png could not be read ("))
        << log.text();
    // Every built mask has an entry in the list, even those with no usable texture.
    ASSERT_EQ(customMasks.size(), 3u);
    bool wide = false;
    EXPECT_TRUE(bgfx::isValid(getCustomMaskTexture(0, 1, &wide)));
    EXPECT_TRUE(wide);   // 1.6
    EXPECT_FALSE(bgfx::isValid(getCustomMaskTexture(0, 2, &wide)));
    EXPECT_FALSE(bgfx::isValid(getCustomMaskTexture(1, 0, &wide)));

    // Rebuilding the same camera's mask keeps the list and reloads it.
    onMaskBuilt(0, 1, mask.data(), 0, 0, 10, 10);
    EXPECT_EQ(customMasks.size(), 3u);
    EXPECT_TRUE(bgfx::isValid(getCustomMaskTexture(0, 1, &wide)));

    // The file goes: the texture goes at the next check.
    fs::remove("backgrounds_custom/CAMERA02_005_mask_0_1.png");
    // A full second passes the half-second check, so the removal is noticed.
    s_clock += 1.0;
    updateCustomPictures();
    EXPECT_FALSE(bgfx::isValid(getCustomMaskTexture(0, 1, &wide)));

    // Same camera again: the list stays; another camera: emptied.
    onBackgroundLoaded("CAMERA02", 5, picture.data());
    EXPECT_EQ(customMasks.size(), 3u);
    onBackgroundLoaded("CAMERA02", 6, picture.data());
    EXPECT_TRUE(customMasks.empty());
}

// A mask decodes on the game thread: a broken one costs one decode and one
// line per version of its file, not one at every check.
TEST_F(CustomPictures, ABrokenMaskIsTriedOncePerVersionOfItsFile)
{
    fx::writePatternPng("backgrounds_custom/CAMERA02_005.png", 640, 480);
    onBackgroundLoaded("CAMERA02", 5, picture.data());
    const fs::path file = "backgrounds_custom/CAMERA02_005_mask_0_1.png";
    cutShortPng(file);
    std::vector<uint8_t> mask(64000, 0);
    const std::string failed = "[MAIN] Custom mask backgrounds_custom/CAMERA02_005_mask_0_1.png could not be read (";
    // One build and four checks lead to a single decode and a single failure line: later checks do
    // not try the same file again.
    std::string log = logOf([&] {
        onMaskBuilt(0, 1, mask.data(), 0, 0, 10, 10);
        checks(4);
    });
    EXPECT_EQ(customMaskDecodes(), 1u);
    EXPECT_EQ(count(log, failed), 1) << log;

    struct Step {
        const char* name;
        void (*change)(const fs::path& file);
        bool shown;
    };
    // Each step changes the file in a different way, and each must count as a new version. A touch
    // changes only the time. The other two steps put the old time back, so only the size tells
    // that the file is different.
    const Step steps[] = {
        {"touched", [](const fs::path& f) { touchLater(f, 5); }, false},
        {"replaced under the same time",
         [](const fs::path& f) {
             const fs::file_time_type when = fs::last_write_time(f);
             fs::resize_file(f, fs::file_size(f) - 1);
             fs::last_write_time(f, when);
         },
         false},
        {"mended under the same time (a copy that keeps times)",
         [](const fs::path& f) {
             const fs::file_time_type when = fs::last_write_time(f);
             fx::writeGreyPng(f, 640, 400, 255);
             fs::last_write_time(f, when);
         },
         true},
    };
    // Starts at 1 to count the decode made by the first build above.
    uint64_t decodes = 1;
    for (const Step& step : steps) {
        SCOPED_TRACE(step.name);
        log = logOf([&] {
            step.change(file);
            checks(4);
        });
        // Each change adds exactly one decode, even though four checks run after it.
        EXPECT_EQ(customMaskDecodes(), ++decodes);
        EXPECT_EQ(count(log, failed), step.shown ? 0 : 1) << log;
        EXPECT_EQ(bgfx::isValid(getCustomMaskTexture(0, 1, nullptr)), step.shown);
    }
    // The mended file from the last step is logged by name with its size, like any good mask.
    EXPECT_TRUE(log.find("[MAIN] Custom mask CAMERA02_005_mask_0_1.png (640x400)\n") != std::string::npos) << log;
}

// A background that cannot be used is not asked for again while its file
// stays as it is, even once the decode cache has let it go.
// Its own process: the job system starts once.
TEST_F(CustomPictures, ABrokenBackgroundIsTriedOncePerVersionOfItsFile)
{
    // A worker is needed here, because backgrounds are decoded on the job system and not on the
    // game thread.
    JobSystem::instance().start(1, 1);
    struct Case {
        const char* name;
        int camera;
        const char* line;
    };
    // 500x400 gives a ratio of 1.25, below 4:3, so that file decodes fine but is still refused.
    const Case cases[] = {
        {"cut short", 1, "[MAIN] Custom background backgrounds_custom/CAMERA00_001.png could not be read ("},
        {"narrower than 4:3", 2, "[MAIN] Custom background backgrounds_custom/CAMERA00_002.png is narrower than 4:3"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path file = "backgrounds_custom/CAMERA00_00" + std::to_string(c.camera) + ".png";
        if (c.camera == 1)
            cutShortPng(file);
        else
            fx::writePatternPng(file, 500, 400);
        // Taking a baseline first keeps the counts below about this case only, whatever earlier
        // cases submitted.
        const uint64_t jobs = decodeJobsSubmitted();
        const std::string log = logOf([&] {
            onBackgroundLoaded("CAMERA00", c.camera, picture.data());
            // Pictures asked for ahead push it out of the decode cache.
            for (int i = 0; i < 8; ++i) {
                const fs::path other = fx::writePatternPng(
                    "backgrounds_custom/other_" + std::to_string(c.camera) + "_" + std::to_string(i) + ".png", 8, 6);
                requestDecode(other, fs::last_write_time(other))->wait();
            }
            checks(4);
        });
        // One job for the broken picture plus eight for the others: the four checks submit nothing
        // more for the unchanged file.
        EXPECT_EQ(decodeJobsSubmitted(), jobs + 9);
        EXPECT_EQ(count(log, c.line), 1) << log;

        fx::writePatternPng(file, 640, 480);
        // After the rewrite and a later time, the next check submits exactly one new job, and the
        // good file is then shown.
        touchLater(file, 5);
        logOf([] { checks(1); });
        EXPECT_EQ(decodeJobsSubmitted(), jobs + 10);
        CustomBackgroundView view;
        EXPECT_TRUE(getCustomBackgroundView(&view));
    }
    JobSystem::instance().shutdown();
}

// Its own process: the job system starts once.
TEST_F(CustomPictures, PrefetchedCameraIsDecodedAheadAColdOneWaited)
{
    JobSystem::instance().start(1, 1);
    // Room 0 on floor 4 holds cameras 0 and 1, so loading camera 0 also asks for camera 1 ahead.
    currentFloor = 4;
    rooms.assign(1, Room{});
    rooms[0].cameras = {0, 1};
    currentRoom = 0;
    fx::writePatternPng("backgrounds_custom/CAMERA04_000.png", 1600, 1200);
    fx::writePatternPng("backgrounds_custom/CAMERA04_001.png", 1600, 1200);
    {
        fx::LogCapture log;
        onBackgroundLoaded("CAMERA04", 0, picture.data());
        // Camera 0 was not requested ahead, so the load waits for its decode and says so in the
        // log.
        EXPECT_TRUE(log.contains("[MAIN] Custom background CAMERA04_000.png (1600x1200, waited ")) << log.text();
    }
    // Camera 1 was requested with the room: give its job time to finish.
    const fs::path next = "backgrounds_custom/CAMERA04_001.png";
    // Waits until the decode of camera 1 for this file and time is finished, so loading it finds
    // the result ready.
    std::shared_ptr<DecodedPicture> ahead = requestDecode(next, fs::last_write_time(next));
    ahead->wait();
    fx::LogCapture log;
    onBackgroundLoaded("CAMERA04", 1, picture.data());
    EXPECT_TRUE(log.contains("[MAIN] Custom background CAMERA04_001.png (1600x1200, decoded ahead)\n")) << log.text();
    // The job system and the room globals are put back so that later tests start from an empty
    // world.
    JobSystem::instance().shutdown();
    rooms.clear();
    currentRoom = -1;
}

} // namespace

namespace {

TEST_F(CustomPictures, ASequenceFrameRequestsTheNextFourFrames)
{
    // Frames 5, 6, 8 and 9 exist, and 7 is missing on purpose.
    for (int frame : {5, 6, 8, 9})
        fx::writePatternPng("backgrounds_custom/sequences/INTRO/00" + std::to_string(frame) + ".png", 640, 480);
    std::vector<uint8_t> frame(64000, 1);
    // Showing frame 4 asks ahead for frames 5 to 8, but only for files that exist.
    onSequenceFrameNamed("INTRO", 4, frame.data());
    // 5, 6 and 8 exist among 5..8; 9 is beyond the four.
    EXPECT_EQ(decodeCachePaths(), (std::vector<std::string>{"backgrounds_custom/sequences/INTRO/005.png",
                                                            "backgrounds_custom/sequences/INTRO/006.png",
                                                            "backgrounds_custom/sequences/INTRO/008.png"}));
}

TEST_F(CustomPictures, InstallFillsTheSlotsAndMakesTheBackgroundFolder)
{
    // The folder is removed first, so the check below shows that installing creates it.
    fs::remove_all("backgrounds_custom");
    installCustomPictureHooks();
    EXPECT_EQ(hookBackgroundLoaded, &onBackgroundLoaded);
    EXPECT_EQ(hookSequenceFrame, &onSequenceFrame);
    EXPECT_EQ(platformHooks.hookCustomBackgroundQuery, &getCustomBackgroundView);
    // The platform slot for mask builds is stored as void*, so the function pointer is cast before
    // comparing.
    EXPECT_EQ(platformHooks.hookMaskBuilt, reinterpret_cast<void*>(&onMaskBuilt));
    EXPECT_TRUE(fs::is_directory("backgrounds_custom"));
    // Every hook slot is cleared, including hookScreenPictureLoaded, so no later test calls into
    // these functions.
    hookBackgroundLoaded = nullptr;
    hookScreenPictureLoaded = nullptr;
    hookSequenceFrame = nullptr;
    platformHooks = PlatformHooks{};
}

} // namespace
