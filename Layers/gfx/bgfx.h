#pragma once
// Rendering layer with the shape of the bgfx API.
//
// Threads: one thread (the API thread) makes every call below except
// renderFrame(). Its calls record a frame; frame() hands the frame to the
// render thread, which executes it inside renderFrame(). When renderFrame()
// was never called before init(), the API thread is its own render thread and
// frame() executes inline.
//
// Contract kept by every executor:
// - creates and updates recorded in a frame apply before its first draw,
//   destroys after its last one; handles are recycled only after that;
// - views run in id order; a used view (touched, drawn into or blitted in) is
//   cleared once, then runs its blits, then its draws in submission order;
// - view settings persist across frames, per-draw settings (state, stencil,
//   scissor, textures, buffers) do not; uniform values persist;
// - transient buffers have a per-frame budget (Init::limits);
// - a read-back is complete when the frame it was recorded in is executed,
//   that is when frame() returns the number readTexture() gave.
// Screen space: view rectangles and scissors count y from the top. Culling
// names the winding seen on screen (y down): CULL_CCW keeps clockwise ones.
#include <cstdint>

// --- Render state word (setState) ---
#define BGFX_STATE_WRITE_R                 UINT64_C(0x0000000000000001)
#define BGFX_STATE_WRITE_G                 UINT64_C(0x0000000000000002)
#define BGFX_STATE_WRITE_B                 UINT64_C(0x0000000000000004)
#define BGFX_STATE_WRITE_A                 UINT64_C(0x0000000000000008)
#define BGFX_STATE_WRITE_RGB               UINT64_C(0x0000000000000007)
#define BGFX_STATE_DEPTH_TEST_LESS         UINT64_C(0x0000000000000010)
#define BGFX_STATE_DEPTH_TEST_LEQUAL       UINT64_C(0x0000000000000020)
#define BGFX_STATE_DEPTH_TEST_EQUAL        UINT64_C(0x0000000000000030)
#define BGFX_STATE_DEPTH_TEST_GEQUAL       UINT64_C(0x0000000000000040)
#define BGFX_STATE_DEPTH_TEST_GREATER      UINT64_C(0x0000000000000050)
#define BGFX_STATE_DEPTH_TEST_NOTEQUAL     UINT64_C(0x0000000000000060)
#define BGFX_STATE_DEPTH_TEST_NEVER        UINT64_C(0x0000000000000070)
#define BGFX_STATE_DEPTH_TEST_ALWAYS       UINT64_C(0x0000000000000080)
#define BGFX_STATE_DEPTH_TEST_SHIFT        4
#define BGFX_STATE_DEPTH_TEST_MASK         UINT64_C(0x00000000000000f0)
// Blend factors, 4 bits each: source RGB, destination RGB, source A, destination A.
#define BGFX_STATE_BLEND_ZERO              UINT64_C(0x0000000000001000)
#define BGFX_STATE_BLEND_ONE               UINT64_C(0x0000000000002000)
#define BGFX_STATE_BLEND_SRC_COLOR         UINT64_C(0x0000000000003000)
#define BGFX_STATE_BLEND_INV_SRC_COLOR     UINT64_C(0x0000000000004000)
#define BGFX_STATE_BLEND_SRC_ALPHA         UINT64_C(0x0000000000005000)
#define BGFX_STATE_BLEND_INV_SRC_ALPHA     UINT64_C(0x0000000000006000)
#define BGFX_STATE_BLEND_DST_ALPHA         UINT64_C(0x0000000000007000)
#define BGFX_STATE_BLEND_INV_DST_ALPHA     UINT64_C(0x0000000000008000)
#define BGFX_STATE_BLEND_DST_COLOR         UINT64_C(0x0000000000009000)
#define BGFX_STATE_BLEND_INV_DST_COLOR     UINT64_C(0x000000000000a000)
#define BGFX_STATE_BLEND_SRC_ALPHA_SAT     UINT64_C(0x000000000000b000)
#define BGFX_STATE_BLEND_FACTOR            UINT64_C(0x000000000000c000)
#define BGFX_STATE_BLEND_INV_FACTOR        UINT64_C(0x000000000000d000)
#define BGFX_STATE_BLEND_SHIFT             12
#define BGFX_STATE_BLEND_MASK              UINT64_C(0x000000000ffff000)
#define BGFX_STATE_BLEND_FUNC_SEPARATE(srcRgb, dstRgb, srcA, dstA) \
    (((srcRgb) | ((dstRgb) << 4)) | (((srcA) | ((dstA) << 4)) << 8))
#define BGFX_STATE_BLEND_FUNC(src, dst) BGFX_STATE_BLEND_FUNC_SEPARATE(src, dst, src, dst)
#define BGFX_STATE_BLEND_ALPHA \
    BGFX_STATE_BLEND_FUNC(BGFX_STATE_BLEND_SRC_ALPHA, BGFX_STATE_BLEND_INV_SRC_ALPHA)
#define BGFX_STATE_CULL_CW                 UINT64_C(0x0000001000000000)
#define BGFX_STATE_CULL_CCW                UINT64_C(0x0000002000000000)
#define BGFX_STATE_CULL_MASK               UINT64_C(0x0000003000000000)
#define BGFX_STATE_WRITE_Z                 UINT64_C(0x0000004000000000)
#define BGFX_STATE_PT_TRISTRIP             UINT64_C(0x0001000000000000)
#define BGFX_STATE_PT_LINES                UINT64_C(0x0002000000000000)
#define BGFX_STATE_PT_LINESTRIP            UINT64_C(0x0003000000000000)
#define BGFX_STATE_PT_POINTS               UINT64_C(0x0004000000000000)
#define BGFX_STATE_PT_SHIFT                48
#define BGFX_STATE_PT_MASK                 UINT64_C(0x000f000000000000)
#define BGFX_STATE_MSAA                    UINT64_C(0x0100000000000000)
#define BGFX_STATE_DEFAULT \
    (BGFX_STATE_WRITE_RGB | BGFX_STATE_WRITE_A | BGFX_STATE_WRITE_Z \
     | BGFX_STATE_DEPTH_TEST_LESS | BGFX_STATE_CULL_CW | BGFX_STATE_MSAA)

// --- Stencil word (setStencil) ---
// bits 0-7 reference, 8-15 read mask, 16-19 test, 20-23 op on stencil fail,
// 24-27 op on depth fail, 28-31 op on depth pass. 0 = stencil off.
#define BGFX_STENCIL_FUNC_REF_SHIFT        0
#define BGFX_STENCIL_FUNC_REF_MASK         UINT32_C(0x000000ff)
#define BGFX_STENCIL_FUNC_REF(v)           (((uint32_t)(v) << BGFX_STENCIL_FUNC_REF_SHIFT) & BGFX_STENCIL_FUNC_REF_MASK)
#define BGFX_STENCIL_FUNC_RMASK_SHIFT      8
#define BGFX_STENCIL_FUNC_RMASK_MASK       UINT32_C(0x0000ff00)
#define BGFX_STENCIL_FUNC_RMASK(v)         (((uint32_t)(v) << BGFX_STENCIL_FUNC_RMASK_SHIFT) & BGFX_STENCIL_FUNC_RMASK_MASK)
#define BGFX_STENCIL_TEST_LESS             UINT32_C(0x00010000)
#define BGFX_STENCIL_TEST_LEQUAL           UINT32_C(0x00020000)
#define BGFX_STENCIL_TEST_EQUAL            UINT32_C(0x00030000)
#define BGFX_STENCIL_TEST_GEQUAL           UINT32_C(0x00040000)
#define BGFX_STENCIL_TEST_GREATER          UINT32_C(0x00050000)
#define BGFX_STENCIL_TEST_NOTEQUAL         UINT32_C(0x00060000)
#define BGFX_STENCIL_TEST_NEVER            UINT32_C(0x00070000)
#define BGFX_STENCIL_TEST_ALWAYS           UINT32_C(0x00080000)
#define BGFX_STENCIL_TEST_SHIFT            16
#define BGFX_STENCIL_TEST_MASK             UINT32_C(0x000f0000)
#define BGFX_STENCIL_OP_FAIL_S_ZERO        UINT32_C(0x00000000)
#define BGFX_STENCIL_OP_FAIL_S_KEEP        UINT32_C(0x00100000)
#define BGFX_STENCIL_OP_FAIL_S_REPLACE     UINT32_C(0x00200000)
#define BGFX_STENCIL_OP_FAIL_S_SHIFT       20
#define BGFX_STENCIL_OP_FAIL_Z_ZERO        UINT32_C(0x00000000)
#define BGFX_STENCIL_OP_FAIL_Z_KEEP        UINT32_C(0x01000000)
#define BGFX_STENCIL_OP_FAIL_Z_REPLACE     UINT32_C(0x02000000)
#define BGFX_STENCIL_OP_FAIL_Z_SHIFT       24
#define BGFX_STENCIL_OP_PASS_Z_ZERO        UINT32_C(0x00000000)
#define BGFX_STENCIL_OP_PASS_Z_KEEP        UINT32_C(0x10000000)
#define BGFX_STENCIL_OP_PASS_Z_REPLACE     UINT32_C(0x20000000)
#define BGFX_STENCIL_OP_PASS_Z_SHIFT       28
// Stencil ops as 4-bit values: 0 zero, 1 keep, 2 replace, 3 increment
// (wrapping), 4 increment (saturating), 5 decrement (wrapping),
// 6 decrement (saturating), 7 invert.
#define BGFX_STENCIL_NONE                  UINT32_C(0x00000000)

// --- Clear flags (setViewClear) ---
#define BGFX_CLEAR_NONE                    UINT16_C(0x0000)
#define BGFX_CLEAR_COLOR                   UINT16_C(0x0001)
#define BGFX_CLEAR_DEPTH                   UINT16_C(0x0002)
#define BGFX_CLEAR_STENCIL                 UINT16_C(0x0004)

// --- Sampler flags (low 32 bits of texture flags, or setTexture flags) ---
#define BGFX_SAMPLER_NONE                  UINT32_C(0x00000000)
#define BGFX_SAMPLER_U_MIRROR              UINT32_C(0x00000001)
#define BGFX_SAMPLER_U_CLAMP               UINT32_C(0x00000002)
#define BGFX_SAMPLER_V_MIRROR              UINT32_C(0x00000004)
#define BGFX_SAMPLER_V_CLAMP               UINT32_C(0x00000008)
#define BGFX_SAMPLER_UVW_CLAMP             UINT32_C(0x0000002a)
#define BGFX_SAMPLER_MIN_POINT             UINT32_C(0x00000040)
#define BGFX_SAMPLER_MAG_POINT             UINT32_C(0x00000100)
#define BGFX_SAMPLER_MIP_POINT             UINT32_C(0x00000400)
#define BGFX_SAMPLER_POINT \
    (BGFX_SAMPLER_MIN_POINT | BGFX_SAMPLER_MAG_POINT | BGFX_SAMPLER_MIP_POINT)
// setTexture flags meaning "the texture's own sampler".
#define BGFX_SAMPLER_INTERNAL_DEFAULT      UINT32_C(0xffffffff)

// --- Texture flags (high 32 bits) ---
#define BGFX_TEXTURE_NONE                  UINT64_C(0x0000000000000000)
#define BGFX_TEXTURE_RT                    UINT64_C(0x0000000100000000)
#define BGFX_TEXTURE_BLIT_DST              UINT64_C(0x0000000200000000)
#define BGFX_TEXTURE_READ_BACK             UINT64_C(0x0000000400000000)

// --- Reset flags (Init::resolution.reset, reset) ---
#define BGFX_RESET_NONE                    UINT32_C(0x00000000)
#define BGFX_RESET_VSYNC                   UINT32_C(0x00000080)

// --- Submit flags ---
#define BGFX_DISCARD_ALL                   UINT8_C(0xff)

namespace bgfx {

constexpr uint16_t kInvalidHandle = UINT16_MAX;

#define BGFX_HANDLE(name) \
    struct name { uint16_t idx; }; \
    inline bool isValid(name h) { return h.idx != kInvalidHandle; }
BGFX_HANDLE(TextureHandle)
BGFX_HANDLE(FrameBufferHandle)
BGFX_HANDLE(ShaderHandle)
BGFX_HANDLE(ProgramHandle)
BGFX_HANDLE(UniformHandle)
BGFX_HANDLE(VertexBufferHandle)
BGFX_HANDLE(IndexBufferHandle)
#undef BGFX_HANDLE
#define BGFX_INVALID_HANDLE { bgfx::kInvalidHandle }

using ViewId = uint16_t;
constexpr uint32_t kMaxViews = 256;
constexpr uint32_t kMaxTextureStages = 8;

struct RendererType {
    enum Enum { Noop, Direct3D11, Direct3D12, Metal, OpenGLES, OpenGL, Vulkan, Count };
};

struct RenderFrame {
    enum Enum { NoContext, Render, Timeout, Exiting, Count };
};

struct TextureFormat {
    enum Enum { R8, R8U, RG8U, RGBA8, BGRA8, D24S8, Count, Unknown };
};

struct UniformType {
    enum Enum { Sampler, Vec4, Mat4, Count };
};

struct ViewMode {
    enum Enum { Default, Sequential, DepthAscending, DepthDescending, Count };
};

struct Attrib {
    enum Enum { Position, TexCoord0, TexCoord1, Color0, Count };
};

struct AttribType {
    enum Enum { Uint8, Float, Count };
};

struct PlatformData {
    void* ndt = nullptr;       // display handle (unused here)
    void* nwh = nullptr;       // window: an SDL_Window* on this platform
    void* context = nullptr;
};

struct Resolution {
    TextureFormat::Enum format = TextureFormat::RGBA8;
    uint32_t width = 1280;
    uint32_t height = 720;
    uint32_t reset = BGFX_RESET_NONE;
};

struct Limits {
    uint32_t transientVbSize = 6 << 20;
    uint32_t transientIbSize = 2 << 20;
};

struct Init {
    // Count picks the best renderer of the platform.
    RendererType::Enum type = RendererType::Count;
    PlatformData platformData;
    Resolution resolution;
    Limits limits;
    bool debug = false;
};

struct Caps {
    RendererType::Enum rendererType = RendererType::Noop;
    bool homogeneousDepth = false;   // clip z runs -1..1
    bool originBottomLeft = false;   // row 0 of a render target is its bottom
    uint32_t maxTextureSize = 0;
};

// Called with the referenced data and the user pointer once the layer no
// longer reads them.
using ReleaseFn = void (*)(void* ptr, void* userData);

// A block of bytes handed to the layer; freed by the layer once used. A
// reference (makeRef) points at the caller's bytes, which must stay valid
// until its release function runs.
struct Memory {
    uint8_t* data;
    uint32_t size;
    ReleaseFn releaseFn = nullptr;
    void* userData = nullptr;
    bool reference = false;
};

class VertexLayout {
public:
    VertexLayout& begin();
    VertexLayout& add(Attrib::Enum attrib, uint8_t num, AttribType::Enum type, bool normalized = false);
    void end() {}
    uint16_t getStride() const { return m_stride; }
    bool has(Attrib::Enum attrib) const { return m_num[attrib] != 0; }

    uint8_t m_num[Attrib::Count] = {};
    uint8_t m_type[Attrib::Count] = {};
    bool m_normalized[Attrib::Count] = {};
    uint16_t m_offset[Attrib::Count] = {};
    uint16_t m_stride = 0;
};

struct TransientVertexBuffer {
    uint8_t* data = nullptr;
    uint32_t size = 0;
    uint32_t startVertex = 0;
    uint16_t stride = 0;
    uint32_t offset = 0;     // byte offset in the frame's transient vertex memory
    VertexLayout layout;
    bool valid = false;
};

struct TransientIndexBuffer {
    uint8_t* data = nullptr;
    uint32_t size = 0;
    uint32_t startIndex = 0;
    uint32_t offset = 0;     // byte offset in the frame's transient index memory
    bool valid = false;
};

// Embedded shader table: one entry a shader, a list of (renderer, blob)
// ended by an entry of type Count.
struct EmbeddedShader {
    struct Data {
        RendererType::Enum type;
        const uint8_t* data;
        uint32_t size;
    };
    const char* name;
    Data data[4];
};

// --- Start and end ---
bool init(const Init& init = {});
void shutdown();
void reset(uint32_t width, uint32_t height, uint32_t flags = BGFX_RESET_NONE,
           TextureFormat::Enum format = TextureFormat::Count);
RendererType::Enum getRendererType();
const char* getRendererName(RendererType::Enum type);
const Caps* getCaps();

// Main thread only. The first call before init returns NoContext at once and
// makes the calling thread the render thread. Later calls wait up to msecs
// (negative: without limit) for a frame and execute it.
RenderFrame::Enum renderFrame(int32_t msecs = -1);

// Hands the recorded frame to the render thread and waits until it has been
// executed. Returns the frame number.
uint32_t frame(bool capture = false);

// --- Memory ---
const Memory* alloc(uint32_t size);
const Memory* copy(const void* data, uint32_t size);
// No copy: the executor reads data itself. releaseFn runs after the frame
// that carries the upload was executed (or at once when the call taking the
// memory refuses it), on whichever thread drops the upload.
const Memory* makeRef(const void* data, uint32_t size, ReleaseFn releaseFn = nullptr, void* userData = nullptr);

// --- Resources ---
TextureHandle createTexture2D(uint16_t width, uint16_t height, bool hasMips, uint16_t numLayers,
                              TextureFormat::Enum format, uint64_t flags = BGFX_SAMPLER_NONE,
                              const Memory* mem = nullptr);
void updateTexture2D(TextureHandle handle, uint16_t layer, uint8_t mip, uint16_t x, uint16_t y,
                     uint16_t width, uint16_t height, const Memory* mem, uint16_t pitch = UINT16_MAX);
// Reads an RGBA8 texture made with BGFX_TEXTURE_READ_BACK into data (width x
// height x 4 bytes, row 0 first as stored). Returns the frame number after
// which data holds the pixels.
uint32_t readTexture(TextureHandle handle, void* data, uint8_t mip = 0);
void destroy(TextureHandle handle);
// Reads the back buffer after the frame's views, before it is shown, into
// data: width x height x 4 bytes (RGBA8) at the size given to init or reset,
// row 0 first as stored. Returns the frame number after which data holds
// the pixels. The Noop executor leaves data untouched.
uint32_t readBackBuffer(void* data);

FrameBufferHandle createFrameBuffer(uint8_t num, const TextureHandle* attachments, bool destroyTextures = false);
TextureHandle getTexture(FrameBufferHandle handle, uint8_t attachment = 0);
void destroy(FrameBufferHandle handle);

ShaderHandle createShader(const Memory* mem);
ShaderHandle createEmbeddedShader(const EmbeddedShader* table, RendererType::Enum type, const char* name);
ProgramHandle createProgram(ShaderHandle vsh, ShaderHandle fsh, bool destroyShaders = false);
void destroy(ShaderHandle handle);
void destroy(ProgramHandle handle);

// The same name gives the same uniform.
UniformHandle createUniform(const char* name, UniformType::Enum type, uint16_t num = 1);
void destroy(UniformHandle handle);

VertexBufferHandle createVertexBuffer(const Memory* mem, const VertexLayout& layout, uint16_t flags = 0);
void destroy(VertexBufferHandle handle);

uint32_t getAvailTransientVertexBuffer(uint32_t num, const VertexLayout& layout);
void allocTransientVertexBuffer(TransientVertexBuffer* tvb, uint32_t num, const VertexLayout& layout);
uint32_t getAvailTransientIndexBuffer(uint32_t num, bool index32 = false);
void allocTransientIndexBuffer(TransientIndexBuffer* tib, uint32_t num, bool index32 = false);

// --- Views (settings persist across frames) ---
void setViewName(ViewId id, const char* name);
void setViewRect(ViewId id, uint16_t x, uint16_t y, uint16_t width, uint16_t height);
void setViewClear(ViewId id, uint16_t flags, uint32_t rgba = 0x000000ff, float depth = 1.0f, uint8_t stencil = 0);
void setViewMode(ViewId id, ViewMode::Enum mode = ViewMode::Default);
void setViewFrameBuffer(ViewId id, FrameBufferHandle handle);
void setViewTransform(ViewId id, const void* view, const void* proj);
void touch(ViewId id);
void blit(ViewId id, TextureHandle dst, uint16_t dstX, uint16_t dstY, TextureHandle src,
          uint16_t srcX = 0, uint16_t srcY = 0, uint16_t width = UINT16_MAX, uint16_t height = UINT16_MAX);

// --- Per draw (reset by submit) ---
void setState(uint64_t state, uint32_t rgba = 0);
void setStencil(uint32_t front, uint32_t back = BGFX_STENCIL_NONE);
uint16_t setScissor(uint16_t x, uint16_t y, uint16_t width, uint16_t height);
void setTexture(uint8_t stage, UniformHandle sampler, TextureHandle handle,
                uint32_t flags = BGFX_SAMPLER_INTERNAL_DEFAULT);
void setUniform(UniformHandle handle, const void* value, uint16_t num = 1);
void setVertexBuffer(uint8_t stream, const TransientVertexBuffer* tvb);
void setVertexBuffer(uint8_t stream, const TransientVertexBuffer* tvb, uint32_t startVertex, uint32_t numVertices);
void setVertexBuffer(uint8_t stream, VertexBufferHandle handle, uint32_t startVertex = 0,
                     uint32_t numVertices = UINT32_MAX);
void setIndexBuffer(const TransientIndexBuffer* tib, uint32_t firstIndex = 0, uint32_t numIndices = UINT32_MAX);
void submit(ViewId id, ProgramHandle program, uint32_t depth = 0, uint8_t flags = BGFX_DISCARD_ALL);

} // namespace bgfx
