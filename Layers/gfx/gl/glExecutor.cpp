// The OpenGL 3.3 core executor, through an SDL3 GL context on the render
// thread. The context is current only while a frame executes.
//
// Index:
//   --- Function table ---
//   --- Objects ---
//   --- Start and end ---
//   --- Resources ---
//   --- Frame ---
#include "gfx/internal.h"

#include <SDL3/SDL.h>
#define GL_GLEXT_PROTOTYPES 1
#include <SDL3/SDL_opengl.h>

#include <cstdio>
#include <algorithm>
#include <cstring>
#include <map>

namespace bgfx::detail {
namespace {

// --- Function table ---
// Every GL entry point is loaded through SDL; nothing links against libGL.
#define VREX_GL_FUNCTIONS(X) \
    X(Clear) X(ClearColor) X(ClearDepth) X(ClearStencil) X(Viewport) X(Scissor) X(Enable) X(Disable) \
    X(ColorMask) X(DepthMask) X(DepthFunc) X(StencilMask) X(StencilFunc) X(StencilOp) \
    X(BlendFuncSeparate) X(BlendColor) X(CullFace) X(FrontFace) X(GenTextures) X(DeleteTextures) \
    X(BindTexture) X(TexImage2D) X(TexSubImage2D) X(TexParameteri) X(PixelStorei) X(ActiveTexture) \
    X(GenFramebuffers) X(DeleteFramebuffers) X(BindFramebuffer) X(FramebufferTexture2D) \
    X(CheckFramebufferStatus) X(BlitFramebuffer) X(ReadPixels) X(ReadBuffer) X(DrawBuffers) \
    X(CreateShader) X(ShaderSource) X(CompileShader) X(GetShaderiv) X(GetShaderInfoLog) X(DeleteShader) \
    X(CreateProgram) X(AttachShader) X(BindAttribLocation) X(BindFragDataLocation) X(LinkProgram) \
    X(GetProgramiv) X(GetProgramInfoLog) X(DeleteProgram) X(UseProgram) X(GetUniformLocation) \
    X(GetActiveUniform) X(Uniform1i) X(Uniform4fv) X(UniformMatrix4fv) X(GenBuffers) X(DeleteBuffers) \
    X(BindBuffer) X(BufferData) X(GenVertexArrays) X(BindVertexArray) X(DeleteVertexArrays) \
    X(EnableVertexAttribArray) X(DisableVertexAttribArray) X(VertexAttribPointer) X(DrawArrays) \
    X(DrawElements) X(GenSamplers) X(DeleteSamplers) X(BindSampler) X(SamplerParameteri) \
    X(GetString) X(GetIntegerv) X(GetError) X(Finish)

struct GlApi {
#define X(name) decltype(&::gl##name) name = nullptr;
    VREX_GL_FUNCTIONS(X)
#undef X
};
// The one function table shared by every executor method; it stays all null until loadGl fills it,
// so no GL call may run before init has loaded it.
GlApi gl;

// Looks up each listed name with SDL_GL_GetProcAddress, which needs a current context, so init
// calls this only after creating one. A missing entry point does not stop the loop, so every
// missing name is logged before false is returned.
bool loadGl()
{
    bool ok = true;
#define X(name) \
    gl.name = reinterpret_cast<decltype(gl.name)>(SDL_GL_GetProcAddress("gl" #name)); \
    if (!gl.name) { printf("[BGFX] OpenGL entry point gl%s is missing\n", #name); ok = false; }
    VREX_GL_FUNCTIONS(X)
#undef X
    return ok;
}

// --- Objects ---

struct FormatInfo {
    // Internal format passed to glTexImage2D; format and type below describe the client-side
    // pixels for uploads and read-backs.
    GLint internal;
    GLenum format;
    GLenum type;
    // Bytes per pixel, used for the data-size checks in createTexture and updateTexture and for
    // the unpack row length.
    uint32_t bytesPerPixel;
    // Integer formats get nearest filtering, because linear filtering of integer textures is not
    // allowed in GL.
    bool integer;
    // Depth formats attach at the depth-stencil point, are also forced to nearest filtering, and
    // are skipped by readBack.
    bool depth;
};

// Maps an engine format to GL. Any format not listed, including Unknown, falls through to RGBA8.
FormatInfo formatInfo(TextureFormat::Enum f)
{
    switch (f) {
    case TextureFormat::R8: return {GL_R8, GL_RED, GL_UNSIGNED_BYTE, 1, false, false};
    case TextureFormat::R8U: return {GL_R8UI, GL_RED_INTEGER, GL_UNSIGNED_BYTE, 1, true, false};
    case TextureFormat::RG8U: return {GL_RG8UI, GL_RG_INTEGER, GL_UNSIGNED_BYTE, 2, true, false};
    // Stored as RGBA8 but uploaded with GL_BGRA, so GL swaps the red and blue bytes during the
    // upload.
    case TextureFormat::BGRA8: return {GL_RGBA8, GL_BGRA, GL_UNSIGNED_BYTE, 4, false, false};
    // One 32-bit word per pixel, holding 24 depth bits and 8 stencil bits.
    case TextureFormat::D24S8: return {GL_DEPTH24_STENCIL8, GL_DEPTH_STENCIL, GL_UNSIGNED_INT_24_8, 4, false, true};
    case TextureFormat::RGBA8:
    default: return {GL_RGBA8, GL_RGBA, GL_UNSIGNED_BYTE, 4, false, false};
    }
}

// Keeps the size and format because updateTexture, attach, blit and readBack need them long after
// creation.
struct Texture {
    GLuint id = 0;
    uint16_t width = 0, height = 0;
    TextureFormat::Enum format = TextureFormat::Unknown;
};

// Width and height come from the first attached texture that exists; targetSize uses them for the
// viewport and for the y flip.
struct FrameBuffer {
    GLuint id = 0;
    uint16_t width = 0, height = 0;
};

struct Shader {
    GLuint id = 0;
};

// One entry per active uniform found after linking. An array name has its "[...]" part cut off so
// it matches an engine uniform name, and size holds the array length.
struct ProgramUniform {
    std::string name;
    GLint location;
    GLenum type;
    GLint size;
};

struct Program {
    GLuint id = 0;
    std::vector<ProgramUniform> uniforms;
};

// CPU-side copy of a uniform: value holds num*4 floats for Vec4 or num*16 floats for Mat4, and set
// stays false until an update arrives, so bindUniforms skips it until then.
struct Uniform {
    std::string name;
    UniformType::Enum type = UniformType::Vec4;
    uint16_t num = 0;
    std::vector<float> value;
    bool set = false;
};

struct VertexBuffer {
    GLuint id = 0;
};

// Attribute locations every program is linked with.
const char* const kAttribNames[Attrib::Count] = {"a_position", "a_texcoord0", "a_texcoord1", "a_color0"};

// When both bits are set, clamp wins over mirror; with neither bit set the mode is repeat.
GLint wrapMode(uint32_t flags, uint32_t mirror, uint32_t clamp)
{
    if (flags & clamp) return GL_CLAMP_TO_EDGE;
    if (flags & mirror) return GL_MIRRORED_REPEAT;
    return GL_REPEAT;
}

// Index 0 and index 8 both give ALWAYS, and any index above 8 also gives ALWAYS. For depth,
// applyState handles index 0 before this is reached.
GLenum compareFunc(uint32_t v)
{
    static const GLenum funcs[] = {GL_ALWAYS, GL_LESS, GL_LEQUAL, GL_EQUAL, GL_GEQUAL,
                                   GL_GREATER, GL_NOTEQUAL, GL_NEVER, GL_ALWAYS};
    return v < 9 ? funcs[v] : GL_ALWAYS;
}

// Stencil op fields are 4 bits wide, so values 8 to 15 fall back to KEEP.
GLenum stencilOp(uint32_t v)
{
    static const GLenum ops[] = {GL_ZERO, GL_KEEP, GL_REPLACE, GL_INCR_WRAP,
                                 GL_INCR, GL_DECR_WRAP, GL_DECR, GL_INVERT};
    return v < 8 ? ops[v] : GL_KEEP;
}

// Index 0 means ONE as well as index 2; for example, 5 selects SRC_ALPHA and 6 selects
// ONE_MINUS_SRC_ALPHA. Values of 14 or more give ONE.
GLenum blendFactor(uint32_t v)
{
    static const GLenum factors[] = {
        GL_ONE, GL_ZERO, GL_ONE, GL_SRC_COLOR, GL_ONE_MINUS_SRC_COLOR, GL_SRC_ALPHA,
        GL_ONE_MINUS_SRC_ALPHA, GL_DST_ALPHA, GL_ONE_MINUS_DST_ALPHA, GL_DST_COLOR,
        GL_ONE_MINUS_DST_COLOR, GL_SRC_ALPHA_SATURATE, GL_CONSTANT_COLOR, GL_ONE_MINUS_CONSTANT_COLOR};
    return v < 14 ? factors[v] : GL_ONE;
}

// Element (r, c) of the result is row r of a times column c of b, all stored column by column. out
// must not overlap a or b, because out is written while a and b are still being read.
void multiply(const float* a, const float* b, float* out)   // column-major a x b
{
    for (int c = 0; c < 4; ++c)
        for (int r = 0; r < 4; ++r) {
            float s = 0;
            for (int k = 0; k < 4; ++k) s += a[k * 4 + r] * b[c * 4 + k];
            out[c * 4 + r] = s;
        }
}

// Turns each Frame into GL calls on the render thread. Resources live in maps keyed by engine
// handle, and each GL object is deleted on destroy or in shutdown. The SDL context is made current
// at the start of init, shutdown and execute and released at their end.
class GlExecutor final : public Executor {
public:
    // --- Start and end ---

    bool init(const Init& init, Caps& caps) override
    {
        // The native window handle is taken to be an SDL_Window.
        m_window = static_cast<SDL_Window*>(init.platformData.nwh);
        if (!m_window) {
            printf("[BGFX] OpenGL needs a window: none was given\n");
            return false;
        }
        // These attributes apply to the next context SDL creates, so they must be set before the
        // CreateContext call.
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
        // SDL makes the new context current on this thread, and loadGl and the setup calls below
        // depend on that.
        m_context = SDL_GL_CreateContext(m_window);
        if (!m_context) {
            printf("[BGFX] OpenGL context creation failed: %s\n", SDL_GetError());
            return false;
        }
        // On failure the context is destroyed and m_context cleared, so a later shutdown returns
        // at once.
        if (!loadGl()) {
            SDL_GL_DestroyContext(m_context);
            m_context = nullptr;
            return false;
        }
        printf("[BGFX] OpenGL: %s, %s\n", reinterpret_cast<const char*>(gl.GetString(GL_RENDERER)),
               reinterpret_cast<const char*>(gl.GetString(GL_VERSION)));
        GLint maxSize = 0;
        gl.GetIntegerv(GL_MAX_TEXTURE_SIZE, &maxSize);

        // One VAO is created, bound here, and rebound in each execute. The core profile needs a
        // bound VAO for vertex attribute pointers, and every draw reuses this one.
        gl.GenVertexArrays(1, &m_vao);
        gl.BindVertexArray(m_vao);
        // Shared buffers for the transient vertex and index data, refilled in each frame that has
        // any.
        gl.GenBuffers(1, &m_transientVbo);
        gl.GenBuffers(1, &m_transientIbo);
        // Scratch frame buffers that blit and readBack attach textures to for the length of one
        // copy.
        gl.GenFramebuffers(1, &m_readFbo);
        gl.GenFramebuffers(1, &m_drawFbo);
        // Rows are tightly packed, which matches the width*height*bytesPerPixel size checks. For
        // example, a 3-pixel-wide R8 row is 3 bytes, not padded to 4.
        gl.PixelStorei(GL_UNPACK_ALIGNMENT, 1);
        gl.PixelStorei(GL_PACK_ALIGNMENT, 1);
        // Needs the current context; it also records the flags so execute can spot a later change.
        applySwapInterval(init.resolution.reset);

        caps.rendererType = RendererType::OpenGL;
        // Clip-space depth runs from -1 to 1, and the render-target origin is the bottom-left
        // corner.
        caps.homogeneousDepth = true;
        caps.originBottomLeft = true;
        caps.maxTextureSize = static_cast<uint32_t>(maxSize);
        // Releases the context so that it is current only while execute or shutdown runs.
        SDL_GL_MakeCurrent(m_window, nullptr);
        return true;
    }

    // Makes the context current again, because GL objects can only be deleted with their context
    // current.
    void shutdown() override
    {
        if (!m_context) return;
        SDL_GL_MakeCurrent(m_window, m_context);
        for (auto& [h, t] : m_textures) gl.DeleteTextures(1, &t.id);
        for (auto& [h, f] : m_frameBuffers) gl.DeleteFramebuffers(1, &f.id);
        for (auto& [h, s] : m_shaders) gl.DeleteShader(s.id);
        for (auto& [h, p] : m_programs) gl.DeleteProgram(p.id);
        for (auto& [h, b] : m_vertexBuffers) gl.DeleteBuffers(1, &b.id);
        // Cached sampler objects are deleted as well; their GL names are the map values.
        for (auto& [f, s] : m_samplers) gl.DeleteSamplers(1, &s);
        gl.DeleteBuffers(1, &m_transientVbo);
        gl.DeleteBuffers(1, &m_transientIbo);
        gl.DeleteFramebuffers(1, &m_readFbo);
        gl.DeleteFramebuffers(1, &m_drawFbo);
        gl.DeleteVertexArrays(1, &m_vao);
        SDL_GL_MakeCurrent(m_window, nullptr);
        SDL_GL_DestroyContext(m_context);
        m_context = nullptr;
    }

    // --- Frame ---

    void execute(const Frame& f) override
    {
        SDL_GL_MakeCurrent(m_window, m_context);
        // The swap interval is reapplied only when the reset flags change.
        if (f.resetFlags != m_resetFlags) applySwapInterval(f.resetFlags);

        // Creates run before the uploads and views, so a resource created in this frame can be
        // used by this frame's draws.
        for (const ResourceOp& op : f.creates) applyCreate(op);

        // The whole transient vertex block is uploaded with one BufferData call in each frame that
        // has data. When nothing was used, the buffer keeps last frame's contents.
        if (f.transientVertexUsed) {
            gl.BindBuffer(GL_ARRAY_BUFFER, m_transientVbo);
            gl.BufferData(GL_ARRAY_BUFFER, f.transientVertexUsed, f.transientVertices.data(), GL_STREAM_DRAW);
        }
        // The VAO is bound before the index buffer because the element-array binding is stored in
        // VAO state.
        gl.BindVertexArray(m_vao);
        if (f.transientIndexUsed) {
            gl.BindBuffer(GL_ELEMENT_ARRAY_BUFFER, m_transientIbo);
            gl.BufferData(GL_ELEMENT_ARRAY_BUFFER, f.transientIndexUsed, f.transientIndices.data(), GL_STREAM_DRAW);
        }

        // Views run in ascending id order, and views not marked used are skipped.
        for (uint32_t view = 0; view < kMaxViews; ++view) {
            if (!f.viewUsed[view]) continue;
            runView(f, static_cast<ViewId>(view));
        }

        // Read-backs come after every view so they see this frame's drawing. Destroys come last so
        // that resources used by this frame still exist while it runs.
        for (void* data : f.backBufferReadBacks) readBackBuffer(f, data);
        for (const ReadBack& r : f.readBacks) readBack(r);
        for (const ResourceOp& op : f.destroys) applyDestroy(op);

        // The default frame buffer is bound before the swap.
        gl.BindFramebuffer(GL_FRAMEBUFFER, 0);
        SDL_GL_SwapWindow(m_window);
        SDL_GL_MakeCurrent(m_window, nullptr);
    }

private:
    SDL_Window* m_window = nullptr;
    SDL_GLContext m_context = nullptr;
    GLuint m_vao = 0, m_transientVbo = 0, m_transientIbo = 0, m_readFbo = 0, m_drawFbo = 0;
    // The reset flags most recently passed to applySwapInterval.
    uint32_t m_resetFlags = 0;
    std::map<uint16_t, Texture> m_textures;
    std::map<uint16_t, FrameBuffer> m_frameBuffers;
    std::map<uint16_t, Shader> m_shaders;
    std::map<uint16_t, Program> m_programs;
    std::map<uint16_t, Uniform> m_uniforms;
    // Maps a uniform name to its handle, so program uniforms found at link time can be matched to
    // engine uniforms. A second uniform with the same name takes over the entry.
    std::map<std::string, uint16_t> m_uniformByName;
    std::map<uint16_t, VertexBuffer> m_vertexBuffers;
    // Sampler objects keyed by the masked flags from samplerFor; each is created on first use and
    // kept until shutdown.
    std::map<uint32_t, GLuint> m_samplers;

    void applySwapInterval(uint32_t flags)
    {
        m_resetFlags = flags;
        SDL_GL_SetSwapInterval((flags & BGFX_RESET_VSYNC) ? 1 : 0);
    }

    // --- Resources ---

    static void applySampler(GLenum target, uint32_t flags, bool integer)
    {
        // These are the texture's own parameters, which apply whenever a draw binds sampler 0.
        // Integer and depth textures always get nearest filtering.
        bool pointMin = integer || (flags & BGFX_SAMPLER_MIN_POINT);
        bool pointMag = integer || (flags & BGFX_SAMPLER_MAG_POINT);
        gl.TexParameteri(target, GL_TEXTURE_MIN_FILTER, pointMin ? GL_NEAREST : GL_LINEAR);
        gl.TexParameteri(target, GL_TEXTURE_MAG_FILTER, pointMag ? GL_NEAREST : GL_LINEAR);
        gl.TexParameteri(target, GL_TEXTURE_WRAP_S, wrapMode(flags, BGFX_SAMPLER_U_MIRROR, BGFX_SAMPLER_U_CLAMP));
        gl.TexParameteri(target, GL_TEXTURE_WRAP_T, wrapMode(flags, BGFX_SAMPLER_V_MIRROR, BGFX_SAMPLER_V_CLAMP));
        // Only level 0 is ever uploaded, so sampling is limited to that level.
        gl.TexParameteri(target, GL_TEXTURE_MAX_LEVEL, 0);
    }

    GLuint samplerFor(uint32_t flags, bool integer)
    {
        // Only the flag bits under 0x7ff form the key. The integer case adds both point bits, so
        // the same flags on an integer texture can map to a different sampler than on a float one.
        uint32_t key = flags & 0x7ff;
        if (integer) key |= BGFX_SAMPLER_MIN_POINT | BGFX_SAMPLER_MAG_POINT;
        auto it = m_samplers.find(key);
        if (it != m_samplers.end()) return it->second;
        GLuint s = 0;
        gl.GenSamplers(1, &s);
        gl.SamplerParameteri(s, GL_TEXTURE_MIN_FILTER, (key & BGFX_SAMPLER_MIN_POINT) ? GL_NEAREST : GL_LINEAR);
        gl.SamplerParameteri(s, GL_TEXTURE_MAG_FILTER, (key & BGFX_SAMPLER_MAG_POINT) ? GL_NEAREST : GL_LINEAR);
        gl.SamplerParameteri(s, GL_TEXTURE_WRAP_S, wrapMode(key, BGFX_SAMPLER_U_MIRROR, BGFX_SAMPLER_U_CLAMP));
        gl.SamplerParameteri(s, GL_TEXTURE_WRAP_T, wrapMode(key, BGFX_SAMPLER_V_MIRROR, BGFX_SAMPLER_V_CLAMP));
        m_samplers[key] = s;
        return s;
    }

    void applyCreate(const ResourceOp& op)
    {
        // Destroy kinds and unknown kinds fall to the default case and are ignored here.
        switch (op.kind) {
        case ResourceOp::CreateTexture: createTexture(op); break;
        case ResourceOp::UpdateTexture: updateTexture(op); break;
        case ResourceOp::CreateFrameBuffer: createFrameBuffer(op); break;
        case ResourceOp::CreateShader: createShader(op); break;
        case ResourceOp::CreateProgram: createProgram(op); break;
        case ResourceOp::CreateUniform: {
            // Creates the entry or overwrites it. The value is refilled with zeros sized by type;
            // for example, Mat4 with num 2 gives 32 floats.
            Uniform& u = m_uniforms[op.handle];
            u.name = op.name;
            u.type = op.uniformType;
            u.num = op.num;
            u.value.assign(size_t(op.num) * (op.uniformType == UniformType::Mat4 ? 16 : 4), 0.0f);
            // Until an update arrives, bindUniforms leaves this uniform's GL value alone.
            u.set = false;
            m_uniformByName[op.name] = op.handle;
            break;
        }
        case ResourceOp::CreateVertexBuffer: {
            VertexBuffer& b = m_vertexBuffers[op.handle];
            gl.GenBuffers(1, &b.id);
            gl.BindBuffer(GL_ARRAY_BUFFER, b.id);
            // The data is uploaded once from the op bytes with GL_STATIC_DRAW; an empty op gives a
            // zero-sized buffer.
            gl.BufferData(GL_ARRAY_BUFFER, GLsizeiptr(op.bytes.size()), op.bytes.data(), GL_STATIC_DRAW);
            break;
        }
        default: break;
        }
    }

    // Handles with no entry are ignored, so a destroy for a resource whose create failed does
    // nothing.
    void applyDestroy(const ResourceOp& op)
    {
        switch (op.kind) {
        case ResourceOp::DestroyTexture:
            if (auto it = m_textures.find(op.handle); it != m_textures.end()) {
                gl.DeleteTextures(1, &it->second.id);
                m_textures.erase(it);
            }
            break;
        case ResourceOp::DestroyFrameBuffer:
            if (auto it = m_frameBuffers.find(op.handle); it != m_frameBuffers.end()) {
                gl.DeleteFramebuffers(1, &it->second.id);
                m_frameBuffers.erase(it);
            }
            break;
        case ResourceOp::DestroyShader:
            if (auto it = m_shaders.find(op.handle); it != m_shaders.end()) {
                gl.DeleteShader(it->second.id);
                m_shaders.erase(it);
            }
            break;
        case ResourceOp::DestroyProgram:
            if (auto it = m_programs.find(op.handle); it != m_programs.end()) {
                gl.DeleteProgram(it->second.id);
                m_programs.erase(it);
            }
            break;
        case ResourceOp::DestroyUniform:
            if (auto it = m_uniforms.find(op.handle); it != m_uniforms.end()) {
                // The name entry is removed together with the uniform, so bindUniforms stops
                // matching that name.
                m_uniformByName.erase(it->second.name);
                m_uniforms.erase(it);
            }
            break;
        case ResourceOp::DestroyVertexBuffer:
            if (auto it = m_vertexBuffers.find(op.handle); it != m_vertexBuffers.end()) {
                gl.DeleteBuffers(1, &it->second.id);
                m_vertexBuffers.erase(it);
            }
            break;
        default: break;
        }
    }

    void createTexture(const ResourceOp& op)
    {
        // Recreating an existing handle first deletes its old GL texture, then makes a new one.
        Texture& t = m_textures[op.handle];
        if (t.id) gl.DeleteTextures(1, &t.id);
        FormatInfo fi = formatInfo(op.format);
        t.width = op.width;
        t.height = op.height;
        t.format = op.format;
        gl.GenTextures(1, &t.id);
        gl.BindTexture(GL_TEXTURE_2D, t.id);
        // Bytes needed for full initial contents; for example, 4x2 RGBA8 needs 32. With fewer
        // bytes, null is passed and GL allocates storage without data.
        size_t need = size_t(op.width) * op.height * fi.bytesPerPixel;
        const void* data = op.size() >= need ? op.data() : nullptr;
        gl.TexImage2D(GL_TEXTURE_2D, 0, fi.internal, op.width, op.height, 0, fi.format, fi.type, data);
        // Integer and depth textures are forced to point filtering.
        applySampler(GL_TEXTURE_2D, static_cast<uint32_t>(op.flags), fi.integer || fi.depth);
    }

    void updateTexture(const ResourceOp& op)
    {
        auto it = m_textures.find(op.handle);
        if (it == m_textures.end()) return;
        const Texture& t = it->second;
        FormatInfo fi = formatInfo(t.format);
        // Safety: clip the rectangle to the texture and refuse short data.
        if (op.x >= t.width || op.y >= t.height) return;
        // Clipping example: on a 16-wide texture an update at x=12 with width 8 becomes w=4.
        uint32_t w = std::min<uint32_t>(op.width, t.width - op.x);
        uint32_t h = std::min<uint32_t>(op.height, t.height - op.y);
        // UINT16_MAX means tight rows, measured from the requested width before clipping. For
        // example, width 8 in RGBA8 gives a pitch of 32 bytes.
        uint32_t pitch = op.pitch == UINT16_MAX ? op.width * fi.bytesPerPixel : op.pitch;
        if (w == 0 || h == 0 || pitch < w * fi.bytesPerPixel) return;
        // The last row needs only w pixels, so the required size is pitch*(h-1) + w*bytesPerPixel.
        // For example, pitch 32, h 3, w 4 in RGBA8 needs 80 bytes.
        if (op.size() < size_t(pitch) * (h - 1) + size_t(w) * fi.bytesPerPixel) return;
        gl.BindTexture(GL_TEXTURE_2D, t.id);
        // The row length is given in pixels, so GL steps a full source row after each clipped row;
        // it is reset to 0 after the upload so later uploads are unaffected.
        gl.PixelStorei(GL_UNPACK_ROW_LENGTH, GLint(pitch / fi.bytesPerPixel));
        gl.TexSubImage2D(GL_TEXTURE_2D, 0, op.x, op.y, GLsizei(w), GLsizei(h), fi.format, fi.type, op.data());
        gl.PixelStorei(GL_UNPACK_ROW_LENGTH, 0);
    }

    void attach(GLenum target, GLenum colourAttachment, const Texture& t)
    {
        // A depth texture always goes to the depth-stencil point, and colourAttachment is then
        // ignored.
        bool depth = formatInfo(t.format).depth;
        gl.FramebufferTexture2D(target, depth ? GL_DEPTH_STENCIL_ATTACHMENT : colourAttachment, GL_TEXTURE_2D, t.id, 0);
    }

    void createFrameBuffer(const ResourceOp& op)
    {
        // The width stays 0 until the first attachment that exists sets both dimensions.
        FrameBuffer& fb = m_frameBuffers[op.handle];
        gl.GenFramebuffers(1, &fb.id);
        gl.BindFramebuffer(GL_FRAMEBUFFER, fb.id);
        GLenum buffers[8];
        GLsizei colours = 0;
        // Handles with no texture are skipped. Colour textures take attachment points in order,
        // and any beyond the eighth are dropped.
        for (uint16_t h : op.attachments) {
            auto it = m_textures.find(h);
            if (it == m_textures.end()) continue;
            if (fb.width == 0) {
                fb.width = it->second.width;
                fb.height = it->second.height;
            }
            if (formatInfo(it->second.format).depth) {
                attach(GL_FRAMEBUFFER, 0, it->second);
            } else if (colours < 8) {
                buffers[colours] = GL_COLOR_ATTACHMENT0 + colours;
                attach(GL_FRAMEBUFFER, buffers[colours], it->second);
                ++colours;
            }
        }
        // With only depth attached, the draw buffer is set to none so GL does not expect a colour
        // attachment.
        if (colours) {
            gl.DrawBuffers(colours, buffers);
        } else {
            GLenum none = GL_NONE;
            gl.DrawBuffers(1, &none);
        }
        // An incomplete frame buffer is only logged; its entry is kept and views can still target
        // it.
        GLenum status = gl.CheckFramebufferStatus(GL_FRAMEBUFFER);
        if (status != GL_FRAMEBUFFER_COMPLETE)
            printf("[BGFX] Frame buffer %u is incomplete (0x%x)\n", op.handle, status);
        gl.BindFramebuffer(GL_FRAMEBUFFER, 0);
    }

    void createShader(const ResourceOp& op)
    {
        // Blob: "VSH\n" or "FSH\n", then GLSL source.
        if (op.bytes.size() < 4) return;
        // Only the first three bytes are compared; the fourth byte is skipped along with them when
        // the source is cut out.
        bool vertex = memcmp(op.bytes.data(), "VSH", 3) == 0;
        if (!vertex && memcmp(op.bytes.data(), "FSH", 3) != 0) {
            printf("[BGFX] Shader %u is not a shader of this renderer\n", op.handle);
            return;
        }
        std::string source(op.bytes.begin() + 4, op.bytes.end());
        GLuint id = gl.CreateShader(vertex ? GL_VERTEX_SHADER : GL_FRAGMENT_SHADER);
        const char* text = source.c_str();
        gl.ShaderSource(id, 1, &text, nullptr);
        gl.CompileShader(id);
        GLint ok = 0;
        gl.GetShaderiv(id, GL_COMPILE_STATUS, &ok);
        // On failure nothing is stored, so any program naming this handle is skipped in
        // createProgram.
        if (!ok) {
            char log[1024] = {};
            gl.GetShaderInfoLog(id, sizeof log, nullptr, log);
            // Newlines in the log are turned into spaces so it prints on one line; the log is cut
            // off at 1024 bytes.
            for (char* c = log; *c; ++c)
                if (*c == '\n') *c = ' ';
            printf("[BGFX] Shader %u failed to compile: %s\n", op.handle, log);
            gl.DeleteShader(id);
            return;
        }
        m_shaders[op.handle].id = id;
    }

    void createProgram(const ResourceOp& op)
    {
        auto vs = m_shaders.find(op.vsh), fs = m_shaders.find(op.fsh);
        // Both shaders must exist; otherwise no program is made and draws using this handle return
        // early.
        if (vs == m_shaders.end() || fs == m_shaders.end()) return;
        GLuint id = gl.CreateProgram();
        gl.AttachShader(id, vs->second.id);
        gl.AttachShader(id, fs->second.id);
        // Attribute locations are bound before linking, so location i matches the Attrib index
        // that draw uses for its vertex pointers.
        for (GLuint i = 0; i < Attrib::Count; ++i) gl.BindAttribLocation(id, i, kAttribNames[i]);
        // Colour output 0 must be named fragColor in each fragment shader.
        gl.BindFragDataLocation(id, 0, "fragColor");
        gl.LinkProgram(id);
        GLint ok = 0;
        gl.GetProgramiv(id, GL_LINK_STATUS, &ok);
        if (!ok) {
            char log[1024] = {};
            gl.GetProgramInfoLog(id, sizeof log, nullptr, log);
            for (char* c = log; *c; ++c)
                if (*c == '\n') *c = ' ';
            printf("[BGFX] Program %u failed to link: %s\n", op.handle, log);
            gl.DeleteProgram(id);
            return;
        }
        // The GL shaders stay attached and remain owned by m_shaders until their own destroy.
        Program& p = m_programs[op.handle];
        p.id = id;
        p.uniforms.clear();
        GLint count = 0;
        gl.GetProgramiv(id, GL_ACTIVE_UNIFORMS, &count);
        for (GLint i = 0; i < count; ++i) {
            char name[128] = {};
            GLint size = 0;
            GLenum type = 0;
            gl.GetActiveUniform(id, GLuint(i), sizeof name, nullptr, &size, &type, name);
            // Cuts array names at the bracket, so "u_bones[0]" becomes "u_bones". The location
            // looked up for the plain name is that of element 0.
            if (char* bracket = strchr(name, '[')) *bracket = 0;
            p.uniforms.push_back({name, gl.GetUniformLocation(id, name), type, size});
        }
    }

    // --- Frame ---

    // Size of a view's target; the back buffer when the view has no frame buffer.
    void targetSize(const Frame& f, uint16_t frameBuffer, uint32_t& w, uint32_t& h, GLuint& id)
    {
        // Falls back to the back buffer when the handle is invalid or has no entry.
        auto it = m_frameBuffers.find(frameBuffer);
        if (frameBuffer != kInvalidHandle && it != m_frameBuffers.end()) {
            id = it->second.id;
            w = it->second.width;
            h = it->second.height;
            return;
        }
        id = 0;
        w = f.width;
        h = f.height;
        // A frame size of zero in either dimension falls back to the window's size in pixels.
        if (w == 0 || h == 0) {
            int pw = 0, ph = 0;
            SDL_GetWindowSizeInPixels(m_window, &pw, &ph);
            w = uint32_t(pw);
            h = uint32_t(ph);
        }
    }

    void runView(const Frame& f, ViewId view)
    {
        const ViewSettings& v = f.views[view];
        uint32_t tw = 0, th = 0;
        GLuint fbo = 0;
        targetSize(f, v.frameBuffer, tw, th, fbo);
        int32_t vx = v.x, vy = v.y;
        // A width or height of 0 means the view covers the whole target in that dimension.
        int32_t vw = v.width ? v.width : int32_t(tw), vh = v.height ? v.height : int32_t(th);
        // View rectangles count y from the top; GL counts from the bottom.
        int32_t glY = int32_t(th) - vy - vh;

        gl.BindFramebuffer(GL_FRAMEBUFFER, fbo);
        gl.Viewport(vx, glY, vw, vh);
        // The scissor is set to the view rectangle so the clear touches only the view.
        gl.Enable(GL_SCISSOR_TEST);
        gl.Scissor(vx, glY, vw, vh);

        if (v.clearFlags != BGFX_CLEAR_NONE) {
            GLbitfield mask = 0;
            if (v.clearFlags & BGFX_CLEAR_COLOR) {
                uint32_t c = v.clearRgba;
                // clearRgba holds red in the top byte and alpha in the low byte; for example,
                // 0xff0000ff is opaque red.
                gl.ClearColor(float((c >> 24) & 255) / 255.0f, float((c >> 16) & 255) / 255.0f,
                              float((c >> 8) & 255) / 255.0f, float(c & 255) / 255.0f);
                // Write masks are opened first because glClear obeys them and an earlier draw may
                // have closed them.
                gl.ColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
                mask |= GL_COLOR_BUFFER_BIT;
            }
            if (v.clearFlags & BGFX_CLEAR_DEPTH) {
                gl.ClearDepth(v.clearDepth);
                gl.DepthMask(GL_TRUE);
                mask |= GL_DEPTH_BUFFER_BIT;
            }
            if (v.clearFlags & BGFX_CLEAR_STENCIL) {
                gl.ClearStencil(v.clearStencil);
                gl.StencilMask(0xff);
                mask |= GL_STENCIL_BUFFER_BIT;
            }
            gl.Clear(mask);
        }

        // Blits for this view run after its clear and before its draws.
        for (const Blit& b : f.blits)
            if (b.view == view) blit(b);

        // The matrix is proj times view, so a vertex is transformed by view first. Without a view
        // transform, null is passed and u_viewProj is not set by the view.
        float viewProj[16];
        bool hasViewProj = v.hasTransform;
        if (hasViewProj) multiply(v.proj, v.view, viewProj);

        // Rebinds the view target, since blit leaves the scratch frame buffers bound.
        gl.BindFramebuffer(GL_FRAMEBUFFER, fbo);
        for (const Draw& d : f.draws) {
            if (d.view != view) continue;
            if (d.scissor) {
                // The draw scissor is flipped the same way as the view and is not intersected with
                // the view rectangle.
                gl.Scissor(d.scissorX, int32_t(th) - d.scissorY - d.scissorHeight, d.scissorWidth, d.scissorHeight);
            } else {
                gl.Scissor(vx, glY, vw, vh);
            }
            draw(f, d, hasViewProj ? viewProj : nullptr);
        }
        gl.Disable(GL_SCISSOR_TEST);
    }

    void blit(const Blit& b)
    {
        // Both textures must exist. GL coordinates are used unflipped, with the same width and
        // height at source and destination.
        auto src = m_textures.find(b.src), dst = m_textures.find(b.dst);
        if (src == m_textures.end() || dst == m_textures.end()) return;
        bool depth = formatInfo(src->second.format).depth;
        // The scissor test is turned off because it also clips glBlitFramebuffer.
        gl.Disable(GL_SCISSOR_TEST);
        gl.BindFramebuffer(GL_READ_FRAMEBUFFER, m_readFbo);
        attach(GL_READ_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, src->second);
        gl.BindFramebuffer(GL_DRAW_FRAMEBUFFER, m_drawFbo);
        // Each texture picks its attachment point from its own format, so a depth source should be
        // paired with a depth destination.
        attach(GL_DRAW_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, dst->second);
        GLenum attachment = depth ? GL_NONE : GL_COLOR_ATTACHMENT0;
        gl.DrawBuffers(1, &attachment);
        gl.ReadBuffer(depth ? GL_NONE : GL_COLOR_ATTACHMENT0);
        gl.BlitFramebuffer(b.srcX, b.srcY, b.srcX + b.width, b.srcY + b.height, b.dstX, b.dstY,
                           b.dstX + b.width, b.dstY + b.height,
                           depth ? (GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT) : GL_COLOR_BUFFER_BIT, GL_NEAREST);
        // Leave the scratch frame buffers empty so no texture stays attached.
        gl.FramebufferTexture2D(GL_READ_FRAMEBUFFER, depth ? GL_DEPTH_STENCIL_ATTACHMENT : GL_COLOR_ATTACHMENT0,
                                GL_TEXTURE_2D, 0, 0);
        gl.FramebufferTexture2D(GL_DRAW_FRAMEBUFFER, depth ? GL_DEPTH_STENCIL_ATTACHMENT : GL_COLOR_ATTACHMENT0,
                                GL_TEXTURE_2D, 0, 0);
        // Turns the scissor back on, since runView is partway through a view with the scissor test
        // enabled.
        gl.Enable(GL_SCISSOR_TEST);
    }

    void readBack(const ReadBack& r)
    {
        auto it = m_textures.find(r.texture);
        if (it == m_textures.end()) return;
        const Texture& t = it->second;
        FormatInfo fi = formatInfo(t.format);
        // Depth and integer textures are skipped. Others are read whole from level 0 in their
        // upload format, so r.data must hold width*height*bytesPerPixel bytes.
        if (fi.depth || fi.integer) return;
        gl.BindFramebuffer(GL_READ_FRAMEBUFFER, m_readFbo);
        attach(GL_READ_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, t);
        gl.ReadBuffer(GL_COLOR_ATTACHMENT0);
        gl.ReadPixels(0, 0, t.width, t.height, fi.format, fi.type, r.data);
        // The texture is detached from the scratch frame buffer again after the read.
        gl.FramebufferTexture2D(GL_READ_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, 0, 0);
        gl.BindFramebuffer(GL_READ_FRAMEBUFFER, 0);
    }

    // The window's own frame buffer keeps its default read buffer.
    void readBackBuffer(const Frame& f, void* data)
    {
        uint32_t w = 0, h = 0;
        GLuint id = 0;
        // Always reads the full back buffer as RGBA8, so data must hold width*height*4 bytes; GL
        // returns the bottom row first.
        targetSize(f, kInvalidHandle, w, h, id);
        gl.BindFramebuffer(GL_READ_FRAMEBUFFER, 0);
        gl.ReadPixels(0, 0, GLsizei(w), GLsizei(h), GL_RGBA, GL_UNSIGNED_BYTE, data);
    }

    // Every piece of state is set on every draw, so nothing from an earlier draw carries over.
    void applyState(const Draw& d)
    {
        uint64_t s = d.state;
        gl.ColorMask((s & BGFX_STATE_WRITE_R) != 0, (s & BGFX_STATE_WRITE_G) != 0, (s & BGFX_STATE_WRITE_B) != 0,
                     (s & BGFX_STATE_WRITE_A) != 0);
        bool writeZ = (s & BGFX_STATE_WRITE_Z) != 0;
        uint32_t depthFunc = uint32_t((s & BGFX_STATE_DEPTH_TEST_MASK) >> BGFX_STATE_DEPTH_TEST_SHIFT);
        // Depth field 0 with no depth write turns the test off; field 0 with writes on uses
        // ALWAYS, so depth is still written.
        if (depthFunc == 0 && !writeZ) {
            gl.Disable(GL_DEPTH_TEST);
        } else {
            // GL writes no depth with the test off: an untested write is ALWAYS.
            gl.Enable(GL_DEPTH_TEST);
            gl.DepthFunc(depthFunc == 0 ? GL_ALWAYS : compareFunc(depthFunc));
        }
        gl.DepthMask(writeZ ? GL_TRUE : GL_FALSE);

        // Four 4-bit factor indices, lowest first: source colour, destination colour, source
        // alpha, destination alpha. For example, 0x6565 gives the usual alpha blend.
        uint32_t blend = uint32_t((s & BGFX_STATE_BLEND_MASK) >> BGFX_STATE_BLEND_SHIFT);
        if (blend == 0) {
            gl.Disable(GL_BLEND);
        } else {
            gl.Enable(GL_BLEND);
            gl.BlendFuncSeparate(blendFactor(blend & 15), blendFactor((blend >> 4) & 15),
                                 blendFactor((blend >> 8) & 15), blendFactor((blend >> 12) & 15));
            // The blend colour uses the same red-high byte order as the clear colour.
            uint32_t c = d.blendFactor;
            gl.BlendColor(float((c >> 24) & 255) / 255.0f, float((c >> 16) & 255) / 255.0f,
                          float((c >> 8) & 255) / 255.0f, float(c & 255) / 255.0f);
        }

        // Winding as seen on screen; GL's counter-clockwise front faces look
        // counter-clockwise on screen too.
        uint64_t cull = s & BGFX_STATE_CULL_MASK;
        if (cull == 0) {
            gl.Disable(GL_CULL_FACE);
        } else {
            gl.Enable(GL_CULL_FACE);
            gl.FrontFace(GL_CCW);
            // CULL_CCW culls front faces, and any other non-zero cull value culls back faces,
            // which means clockwise triangles.
            gl.CullFace(cull == BGFX_STATE_CULL_CCW ? GL_FRONT : GL_BACK);
        }

        // Only the front stencil word is used for both faces, and the write mask is always 0xff.
        uint32_t st = d.stencilFront;
        if (st == BGFX_STENCIL_NONE) {
            gl.Disable(GL_STENCIL_TEST);
        } else {
            gl.Enable(GL_STENCIL_TEST);
            gl.StencilMask(0xff);
            gl.StencilFunc(compareFunc((st & BGFX_STENCIL_TEST_MASK) >> BGFX_STENCIL_TEST_SHIFT),
                           GLint(st & BGFX_STENCIL_FUNC_REF_MASK),
                           (st & BGFX_STENCIL_FUNC_RMASK_MASK) >> BGFX_STENCIL_FUNC_RMASK_SHIFT);
            // Three 4-bit op fields: stencil fail, depth fail, and both pass.
            gl.StencilOp(stencilOp((st >> BGFX_STENCIL_OP_FAIL_S_SHIFT) & 15),
                         stencilOp((st >> BGFX_STENCIL_OP_FAIL_Z_SHIFT) & 15),
                         stencilOp((st >> BGFX_STENCIL_OP_PASS_Z_SHIFT) & 15));
        }
    }

    void applyUniformUpdates(const Frame& f, const Draw& d)
    {
        // Copies only the updates in this draw's range [uniformBegin, uniformEnd) into the CPU
        // copies. Handles with no entry are skipped.
        for (uint32_t i = d.uniformBegin; i < d.uniformEnd; ++i) {
            const UniformUpdate& u = f.uniformUpdates[i];
            auto it = m_uniforms.find(u.handle);
            if (it == m_uniforms.end()) continue;
            uint32_t floats = u.num * (it->second.type == UniformType::Mat4 ? 16u : 4u);
            // The copy is clamped to the storage size. For example, a Vec4 with num 2 holds 8
            // floats, so an update with num 4 copies only 8.
            floats = std::min<uint32_t>(floats, uint32_t(it->second.value.size()));
            memcpy(it->second.value.data(), f.uniformData.data() + u.offset, floats * sizeof(float));
            it->second.set = true;
        }
    }

    void bindUniforms(const Draw& d, const Program& p, const float* viewProj)
    {
        for (const ProgramUniform& pu : p.uniforms) {
            // Samplers are matched by name to a uniform handle, then to each stage whose binding
            // names that handle; if several stages match, the last one wins.
            if (pu.type == GL_SAMPLER_2D || pu.type == GL_UNSIGNED_INT_SAMPLER_2D || pu.type == GL_INT_SAMPLER_2D) {
                auto byName = m_uniformByName.find(pu.name);
                if (byName == m_uniformByName.end()) continue;
                for (GLint stage = 0; stage < GLint(kMaxTextureStages); ++stage)
                    if (d.textures[stage].sampler == byName->second) gl.Uniform1i(pu.location, stage);
                continue;
            }
            // The view's matrix takes priority over any stored uniform named u_viewProj.
            if (pu.name == "u_viewProj" && viewProj) {
                gl.UniformMatrix4fv(pu.location, 1, GL_FALSE, viewProj);
                continue;
            }
            auto byName = m_uniformByName.find(pu.name);
            if (byName == m_uniformByName.end()) continue;
            const Uniform& u = m_uniforms[byName->second];
            if (!u.set) continue;
            // A value is sent only when the GL type and the engine type agree, using the smaller
            // of the two array lengths; any other pairing is skipped.
            if (pu.type == GL_FLOAT_VEC4 && u.type == UniformType::Vec4)
                gl.Uniform4fv(pu.location, std::min<GLint>(pu.size, u.num), u.value.data());
            else if (pu.type == GL_FLOAT_MAT4 && u.type == UniformType::Mat4)
                gl.UniformMatrix4fv(pu.location, std::min<GLint>(pu.size, u.num), GL_FALSE, u.value.data());
        }
    }

    // Applies uniform updates, state, textures, uniforms and vertex pointers in that order, then
    // issues the draw call.
    void draw(const Frame& f, const Draw& d, const float* viewProj)
    {
        // Uniform values persist even when this draw is skipped.
        applyUniformUpdates(f, d);
        // A missing program, no vertices, or a count of 0 ends the draw here, after the uniform
        // updates.
        auto pit = m_programs.find(d.program);
        if (pit == m_programs.end() || !d.hasVertices || d.numVertices == 0) return;
        const Program& p = pit->second;
        gl.UseProgram(p.id);
        applyState(d);

        // Every stage is rebound on each draw; a stage with no texture gets texture 0 and sampler
        // 0.
        for (GLuint stage = 0; stage < kMaxTextureStages; ++stage) {
            const TextureBinding& t = d.textures[stage];
            gl.ActiveTexture(GL_TEXTURE0 + stage);
            auto it = m_textures.find(t.texture);
            if (it == m_textures.end()) {
                gl.BindTexture(GL_TEXTURE_2D, 0);
                gl.BindSampler(stage, 0);
                continue;
            }
            gl.BindTexture(GL_TEXTURE_2D, it->second.id);
            FormatInfo fi = formatInfo(it->second.format);
            // The internal default flags bind sampler 0, so the texture's own parameters from
            // createTexture apply.
            if (t.flags == BGFX_SAMPLER_INTERNAL_DEFAULT)
                gl.BindSampler(stage, 0);
            else
                gl.BindSampler(stage, samplerFor(t.flags, fi.integer || fi.depth));
        }
        // Leaves unit 0 active for later texture binds in createTexture and updateTexture.
        gl.ActiveTexture(GL_TEXTURE0);
        bindUniforms(d, p, viewProj);

        GLuint vbo = m_transientVbo;
        // When a static vertex buffer is missing, the draw stops after its state and uniforms are
        // already set.
        if (!d.transientVertices) {
            auto it = m_vertexBuffers.find(d.vertexBuffer);
            if (it == m_vertexBuffers.end()) return;
            vbo = it->second.id;
        }
        gl.BindBuffer(GL_ARRAY_BUFFER, vbo);
        uint16_t stride = d.layout.getStride();
        // Byte offset of the first vertex; for example, vertexOffset 256, startVertex 10 and
        // stride 20 give 456. The offset goes into the attribute pointers, so drawing starts at
        // vertex 0.
        size_t base = size_t(d.vertexOffset) + size_t(d.startVertex) * stride;
        for (GLuint a = 0; a < Attrib::Count; ++a) {
            // Attributes with no components are disabled, so pointers from an earlier draw are not
            // used.
            if (!d.layout.m_num[a]) {
                gl.DisableVertexAttribArray(a);
                continue;
            }
            // Any type other than Float is given to GL as unsigned bytes.
            bool isFloat = d.layout.m_type[a] == AttribType::Float;
            gl.EnableVertexAttribArray(a);
            gl.VertexAttribPointer(a, d.layout.m_num[a], isFloat ? GL_FLOAT : GL_UNSIGNED_BYTE,
                                   d.layout.m_normalized[a] ? GL_TRUE : GL_FALSE, stride,
                                   reinterpret_cast<const void*>(base + d.layout.m_offset[a]));
        }

        GLenum mode = GL_TRIANGLES;
        // Primitive field 0, or any value above 4, draws triangles.
        switch ((d.state & BGFX_STATE_PT_MASK) >> BGFX_STATE_PT_SHIFT) {
        case 1: mode = GL_TRIANGLE_STRIP; break;
        case 2: mode = GL_LINES; break;
        case 3: mode = GL_LINE_STRIP; break;
        case 4: mode = GL_POINTS; break;
        default: break;
        }
        // Indices are always 16-bit and read from the transient index buffer at indexOffset bytes.
        // They count from the shifted base, not from the start of the buffer.
        if (d.hasIndices) {
            gl.BindBuffer(GL_ELEMENT_ARRAY_BUFFER, m_transientIbo);
            gl.DrawElements(mode, GLsizei(d.numIndices), GL_UNSIGNED_SHORT,
                            reinterpret_cast<const void*>(size_t(d.indexOffset)));
        } else {
            gl.DrawArrays(mode, 0, GLsizei(d.numVertices));
        }
    }
};

} // namespace

// Returns an executor that is not yet initialised; init must succeed before execute or shutdown
// does any GL work.
std::unique_ptr<Executor> makeGlExecutor()
{
    return std::make_unique<GlExecutor>();
}

} // namespace bgfx::detail
