// The scene targets the game view renders into, the glass copy, and the pass
// that puts the scene into the window's game viewport (game thread).
//
// The optional effects (antialiasing, occlusion, bloom, grain, scanlines,
// smoke, the side picture) are not drawn here yet: the scene goes to the
// window as a plain copy times the fade.
#include "render/screenEffects.h"

#include "render/frame.h"
#include "render/shaders.h"

ScreenEffects* screenEffects = nullptr;

static bgfx::UniformHandle s_fxSceneSampler = BGFX_INVALID_HANDLE;
static bgfx::UniformHandle s_fxComposite = BGFX_INVALID_HANDLE;

void initScreenEffects(ScreenEffects* fx)
{
    *fx = ScreenEffects{};
}

void createScreenEffects(ScreenEffects* fx, int32_t width, int32_t height)
{
    fx->width = width > 0 ? width : 1;
    fx->height = height > 0 ? height : 1;
    if (!bgfx::isValid(s_fxSceneSampler))
        s_fxSceneSampler = bgfx::createUniform("s_fxScene", bgfx::UniformType::Sampler, 1);
    if (!bgfx::isValid(s_fxComposite)) s_fxComposite = bgfx::createUniform("u_fxComposite", bgfx::UniformType::Vec4, 1);
    if (!bgfx::isValid(fx->sidesProgram)) fx->sidesProgram = createProgramByName("effects_vs", "effectsSides_ps");
    createEffectsTargets(fx);
}

void createEffectsTargets(ScreenEffects* fx)
{
    uint16_t w = static_cast<uint16_t>(fx->width), h = static_cast<uint16_t>(fx->height);
    fx->sceneColour = bgfx::createTexture2D(w, h, false, 1, bgfx::TextureFormat::RGBA8,
                                            BGFX_TEXTURE_RT | kSamplerClampLinear);
    fx->sceneDepth = bgfx::createTexture2D(w, h, false, 1, bgfx::TextureFormat::D24S8,
                                           BGFX_TEXTURE_RT | kSamplerClampPoint);
    // The frame buffer does not own its textures.
    const bgfx::TextureHandle attachments[2] = {fx->sceneColour, fx->sceneDepth};
    fx->sceneFrameBuffer = bgfx::createFrameBuffer(2, attachments, false);
    fx->glassCopy = bgfx::createTexture2D(w, h, false, 1, bgfx::TextureFormat::RGBA8,
                                          BGFX_TEXTURE_BLIT_DST | kSamplerClampPoint);
}

void destroyEffectsTargets(ScreenEffects* fx)
{
    if (bgfx::isValid(fx->sceneFrameBuffer)) bgfx::destroy(fx->sceneFrameBuffer);
    for (bgfx::TextureHandle* t : {&fx->sceneColour, &fx->sceneDepth, &fx->glassCopy})
        if (bgfx::isValid(*t)) bgfx::destroy(*t);
    fx->sceneFrameBuffer = BGFX_INVALID_HANDLE;
    fx->sceneColour = fx->sceneDepth = fx->glassCopy = BGFX_INVALID_HANDLE;
}

void resizeScreenEffects(ScreenEffects* fx, int32_t width, int32_t height)
{
    width = width > 0 ? width : 1;
    height = height > 0 ? height : 1;
    if (width == fx->width && height == fx->height) return;
    fx->width = width;
    fx->height = height;
    destroyEffectsTargets(fx);
    createEffectsTargets(fx);
}

void bindSceneFrameBuffer(ScreenEffects* fx)
{
    bgfx::setViewFrameBuffer(kViewGame, fx->sceneFrameBuffer);
}

void drawEffectsPass(bgfx::ViewId view, bgfx::FrameBufferHandle frameBuffer, int32_t x, int32_t y, int32_t w,
                     int32_t h, int32_t targetWidth, int32_t targetHeight, bgfx::ProgramHandle program,
                     const char* name, uint16_t clearFlags)
{
    const bgfx::VertexLayout& layout = screenVertexLayout();
    if (!bgfx::isValid(program) || bgfx::getAvailTransientVertexBuffer(6, layout) < 6) return;
    if (targetWidth < 1) targetWidth = 1;
    if (targetHeight < 1) targetHeight = 1;
    bgfx::TransientVertexBuffer tvb;
    bgfx::allocTransientVertexBuffer(&tvb, 6, layout);
    if (!tvb.valid) return;

    // Clip space straight from the pixel rectangle; v runs down the picture.
    float tw = static_cast<float>(targetWidth), th = static_cast<float>(targetHeight);
    float left = 2.0f * static_cast<float>(x) / tw - 1.0f;
    float right = 2.0f * static_cast<float>(x + w) / tw - 1.0f;
    float top = 1.0f - 2.0f * static_cast<float>(y) / th;
    float bottom = 1.0f - 2.0f * static_cast<float>(y + h) / th;
    const bgfx::Caps* caps = bgfx::getCaps();
    bool flip = caps && caps->originBottomLeft;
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
    bgfx::setViewClear(view, clearFlags, kClearColour, 1.0f, 0);
    bgfx::setState(kStateEffects);
    bgfx::setVertexBuffer(0, &tvb);
    bgfx::submit(view, program);
}

void applyScreenEffects(ScreenEffects* fx, bool, bool)
{
    if (!fx || !bgfx::isValid(fx->sceneColour) || !bgfx::isValid(fx->sidesProgram)) return;

    int32_t vw = fx->viewportWidth >= 1 ? fx->viewportWidth : fx->width;
    int32_t vh = fx->viewportHeight >= 1 ? fx->viewportHeight : fx->height;
    bool magnify = fx->height < vh || (fx->viewportWidth >= 1 && fx->width < fx->viewportWidth);
    int32_t tw = fx->backBufferWidth >= 1 ? fx->backBufferWidth : fx->width;
    int32_t th = fx->backBufferHeight >= 1 ? fx->backBufferHeight : fx->height;

    fx->smokeRadiusX = 0.0f;
    fx->smokeRadiusY = 0.0f;
    // The pass's textures and uniforms are bound only when it will be submitted.
    if (bgfx::getAvailTransientVertexBuffer(6, screenVertexLayout()) < 6) return;
    bgfx::setViewMode(kViewComposite, bgfx::ViewMode::Sequential);
    const float composite[4] = {0.0f, 0.0f, 0.0f, fx->fadeLevel};
    bgfx::setUniform(s_fxComposite, composite);
    bgfx::setTexture(0, s_fxSceneSampler, fx->sceneColour, magnify ? kSamplerClampPoint : kSamplerClampLinear);
    // The bars beside the viewport stay black.
    drawEffectsPass(kViewComposite, BGFX_INVALID_HANDLE, fx->viewportX, fx->viewportY, vw, vh, tw, th,
                    fx->sidesProgram, "Composite", BGFX_CLEAR_COLOR);
}
