// The API side of the layer: handles, the frame being recorded, and the
// hand-over of finished frames to the render thread.
//
// Index:
//   --- Hand-over and threads ---
//   --- Start and end ---
//   --- Memory and handles ---
//   --- Resources ---
//   --- Views and draws ---
#include "gfx/bgfx.h"
#include "gfx/internal.h"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <new>
#include <thread>

namespace bgfx {

using namespace detail;

namespace {

// Each handle kind gives out at most this many indices, 0 to 4095, so a live index never equals
// kInvalidHandle (65535); every per-handle array below is sized by it.
constexpr uint32_t kMaxHandles = 4096;

// Free-list allocator of 16-bit handles. A destroyed handle becomes free only
// after the frame that destroyed it was executed.
struct HandleAlloc {
    // Indices whose destroying frame has been executed, reused last-freed-first by alloc().
    std::vector<uint16_t> freeList;
    // Indices 0 to next-1 have been handed out at least once; shutdown() scans only this range for
    // live programs.
    uint16_t next = 0;
    // Indices released while the current frame is recorded; endFrame() moves them to freeList.
    std::vector<uint16_t> pendingFree;
    // One bit per index: set by alloc(), cleared by release().
    std::vector<bool> live = std::vector<bool>(kMaxHandles, false);

    // Reuses a freed index when there is one, otherwise takes the next unused one; after 4096
    // allocations with nothing freed, next is 4096 and kInvalidHandle comes back.
    uint16_t alloc()
    {
        uint16_t h;
        if (!freeList.empty()) {
            h = freeList.back();
            freeList.pop_back();
        } else {
            if (next >= kMaxHandles) return kInvalidHandle;
            h = next++;
        }
        live[h] = true;
        return h;
    }
    // The bound check makes kInvalidHandle and any index past the table read as not live, without
    // reading past the live vector.
    bool isLive(uint16_t h) const { return h < kMaxHandles && live[h]; }
    // Safety: a second destroy would put the handle twice on the free list
    // and hand it to two owners (layerTest.DoubleDestroyIsRefusedForEveryKind).
    bool release(uint16_t h, const char* kind)
    {
        // A handle that was never allocated, or was already released, is only reported; returning
        // false keeps the caller from recording a destroy op for it.
        if (!isLive(h)) {
            printf("[BGFX] destroy of %s %u that is not alive, ignored\n", kind, unsigned(h));
            return false;
        }
        live[h] = false;
        pendingFree.push_back(h);
        return true;
    }
    // Called by frame() only after the executor has run the frame, so an index destroyed in frame
    // N can be handed out again no sooner than while frame N+1 is recorded.
    void endFrame()
    {
        freeList.insert(freeList.end(), pendingFree.begin(), pendingFree.end());
        pendingFree.clear();
    }
    // Also resets next, so after shutdown() handles start again from 0.
    void clear() { *this = HandleAlloc{}; }
};

// The API thread's own record of a texture: blit() clips against its size and updateTexture2D()
// takes its format from it.
struct TextureInfo {
    uint16_t width = 0, height = 0;
    TextureFormat::Enum format = TextureFormat::Unknown;
    uint64_t flags = 0;
};

// Kept for getTexture() and for destroying the attachments along with the frame buffer.
struct FrameBufferInfo {
    std::vector<uint16_t> attachments;
    bool destroyTextures = false;
};

// --- State of the API thread ---
HandleAlloc s_textures, s_frameBuffers, s_shaders, s_programs, s_uniforms, s_vertexBuffers;
// All these arrays are indexed by handle index and written when the handle is created.
TextureInfo s_textureInfo[kMaxHandles];
FrameBufferInfo s_frameBufferInfo[kMaxHandles];
VertexLayout s_vertexBufferLayout[kMaxHandles];
// Whole vertices in a vertex buffer: its byte size divided by the layout's stride, rounded down.
uint32_t s_vertexBufferCount[kMaxHandles];
// Grows to the highest uniform index plus one; an entry with num 0 is a free slot.
std::vector<UniformInfo> s_uniformInfo;

// The one frame being recorded; frame() hands this same object to the executor and waits, so it is
// cleared and reused only after execution.
std::unique_ptr<Frame> s_frame;
// Persistent view settings, copied into every frame by frame().
ViewSettings s_views[kMaxViews];
// Per-draw settings collected by the set calls and copied into the frame by submit().
Draw s_draw;
// Counts every frame() call, including those made before init().
uint32_t s_frameNumber = 0;
uint32_t s_transientVbSize = 0, s_transientIbSize = 0;
// Set by init() and reset(), stamped into each frame by frame().
uint32_t s_width = 0, s_height = 0, s_resetFlags = 0;
Caps s_caps;
bool s_initialized = false;

// --- Shared with the render thread (under s_mutex) ---
std::mutex s_mutex;
std::condition_variable s_cv;
// Set by the first renderFrame() call; until then the API thread renders itself.
bool s_renderThreadChosen = false;
std::thread::id s_renderThread;
std::unique_ptr<Executor> s_executor;
// Points at init()'s local copy of the request; it stays valid because init() blocks until
// s_initDone.
const Init* s_initRequest = nullptr;
bool s_initDone = false, s_initResult = false;
bool s_shutdownRequest = false;
// Non-null while a frame waits for or is in execution on the render thread; cleared when done.
Frame* s_framePending = nullptr;

// With no render thread chosen every caller counts as the render thread, which is how frame(),
// init() and shutdown() choose to run the executor inline.
bool onRenderThread()
{
    return !s_renderThreadChosen || std::this_thread::get_id() == s_renderThread;
}

// The new draw's uniform range starts at the current end of uniformUpdates, so it covers only
// setUniform calls made after the last submit: with 3 updates recorded, begin and end are 3, and
// two more setUniform calls make end 5.
void resetDraw()
{
    s_draw = Draw{};
    if (s_frame) {
        uint32_t n = static_cast<uint32_t>(s_frame->uniformUpdates.size());
        s_draw.uniformBegin = n;
        s_draw.uniformEnd = n;
    }
}

// Only the used counters of the transient pools are reset; their byte buffers keep the size init()
// gave them.
void resetFrame()
{
    Frame& f = *s_frame;
    f.creates.clear();
    f.destroys.clear();
    memset(f.viewUsed, 0, sizeof f.viewUsed);
    f.draws.clear();
    f.blits.clear();
    f.readBacks.clear();
    f.backBufferReadBacks.clear();
    f.uniformUpdates.clear();
    f.uniformData.clear();
    f.transientVertexUsed = 0;
    f.transientIndexUsed = 0;
    resetDraw();
}

// Count and any other value outside the list give "Unknown".
const char* rendererName(RendererType::Enum type)
{
    switch (type) {
    case RendererType::Noop: return "Noop";
    case RendererType::Direct3D11: return "Direct3D 11";
    case RendererType::Direct3D12: return "Direct3D 12";
    case RendererType::Metal: return "Metal";
    case RendererType::OpenGLES: return "OpenGL ES";
    case RendererType::OpenGL: return "OpenGL";
    case RendererType::Vulkan: return "Vulkan";
    default: return "Unknown";
    }
}

ResourceOp makeOp(ResourceOp::Kind kind)
{
    ResourceOp op;
    op.kind = kind;
    return op;
}

// A reference's block holds only the Memory header; its data is the caller's.
void freeMemory(const Memory* mem)
{
    // A reference's release callback gets the caller's pointer before the header is freed; a block
    // from alloc() holds header and data together, so one delete[] frees both, after the explicit
    // destructor call that placement new needs.
    if (mem->reference && mem->releaseFn)
        mem->releaseFn(mem->data, mem->userData);
    mem->~Memory();
    delete[] reinterpret_cast<const uint8_t*>(mem);
}

// Copies the bytes out and frees the Memory at once, so a reference's releaseFn runs now; null
// gives an empty vector. Refusing calls use it to free memory they do not keep.
std::vector<uint8_t> takeMemory(const Memory* mem)
{
    std::vector<uint8_t> bytes;
    if (mem) {
        bytes.assign(mem->data, mem->data + mem->size);
        freeMemory(mem);
    }
    return bytes;
}

// Texture data: a reference stays with the op, unread until the executor
// uploads it; the copy path is takeMemory's.
void attachMemory(ResourceOp& op, const Memory* mem)
{
    // Null memory leaves the op without data.
    if (!mem)
        return;
    if (!mem->reference) {
        op.bytes = takeMemory(mem);
        return;
    }
    op.referenceSize = mem->size;
    // The deleter frees the Memory, and runs its releaseFn, when the last copy of op.reference is
    // dropped, on whichever thread drops it.
    op.reference = std::shared_ptr<const uint8_t>(mem->data, [mem](const uint8_t*) { freeMemory(mem); });
}

} // namespace

// --- Hand-over and threads ---

RenderFrame::Enum renderFrame(int32_t msecs)
{
    // The first call only picks this thread as the render thread and returns NoContext without
    // waiting.
    std::unique_lock lock(s_mutex);
    if (!s_renderThreadChosen) {
        s_renderThreadChosen = true;
        s_renderThread = std::this_thread::get_id();
        return RenderFrame::NoContext;
    }
    // The deadline is set once, so the time spent serving an init request counts against the same
    // msecs.
    auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(msecs < 0 ? 0 : msecs);
    for (;;) {
        auto ready = [] { return s_initRequest || s_shutdownRequest || s_framePending; };
        if (msecs < 0)
            s_cv.wait(lock, ready);
        else if (!s_cv.wait_until(lock, deadline, ready))
            return RenderFrame::Timeout;

        // Requests are served in this order: init, shutdown, frame. After an init the loop waits
        // again, so one call can serve an init and then a frame.
        if (s_initRequest) {
            // The executor's context belongs to this thread.
            const Init* request = s_initRequest;
            s_initRequest = nullptr;
            // The mutex is not held while the executor works, only while the shared flags change.
            lock.unlock();
            bool ok = s_executor->init(*request, s_caps);
            lock.lock();
            s_initResult = ok;
            s_initDone = true;
            s_cv.notify_all();
            continue;
        }
        // Clearing the flag is what releases shutdown() on the API thread; the call returns
        // Exiting.
        if (s_shutdownRequest) {
            lock.unlock();
            s_executor->shutdown();
            lock.lock();
            s_shutdownRequest = false;
            s_cv.notify_all();
            return RenderFrame::Exiting;
        }
        // Clearing s_framePending after execute() is what lets the waiting frame() return.
        Frame* f = s_framePending;
        lock.unlock();
        s_executor->execute(*f);
        lock.lock();
        s_framePending = nullptr;
        s_cv.notify_all();
        return RenderFrame::Render;
    }
}

// A draw's scissor is given in its view's frame: it moves by the view's origin
// and stays inside the view's rectangle (a view of width or height 0 covers
// its whole target, which clips on its own).
static void clipScissorToView(Draw& d, const ViewSettings& v)
{
    // Sums are taken in 32 bits so origin plus scissor cannot wrap 16 bits, and results are
    // clamped to 65535. Example: view x 100 width 200, scissor x 50 width 300: x0 150, x1 min(450,
    // 300) = 300, width 150; a scissor starting past the view's end gets width 0.
    const uint32_t x0 = uint32_t(v.x) + d.scissorX, y0 = uint32_t(v.y) + d.scissorY;
    uint32_t x1 = x0 + d.scissorWidth, y1 = y0 + d.scissorHeight;
    if (v.width) x1 = std::min(x1, uint32_t(v.x) + v.width);
    if (v.height) y1 = std::min(y1, uint32_t(v.y) + v.height);
    d.scissorX = uint16_t(std::min(x0, 65535u));
    d.scissorY = uint16_t(std::min(y0, 65535u));
    d.scissorWidth = uint16_t(std::min(x1 > x0 ? x1 - x0 : 0u, 65535u));
    d.scissorHeight = uint16_t(std::min(y1 > y0 ? y1 - y0 : 0u, 65535u));
}

// Before init() the number still advances but nothing is recorded or executed.
uint32_t frame(bool)
{
    uint32_t number = ++s_frameNumber;
    if (!s_initialized) return number;

    Frame& f = *s_frame;
    f.number = number;
    // The executor gets a snapshot of the view settings as they stand at frame(), not at each
    // submit().
    for (uint32_t i = 0; i < kMaxViews; ++i) f.views[i] = s_views[i];
    // Scissors are clipped against the view rectangles of this snapshot, so a setViewRect() made
    // after a submit still applies to that draw.
    for (Draw& d : f.draws)
        if (d.scissor) clipScissorToView(d, f.views[d.view]);
    f.width = s_width;
    f.height = s_height;
    f.resetFlags = s_resetFlags;

    std::unique_lock lock(s_mutex);
    // Inline path: no renderFrame() call was made, so the API thread executes the frame itself.
    if (onRenderThread()) {
        lock.unlock();
        s_executor->execute(f);
    } else {
        // Hand-over path: the render thread picks the frame up in renderFrame(); this thread waits
        // until it is cleared.
        s_framePending = &f;
        s_cv.notify_all();
        s_cv.wait(lock, [] { return s_framePending == nullptr; });
        lock.unlock();
    }

    // Only now, with the frame executed, do this frame's destroyed handles become free.
    for (HandleAlloc* a : {&s_textures, &s_frameBuffers, &s_shaders, &s_programs, &s_uniforms, &s_vertexBuffers})
        a->endFrame();
    resetFrame();
    return number;
}

// --- Start and end ---

bool init(const Init& initIn)
{
    // A second init() without shutdown() is refused.
    if (s_initialized) return false;
    Init request = initIn;
    std::unique_ptr<Executor> executor;
    // Noop is used only when asked for or when no OpenGL executor is built in; any other type
    // falls back to OpenGL.
    if (request.type == RendererType::Noop) {
        executor = makeNoopExecutor();
    } else {
        executor = makeGlExecutor();
        if (executor && request.type != RendererType::Count && request.type != RendererType::OpenGL)
            printf("[BGFX] %s is not available on this platform: using OpenGL\n", rendererName(request.type));
        if (!executor) {
            printf("[BGFX] OpenGL is not built into this program: using Noop\n");
            executor = makeNoopExecutor();
        }
    }

    bool ok;
    {
        std::unique_lock lock(s_mutex);
        s_executor = std::move(executor);
        // The executor is initialised on the render thread, inline when none was chosen; the
        // posted request points at this function's local copy.
        if (onRenderThread()) {
            lock.unlock();
            ok = s_executor->init(request, s_caps);
            lock.lock();
        } else {
            s_initDone = false;
            s_initRequest = &request;
            s_cv.notify_all();
            s_cv.wait(lock, [] { return s_initDone; });
            ok = s_initResult;
        }
        // On failure the executor is dropped and s_initialized stays false, so every other call
        // does nothing.
        if (!ok) s_executor.reset();
    }
    if (!ok) return false;

    s_frame = std::make_unique<Frame>();
    s_transientVbSize = request.limits.transientVbSize;
    s_transientIbSize = request.limits.transientIbSize;
    // The transient pools are allocated once here, zero-filled, at the sizes of Init::limits.
    s_frame->transientVertices.assign(s_transientVbSize, 0);
    s_frame->transientIndices.assign(s_transientIbSize, 0);
    // Views from a previous init are forgotten.
    for (ViewSettings& v : s_views) v = ViewSettings{};
    s_width = request.resolution.width;
    s_height = request.resolution.height;
    s_resetFlags = request.resolution.reset;
    s_initialized = true;
    resetFrame();
    return true;
}

// Live programs are destroyed through one last frame; then the executor shuts down on its thread
// and allocators, uniform names, frame and caps are reset, so init() can run again.
void shutdown()
{
    if (!s_initialized) return;
    // Destroy what is still alive through one last frame.
    for (uint16_t h = 0; h < s_programs.next; ++h)
        if (s_programs.isLive(h)) destroy(ProgramHandle{h});
    frame();
    {
        std::unique_lock lock(s_mutex);
        if (onRenderThread()) {
            lock.unlock();
            s_executor->shutdown();
            lock.lock();
        } else {
            s_shutdownRequest = true;
            s_cv.notify_all();
            // Waits until renderFrame() has run the executor's shutdown and returned Exiting.
            s_cv.wait(lock, [] { return !s_shutdownRequest; });
        }
        s_executor.reset();
    }
    for (HandleAlloc* a : {&s_textures, &s_frameBuffers, &s_shaders, &s_programs, &s_uniforms, &s_vertexBuffers})
        a->clear();
    s_uniformInfo.clear();
    s_frame.reset();
    s_caps = Caps{};
    s_initialized = false;
}

// Only stored; the values reach the executor with the next frame(). The format argument is
// ignored.
void reset(uint32_t width, uint32_t height, uint32_t flags, TextureFormat::Enum)
{
    s_width = width;
    s_height = height;
    s_resetFlags = flags;
}

RendererType::Enum getRendererType()
{
    // Before init() the answer is Noop; afterwards it is whatever the executor put into s_caps.
    return s_initialized ? s_caps.rendererType : RendererType::Noop;
}

const char* getRendererName(RendererType::Enum type)
{
    return rendererName(type);
}

const Caps* getCaps()
{
    return &s_caps;
}

// --- Memory and handles ---

const Memory* alloc(uint32_t size)
{
    // One block holds the Memory header followed by size data bytes; freeMemory() releases it.
    uint8_t* block = new uint8_t[sizeof(Memory) + size];
    Memory* mem = new (block) Memory{block + sizeof(Memory), size};
    return mem;
}

const Memory* makeRef(const void* data, uint32_t size, ReleaseFn releaseFn, void* userData)
{
    // Only the header is allocated; data points at the caller's bytes.
    uint8_t* block = new uint8_t[sizeof(Memory)];
    return new (block) Memory{static_cast<uint8_t*>(const_cast<void*>(data)), size, releaseFn, userData, true};
}

const Memory* copy(const void* data, uint32_t size)
{
    const Memory* mem = alloc(size);
    // A size of 0 skips memcpy, so data may then be null.
    if (size) memcpy(mem->data, data, size);
    return mem;
}

VertexLayout& VertexLayout::begin()
{
    *this = VertexLayout{};
    return *this;
}

// Each attribute's offset is the stride so far, and the stride grows by 4 bytes per Float
// component, 1 per Uint8: Position 2 Float then Color0 4 Uint8 gives offsets 0 and 8 and stride
// 12.
VertexLayout& VertexLayout::add(Attrib::Enum attrib, uint8_t num, AttribType::Enum type, bool normalized)
{
    m_num[attrib] = num;
    m_type[attrib] = static_cast<uint8_t>(type);
    m_normalized[attrib] = normalized;
    m_offset[attrib] = m_stride;
    m_stride += static_cast<uint16_t>(num * (type == AttribType::Float ? 4 : 1));
    return *this;
}

// --- Resources ---

TextureHandle createTexture2D(uint16_t width, uint16_t height, bool, uint16_t, TextureFormat::Enum format,
                              uint64_t flags, const Memory* mem)
{
    // Refused calls still free the memory through takeMemory(), so a reference's releaseFn runs at
    // once.
    if (!s_initialized || width == 0 || height == 0 || format >= TextureFormat::Count) {
        takeMemory(mem);
        return {kInvalidHandle};
    }
    uint16_t h = s_textures.alloc();
    if (h == kInvalidHandle) {
        takeMemory(mem);
        return {h};
    }
    s_textureInfo[h] = {width, height, format, flags};
    ResourceOp op = makeOp(ResourceOp::CreateTexture);
    op.handle = h;
    op.width = width;
    op.height = height;
    op.format = format;
    op.flags = flags;
    // A reference is kept unread with the op until the executor uploads it.
    attachMemory(op, mem);
    s_frame->creates.push_back(std::move(op));
    return {h};
}

void updateTexture2D(TextureHandle handle, uint16_t, uint8_t, uint16_t x, uint16_t y, uint16_t width,
                     uint16_t height, const Memory* mem, uint16_t pitch)
{
    if (!s_initialized || !isValid(handle)) {
        takeMemory(mem);
        return;
    }
    ResourceOp op = makeOp(ResourceOp::UpdateTexture);
    op.handle = handle.idx;
    op.x = x;
    op.y = y;
    op.width = width;
    op.height = height;
    op.pitch = pitch;
    // The op's format comes from the API-side texture record, not from the caller.
    op.format = s_textureInfo[handle.idx].format;
    attachMemory(op, mem);
    s_frame->creates.push_back(std::move(op));
}

uint32_t readTexture(TextureHandle handle, void* data, uint8_t)
{
    // 0 means refused; otherwise the number that the next frame() will return.
    if (!s_initialized || !isValid(handle) || !data) return 0;
    s_frame->readBacks.push_back({handle.idx, data});
    return s_frameNumber + 1;
}

uint32_t readBackBuffer(void* data)
{
    if (!s_initialized || !data) return 0;
    s_frame->backBufferReadBacks.push_back(data);
    return s_frameNumber + 1;
}

void destroy(TextureHandle handle)
{
    // A handle that release() refuses records no destroy op.
    if (!s_initialized || !isValid(handle) || !s_textures.release(handle.idx, "texture")) return;
    ResourceOp op = makeOp(ResourceOp::DestroyTexture);
    op.handle = handle.idx;
    s_frame->destroys.push_back(std::move(op));
}

FrameBufferHandle createFrameBuffer(uint8_t num, const TextureHandle* attachments, bool destroyTextures)
{
    if (!s_initialized || num == 0) return {kInvalidHandle};
    uint16_t h = s_frameBuffers.alloc();
    if (h == kInvalidHandle) return {h};
    ResourceOp op = makeOp(ResourceOp::CreateFrameBuffer);
    op.handle = h;
    // Attachment indices are copied as given into both the op and the API-side record.
    for (uint8_t i = 0; i < num; ++i) op.attachments.push_back(attachments[i].idx);
    s_frameBufferInfo[h] = {op.attachments, destroyTextures};
    s_frame->creates.push_back(std::move(op));
    return {h};
}

TextureHandle getTexture(FrameBufferHandle handle, uint8_t attachment)
{
    if (!isValid(handle) || attachment >= s_frameBufferInfo[handle.idx].attachments.size())
        return {kInvalidHandle};
    return {s_frameBufferInfo[handle.idx].attachments[attachment]};
}

void destroy(FrameBufferHandle handle)
{
    if (!s_initialized || !isValid(handle) || !s_frameBuffers.release(handle.idx, "frame buffer")) return;
    ResourceOp op = makeOp(ResourceOp::DestroyFrameBuffer);
    op.handle = handle.idx;
    s_frame->destroys.push_back(std::move(op));
    // The cascade goes through destroy(TextureHandle), so a texture already destroyed is only
    // reported.
    if (s_frameBufferInfo[handle.idx].destroyTextures)
        for (uint16_t t : s_frameBufferInfo[handle.idx].attachments) destroy(TextureHandle{t});
    // With the record emptied, getTexture() on this index returns an invalid handle for every
    // attachment.
    s_frameBufferInfo[handle.idx] = {};
}

ShaderHandle createShader(const Memory* mem)
{
    // Null memory and every later refusal return an invalid handle after freeing what was passed.
    if (!s_initialized || !mem) {
        takeMemory(mem);
        return {kInvalidHandle};
    }
    uint16_t h = s_shaders.alloc();
    if (h == kInvalidHandle) {
        takeMemory(mem);
        return {h};
    }
    ResourceOp op = makeOp(ResourceOp::CreateShader);
    op.handle = h;
    op.bytes = takeMemory(mem);
    s_frame->creates.push_back(std::move(op));
    return {h};
}

ShaderHandle createEmbeddedShader(const EmbeddedShader* table, RendererType::Enum type, const char* name)
{
    // The table ends at an entry with a null name; only the first entry with a matching name is
    // searched, and within it the data list ends at type Count or after 4 blobs. No blob for the
    // type gives an invalid handle.
    for (const EmbeddedShader* e = table; e && e->name; ++e) {
        if (strcmp(e->name, name) != 0) continue;
        for (const EmbeddedShader::Data& d : e->data) {
            if (d.type == RendererType::Count) break;
            if (d.type == type) return createShader(copy(d.data, d.size));
        }
        break;
    }
    return {kInvalidHandle};
}

ProgramHandle createProgram(ShaderHandle vsh, ShaderHandle fsh, bool destroyShaders)
{
    // The shaders are destroyed on refusal too when destroyShaders is set, so the call takes them
    // over either way; destroy() ignores invalid handles.
    if (!s_initialized || !isValid(vsh) || !isValid(fsh)) {
        if (destroyShaders) {
            destroy(vsh);
            destroy(fsh);
        }
        return {kInvalidHandle};
    }
    uint16_t h = s_programs.alloc();
    if (h == kInvalidHandle) return {h};
    ResourceOp op = makeOp(ResourceOp::CreateProgram);
    op.handle = h;
    op.vsh = vsh.idx;
    op.fsh = fsh.idx;
    s_frame->creates.push_back(std::move(op));
    if (destroyShaders) {
        // The program keeps what it linked; the shader objects can go.
        destroy(vsh);
        destroy(fsh);
    }
    return {h};
}

void destroy(ShaderHandle handle)
{
    if (!s_initialized || !isValid(handle) || !s_shaders.release(handle.idx, "shader")) return;
    ResourceOp op = makeOp(ResourceOp::DestroyShader);
    op.handle = handle.idx;
    s_frame->destroys.push_back(std::move(op));
}

void destroy(ProgramHandle handle)
{
    if (!s_initialized || !isValid(handle) || !s_programs.release(handle.idx, "program")) return;
    ResourceOp op = makeOp(ResourceOp::DestroyProgram);
    op.handle = handle.idx;
    s_frame->destroys.push_back(std::move(op));
}

UniformHandle createUniform(const char* name, UniformType::Enum type, uint16_t num)
{
    if (!s_initialized || !name) return {kInvalidHandle};
    // A live entry (num not 0) with the same name returns its handle; that later call's type and
    // num are ignored.
    for (size_t i = 0; i < s_uniformInfo.size(); ++i)
        if (s_uniformInfo[i].num != 0 && s_uniformInfo[i].name == name) return {static_cast<uint16_t>(i)};
    uint16_t h = s_uniforms.alloc();
    if (h == kInvalidHandle) return {h};
    // The vector grows to cover the new index.
    if (s_uniformInfo.size() <= h) s_uniformInfo.resize(h + 1);
    // A count of 0 is stored as 1, which also marks the slot as live for the search above.
    s_uniformInfo[h] = {name, type, num ? num : uint16_t(1)};
    ResourceOp op = makeOp(ResourceOp::CreateUniform);
    op.handle = h;
    op.name = name;
    op.uniformType = type;
    op.num = s_uniformInfo[h].num;
    s_frame->creates.push_back(std::move(op));
    return {h};
}

void destroy(UniformHandle handle)
{
    // An index beyond the uniform records is ignored before release() is asked.
    if (!s_initialized || !isValid(handle) || handle.idx >= s_uniformInfo.size()) return;
    if (!s_uniforms.release(handle.idx, "uniform")) return;
    ResourceOp op = makeOp(ResourceOp::DestroyUniform);
    op.handle = handle.idx;
    s_frame->destroys.push_back(std::move(op));
    // Emptying the record frees the name, so createUniform() with it makes a new uniform.
    s_uniformInfo[handle.idx] = {};
}

VertexBufferHandle createVertexBuffer(const Memory* mem, const VertexLayout& layout, uint16_t)
{
    // A stride of 0 is refused, which keeps the vertex count below from dividing by zero.
    if (!s_initialized || !mem || layout.getStride() == 0) {
        takeMemory(mem);
        return {kInvalidHandle};
    }
    uint16_t h = s_vertexBuffers.alloc();
    if (h == kInvalidHandle) {
        takeMemory(mem);
        return {h};
    }
    ResourceOp op = makeOp(ResourceOp::CreateVertexBuffer);
    op.handle = h;
    op.layout = layout;
    op.bytes = takeMemory(mem);
    s_vertexBufferLayout[h] = layout;
    // Trailing bytes short of a whole vertex are not counted: 100 bytes at stride 12 give 8
    // vertices.
    s_vertexBufferCount[h] = static_cast<uint32_t>(op.bytes.size() / layout.getStride());
    s_frame->creates.push_back(std::move(op));
    return {h};
}

void destroy(VertexBufferHandle handle)
{
    if (!s_initialized || !isValid(handle) || !s_vertexBuffers.release(handle.idx, "vertex buffer")) return;
    ResourceOp op = makeOp(ResourceOp::DestroyVertexBuffer);
    op.handle = handle.idx;
    s_frame->destroys.push_back(std::move(op));
}

// Rounds up to a multiple of 16: 0 stays 0, 16 stays 16, 17 becomes 32.
static uint32_t alignUp(uint32_t v)
{
    return (v + 15u) & ~15u;
}

uint32_t getAvailTransientVertexBuffer(uint32_t num, const VertexLayout& layout)
{
    if (!s_initialized || layout.getStride() == 0) return 0;
    // Every allocation starts on a 16-byte boundary of the frame's pool.
    uint32_t start = alignUp(s_frame->transientVertexUsed);
    if (start >= s_transientVbSize) return 0;
    // Example: 100 bytes used gives start 112; with a 1000-byte pool and stride 12, (1000 - 112) /
    // 12 = 74 vertices fit.
    uint32_t avail = (s_transientVbSize - start) / layout.getStride();
    return avail < num ? avail : num;
}

void allocTransientVertexBuffer(TransientVertexBuffer* tvb, uint32_t num, const VertexLayout& layout)
{
    *tvb = TransientVertexBuffer{};
    // All or nothing: when fewer than num vertices fit, or num is 0, the buffer stays with valid
    // false.
    if (num == 0 || getAvailTransientVertexBuffer(num, layout) < num) return;
    uint32_t start = alignUp(s_frame->transientVertexUsed);
    tvb->stride = layout.getStride();
    tvb->size = num * tvb->stride;
    tvb->offset = start;
    tvb->data = s_frame->transientVertices.data() + start;
    tvb->layout = layout;
    tvb->valid = true;
    s_frame->transientVertexUsed = start + tvb->size;
}

uint32_t getAvailTransientIndexBuffer(uint32_t num, bool index32)
{
    // 32-bit indices are refused; an index takes 2 bytes.
    if (!s_initialized || index32) return 0;   // 16-bit indices only
    uint32_t start = alignUp(s_frame->transientIndexUsed);
    if (start >= s_transientIbSize) return 0;
    uint32_t avail = (s_transientIbSize - start) / 2;
    return avail < num ? avail : num;
}

void allocTransientIndexBuffer(TransientIndexBuffer* tib, uint32_t num, bool index32)
{
    *tib = TransientIndexBuffer{};
    // Same all-or-nothing rule as the vertex pool; valid stays false when num indices do not fit.
    if (num == 0 || getAvailTransientIndexBuffer(num, index32) < num) return;
    uint32_t start = alignUp(s_frame->transientIndexUsed);
    tib->size = num * 2;
    tib->offset = start;
    tib->data = s_frame->transientIndices.data() + start;
    tib->valid = true;
    s_frame->transientIndexUsed = start + tib->size;
}

// --- Views and draws ---

void setViewName(ViewId id, const char* name)
{
    if (id < kMaxViews) s_views[id].name = name ? name : "";
}

void setViewRect(ViewId id, uint16_t x, uint16_t y, uint16_t width, uint16_t height)
{
    if (id >= kMaxViews) return;
    s_views[id].x = x;
    s_views[id].y = y;
    s_views[id].width = width;
    s_views[id].height = height;
}

void setViewClear(ViewId id, uint16_t flags, uint32_t rgba, float depth, uint8_t stencil)
{
    if (id >= kMaxViews) return;
    s_views[id].clearFlags = flags;
    s_views[id].clearRgba = rgba;
    s_views[id].clearDepth = depth;
    s_views[id].clearStencil = stencil;
}

void setViewMode(ViewId id, ViewMode::Enum mode)
{
    if (id < kMaxViews) s_views[id].mode = mode;
}

void setViewFrameBuffer(ViewId id, FrameBufferHandle handle)
{
    if (id < kMaxViews) s_views[id].frameBuffer = handle.idx;
}

void setViewTransform(ViewId id, const void* view, const void* proj)
{
    if (id >= kMaxViews) return;
    // A null matrix stands for the identity.
    static const float identity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    memcpy(s_views[id].view, view ? view : identity, sizeof identity);
    memcpy(s_views[id].proj, proj ? proj : identity, sizeof identity);
    s_views[id].hasTransform = true;
}

void touch(ViewId id)
{
    // A touched view is cleared and run in this frame even with no draws.
    if (s_initialized && id < kMaxViews) s_frame->viewUsed[id] = true;
}

void blit(ViewId id, TextureHandle dst, uint16_t dstX, uint16_t dstY, TextureHandle src, uint16_t srcX,
          uint16_t srcY, uint16_t width, uint16_t height)
{
    if (!s_initialized || id >= kMaxViews || !isValid(dst) || !isValid(src)) return;
    const TextureInfo& s = s_textureInfo[src.idx];
    const TextureInfo& d = s_textureInfo[dst.idx];
    // Safety: clip the rectangle to both textures.
    if (srcX >= s.width || srcY >= s.height || dstX >= d.width || dstY >= d.height) return;
    // Example: source 64 wide with srcX 60, destination 100 wide with dstX 10, width UINT16_MAX:
    // min(65535, min(4, 90)) gives 4.
    uint16_t w = std::min<uint16_t>(width, std::min<uint16_t>(s.width - srcX, d.width - dstX));
    uint16_t h = std::min<uint16_t>(height, std::min<uint16_t>(s.height - srcY, d.height - dstY));
    s_frame->blits.push_back({id, dst.idx, dstX, dstY, src.idx, srcX, srcY, w, h});
    // The blit marks its view used, so the view is cleared and run even without draws.
    s_frame->viewUsed[id] = true;
}

void setState(uint64_t state, uint32_t rgba)
{
    s_draw.state = state;
    s_draw.blendFactor = rgba;
}

void setStencil(uint32_t front, uint32_t back)
{
    s_draw.stencilFront = front;
    s_draw.stencilBack = back;
}

uint16_t setScissor(uint16_t x, uint16_t y, uint16_t width, uint16_t height)
{
    // The rectangle is kept in the view's frame; frame() moves it by the view's origin and clips
    // it.
    s_draw.scissor = true;
    s_draw.scissorX = x;
    s_draw.scissorY = y;
    s_draw.scissorWidth = width;
    s_draw.scissorHeight = height;
    return 0;
}

void setTexture(uint8_t stage, UniformHandle sampler, TextureHandle handle, uint32_t flags)
{
    // Stages past kMaxTextureStages are ignored.
    if (stage >= kMaxTextureStages) return;
    s_draw.textures[stage] = {handle.idx, sampler.idx, flags};
}

void setUniform(UniformHandle handle, const void* value, uint16_t num)
{
    if (!s_initialized || !isValid(handle) || !value || handle.idx >= s_uniformInfo.size()) return;
    const UniformInfo& info = s_uniformInfo[handle.idx];
    if (info.num == 0) return;
    // UINT16_MAX means the declared count, and any count is clamped to it.
    uint16_t n = std::min(num == UINT16_MAX ? info.num : num, info.num);
    // Mat4 takes 16 floats per element, the other types 4: a Mat4 with num 2 copies 32 floats. The
    // values are copied here, so the caller's buffer may change afterwards.
    uint32_t floats = n * (info.type == UniformType::Mat4 ? 16u : 4u);
    Frame& f = *s_frame;
    uint32_t offset = static_cast<uint32_t>(f.uniformData.size());
    const float* v = static_cast<const float*>(value);
    f.uniformData.insert(f.uniformData.end(), v, v + floats);
    f.uniformUpdates.push_back({handle.idx, n, offset});
    // Each update extends the current draw's range; submit() fixes it into the draw.
    s_draw.uniformEnd = static_cast<uint32_t>(f.uniformUpdates.size());
}

void setVertexBuffer(uint8_t stream, const TransientVertexBuffer* tvb)
{
    setVertexBuffer(stream, tvb, 0, UINT32_MAX);
}

void setVertexBuffer(uint8_t, const TransientVertexBuffer* tvb, uint32_t startVertex, uint32_t numVertices)
{
    // A missing or invalid buffer turns vertices off for this draw.
    if (!tvb || !tvb->valid || tvb->stride == 0) {
        s_draw.hasVertices = false;
        return;
    }
    uint32_t count = tvb->size / tvb->stride;
    // A start past the last vertex leaves the earlier vertex settings as they were.
    if (startVertex >= count) return;
    s_draw.hasVertices = true;
    s_draw.transientVertices = true;
    s_draw.vertexOffset = tvb->offset;
    s_draw.startVertex = startVertex;
    // Clamped to what remains: 10 vertices, start 4 and UINT32_MAX give 6.
    s_draw.numVertices = std::min(numVertices, count - startVertex);
    s_draw.layout = tvb->layout;
}

void setVertexBuffer(uint8_t, VertexBufferHandle handle, uint32_t startVertex, uint32_t numVertices)
{
    if (!isValid(handle)) {
        s_draw.hasVertices = false;
        return;
    }
    // The count comes from the buffer's creation, not from its current state.
    uint32_t count = s_vertexBufferCount[handle.idx];
    if (startVertex >= count) return;
    s_draw.hasVertices = true;
    s_draw.transientVertices = false;
    s_draw.vertexBuffer = handle.idx;
    s_draw.vertexOffset = 0;
    s_draw.startVertex = startVertex;
    s_draw.numVertices = std::min(numVertices, count - startVertex);
    s_draw.layout = s_vertexBufferLayout[handle.idx];
}

void setIndexBuffer(const TransientIndexBuffer* tib, uint32_t firstIndex, uint32_t numIndices)
{
    if (!tib || !tib->valid) {
        s_draw.hasIndices = false;
        return;
    }
    // Indices are 16-bit, so the count is bytes / 2 and indexOffset is a byte offset: offset 32
    // with firstIndex 3 gives 38.
    uint32_t count = tib->size / 2;
    if (firstIndex >= count) return;
    s_draw.hasIndices = true;
    s_draw.indexOffset = tib->offset + firstIndex * 2;
    s_draw.numIndices = std::min(numIndices, count - firstIndex);
}

void submit(ViewId id, ProgramHandle program, uint32_t, uint8_t)
{
    // A refused submit still resets the draw, so its settings do not carry over to the next one.
    if (!s_initialized || id >= kMaxViews) {
        resetDraw();
        return;
    }
    s_draw.view = id;
    s_draw.program = program.idx;
    // The draw is copied into the frame; the view counts as used from now on.
    s_frame->draws.push_back(s_draw);
    s_frame->viewUsed[id] = true;
    resetDraw();
}

} // namespace bgfx
