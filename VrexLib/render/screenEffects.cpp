// The scene targets the game view renders into, the glass copy, and the
// chain of full-screen passes that puts the scene into the window's game
// viewport (game thread).
//
// Index:
//   --- Creation and targets ---
//   --- One pass ---
//   --- The chain ---
//   --- Occlusion ---
//   --- Bloom ---
//   --- Composite ---
//
// The passes tell body pixels from the background by the scene depth: bodies
// are drawn at depths 1..40000 of 40960, the background, masks and sprites
// leave the far plane or the front of a slice (decoded in the shaders).
#include "render/screenEffects.h"

#include <chrono>
#include <cmath>

#include "platform/config.h"
#include "render/frame.h"
#include "render/shaders.h"
#include "world/camera.h"

// Shared instance of the effects state. It stays null until assigned.
ScreenEffects* screenEffects = nullptr;

namespace {

// Used only by the first down pass as its weight and knee.
constexpr float kBloomThreshold = 0.5f;
constexpr float kBloomKnee = 0.25f;
constexpr float kBloomUpWeight = 0.6f;
// 1 / (1 + 0.6 + 0.36 + 0.216): the up chain adds four levels at 0.6^i.
constexpr float kBloomCompositeWeight = 1.0f / (1.0f + 0.6f + 0.36f + 0.216f);
// Sent as the composite uniform's y component when grain is on.
constexpr float kGrainStrength = 0.035f;
constexpr float kScanlineCount = 400.0f;   // two dark lines per game pixel row
// Sent as x and y of the SSAO uniform.
constexpr float kSsaoRadius = 250.0f;
constexpr float kSsaoStrength = 1.0f;
// The S value in the depth decoding when depth-sliced objects exist.
constexpr float kSliceFactor = 128.0f;

void release(bgfx::TextureHandle& t)
{
    // Releasing an invalid handle does nothing, and the handle is reset, so a second release is
    // harmless.
    if (bgfx::isValid(t)) bgfx::destroy(t);
    t = BGFX_INVALID_HANDLE;
}

void release(bgfx::FrameBufferHandle& f)
{
    if (bgfx::isValid(f)) bgfx::destroy(f);
    f = BGFX_INVALID_HANDLE;
}

// A colour render target with a frame buffer that does not own it.
void makeTarget(int32_t w, int32_t h, bgfx::TextureFormat::Enum format, uint32_t sampler,
                bgfx::TextureHandle& texture, bgfx::FrameBufferHandle& frameBuffer)
{
    texture = bgfx::createTexture2D(static_cast<uint16_t>(w), static_cast<uint16_t>(h), false, 1, format,
                                    BGFX_TEXTURE_RT | sampler);
    // The frame buffer is made only for a valid texture. With destroyTextures false it never frees
    // the texture, so both need their own release.
    frameBuffer = bgfx::isValid(texture) ? bgfx::createFrameBuffer(1, &texture, false)
                                         : bgfx::FrameBufferHandle BGFX_INVALID_HANDLE;
}

bgfx::TextureHandle makeSolidTexture(uint8_t value)
{
    const uint8_t pixel[4] = {value, value, value, 255};
    // bgfx::copy takes the pixel data, so the local array may end here.
    return bgfx::createTexture2D(1, 1, false, 1, bgfx::TextureFormat::RGBA8, kSamplerPoint, bgfx::copy(pixel, 4));
}

bgfx::UniformHandle sampler(bgfx::UniformHandle& h, const char* name)
{
    // Created only once, so calling createScreenEffects again reuses the existing uniform.
    if (!bgfx::isValid(h)) h = bgfx::createUniform(name, bgfx::UniformType::Sampler, 1);
    return h;
}

bgfx::UniformHandle vec4(bgfx::UniformHandle& h, const char* name)
{
    if (!bgfx::isValid(h)) h = bgfx::createUniform(name, bgfx::UniformType::Vec4, 1);
    return h;
}

void program(bgfx::ProgramHandle& p, const char* fragment)
{
    // Every pass shares the effects_vs vertex shader. Only an invalid program is created.
    if (!bgfx::isValid(p)) p = createProgramByName("effects_vs", fragment);
}

void setVec4(bgfx::UniformHandle h, float x, float y, float z, float w)
{
    const float v[4] = {x, y, z, w};
    bgfx::setUniform(h, v);
}

// Whether a pass with this program will be submitted: its bindings are made
// only then, so a skipped pass leaves nothing behind for the next draw.
bool passReady(bgfx::ProgramHandle program)
{
    // Six vertices: two triangles covering the target.
    return bgfx::isValid(program) && bgfx::getAvailTransientVertexBuffer(6, screenVertexLayout()) >= 6;
}

// S of the depth decoding: depth slices pack 128 slices into the range.
float sliceFactor()
{
    // 0 turns the slice decoding off when no object is depth-sliced.
    return hasDepthSlicedObjects() ? kSliceFactor : 0.0f;
}

float homogeneousDepth()
{
    const bgfx::Caps* caps = bgfx::getCaps();
    // 1 when clip-space depth runs from -1 to 1, which the shaders need for decoding.
    return caps && caps->homogeneousDepth ? 1.0f : 0.0f;
}

// Render targets keep their bottom row first (GL).
bool originBottomLeft()
{
    const bgfx::Caps* caps = bgfx::getCaps();
    return caps && caps->originBottomLeft;
}

float scanlineStrength(int32_t level)
{
    static const float strengths[4] = {0.2f, 0.35f, 0.5f, 0.65f};
    // Levels are clamped to 1..4: level 0 uses 0.2 and level 7 uses 0.65.
    level = level < 1 ? 1 : level > 4 ? 4 : level;
    return strengths[level - 1];
}

double secondsNow()
{
    using namespace std::chrono;
    // Monotonic seconds. Only differences and fractions matter to grain and smoke.
    return duration<double>(steady_clock::now().time_since_epoch()).count();
}

} // namespace

// --- Creation and targets ---

void initScreenEffects(ScreenEffects* fx)
{
    *fx = ScreenEffects{};
}

void createScreenEffects(ScreenEffects* fx, int32_t width, int32_t height)
{
    // Sizes of 0 or below become 1, so texture sizes and texel reciprocals stay valid.
    fx->width = width > 0 ? width : 1;
    fx->height = height > 0 ? height : 1;
    sampler(fx->sceneSampler, "s_fxScene");
    sampler(fx->bloomSampler, "s_fxBloom");
    sampler(fx->aoSampler, "s_fxAO");
    sampler(fx->depthSampler, "s_fxDepth");
    vec4(fx->compositeUniform, "u_fxComposite");
    vec4(fx->grainUniform, "u_fxGrain");
    vec4(fx->smokeUniform, "u_fxSmoke");
    vec4(fx->smokeTimeUniform, "u_fxSmokeTime");
    vec4(fx->bloomUniform, "u_fxBloom");
    vec4(fx->ssaoUniform, "u_fxSsao");
    vec4(fx->cameraUniform, "u_fxCamera");
    vec4(fx->texelUniform, "u_fxTexel");
    vec4(fx->depthUniform, "u_fxDepth");
    program(fx->compositeProgram, "effectsComposite_ps");
    program(fx->bloomDownProgram, "effectsBloomDown_ps");
    program(fx->bloomUpProgram, "effectsBloomUp_ps");
    program(fx->ssaoProgram, "effectsSsao_ps");
    program(fx->ssaoBlurProgram, "effectsSsaoBlur_ps");
    program(fx->antialiasProgram, "effectsAntialias_ps");
    program(fx->sidesProgram, "effectsSides_ps");
    // Fallbacks for drawComposite: white stands in for occlusion and black for bloom.
    if (!bgfx::isValid(fx->whiteTexture)) fx->whiteTexture = makeSolidTexture(255);
    if (!bgfx::isValid(fx->blackTexture)) fx->blackTexture = makeSolidTexture(0);
    // Targets are created after the uniforms and programs, which they do not depend on.
    createEffectsTargets(fx);
}

void createEffectsTargets(ScreenEffects* fx)
{
    const int32_t w = fx->width, h = fx->height;
    const uint16_t w16 = static_cast<uint16_t>(w), h16 = static_cast<uint16_t>(h);
    fx->sceneColour = bgfx::createTexture2D(w16, h16, false, 1, bgfx::TextureFormat::RGBA8,
                                            BGFX_TEXTURE_RT | kSamplerClampLinear);
    fx->sceneDepth = bgfx::createTexture2D(w16, h16, false, 1, bgfx::TextureFormat::D24S8,
                                           BGFX_TEXTURE_RT | kSamplerClampPoint);
    // The frame buffer does not own its textures.
    const bgfx::TextureHandle attachments[2] = {fx->sceneColour, fx->sceneDepth};
    // Colour and depth share one frame buffer for the game view. The textures stay separately
    // owned and are sampled by the passes.
    fx->sceneFrameBuffer = bgfx::createFrameBuffer(2, attachments, false);
    // A blit destination, not a render target, for the glass copy.
    fx->glassCopy = bgfx::createTexture2D(w16, h16, false, 1, bgfx::TextureFormat::RGBA8,
                                          BGFX_TEXTURE_BLIT_DST | kSamplerClampPoint);

    makeTarget(w, h, bgfx::TextureFormat::RGBA8, kSamplerClampLinear, fx->antialiasTexture, fx->antialiasFrameBuffer);
    makeTarget(w, h, bgfx::TextureFormat::R8, kSamplerClampPoint, fx->occlusionTexture, fx->occlusionFrameBuffer);
    makeTarget(w, h, bgfx::TextureFormat::R8, kSamplerClampLinear, fx->occlusionBlurTexture,
               fx->occlusionBlurFrameBuffer);

    // Level 0 is full size and each level halves. Width 1280 gives 640, 320, 160, 80; width 3
    // gives 1 then 1, since any half below 2 becomes 1.
    fx->levelWidth[0] = w;
    fx->levelHeight[0] = h;
    for (int32_t k = 1; k <= kBloomDownLevels; ++k) {
        const int32_t lw = fx->levelWidth[k - 1] / 2, lh = fx->levelHeight[k - 1] / 2;
        fx->levelWidth[k] = lw < 2 ? 1 : lw;
        fx->levelHeight[k] = lh < 2 ? 1 : lh;
        makeTarget(fx->levelWidth[k], fx->levelHeight[k], bgfx::TextureFormat::RGBA8, kSamplerClampLinear,
                   fx->bloomDown[k], fx->bloomDownFrameBuffer[k]);
        // Up targets exist only for the first kBloomUpLevels levels. drawBloom writes levels 3, 2
        // and 1.
        if (k <= kBloomUpLevels)
            makeTarget(fx->levelWidth[k], fx->levelHeight[k], bgfx::TextureFormat::RGBA8, kSamplerClampLinear,
                       fx->bloomUp[k], fx->bloomUpFrameBuffer[k]);
    }
    // New targets hold no occlusion yet, so the last valid occlusion is dropped.
    fx->currentScene = fx->sceneColour;
    fx->occlusionValid = false;
}

void destroyEffectsTargets(ScreenEffects* fx)
{
    // Frame buffers go first. They do not own the textures released next.
    for (bgfx::FrameBufferHandle* f : {&fx->sceneFrameBuffer, &fx->antialiasFrameBuffer, &fx->occlusionFrameBuffer,
                                       &fx->occlusionBlurFrameBuffer})
        release(*f);
    for (bgfx::TextureHandle* t : {&fx->sceneColour, &fx->sceneDepth, &fx->glassCopy, &fx->antialiasTexture,
                                   &fx->occlusionTexture, &fx->occlusionBlurTexture})
        release(*t);
    for (int32_t k = 1; k <= kBloomDownLevels; ++k) {
        release(fx->bloomDownFrameBuffer[k]);
        release(fx->bloomDown[k]);
    }
    for (int32_t k = 1; k <= kBloomUpLevels; ++k) {
        release(fx->bloomUpFrameBuffer[k]);
        release(fx->bloomUp[k]);
    }
    // Uniforms, programs and the solid textures survive. Only size-dependent resources are freed.
    fx->currentScene = BGFX_INVALID_HANDLE;
    fx->occlusionValid = false;
}

void resizeScreenEffects(ScreenEffects* fx, int32_t width, int32_t height)
{
    width = width > 0 ? width : 1;
    height = height > 0 ? height : 1;
    // After clamping, an unchanged size keeps every target. Any change rebuilds them all.
    if (width == fx->width && height == fx->height) return;
    fx->width = width;
    fx->height = height;
    destroyEffectsTargets(fx);
    createEffectsTargets(fx);
}

void bindSceneFrameBuffer(ScreenEffects* fx)
{
    // The game view then renders into the scene targets instead of the back buffer.
    bgfx::setViewFrameBuffer(kViewGame, fx->sceneFrameBuffer);
}

// --- One pass ---

namespace {

// One full-screen quad. A render target's rows start at the bottom when the
// renderer's origin is bottom-left, so v runs up there; an uploaded picture
// starts at its top row everywhere and takes v straight down.
void drawPassQuad(bgfx::ViewId view, bgfx::FrameBufferHandle frameBuffer, int32_t x, int32_t y, int32_t w, int32_t h,
                  int32_t targetWidth, int32_t targetHeight, bgfx::ProgramHandle program, const char* name,
                  uint16_t clearFlags, bool sourceIsRenderTarget)
{
    const bgfx::VertexLayout& layout = screenVertexLayout();
    // Without the program or room for six vertices, nothing is submitted and the pass is skipped.
    if (!bgfx::isValid(program) || bgfx::getAvailTransientVertexBuffer(6, layout) < 6) return;
    if (targetWidth < 1) targetWidth = 1;
    if (targetHeight < 1) targetHeight = 1;
    bgfx::TransientVertexBuffer tvb;
    bgfx::allocTransientVertexBuffer(&tvb, 6, layout);
    if (!tvb.valid) return;

    // Clip space straight from the pixel rectangle; v runs down the picture.
    float tw = static_cast<float>(targetWidth), th = static_cast<float>(targetHeight);
    // Pixels to clip space: with a target 1280 wide, x = 160 and w = 960 give left -0.75 and right
    // 0.75.
    float left = 2.0f * static_cast<float>(x) / tw - 1.0f;
    float right = 2.0f * static_cast<float>(x + w) / tw - 1.0f;
    float top = 1.0f - 2.0f * static_cast<float>(y) / th;
    float bottom = 1.0f - 2.0f * static_cast<float>(y + h) / th;
    // Only render-target sources on bottom-left-origin renderers read with v running up.
    const bool flip = sourceIsRenderTarget && originBottomLeft();
    float vTop = flip ? 1.0f : 0.0f, vBottom = flip ? 0.0f : 1.0f;
    ScreenVertex* v = reinterpret_cast<ScreenVertex*>(tvb.data);
    v[0] = {left, top, 0.0f, 0.0f, vTop};
    v[1] = {right, bottom, 0.0f, 1.0f, vBottom};
    v[2] = {right, top, 0.0f, 1.0f, vTop};
    v[3] = {left, top, 0.0f, 0.0f, vTop};
    v[4] = {left, bottom, 0.0f, 0.0f, vBottom};
    v[5] = {right, bottom, 0.0f, 1.0f, vBottom};

    bgfx::setViewName(view, name);
    bgfx::setViewRect(view, 0, 0, static_cast<uint16_t>(targetWidth), static_cast<uint16_t>(targetHeight));
    bgfx::setViewFrameBuffer(view, frameBuffer);
    // Clear flags come from the caller. Only the composite passes clear colour.
    bgfx::setViewClear(view, clearFlags, kClearColour, 1.0f, 0);
    bgfx::setState(kStateEffects);
    bgfx::setVertexBuffer(0, &tvb);
    bgfx::submit(view, program);
}

} // namespace

void drawEffectsPass(bgfx::ViewId view, bgfx::FrameBufferHandle frameBuffer, int32_t x, int32_t y, int32_t w,
                     int32_t h, int32_t targetWidth, int32_t targetHeight, bgfx::ProgramHandle program,
                     const char* name, uint16_t clearFlags)
{
    // Every public pass samples render targets, so v is flipped where the origin needs it.
    drawPassQuad(view, frameBuffer, x, y, w, h, targetWidth, targetHeight, program, name, clearFlags, true);
}

// --- The chain ---

void applyScreenEffects(ScreenEffects* fx, bool primitivesDrawn, bool snapshotDrawn)
{
    // Nothing, not even the composite, is drawn without the scene colour and the composite
    // program.
    if (!fx || !bgfx::isValid(fx->sceneColour) || !bgfx::isValid(fx->compositeProgram)) return;

    // A nonzero suspendCount turns off all optional passes. The plain composite still runs.
    const bool suspended = fx->suspendCount != 0;
    const bool bloom = gameConfig.bloom && !suspended;
    const bool grain = gameConfig.filmGrain && !suspended;
    const bool scanlines = gameConfig.scanlines && !suspended;
    const bool ssao = gameConfig.ssao && !suspended;

    // Reset every frame. The antialias pass replaces the source only when it is submitted.
    fx->currentScene = fx->sceneColour;
    // Only the value 1 (FXAA) turns the pass on.
    if (!suspended && gameConfig.antialiasing == 1 && bgfx::isValid(fx->antialiasFrameBuffer)
        && passReady(fx->antialiasProgram)) {
        setVec4(fx->texelUniform, 1.0f / static_cast<float>(fx->width), 1.0f / static_cast<float>(fx->height), 0, 0);
        setVec4(fx->depthUniform, sliceFactor(), homogeneousDepth(), 0, 0);
        bgfx::setTexture(0, fx->sceneSampler, fx->sceneColour, kSamplerClampLinear);
        bgfx::setTexture(1, fx->depthSampler, fx->sceneDepth);
        drawEffectsPass(kViewAntialias, fx->antialiasFrameBuffer, 0, 0, fx->width, fx->height, fx->width,
                        fx->height, fx->antialiasProgram, "Antialias", BGFX_CLEAR_NONE);
        fx->currentScene = fx->antialiasTexture;
    }

    // Occlusion is recomputed only when primitives were drawn. A snapshot frame reuses the last
    // result. Turning SSAO off in the config forgets it, while a suspended chain keeps it.
    bool occlusion = false;
    if (!ssao) {
        // A suspended chain keeps the last game frame's occlusion for later.
        if (!gameConfig.ssao) fx->occlusionValid = false;
    } else if (primitivesDrawn) {
        occlusion = drawSsao(fx);
        fx->occlusionValid = occlusion;
    } else if (snapshotDrawn) {
        occlusion = fx->occlusionValid;
    }

    // Bloom runs before the composite, which samples bloomUp[1].
    if (bloom) drawBloom(fx);
    drawComposite(fx, bloom, grain, scanlines, occlusion);
}

// --- Occlusion ---

bool drawSsao(ScreenEffects* fx)
{
    const float S = sliceFactor(), H = homogeneousDepth();
    const float bottomLeft = originBottomLeft() ? 1.0f : 0.0f;
    const float texelX = 1.0f / static_cast<float>(fx->width), texelY = 1.0f / static_cast<float>(fx->height);
    // The shader needs a positive projection scale to rebuild positions from depth.
    if (projection.scaleX <= 0 || projection.scaleY <= 0) return false;
    if (!bgfx::isValid(fx->occlusionFrameBuffer) || !bgfx::isValid(fx->occlusionBlurFrameBuffer)
        || !passReady(fx->ssaoProgram) || !bgfx::isValid(fx->ssaoBlurProgram))
        return false;

    // Values are set again before the blur, because bgfx consumes uniforms and textures with each
    // submit.
    auto uniforms = [&] {
        setVec4(fx->ssaoUniform, kSsaoRadius, kSsaoStrength, bottomLeft, H);
        setVec4(fx->cameraUniform, static_cast<float>(projection.scaleX), static_cast<float>(projection.scaleY),
                static_cast<float>(projection.centreX), static_cast<float>(projection.centreY));
        setVec4(fx->texelUniform, texelX, texelY, 0, 0);
        setVec4(fx->depthUniform, S, 0, 0, 0);
    };
    uniforms();
    bgfx::setTexture(0, fx->depthSampler, fx->sceneDepth);
    drawEffectsPass(kViewSsao, fx->occlusionFrameBuffer, 0, 0, fx->width, fx->height, fx->width, fx->height,
                    fx->ssaoProgram, "SSAO", BGFX_CLEAR_NONE);

    // Without the blur the composite would read an unfinished texture.
    if (!passReady(fx->ssaoBlurProgram)) return false;
    uniforms();
    // The blur reads the raw occlusion together with depth.
    bgfx::setTexture(0, fx->aoSampler, fx->occlusionTexture);
    bgfx::setTexture(1, fx->depthSampler, fx->sceneDepth);
    drawEffectsPass(kViewSsaoBlur, fx->occlusionBlurFrameBuffer, 0, 0, fx->width, fx->height, fx->width,
                    fx->height, fx->ssaoBlurProgram, "SSAO blur", BGFX_CLEAR_NONE);
    // True only when both passes were submitted.
    return true;
}

// --- Bloom ---

void drawBloom(ScreenEffects* fx)
{
    const float S = sliceFactor(), H = homogeneousDepth();
    auto pass = [&](bgfx::ViewId view, const char* name, bgfx::ProgramHandle program, bgfx::TextureHandle source,
                    bgfx::TextureHandle bloom, int32_t stepLevel, float weight, float knee,
                    bgfx::FrameBufferHandle target, int32_t targetLevel) {
        if (!bgfx::isValid(target) || !passReady(program)) return;
        // Texel size of the source level: level 0 gives 1/width by 1/height.
        setVec4(fx->bloomUniform, 1.0f / static_cast<float>(fx->levelWidth[stepLevel]),
                1.0f / static_cast<float>(fx->levelHeight[stepLevel]), weight, knee);
        setVec4(fx->depthUniform, S, H, 0, 0);
        bgfx::setTexture(0, fx->sceneSampler, source);
        // Down passes have no second texture, so slot 1 gets the scene depth instead.
        if (bgfx::isValid(bloom))
            bgfx::setTexture(1, fx->bloomSampler, bloom);
        else
            bgfx::setTexture(1, fx->depthSampler, fx->sceneDepth);
        const int32_t w = fx->levelWidth[targetLevel], h = fx->levelHeight[targetLevel];
        drawEffectsPass(view, target, 0, 0, w, h, w, h, program, name, BGFX_CLEAR_NONE);
    };

    // Down: the first level keeps what is brighter than the threshold (a
    // soft knee), the later ones only blur.
    const bgfx::TextureHandle none = BGFX_INVALID_HANDLE;
    // The first step reads the antialiased scene when that pass ran. It writes level 1.
    pass(kViewBloomDown, "Bloom down", fx->bloomDownProgram, fx->currentScene, none, 0, kBloomThreshold, kBloomKnee,
         fx->bloomDownFrameBuffer[1], 1);
    // Each down level gets its own view, following kViewBloomDown.
    for (int32_t k = 2; k <= kBloomDownLevels; ++k)
        pass(static_cast<bgfx::ViewId>(kViewBloomDown + k - 1), "Bloom down", fx->bloomDownProgram,
             fx->bloomDown[k - 1], none, k - 1, 0.0f, kBloomKnee, fx->bloomDownFrameBuffer[k], k);
    // Up: each level adds the one below it at 0.6 to the level of its size.
    pass(kViewBloomUp, "Bloom up", fx->bloomUpProgram, fx->bloomDown[4], fx->bloomDown[3], 4, kBloomUpWeight, 0.0f,
         fx->bloomUpFrameBuffer[3], 3);
    pass(kViewBloomUp + 1, "Bloom up", fx->bloomUpProgram, fx->bloomUp[3], fx->bloomDown[2], 3, kBloomUpWeight, 0.0f,
         fx->bloomUpFrameBuffer[2], 2);
    pass(kViewBloomUp + 2, "Bloom up", fx->bloomUpProgram, fx->bloomUp[2], fx->bloomDown[1], 2, kBloomUpWeight, 0.0f,
         fx->bloomUpFrameBuffer[1], 1);
}

// --- Composite ---

void drawComposite(ScreenEffects* fx, bool bloom, bool grain, bool scanlines, bool occlusion)
{
    const double t = secondsNow();
    // Changes 24 times a second and cycles through 0..999: t = 12.5 s gives 300.
    const float seed = static_cast<float>(std::fmod(std::floor(t * 24.0), 1000.0));   // 24 grains a second

    // Without a viewport the picture fills a rectangle of the render size.
    const int32_t vw = fx->viewportWidth >= 1 ? fx->viewportWidth : fx->width;
    const int32_t vh = fx->viewportHeight >= 1 ? fx->viewportHeight : fx->height;
    // A render smaller than the viewport is point-sampled, keeping its pixels sharp.
    const bool magnify = fx->height < vh || (fx->viewportWidth >= 1 && fx->width < fx->viewportWidth);
    const int32_t tw = fx->backBufferWidth >= 1 ? fx->backBufferWidth : fx->width;
    const int32_t th = fx->backBufferHeight >= 1 ? fx->backBufferHeight : fx->height;

    // x is the bloom weight, y the grain strength, z the seed and w the fade level.
    const float composite[4] = {bloom ? kBloomCompositeWeight : 0.0f, grain ? kGrainStrength : 0.0f, seed,
                                fx->fadeLevel};
    // Sequential mode keeps the side picture under the composite in the same view.
    bgfx::setViewMode(kViewComposite, bgfx::ViewMode::Sequential);

    // The whole wide picture, placed so that its part between u start and
    // u end falls exactly behind the viewport.
    if (bgfx::isValid(fx->sidePicture) && fx->sideUStart < fx->sideUEnd && passReady(fx->sidesProgram)) {
        // Full picture width: a viewport 960 wide with u from 0.125 to 0.875 gives 1280, placed at
        // viewportX - 160.
        const float fw = static_cast<float>(vw) / (fx->sideUEnd - fx->sideUStart);
        bgfx::setUniform(fx->compositeUniform, composite);
        bgfx::setTexture(0, fx->sceneSampler, fx->sidePicture);
        // The side picture is an uploaded image, so v is never flipped. This pass clears the
        // colour first.
        drawPassQuad(kViewComposite, BGFX_INVALID_HANDLE, fx->viewportX - static_cast<int32_t>(fw * fx->sideUStart + 0.5f),
                     fx->viewportY, static_cast<int32_t>(fw + 0.5f), vh, tw, th, fx->sidesProgram, "Composite",
                     BGFX_CLEAR_COLOR, false);
    }

    if (passReady(fx->compositeProgram)) {
        // A render height above 1200 doubles the grain cell (in window pixels).
        const float grainParams[4] = {fx->height > 1200 ? 2.0f : 1.0f,
                                      scanlines ? scanlineStrength(gameConfig.scanlineLevel) : 0.0f, kScanlineCount,
                                      0.0f};
        bgfx::setUniform(fx->compositeUniform, composite);
        bgfx::setUniform(fx->grainUniform, grainParams);
        setVec4(fx->smokeUniform, fx->smokeX, fx->smokeY, fx->smokeRadiusX, fx->smokeRadiusY);
        // y: the scene's v runs up, so the smoke turns it back into rows from the top.
        setVec4(fx->smokeTimeUniform, static_cast<float>(std::fmod(t, 10000.0)), originBottomLeft() ? 1.0f : 0.0f, 0,
                0);
        // The scene is point-sampled when magnified and linear otherwise.
        bgfx::setTexture(0, fx->sceneSampler, fx->currentScene, magnify ? kSamplerClampPoint : kSamplerClampLinear);
        bgfx::setTexture(1, fx->bloomSampler, bloom ? fx->bloomUp[1] : fx->blackTexture);
        bgfx::setTexture(2, fx->aoSampler, occlusion ? fx->occlusionBlurTexture : fx->whiteTexture);
        // The bars outside the viewport stay black unless the side picture covered them.
        drawEffectsPass(kViewComposite, BGFX_INVALID_HANDLE, fx->viewportX, fx->viewportY, vw, vh, tw, th,
                        fx->compositeProgram, "Composite", BGFX_CLEAR_COLOR);
    }

    // The smoke radii are cleared after each composite, so smoke shows only in frames that set it
    // again.
    fx->smokeRadiusX = 0.0f;
    fx->smokeRadiusY = 0.0f;
}
