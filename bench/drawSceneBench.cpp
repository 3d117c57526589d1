// Game-thread CPU of one scene: 50 bone-posed bodies in a room seen
// through three masks, drawn on the recording executor. The frame is split
// into the body transforms, the draw order and the rest of drawScene (the
// primitives' flush, the masks and the submits); all against the 16.7 ms of a
// 60 Hz frame. Also the cost of building one mask at a camera change.
//
// The recording executor needs no display, but SDL's window does: without a
// video driver bgfx never starts, nothing is drawn and the noise texture,
// never created, is filled again at every flush (tens of ms of rand()). The
// offscreen driver is taken when none is set, and a run that records no
// draw fails.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <vector>
#include <string>

#include "benchCheck.h"
#include "data/body.h"
#include "data/detect.h"
#include "data/engineData.h"
#include "data/gameFile.h"
#include "data/hqr.h"
#include "fixtures/body.h"
#include "fixtures/pak.h"
#include "fixtures/support.h"
#include "gfx/noop/recorder.h"
#include "image.h"
#include "platform/window.h"
#include "render/batches.h"
#include "render/bodyRenderer.h"
#include "render/drawOrder.h"
#include "render/frame.h"
#include "render/masks.h"
#include "render/scene.h"
#include "render/services.h"
#include "world/actors.h"
#include "world/camera.h"
#include "world/floor.h"
#include "world/gameTime.h"
#include "world/mainLoop.h"
#include "world/room.h"

namespace {

constexpr int kBodies = 50;
constexpr double kFrameMs = 1000.0 / 60.0;

std::vector<uint8_t> maskPicture(int x1, int y1, int x2, int y2)
{
    std::vector<uint8_t> p(320 * 200, 0);
    for (int y = y1; y <= y2; ++y)
        for (int x = x1; x <= x2; ++x) p[size_t(y) * 320 + size_t(x)] = 1;
    return p;
}

// A figure of 15 bones in a chain, 8 vertices a bone in a ring, with flat,
// ramp and noise quads between neighbouring rings, a line and a sphere a
// bone: 120 vertices and 90 primitives, about an actor of the games.
fx::BodySpec figureBody()
{
    fx::BodySpec body;
    body.flags = 0x0002;
    body.zv = {-200, 200, -1800, 0, -200, 200};
    for (int k = 0; k < 15; ++k) {
        for (int v = 0; v < 8; ++v) {
            const int16_t x = int16_t((v & 1 ? 1 : -1) * (60 + (v & 2) * 20));
            const int16_t z = int16_t((v & 4 ? 1 : -1) * 50);
            body.vertices.push_back({x, int16_t(v < 4 ? -60 : 0), z});
        }
        fx::BoneSpec bone;
        bone.firstVertex = int16_t(8 * k);
        bone.vertexCount = 8;
        bone.pivotVertex = int16_t(8 * k);
        bone.parent = uint8_t(k == 0 ? 255 : k - 1);
        bone.number = uint8_t(k);
        bone.type = 0;
        bone.x = int16_t(20 * k);
        bone.y = int16_t(-110);
        body.bones.push_back(bone);
        const uint16_t b = uint16_t(8 * k);
        for (int q = 0; q < 4; ++q) {
            fx::PrimitiveSpec quad;
            quad.type = 1;
            quad.material = uint8_t(q == 1 ? 3 : q == 2 ? 1 : 0);
            quad.colour = uint8_t(0x43 + q * 16);
            quad.points = {uint16_t(b + q), uint16_t(b + (q + 1) % 4), uint16_t(b + 4 + (q + 1) % 4),
                           uint16_t(b + 4 + q)};
            body.primitives.push_back(quad);
        }
        fx::PrimitiveSpec line;
        line.type = 0;
        line.colour = 15;
        line.points = {b, uint16_t(b + 6)};
        body.primitives.push_back(line);
        fx::PrimitiveSpec sphere;
        sphere.type = 3;
        sphere.colour = 0x60;
        sphere.size = 30;
        sphere.points = {uint16_t(b + 7)};
        body.primitives.push_back(sphere);
    }
    return body;
}

bool useOffscreenVideo()
{
    setenv("SDL_VIDEO_DRIVER", "offscreen", 0);
    return true;
}

struct Scene {
    bool offscreen = useOffscreenVideo();
    fx::HeadlessRenderer renderer{bgfx::RendererType::Noop, 640, 400};
    fx::DataFolder folder;
    Camera camera;
    Body* body = nullptr;

    Scene()
    {
        renderSize = {640, 400};
        gameId = 1;
        gameTimer = 1000;
        if (!Aux) Aux = static_cast<uint8_t*>(calloc(kAuxBufferBytes, 1));
        if (!Aux2) Aux2 = static_cast<uint8_t*>(calloc(kAuxBufferBytes, 1));
        if (!screenBuffer) allocateScreenBuffer();

        dataFolderPath = folder.str() + "/";
        folder.write("LISTBODY.PAK", fx::makePak({{.bytes = fx::makeBody(figureBody())}}));
        bodyHqrCache = createDecodedHqrCache("LISTBODY", 37000);
        body = bodyHqrCache->getBody(0);

        // One room, one view with three masks whose zones hold every actor.
        rooms.assign(1, Room{});
        currentRoom = 0;
        CameraView view;
        view.room = 0;
        view.maskZones = {{{-1000, -1000, 1000, 1000}}, {{-1000, -1000, 1000, 1000}}, {{-1000, -1000, 1000, 1000}}};
        camera.views = {view};
        roomCameras = {&camera};
        currentCamera = 0;
        for (int m = 0; m < 3; ++m) {
            const std::vector<uint8_t> p = maskPicture(40 * m, 20, 40 * m + 120, 160);
            buildMaskTexture(p.data(), 0, m, 0, 40 * m, 20, 40 * m + 120, 160);
        }

        setCameraAngles(40, 0, 0);
        setCameraPosition(0, -1500, -9000);
        setProjection(160, 100, 0, 300, 250);
        for (int i = 0; i < kBodies; ++i) {
            Actor& a = actorTable[i];
            a = Actor{};
            a.worldObjIndex = int16_t(i);
            a.BODY = 0;
            a.ROOM = 0;
            a.worldX = a.roomX = int16_t((i % 10) * 900 - 4500);
            a.worldZ = a.roomZ = int16_t((i / 10) * 900 - 2000);
            a.BETA = int16_t(i * 37);
            a.ZV = {a.worldX - 200, a.worldX + 200, -1800, 0, a.worldZ - 200, a.worldZ + 200};
        }
    }

    void listActors()
    {
        for (int i = 0; i < kBodies; ++i) drawList[i] = kBodies - 1 - i;
        drawListCount = kBodies;
    }
};

Scene& scene()
{
    static Scene s;
    return s;
}

double msSince(std::chrono::steady_clock::time_point t)
{
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t).count();
}

void BM_DrawScene50Bodies(benchmark::State& state)
{
    Scene& s = scene();
    if (!requireWork(state, s.renderer.ok() && s.body != nullptr, "the renderer or the body did not start"))
        return;
    double transformMs = 0, sortMs = 0, drawMs = 0, draws = 0, maskDraws = 0;
    int64_t framesWithoutDraws = 0;
    for (auto _ : state) {
        beginRenderFrame();
        auto t0 = std::chrono::steady_clock::now();
        for (int i = 0; i < kBodies; ++i) {
            const Actor& a = actorTable[i];
            transformModelOnly(a.worldX, a.worldY, a.worldZ, a.ALPHA, a.BETA, a.GAMMA, s.body);
        }
        transformMs += msSince(t0);
        s.listActors();
        auto t1 = std::chrono::steady_clock::now();
        sortDrawOrder();
        sortMs += msSince(t1);
        auto t2 = std::chrono::steady_clock::now();
        drawScene(0);
        flushBatches();
        drawMs += msSince(t2);
        state.PauseTiming();
        bgfx::frame();
        int frameDraws = 0, frameMaskDraws = 0;
        for (const auto& e : bgfx::noop::takeEvents()) {
            if (e.kind != bgfx::noop::Event::Draw) continue;
            ++frameDraws;
            if (e.state == kStateMask) ++frameMaskDraws;
        }
        draws += frameDraws;
        maskDraws += frameMaskDraws;
        framesWithoutDraws += frameDraws == 0 || frameMaskDraws == 0;
        state.ResumeTiming();
    }
    requireWork(state, framesWithoutDraws == 0,
                std::to_string(framesWithoutDraws) + " frames recorded no body or mask draw");
    const double n = double(state.iterations());
    state.counters["draws"] = draws / n;
    state.counters["mask_draws"] = maskDraws / n;
    state.counters["transform_ms"] = transformMs / n;
    state.counters["sort_ms"] = sortMs / n;
    // drawScene transforms every body again; the rest is the flush, masks
    // and submits.
    state.counters["flush_ms"] = (drawMs - transformMs) / n;
    state.counters["frame_share"] = (sortMs + drawMs) / n / kFrameMs;
}
BENCHMARK(BM_DrawScene50Bodies)->Unit(benchmark::kMillisecond);

void BM_BuildMask(benchmark::State& state)
{
    if (!requireWork(state, scene().renderer.ok(), "the renderer did not start"))
        return;
    const std::vector<uint8_t> p = maskPicture(10, 10, 300, 190);
    int64_t built = 0;
    for (auto _ : state) {
        buildMaskTexture(p.data(), 1, 0, 0, 10, 10, 300, 190);
        state.PauseTiming();
        bgfx::frame();
        for (const auto& e : bgfx::noop::takeEvents())
            built += e.kind == bgfx::noop::Event::CreateTexture;
        state.ResumeTiming();
    }
    requireWork(state, built >= state.iterations(), "a mask texture was not created");
}
BENCHMARK(BM_BuildMask)->Unit(benchmark::kMillisecond);

} // namespace
