// The recording executor: keeps every executed command as an Event while
// recording is on.
#include "gfx/internal.h"
#include "gfx/noop/recorder.h"

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <mutex>

namespace bgfx {
namespace noop {
namespace {
// Records what the render thread executes as a flat list of noop::Event values, which a reader on
// another thread takes with takeEvents. The mutex guards the shared event list, and the atomic
// flag lets execute check recording without the lock. NoopExecutor::execute keeps a map of uniform
// names from each frame's creates and destroys. While recording, it turns the frame into events in
// a fixed order: a Frame event, creates and updates, then for each used view its clear, blits and
// draws, then read-backs and destroys. setRecording(true) must come before takeEvents, which
// aborts otherwise.
std::mutex s_eventMutex;
std::vector<Event> s_events;
// Read without the lock by execute and takeEvents; record checks it again under the lock before
// appending.
std::atomic<bool> s_recording{false};
} // namespace

void setRecording(bool on)
{
    std::lock_guard lock(s_eventMutex);
    s_recording = on;
    // Turning recording off drops the kept events, and the swap also releases their memory, not
    // just their count.
    if (!on) std::vector<Event>().swap(s_events);
}

bool isRecording()
{
    return s_recording;
}

size_t keptEventCount()
{
    std::lock_guard lock(s_eventMutex);
    return s_events.size();
}

std::vector<Event> takeEvents()
{
    // A reader that never asked for the record would see an empty stream and
    // pass whatever it checks: stop it loudly instead.
    if (!s_recording) {
        fprintf(stderr, "[BGFX] noop: events taken while not recording (call setRecording(true) first)\n");
        abort();
    }
    std::lock_guard lock(s_eventMutex);
    std::vector<Event> out;
    // The swap hands over every kept event and leaves the list empty, so each event is returned
    // once.
    out.swap(s_events);
    return out;
}

} // namespace noop

namespace detail {
namespace {

using noop::Event;

Event makeEvent(Event::Kind kind)
{
    Event e;
    e.kind = kind;
    return e;
}

class NoopExecutor final : public Executor {
public:
    bool init(const Init&, Caps& caps) override
    {
        // Report what the GL executor reports, so code that follows the
        // caps records the same stream under both.
        caps.rendererType = RendererType::Noop;
        caps.homogeneousDepth = true;
        caps.originBottomLeft = true;
        caps.maxTextureSize = 16384;
        return true;
    }

    void execute(const Frame& f) override
    {
        // Uniform names are learnt whether or not the frame is kept: a draw
        // recorded later names the uniforms made before.
        for (const ResourceOp& op : f.creates)
            if (op.kind == ResourceOp::CreateUniform) m_uniformNames[op.handle] = op.name;
        // Recording happens before the destroys erase names, so a draw in this frame still finds a
        // uniform destroyed in the same frame.
        if (noop::s_recording) record(f);
        for (const ResourceOp& op : f.destroys)
            if (op.kind == ResourceOp::DestroyUniform) m_uniformNames.erase(op.handle);
    }

    void shutdown() override { m_uniformNames.clear(); }

private:
    std::map<uint16_t, std::string> m_uniformNames;

    void record(const Frame& f)
    {
        std::vector<Event> events;
        Event start = makeEvent(Event::Frame);
        start.frame = f.number;
        // The back buffer size is narrowed to 16 bits in the event.
        start.width = static_cast<uint16_t>(f.width);
        start.height = static_cast<uint16_t>(f.height);
        start.flags = f.resetFlags;
        events.push_back(std::move(start));
        for (const ResourceOp& op : f.creates) events.push_back(resourceEvent(f, op));

        // Views are visited in id order, not draw order. Within a view the clear comes first, then
        // that view's blits, then its draws in recorded order. Blits and draws on a view not
        // marked used are never recorded.
        for (uint32_t view = 0; view < kMaxViews; ++view) {
            if (!f.viewUsed[view]) continue;
            const ViewSettings& v = f.views[view];
            if (v.clearFlags != BGFX_CLEAR_NONE) {
                Event e = makeEvent(Event::Clear);
                e.frame = f.number;
                e.view = static_cast<uint16_t>(view);
                e.name = v.name;
                e.clearFlags = v.clearFlags;
                e.clearRgba = v.clearRgba;
                e.clearDepth = v.clearDepth;
                e.clearStencil = v.clearStencil;
                e.frameBuffer = v.frameBuffer;
                e.viewX = v.x;
                e.viewY = v.y;
                e.viewWidth = v.width;
                e.viewHeight = v.height;
                events.push_back(std::move(e));
            }
            for (const Blit& b : f.blits) {
                if (b.view != view) continue;
                Event e = makeEvent(Event::Blit);
                e.frame = f.number;
                e.view = b.view;
                e.handle = b.dst;
                e.source = b.src;
                e.x = b.dstX;
                e.y = b.dstY;
                e.width = b.width;
                e.height = b.height;
                events.push_back(std::move(e));
            }
            for (const Draw& d : f.draws)
                if (d.view == view) events.push_back(drawEvent(f, d));
        }

        for (const ReadBack& r : f.readBacks) {
            Event e = makeEvent(Event::ReadBack);
            e.frame = f.number;
            e.handle = r.texture;
            events.push_back(std::move(e));
        }
        for (const ResourceOp& op : f.destroys) events.push_back(resourceEvent(f, op));

        std::lock_guard lock(noop::s_eventMutex);
        // If setRecording(false) ran while this frame's events were being built, they are dropped
        // rather than appended to the cleared list.
        if (!noop::s_recording) return;   // stopped while this frame was being recorded
        for (Event& e : events) noop::s_events.push_back(std::move(e));
    }

    Event resourceEvent(const Frame& f, const ResourceOp& op)
    {
        // Indexed by ResourceOp::Kind, so the order must match that enum entry for entry; kind 3,
        // CreateFrameBuffer, maps to Event::CreateFrameBuffer.
        static const Event::Kind kinds[] = {
            Event::CreateTexture, Event::UpdateTexture, Event::DestroyTexture,
            Event::CreateFrameBuffer, Event::DestroyFrameBuffer,
            Event::CreateShader, Event::DestroyShader,
            Event::CreateProgram, Event::DestroyProgram,
            Event::CreateUniform, Event::DestroyUniform,
            Event::CreateVertexBuffer, Event::DestroyVertexBuffer,
        };
        Event e = makeEvent(kinds[op.kind]);
        e.frame = f.number;
        e.handle = op.handle;
        e.name = op.name;
        e.x = op.x;
        e.y = op.y;
        e.width = op.width;
        e.height = op.height;
        e.format = op.format;
        e.flags = op.flags;
        // Only texture creates and updates carry bytes. op.data() reads the referenced buffer when
        // there is one, and the owned copy otherwise.
        if (op.kind == ResourceOp::UpdateTexture || op.kind == ResourceOp::CreateTexture)
            e.bytes.assign(op.data(), op.data() + op.size());
        return e;
    }

    Event drawEvent(const Frame& f, const Draw& d)
    {
        Event e = makeEvent(Event::Draw);
        e.frame = f.number;
        e.view = d.view;
        e.handle = d.program;
        e.state = d.state;
        e.blendFactor = d.blendFactor;
        e.stencilFront = d.stencilFront;
        e.stencilBack = d.stencilBack;
        e.scissor = d.scissor;
        e.scissorX = d.scissorX;
        e.scissorY = d.scissorY;
        e.scissorWidth = d.scissorWidth;
        e.scissorHeight = d.scissorHeight;
        e.numVertices = d.hasVertices ? d.numVertices : 0;
        e.numIndices = d.hasIndices ? d.numIndices : 0;
        e.stride = d.layout.getStride();
        if (d.hasVertices && d.transientVertices) {
            // Transient vertices come from the frame's shared buffer at vertexOffset bytes plus
            // startVertex strides. For example, offset 64, start 2 and stride 12 copy
            // numVertices*12 bytes starting at byte 88.
            const uint8_t* p = f.transientVertices.data() + d.vertexOffset + size_t(d.startVertex) * e.stride;
            e.bytes.assign(p, p + size_t(d.numVertices) * e.stride);
        }
        for (uint8_t s = 0; s < kMaxTextureStages; ++s) {
            const TextureBinding& t = d.textures[s];
            // A stage is kept when either its texture or its sampler is set. The sampler is
            // reported by its uniform name, or an empty name when none is known.
            if (t.texture == kInvalidHandle && t.sampler == kInvalidHandle) continue;
            e.textures.push_back({s, t.texture, m_uniformNames.count(t.sampler) ? m_uniformNames[t.sampler] : "", t.flags});
        }
        for (uint32_t i = d.uniformBegin; i < d.uniformEnd; ++i) {
            const UniformUpdate& u = f.uniformUpdates[i];
            auto it = m_uniformNames.find(u.handle);
            std::vector<float> values;
            // Vectors carry 4 floats an element, matrices 16; the stream holds what was set.
            uint32_t end = i + 1 < f.uniformUpdates.size() ? f.uniformUpdates[i + 1].offset
                                                           : static_cast<uint32_t>(f.uniformData.size());
            values.assign(f.uniformData.begin() + u.offset, f.uniformData.begin() + end);
            e.uniforms.emplace_back(it != m_uniformNames.end() ? it->second : "", std::move(values));
        }
        return e;
    }
};

} // namespace

// Each call returns a new executor, whose uniform-name map starts empty.
std::unique_ptr<Executor> makeNoopExecutor()
{
    return std::make_unique<NoopExecutor>();
}

} // namespace detail
} // namespace bgfx
