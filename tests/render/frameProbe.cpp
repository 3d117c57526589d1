// The engine shell showing a known picture, to look at the frame by eye
// (for example under Xvfb with a screenshot). Makes a small game folder,
// draws a test picture and its UI layer, and runs frames until closed or
// until PROBE_FRAMES frames have passed.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

#include "data/engineData.h"
#include "games.h"
#include "platform/osystem.h"
#include "platform/platformMain.h"
#include "render/frame.h"

static int32_t probeFlow()
{
    uint8_t palette[768];
    for (int i = 0; i < 256; ++i) {
        palette[i * 3 + 0] = static_cast<uint8_t>(i < 128 ? i * 2 : 255);
        palette[i * 3 + 1] = static_cast<uint8_t>((i * 5) & 255);
        palette[i * 3 + 2] = static_cast<uint8_t>(255 - i);
    }
    palette[0] = palette[1] = palette[2] = 0;
    palette[255 * 3] = palette[255 * 3 + 1] = palette[255 * 3 + 2] = 255;
    osystem_applyPalette(palette);

    // Diagonal bands, a one-pixel grid every 40 pixels, a border.
    static uint8_t picture[320 * 200];
    for (int y = 0; y < 200; ++y)
        for (int x = 0; x < 320; ++x) {
            uint8_t c = static_cast<uint8_t>(1 + ((x + y) / 8) % 254);
            if (x % 40 == 0 || y % 40 == 0) c = 255;
            if (x == 0 || y == 0 || x == 319 || y == 199) c = 255;
            picture[y * 320 + x] = c;
        }
    osystem_copyToBackground(picture, 0, 0, 320, 200);
    // A white block in the UI layer near the top-left corner.
    memset(uiLayer, 0, sizeof uiLayer);
    for (int y = 10; y < 30; ++y)
        for (int x = 10; x < 60; ++x) uiLayer[y * 320 + x] = 255;

    int frames = getenv("PROBE_FRAMES") ? atoi(getenv("PROBE_FRAMES")) : 0;
    for (int frame = 1; frames == 0 || frame <= frames; ++frame) {
        osystem_endFrame();
        osystem_startFrame();
    }
    return 0;
}

int main(int argc, char** argv)
{
    std::filesystem::path folder = std::filesystem::temp_directory_path() / "vrexFrameProbe";
    std::filesystem::create_directories(folder);
    fx::makeGameFolder(folder, {});
    std::string data = folder.string();
    char arg1[] = "--data";
    char* args[] = {argv[0], arg1, data.data(), nullptr};
    (void)argc;
    gameFlowOverride = probeFlow;
    return guardedMain(3, args);
}
