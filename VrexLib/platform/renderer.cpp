// Renderer start and the platform's share of every game frame (game thread).
//
// Index:
//   --- Renderer start ---
//   --- Frame start ---
//   --- Frame end and frame limiter ---
//   --- Gamepad navigation ---
//   --- Screen-effect accessors ---
#include "platform/renderer.h"

#include <cstdio>
#include <cstring>
#include <imgui.h>

#include "platform/config.h"
#include "platform/hooks.h"
#include "platform/imguiBgfx.h"
#include "platform/imguiSdl.h"
#include "platform/input.h"
#include "platform/platformMain.h"
#include "platform/touchControls.h"
#include "platform/window.h"
#include "render/frame.h"
#include "render/screenEffects.h"
#include "render/snapshot.h"

bgfx::Init bgfxInit;
// Vsync state and performance counter of the previous frame; the two Known flags below mark the
// first frame, when there is no previous value yet.
bool lastVsync = false;
uint64_t lastFrameCounter = 0;
bool inMainLoop = false;

static bool s_lastVsyncKnown = false;
static bool s_lastFrameCounterKnown = false;
// Storage behind the screenEffects pointer, which initRenderer sets; before that the pointer may
// be null, so every use and accessor below checks it.
static ScreenEffects s_screenEffects;

// --- Renderer start ---

bgfx::RendererType::Enum chooseRenderer(int argc, char** argv)
{
    struct Switch {
        const char* shortName;
        const char* longName;
        bgfx::RendererType::Enum type;
        const char* log;
    };
    static const Switch switches[] = {
        {"-d3d11", "--d3d11", bgfx::RendererType::Direct3D11, "[BGFX] Forcing DirectX 11 renderer\n"},
        {"-d3d12", "--d3d12", bgfx::RendererType::Direct3D12, "[BGFX] Forcing DirectX 12 renderer\n"},
        {"-opengl", "--opengl", bgfx::RendererType::OpenGL, "[BGFX] Forcing OpenGL renderer\n"},
        {"-vulkan", "--vulkan", bgfx::RendererType::Vulkan, "[BGFX] Forcing Vulkan renderer\n"},
    };
    // Command-line switches win over the config; if several match, the last one on the line is
    // kept, and each match is logged.
    bool forced = false;
    bgfx::RendererType::Enum type = bgfx::RendererType::Direct3D11;
    for (int i = 1; i < argc; ++i) {
        if (!argv[i]) continue;
        for (const Switch& s : switches) {
            if (strcmp(argv[i], s.shortName) != 0 && strcmp(argv[i], s.longName) != 0) continue;
            type = s.type;
            forced = true;
            printf("%s", s.log);
        }
    }
    if (forced) return type;

    static const struct {
        const char* name;
        bgfx::RendererType::Enum type;
    } names[] = {
        {"d3d11", bgfx::RendererType::Direct3D11}, {"d3d12", bgfx::RendererType::Direct3D12},
        {"opengl", bgfx::RendererType::OpenGL},    {"opengles", bgfx::RendererType::OpenGLES},
        {"vulkan", bgfx::RendererType::Vulkan},    {"metal", bgfx::RendererType::Metal},
    };
    // "opengles" and "metal" can be chosen only through the config. Any unmatched name, "auto"
    // included, gives Direct3D 11, while the log still prints the configured name.
    type = bgfx::RendererType::Direct3D11;   // "auto" and unknown names
    for (const auto& n : names)
        if (strcmp(gameConfig.renderer, n.name) == 0) type = n.type;
    printf("[BGFX] Using %s renderer (from config)\n", gameConfig.renderer);
    return type;
}

bool initRenderer(int argc, char** argv)
{
    bgfxInit = bgfx::Init{};
    bgfxInit.platformData.ndt = nullptr;
    // On this platform the layer takes the SDL window itself.
    bgfxInit.platformData.nwh = mainWindow;
    bgfxInit.type = chooseRenderer(argc, argv);

    // The main thread took the window's size before starting this thread.
    const IntSize pixels = getWindowPixelSize();
    // A negative size from the snapshot is clamped to 0.
    const int w = pixels.width > 0 ? pixels.width : 0, h = pixels.height > 0 ? pixels.height : 0;
    bgfxInit.resolution.width = static_cast<uint32_t>(w);
    bgfxInit.resolution.height = static_cast<uint32_t>(h);
    bgfxInit.resolution.reset = gameConfig.vsync ? BGFX_RESET_VSYNC : BGFX_RESET_NONE;
    // 6 MiB of transient vertex and 2 MiB of transient index memory per frame.
    bgfxInit.limits.transientVbSize = 0x600000;
    bgfxInit.limits.transientIbSize = 0x200000;
    bgfxInit.debug = false;
    printf("[BGFX] Initializing BGFX with resolution: %dx%d\n", w, h);

    if (!bgfx::init(bgfxInit)) {
        printf("[BGFX] BGFX initialization failed\n");
        return false;
    }
    printf("[BGFX] BGFX initialized successfully with renderer: %s\n",
           bgfx::getRendererName(bgfx::getRendererType()));
    SDL_Delay(100);

    imguiBGFX_init(18.0f);
    ImGuiIO& io = ImGui::GetIO();
    // Keyboard and gamepad navigation drive the options windows and the focus-rest help.
    io.ConfigFlags |= ImGuiConfigFlags_NavEnableKeyboard | ImGuiConfigFlags_NavEnableGamepad;
    // ImGui's SDL back end creates cursors and reads the window: the main
    // thread starts it at the next hand-off.
    if (mainWindow) requestImGuiSdlBackend(bgfx::getRendererType() == bgfx::RendererType::OpenGL);

    // Back buffer, viewport and render size come from the same w and h, so beginPlatformFrame's
    // first call resets nothing unless the window size changed meanwhile.
    backbufferSize = {w, h};
    computeGameViewport(w, h, gameViewport);
    computeRenderResolution(gameViewport, renderSize);

    screenEffects = &s_screenEffects;
    initScreenEffects(screenEffects);
    createScreenEffects(screenEffects, renderSize.width, renderSize.height);
    screenEffects->viewportX = gameViewport.x;
    screenEffects->viewportY = gameViewport.y;
    screenEffects->viewportWidth = gameViewport.width;
    screenEffects->viewportHeight = gameViewport.height;
    screenEffects->backBufferWidth = w;
    screenEffects->backBufferHeight = h;
    printf("[BGFX] Screen effects initialized (bloom %s, film grain %s, SSAO %s)\n", gameConfig.bloom ? "on" : "off",
           gameConfig.filmGrain ? "on" : "off", gameConfig.ssao ? "on" : "off");

    // The UI hook runs last, once ImGui and the screen effects exist.
    if (platformHooks.uiInit) platformHooks.uiInit();
    return true;
}

// --- Frame start ---

void beginPlatformFrame()
{
    // Taken by the main thread in the hand-off this frame started from.
    const IntSize pixels = getWindowPixelSize();
    const int w = pixels.width, h = pixels.height;
    bool vsync = gameConfig.vsync;
    // On the first call previousVsync equals vsync, so only a size change can cause a reset there.
    bool previousVsync = s_lastVsyncKnown ? lastVsync : vsync;
    lastVsync = vsync;
    s_lastVsyncKnown = true;

    // A minimised window (size 0) keeps the previous geometry.
    if (w > 0 && h > 0) {
        // The back buffer is reset only when its size or the vsync setting changed; a vsync toggle
        // in the config takes effect at the next frame start.
        if (w != backbufferSize.width || h != backbufferSize.height || vsync != previousVsync) {
            backbufferSize = {w, h};
            bgfx::reset(static_cast<uint32_t>(w), static_cast<uint32_t>(h),
                        vsync ? BGFX_RESET_VSYNC : BGFX_RESET_NONE, bgfx::TextureFormat::Count);
        }
        // The viewport is recomputed every frame from the kept back buffer size; the effect
        // targets are resized only when the resulting render size differs.
        computeGameViewport(backbufferSize.width, backbufferSize.height, gameViewport);
        IntSize size;
        computeRenderResolution(gameViewport, size);
        if (size.width != renderSize.width || size.height != renderSize.height) {
            renderSize = size;
            if (screenEffects) resizeScreenEffects(screenEffects, size.width, size.height);
        }
        if (screenEffects) {
            screenEffects->viewportX = gameViewport.x;
            screenEffects->viewportY = gameViewport.y;
            screenEffects->viewportWidth = gameViewport.width;
            screenEffects->viewportHeight = gameViewport.height;
            screenEffects->backBufferWidth = backbufferSize.width;
            screenEffects->backBufferHeight = backbufferSize.height;
        }
    }

    if (platformHooks.hookCustomPictureUpdate) platformHooks.hookCustomPictureUpdate();

    if (screenEffects) {
        CustomBackgroundView view;
        // The side picture is used only in fullscreen, when the hook exists, answers true and
        // reports a uStart above 0. Otherwise it is cleared to an invalid handle with the full
        // 0..1 range.
        if (windowIsFullscreen && platformHooks.hookCustomBackgroundQuery
            && platformHooks.hookCustomBackgroundQuery(&view) && view.uStart > 0.0f) {
            screenEffects->sidePicture = view.customTexture;
            screenEffects->sideUStart = view.uStart;
            screenEffects->sideUEnd = view.uEnd;
        } else {
            screenEffects->sidePicture = BGFX_INVALID_HANDLE;
            screenEffects->sideUStart = 0.0f;
            screenEffects->sideUEnd = 1.0f;
        }
    }

    ImGuiIO& io = ImGui::GetIO();
    // While the gamepad hides the cursor, ImGui must not change the cursor shape and show it
    // again.
    if (osystem_isCursorHidden())
        io.ConfigFlags |= ImGuiConfigFlags_NoMouseCursorChange;
    else
        io.ConfigFlags &= ~ImGuiConfigFlags_NoMouseCursorChange;
    // ImGui's SDL back end ran its per-frame call on the main thread (serveImGuiSdlFrame).
    updateImGuiGamepadNav(openGamepad);
    imguiBGFX_beginFrame(backbufferSize.width, backbufferSize.height, kViewImGui);

    if (screenEffects) bindSceneFrameBuffer(screenEffects);

    // With a scene target the game view fills it from its origin at render size; compositing into
    // the viewport happens later in applyScreenEffects.
    if (screenEffects && bgfx::isValid(screenEffects->sceneFrameBuffer)) {
        bgfx::setViewRect(kViewGame, 0, 0, static_cast<uint16_t>(renderSize.width),
                          static_cast<uint16_t>(renderSize.height));
    } else {
        // No scene target to composite from: the game view draws straight
        // into the game viewport of the back buffer.
        bgfx::setViewFrameBuffer(kViewGame, BGFX_INVALID_HANDLE);
        bgfx::setViewRect(kViewGame, static_cast<uint16_t>(gameViewport.x), static_cast<uint16_t>(gameViewport.y),
                          static_cast<uint16_t>(gameViewport.width), static_cast<uint16_t>(gameViewport.height));
    }
    bgfx::setViewClear(kViewGame, BGFX_CLEAR_COLOR | BGFX_CLEAR_DEPTH, kClearColour, 1.0f, 0);
    // touch submits the view even when nothing draws into it, so the clear still happens.
    bgfx::touch(kViewGame);
}

// --- Frame end and frame limiter ---

void limitFrameRate()
{
    // On the first call elapsed starts near zero, so the first frame waits almost a full period.
    if (!s_lastFrameCounterKnown) {
        lastFrameCounter = SDL_GetPerformanceCounter();
        s_lastFrameCounterKnown = true;
    }
    int32_t limit = gameConfig.frameLimit;
    if (limit >= 1) {
        double f = static_cast<double>(SDL_GetPerformanceFrequency());
        double elapsed = static_cast<double>(SDL_GetPerformanceCounter() - lastFrameCounter) / f;
        // With a limit of 60 the period is 16.67 ms; after 10 ms of work waitMs is 6.67, passed as
        // 6,666,666 ns.
        double waitMs = (1.0 / limit - elapsed) * 1000.0;
        if (waitMs > 0) SDL_DelayPrecise(static_cast<uint64_t>(waitMs * 1000000.0));
    }
    // Taken after the wait, so the next frame is timed from here; a limit of 0 or less only
    // records the time.
    lastFrameCounter = SDL_GetPerformanceCounter();
}

void finishFrame()
{
    // Touch controls and the overlay are drawn before the ImGui frame ends so they enter this
    // frame's draw data.
    drawTouchControls();
    if (platformHooks.drawOverlayUi) platformHooks.drawOverlayUi();
    imguiBGFX_endFrame();
    drawGlassPass();

    // The snapshot stands in only for a main-loop frame whose scene was not
    // drawn: a drawn scene with no primitive (only sprites, no actor in view)
    // must show itself, not the previous picture; nor does it cover a screen
    // that drew its own primitives (an object view).
    const bool sceneDrawn = takeSceneDrawn();
    if (screenEffects) {
        // The previous picture is shown only in the main loop, with no document open, when neither
        // the scene nor any primitive was drawn this frame.
        if (inMainLoop && !documentShown && !sceneDrawn && !primitivesDrawnThisFrame) {
            drawSceneSnapshot();
            applyScreenEffects(screenEffects, false, takeSnapshotDrawn());
        } else {
            applyScreenEffects(screenEffects, primitivesDrawnThisFrame, takeSnapshotDrawn());
        }
    }
    // After the effects, this frame's scene is copied so that a later frame that draws no scene
    // can show it.
    copySceneToSnapshot();

    bgfx::frame(false);
    // The limiter waits after bgfx::frame has submitted the frame.
    limitFrameRate();
}

// --- Gamepad navigation ---

// --- Screen-effect accessors ---

bool hasScreenEffects()
{
    return screenEffects != nullptr;
}

float getScreenEffectsFade()
{
    // Without screen effects the fade reads as 1.0.
    return screenEffects ? screenEffects->fadeLevel : 1.0f;
}

void setScreenEffectsFade(float level)
{
    if (screenEffects) screenEffects->fadeLevel = level;
}

void setScreenEffectsViewRect(float x, float y, float width, float height)
{
    if (!screenEffects) return;
    // Normalised to the 320x200 screen: x 160 gives 0.5 and a width of 80 gives a radius of 0.25.
    screenEffects->smokeX = x / 320.0f;
    screenEffects->smokeY = y / 200.0f;
    screenEffects->smokeRadiusX = width / 320.0f;
    screenEffects->smokeRadiusY = height / 200.0f;
}

void suspendScreenEffects(bool push)
{
    if (!screenEffects) return;
    // Calls nest as a counter; a pop at 0 is ignored, so the counter never goes negative.
    if (push)
        ++screenEffects->suspendCount;
    else if (screenEffects->suspendCount > 0)
        --screenEffects->suspendCount;
}
