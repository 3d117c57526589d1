/*
 * Holds the launcher's shared globals and its SDL-free sizing helpers. computeWindowSize picks the
 * first window size. computeLauncherMetrics turns each frame's window size into a scale and a size
 * in design units. fontsNeedRebuild compares that scale with the one the fonts were built at, and
 * buildLauncherFonts is called again only when it has moved.
 */
#include "launcherApp.h"

#include <algorithm>

SDL_Gamepad* openGamepad = nullptr;
PickedFolder pickedFolder;
SDL_Mutex* pickedFolderMutex = nullptr;
bool backRequest[kBackRequestCount] = {};

const ImU32 launcherAccents[3][2] = {
    {0xFF6AD18F, 0xFF3A8A3F},
    {0xFFF09C4A, 0xFFB8561A},
    {0xFF3C7AF0, 0xFF223AB2},
};

// --- Theme, metrics, fonts ---

void rebuildLauncherTheme(int32_t game)
{
    // Any index outside 0..2 falls back to the first pair, so the accent table is never read out
    // of range.
    if (game < 0 || game > 2) game = 0;
    fillThemeColours(launcherAccents[game][0], launcherAccents[game][1], launcherTheme);
}

LauncherMetrics computeLauncherMetrics(int w, int h, float displayScale, bool touch)
{
    const float d = displayScale > 0.1f ? displayScale : 1.0f;
    LauncherMetrics m;
    m.windowWidth = static_cast<float>(w);
    m.windowHeight = static_cast<float>(h);
    // Narrow only when more than 5% taller than wide: 600x620 stays wide, while 600x640 is narrow
    // because 640 > 630.
    m.narrow = m.windowHeight > 1.05f * m.windowWidth ? 1 : 0;
    const float designW = m.narrow ? 480.0f : 980.0f;
    const float designH = m.narrow ? 900.0f : 610.0f;
    // The scale that fits the whole design box, then clamped to 0.8..3 times the display scale.
    // For example, 1960x1220 at d=1 gives 2, and 490x305 gives 0.5, which is raised to 0.8, so the
    // design-unit size can fall below the design box.
    float scale = std::min(m.windowWidth / designW, m.windowHeight / designH);
    scale = std::min(scale, 3.0f * d);
    scale = std::max(scale, 0.8f * d);
    m.scale = scale;
    m.width = m.windowWidth / scale;
    m.height = m.windowHeight / scale;
    m.touch = touch;
    return m;
}

bool fontsNeedRebuild(float fontScale, float scale)
{
    // With fontScale 2.0 the fonts stay until the scale passes 2.2 or drops below about 1.818. A
    // fontScale of zero or less means none were built yet.
    return fontScale <= 0.0f || scale > fontScale * 1.1f || scale < fontScale / 1.1f;
}

LauncherFonts buildLauncherFonts(float scale)
{
    LauncherFonts fonts;
    fonts.regular15 = addMenuFont(0, 15.0f * scale);
    fonts.semibold16 = addMenuFont(1, 16.0f * scale);
    fonts.semibold20 = addMenuFont(1, 20.0f * scale);
    fonts.semibold34 = addMenuFont(1, 34.0f * scale);
    fonts.regular13 = addMenuFont(0, 13.0f * scale);
    return fonts;
}

WindowSize computeWindowSize(int32_t savedWidth, int32_t savedHeight, int usableWidth, int usableHeight,
                             float contentScale)
{
    const float c = contentScale > 0.0f ? contentScale : 1.0f;
    // A saved size of zero or below means the design size times the content scale, for example
    // 1470x915 at 1.5.
    const int w = savedWidth > 0 ? savedWidth : static_cast<int>(980.0f * c);
    const int h = savedHeight > 0 ? savedHeight : static_cast<int>(610.0f * c);
    int maxW = static_cast<int>(static_cast<int64_t>(usableWidth) * 95 / 100);
    int maxH = static_cast<int>(static_cast<int64_t>(usableHeight) * 95 / 100);
    // The floors keep the clamp ordered: on a 300-pixel-wide usable area maxW becomes 400 and the
    // width ends at 400.
    if (maxW <= 400) maxW = 400;
    if (maxH <= 520) maxH = 520;
    return {std::min(std::max(w, 400), maxW), std::min(std::max(h, 520), maxH)};
}
