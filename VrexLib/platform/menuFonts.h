#pragma once
// The Inter menu fonts of the engine's ImGui windows, the picture textures
// and the main menu's controller help. Game thread.
#include <cstdint>

#include <imgui.h>

struct MenuFonts {
    ImFont* body = nullptr;    // Inter Regular, 15 x menuFontScale pixels
    ImFont* title = nullptr;   // Inter SemiBold, 20 x menuFontScale pixels
};

// The largest of 1, desktopHeight / 900 (0: no mode) and contentScale (when
// above 0).
float computeMenuFontScale(int32_t desktopHeight, float contentScale);

// Once, after ImGui and its renderer are up.
void buildMenuFonts();
// Its second half: both fonts at that scale, the log line, the atlas texture.
void makeMenuFonts(float scale);
const MenuFonts& getMenuFonts();
float getMenuFontScale();

// The controller drawing as an ImGui texture; false while it cannot be made.
bool loadControllerDrawing(ImTextureID* texture, float* aspect);

// Test seam: forgets both textures (untried), for a renderer started anew.
void forgetPictureTextures();

void installControllerHelpHook();
void drawControllerHelp();

// Where the controller help goes for a game picture at (x, y, w, h) and a
// picture of pw x ph pixels: width 0.28 w, centred, 2 % of h above its bottom.
struct HelpPlacement {
    float x, y, width, height;
};
HelpPlacement placeControllerHelp(float x, float y, float w, float h, int32_t pictureWidth, int32_t pictureHeight);
