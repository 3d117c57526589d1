#pragma once
// The recording executor (renderer type Noop): executes nothing and, while a
// test asks for it, keeps the executed stream in execution order for the test
// to read. Off by default: a long run (the headless runner) would otherwise
// keep every frame it ever drew.
#include "gfx/bgfx.h"

#include <string>
#include <utility>
#include <vector>

namespace bgfx::noop {

struct TextureBinding {
    uint8_t stage;
    uint16_t texture;
    std::string sampler;   // the sampler uniform's name
    uint32_t flags;
};

struct Event {
    enum Kind {
        CreateTexture, UpdateTexture, DestroyTexture,
        CreateFrameBuffer, DestroyFrameBuffer,
        CreateShader, DestroyShader, CreateProgram, DestroyProgram,
        CreateUniform, DestroyUniform, CreateVertexBuffer, DestroyVertexBuffer,
        Frame,      // first of every frame: back buffer width, height, reset flags
        Clear,      // a used view with clear flags, once a frame
        Blit, Draw, ReadBack,
    };
    Kind kind = Draw;
    uint32_t frame = 0;
    uint16_t view = 0;
    uint16_t handle = kInvalidHandle;   // resource, program of a draw, blit destination
    std::string name;                    // uniform name, view name of a clear
    // Textures: size and format; updates and blits: the rectangle.
    uint16_t x = 0, y = 0, width = 0, height = 0;
    TextureFormat::Enum format = TextureFormat::Unknown;
    uint64_t flags = 0;
    uint16_t source = kInvalidHandle;    // blit source
    std::vector<uint8_t> bytes;          // update data, draw vertex bytes
    // Clears.
    uint16_t clearFlags = 0;
    uint32_t clearRgba = 0;
    float clearDepth = 0;
    uint8_t clearStencil = 0;
    uint16_t frameBuffer = kInvalidHandle;
    uint16_t viewX = 0, viewY = 0, viewWidth = 0, viewHeight = 0;
    // Draws.
    uint64_t state = 0;
    uint32_t blendFactor = 0;
    uint32_t stencilFront = 0, stencilBack = 0;
    bool scissor = false;
    uint16_t scissorX = 0, scissorY = 0, scissorWidth = 0, scissorHeight = 0;
    uint32_t numVertices = 0, numIndices = 0;
    uint16_t stride = 0;
    std::vector<TextureBinding> textures;
    std::vector<std::pair<std::string, std::vector<float>>> uniforms;   // set for this draw
};

// Starts or stops keeping events; stopping drops what was kept. Any thread.
void setRecording(bool on);
bool isRecording();
// How many events are kept now, whether recording or not.
size_t keptEventCount();

// Everything executed since the last call while recording, oldest first.
// Ends the program when recording is off: the stream would be empty.
std::vector<Event> takeEvents();

} // namespace bgfx::noop
