#pragma once
// The game screens driven by scripted input in the headless harness: the
// test font, frame sprites and texts installed, a screen buffer, and a run
// that fails the test instead of hanging when a screen never ends.
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include "data/engineData.h"
#include "data/texts.h"
#include "headless.h"
#include "screenWorld.h"
#include "screens.h"
#include "world/gameTime.h"
#include "world/screens.h"
#include "worldTestSupport.h"

// A script line with the pointer over game pixel (x, y) and key k down. The
// harness's 1410 x 890 window shows the picture stretched over all of it:
// game pixel (x, y) has its middle at window (1410 (x + 0.5) / 320,
// 890 (y + 0.5) / 200).
inline std::string mouseAt(int32_t x, int32_t y, bool button = false, int32_t k = 0)
{
    return "1 " + std::to_string(k) + " 0 0 " + std::to_string((2 * x + 1) * 1410 / 640) + " " +
           std::to_string((2 * y + 1) * 890 / 400) + (button ? " 1" : "") + "\n";
}

class ScreenTest : public WorldTest {
protected:
    std::filesystem::path workingFolder;
    void SetUp() override
    {
        WorldTest::SetUp();
        // The screens save the options file in the working folder: each test
        // its own, as ctest runs them side by side.
        workingFolder = std::filesystem::current_path();
        std::filesystem::current_path(data.path());
        screensLogOnly = false;
        allocateScreenBuffer();
        memset(uiLayer, 0, sizeof uiLayer);   // tests may share a process
        font = fx::makeTestFont();
        sprites = fx::makeScreenSprites();
        fx::installFont(font);
        fx::installFrameSprites(sprites);
        fx::installTexts(fx::screenTexts());
    }
    void TearDown() override
    {
        removeHeadless();
        std::filesystem::current_path(workingFolder);
        WorldTest::TearDown();
    }

    // Plays the screen on the script ("ticks key click joyD" a line); each
    // frame's observer sees the frame number. The run fails after maxFrames.
    void play(const std::string& script, const std::function<void()>& screen, int maxFrames = 3000,
              std::function<void(uint32_t)> each = {})
    {
        HeadlessRun run;
        run.script = parseHeadlessScript(script);
        run.observer = [maxFrames, each](uint32_t frame, const std::string&) {
            if (each)
                each(frame);
            if (static_cast<int>(frame) > maxFrames)
                throw std::runtime_error("the screen never ended");
            return false;
        };
        installHeadless(run);
        screen();
        framesRun = headlessFramesRun();
        removeHeadless();
    }

    // play, and what it logged.
    std::string playLogged(const std::string& script, const std::function<void()>& screen, int maxFrames = 3000,
                           std::function<void(uint32_t)> each = {})
    {
        fx::LogCapture log;
        play(script, screen, maxFrames, std::move(each));
        return log.text();
    }
    static bool has(const std::string& log, const std::string& line) { return log.find(line) != std::string::npos; }

    // Colour-c pixels of the UI layer in rows y1..y2: their columns' mid point, -1 none.
    static int32_t middleOfColour(const uint8_t* layer, uint8_t c, int32_t y1, int32_t y2)
    {
        int32_t lo = 320, hi = -1;
        for (int32_t y = y1; y <= y2; ++y)
            for (int32_t x = 0; x < 320; ++x)
                if (layer[y * 320 + x] == c) {
                    lo = std::min(lo, x);
                    hi = std::max(hi, x);
                }
        return hi < 0 ? -1 : (lo + hi) / 2;
    }

    fx::Bytes font, sprites;
    int32_t framesRun = 0;
};
