#pragma once
// The recorded frame as the executors see it, and the executor interface.
// Only the layer's own sources include this.
#include "gfx/bgfx.h"

#include <memory>
#include <string>
#include <vector>

namespace bgfx::detail {

// A resource operation. Creates and updates run before the frame's views,
// destroys after them.
struct ResourceOp {
    enum Kind {
        CreateTexture, UpdateTexture, DestroyTexture,
        CreateFrameBuffer, DestroyFrameBuffer,
        CreateShader, DestroyShader,
        CreateProgram, DestroyProgram,
        CreateUniform, DestroyUniform,
        CreateVertexBuffer, DestroyVertexBuffer,
    };
    Kind kind = CreateTexture;
    uint16_t handle = kInvalidHandle;
    // Textures: size, format, flags; updates: the rectangle and pitch.
    uint16_t x = 0, y = 0, width = 0, height = 0, pitch = 0;
    TextureFormat::Enum format = TextureFormat::Unknown;
    uint64_t flags = 0;
    // Frame buffers: attachments; programs: vertex and fragment shaders.
    std::vector<uint16_t> attachments;
    uint16_t vsh = kInvalidHandle, fsh = kInvalidHandle;
    // Uniforms.
    std::string name;
    UniformType::Enum uniformType = UniformType::Vec4;
    uint16_t num = 0;
    VertexLayout layout;
    std::vector<uint8_t> bytes;   // owned copy of the data, empty for none
    // Data given by reference (makeRef): kept until the op is dropped, after
    // its frame was executed; the holder's deleter runs the release function.
    std::shared_ptr<const uint8_t> reference;
    uint32_t referenceSize = 0;

    const uint8_t* data() const { return reference ? reference.get() : bytes.data(); }
    size_t size() const { return reference ? referenceSize : bytes.size(); }
};

struct ViewSettings {
    std::string name;
    uint16_t x = 0, y = 0, width = 0, height = 0;   // width 0: the whole target
    uint16_t clearFlags = BGFX_CLEAR_NONE;
    uint32_t clearRgba = 0x000000ff;
    float clearDepth = 1.0f;
    uint8_t clearStencil = 0;
    ViewMode::Enum mode = ViewMode::Default;
    uint16_t frameBuffer = kInvalidHandle;
    bool hasTransform = false;
    float view[16] = {};
    float proj[16] = {};
};

struct TextureBinding {
    uint16_t texture = kInvalidHandle;
    uint16_t sampler = kInvalidHandle;
    uint32_t flags = BGFX_SAMPLER_INTERNAL_DEFAULT;
};

struct UniformUpdate {
    uint16_t handle;
    uint16_t num;
    uint32_t offset;   // in floats, into Frame::uniformData
};

struct Draw {
    ViewId view = 0;
    uint16_t program = kInvalidHandle;
    uint64_t state = BGFX_STATE_DEFAULT;
    uint32_t blendFactor = 0;
    uint32_t stencilFront = BGFX_STENCIL_NONE;
    uint32_t stencilBack = BGFX_STENCIL_NONE;
    bool scissor = false;
    uint16_t scissorX = 0, scissorY = 0, scissorWidth = 0, scissorHeight = 0;
    TextureBinding textures[kMaxTextureStages];
    uint32_t uniformBegin = 0, uniformEnd = 0;   // into Frame::uniformUpdates
    // Vertices: a transient range (byte offset) or a static buffer.
    bool hasVertices = false;
    bool transientVertices = false;
    uint16_t vertexBuffer = kInvalidHandle;
    uint32_t vertexOffset = 0;
    uint32_t startVertex = 0;
    uint32_t numVertices = 0;
    VertexLayout layout;
    bool hasIndices = false;
    uint32_t indexOffset = 0;   // byte offset of the first index used
    uint32_t numIndices = 0;
};

struct Blit {
    ViewId view;
    uint16_t dst, dstX, dstY;
    uint16_t src, srcX, srcY, width, height;
};

struct ReadBack {
    uint16_t texture;
    void* data;
};

struct Frame {
    uint32_t number = 0;
    std::vector<ResourceOp> creates;    // creates and updates, in call order
    std::vector<ResourceOp> destroys;
    ViewSettings views[kMaxViews];
    bool viewUsed[kMaxViews] = {};
    std::vector<Draw> draws;
    std::vector<Blit> blits;
    std::vector<ReadBack> readBacks;
    std::vector<void*> backBufferReadBacks;
    std::vector<UniformUpdate> uniformUpdates;
    std::vector<float> uniformData;
    std::vector<uint8_t> transientVertices;
    std::vector<uint8_t> transientIndices;
    uint32_t transientVertexUsed = 0;
    uint32_t transientIndexUsed = 0;
    // Back buffer state at the hand-over.
    uint32_t width = 0, height = 0, resetFlags = 0;
};

// Layer-wide tables the executors read (written on the API thread only while
// the render thread is idle).
struct UniformInfo {
    std::string name;
    UniformType::Enum type = UniformType::Vec4;
    uint16_t num = 0;
};

class Executor {
public:
    virtual ~Executor() = default;
    // Runs on the render thread. Fills caps; false when the back end cannot start.
    virtual bool init(const Init& init, Caps& caps) = 0;
    virtual void execute(const Frame& frame) = 0;
    virtual void shutdown() = 0;
};

std::unique_ptr<Executor> makeNoopExecutor();
std::unique_ptr<Executor> makeGlExecutor();   // null when not built in

} // namespace bgfx::detail
