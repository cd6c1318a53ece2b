// What the first level's frame costs at 1280x720 on the software renderer, as the game runs
// it: one device, the real game with the baked first level, fixed 1/60 s frames through the
// handshake (Synchronize, which finishes the pool's tasks, then DrawFrame). One benchmark
// iteration is one frame; its counters give, per frame, the update thread's time, the main
// thread's wait at the handshake, its draw submission (DrawFrame without waiting for the
// device), and then, over further frames drawn with the chain's pass clock, each compositor
// pass on its own (the device waited for before and after it). Beside each pass runs its
// floor: bare shaders that take the same texture samples and write targets of the same sizes
// and formats, one full-screen quad per draw of the pass. "<pass>/floor" is the pass against
// its floor. Run with --benchmark_repetitions=3 for medians.
#include <benchmark/benchmark.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "bench/RunningGame.h"
#include "engine/app/Game.h"
#include "engine/graphics/device/GraphicsSystem.h"
#include "engine/graphics/render/Camera.h"
#include "engine/graphics/render/CompositorBase.h"
#include "engine/graphics/render/CompositorChain.h"
#include "engine/graphics/render/RenderQueue.h"
#include "game/app/StateGame.h"

namespace Quillmoor {
namespace {

using Clock = std::chrono::steady_clock;

constexpr float Width = 1280;
constexpr float Height = 720;
constexpr const char* FirstLevel = "Data/Worlds/healthy-level-1_v02.wld.bin";
constexpr uint64_t TicksPerSecond = 960;
constexpr uint64_t TicksPerFrame = TicksPerSecond / 60;
// Frames played before measuring: the level wakes, its resources finish loading, the shaders
// are built and the adaptation settles.
constexpr int WarmFrames = 90;
constexpr int FramesPerRun = 60;
constexpr int TimedPassFrames = 20;

double seconds(Clock::time_point from) { return std::chrono::duration<double>(Clock::now() - from).count(); }

// The game's one state, timed: every call goes to StateGame; the update's wall time is kept
// for the main thread, which reads it at the handshake (the update thread waits there).
class TimedState : public Talvek::GameState {
public:
    void OnEnter() override { StateGame::Instance().OnEnter(); }
    void OnExit() override { StateGame::Instance().OnExit(); }
    void OnLoad() override { StateGame::Instance().OnLoad(); }
    void OnUnload() override { StateGame::Instance().OnUnload(); }
    void OnInit() override { StateGame::Instance().OnInit(); }
    void OnDeinit() override { StateGame::Instance().OnDeinit(); }
    void OnUpdate(float dt) override {
        const Clock::time_point start = Clock::now();
        StateGame::Instance().OnUpdate(dt);
        lastUpdate_.store(seconds(start));
    }
    double LastUpdate() const { return lastUpdate_.load(); }

private:
    std::atomic<double> lastUpdate_{0.0};
};

// The fixed clock moves at the handshake, while the update thread waits.
std::atomic<uint64_t> fixedNow{1};
uint64_t fixedClock() { return fixedNow.load(); }
struct Ticker {
    void Tick(void*) { fixedNow += TicksPerFrame; }
};

// Seconds per pass name, summed over the frames drawn with the pass clock.
std::map<std::string, double>& passTimes() {
    static std::map<std::string, double> times;
    return times;
}
std::map<const Talvek::CompositorBase*, std::string>& passNames() {
    static std::map<const Talvek::CompositorBase*, std::string> names;
    return names;
}
void clockPass(const Talvek::CompositorBase* pass, double taken) {
    auto found = passNames().find(pass);
    if (found != passNames().end()) {
        passTimes()[found->second] += taken;
    }
}

// DXGI format numbers of the targets the passes read and write.
constexpr unsigned RGBA16F = Talvek::Gpu::FormatRGBA16Float, RGBA8 = Talvek::Gpu::FormatRGBA8Unorm,
                   R32F = Talvek::Gpu::FormatR32Float;

struct Extent {
    unsigned width, height, format;
};
constexpr Extent Screen16{1280, 720, RGBA16F};
constexpr Extent Screen8{1280, 720, RGBA8};
constexpr Extent ScreenR32{1280, 720, R32F};
constexpr Extent Square(unsigned size, unsigned format) { return {size, size, format}; }

// One full-screen draw of a pass: what it writes, what it reads and how many samples it takes.
struct FloorDraw {
    Extent target;
    std::vector<Extent> inputs;
    unsigned samples;
};

// The draws of each pass as its shaders take them on the first level (fixed sizes where the
// pass fixes them, the screen elsewhere). Light volumes that cover part of the screen (the
// level's point, box and projector lights) are left out of the lighting floor, which keeps
// only its full-screen draws.
const std::vector<std::pair<std::string, std::vector<FloorDraw>>>& floorPasses() {
    static const std::vector<std::pair<std::string, std::vector<FloorDraw>>> passes = [] {
        std::vector<std::pair<std::string, std::vector<FloorDraw>>> out;
        // The directional light (normal, albedo), ambient and albedo, one shadow source (depth
        // and its 1024 x 1024 map), luminance.
        out.push_back({"Lighting",
                       {{Screen16, {Screen8, Screen8}, 2},
                        {Screen16, {Screen8}, 1},
                        {Screen16, {ScreenR32, Square(1024, R32F)}, 2},
                        {Screen16, {Screen8}, 1}}});
        // Occlusion (the depth, the normal, 18 kernel taps of the depth), its 4 x 4 blur, the
        // combine.
        out.push_back({"SSAO",
                       {{Square(1024, R32F), {ScreenR32, Screen8}, 20},
                        {Square(1024, R32F), {Square(1024, R32F)}, 16},
                        {Screen16, {Screen16, Square(1024, R32F)}, 2}}});
        out.push_back({"Fog", {{Screen16, {Screen16, ScreenR32}, 2}}});
        out.push_back({"MotionBlur", {{Screen16, {Screen16, ScreenR32}, 9}}});
        out.push_back({"Forward", {{Screen16, {Screen16, Screen8}, 2}}});
        std::vector<FloorDraw> hdr;
        hdr.push_back({Square(128, R32F), {Screen16}, 1});
        for (unsigned size : {32u, 8u, 2u}) {
            hdr.push_back({Square(size, R32F), {Square(size * 4, R32F)}, 1});
        }
        hdr.push_back({Square(2, R32F), {Square(2, R32F), Square(2, R32F)}, 2});
        hdr.push_back({Screen8, {Screen16, Square(2, R32F)}, 2});
        hdr.push_back({Square(128, RGBA8), {Screen8}, 1});
        hdr.push_back({Square(128, RGBA8), {Square(128, RGBA8)}, 1});
        for (unsigned size : {64u, 32u, 16u}) {
            hdr.push_back({Square(size, RGBA8), {Square(size * 2, RGBA8)}, 1});
        }
        for (unsigned size : {128u, 64u, 32u, 16u}) {
            hdr.push_back({Square(size, RGBA8), {Square(size, RGBA8)}, 9});
            hdr.push_back({Square(size, RGBA8), {Square(size, RGBA8)}, 9});
        }
        hdr.push_back({Screen16,
                       {Square(128, RGBA8), Square(64, RGBA8), Square(32, RGBA8), Square(16, RGBA8), Screen16},
                       5});
        hdr.push_back({Screen16, {Screen8}, 1});
        hdr.push_back({Screen16, {Screen16}, 1});
        out.push_back({"HDR", hdr});
        return out;
    }();
    return passes;
}

// The floors' shaders and targets, made on the game's device and freed with it.
class Floors {
public:
    explicit Floors(Talvek::Gpu::Device& device) : device_(device) {
        const std::string vertex =
            "#version 450\n"
            "out gl_PerVertex { vec4 gl_Position; };\n"
            "layout(location = 0) out vec2 uv;\n"
            "void main() {\n"
            "    vec2 p = vec2(gl_VertexID & 1, gl_VertexID >> 1);\n"
            "    uv = vec2(p.x, 1.0 - p.y);\n"
            "    gl_Position = vec4(p * 2.0 - 1.0, 0.0, 1.0);\n"
            "}\n";
        vertex_ = device_.CreateShader(Talvek::Gpu::Stage::Vertex, vertex.data(), vertex.size(), "floor.vs");
        Talvek::Gpu::RasterDesc raster;
        raster.cullMode = 1;   // none: the strip's winding does not matter
        raster_ = device_.CreateRasterState(raster);
        Talvek::Gpu::DepthDesc depth;
        depth.depthEnable = false;
        depth.depthWrite = false;
        depth_ = device_.CreateDepthState(depth);
        sampler_ = device_.CreateSampler(Talvek::Gpu::SamplerDesc{});
        for (const auto& [name, draws] : floorPasses()) {
            for (const FloorDraw& draw : draws) {
                Draw made;
                made.target = texture_(draw.target, true);
                for (const Extent& input : draw.inputs) {
                    made.inputs.push_back(texture_(input, false));
                }
                made.shader = fragment_(draw);
                made.viewport = draw.target;
                passes_[name].push_back(made);
            }
        }
    }
    ~Floors() {
        for (auto& [key, texture] : textures_) {
            device_.DestroyTexture(texture);
        }
        for (auto& [key, shader] : fragments_) {
            device_.DestroyShader(shader);
        }
        device_.DestroyShader(vertex_);
        device_.DestroyRasterState(raster_);
        device_.DestroyDepthState(depth_);
        device_.DestroySampler(sampler_);
    }
    Floors(const Floors&) = delete;
    Floors& operator=(const Floors&) = delete;

    // The seconds one round of the pass's floor takes, the device waited for on both sides.
    double Time(const std::string& pass) {
        device_.Finish();
        const Clock::time_point start = Clock::now();
        for (const Draw& draw : passes_[pass]) {
            device_.SetRenderTargets(1, &draw.target, nullptr);
            device_.SetViewport(0, 0, float(draw.viewport.width), float(draw.viewport.height), 0, 1);
            device_.SetInputLayout(nullptr);
            device_.SetTopology(TriangleStrip);
            device_.SetShader(Talvek::Gpu::Stage::Vertex, vertex_);
            device_.SetShader(Talvek::Gpu::Stage::Fragment, draw.shader);
            device_.SetTextures(Talvek::Gpu::Stage::Fragment, 0, unsigned(draw.inputs.size()), draw.inputs.data());
            std::vector<Talvek::Gpu::Sampler*> samplers(draw.inputs.size(), sampler_);
            device_.SetSamplers(Talvek::Gpu::Stage::Fragment, 0, unsigned(samplers.size()), samplers.data());
            device_.SetRasterState(raster_);
            device_.SetBlendState(nullptr, nullptr);
            device_.SetDepthState(depth_);
            device_.Draw(4, 0);
        }
        device_.Finish();
        return seconds(start);
    }

private:
    static constexpr unsigned TriangleStrip = 5;
    struct Draw {
        Talvek::Gpu::Texture* target = nullptr;
        std::vector<Talvek::Gpu::Texture*> inputs;
        Talvek::Gpu::Shader* shader = nullptr;
        Extent viewport{};
    };

    // One texture per extent and use; the floor's own targets are never read by it.
    Talvek::Gpu::Texture* texture_(const Extent& extent, bool target) {
        const std::string key = std::to_string(extent.width) + "x" + std::to_string(extent.height) + ":" +
                                std::to_string(extent.format) + (target ? ":out" : ":in");
        Talvek::Gpu::Texture*& texture = textures_[key];
        if (texture == nullptr) {
            Talvek::Gpu::TextureDesc desc;
            desc.width = extent.width;
            desc.height = extent.height;
            desc.format = extent.format;
            desc.bind = Talvek::Gpu::BindShaderResource | Talvek::Gpu::BindRenderTarget;
            texture = device_.CreateTexture(desc, nullptr);
        }
        return texture;
    }
    // A fragment shader that takes the samples spread over its inputs, each at its own offset,
    // and writes their sum.
    Talvek::Gpu::Shader* fragment_(const FloorDraw& draw) {
        const std::string key = std::to_string(draw.inputs.size()) + "/" + std::to_string(draw.samples);
        Talvek::Gpu::Shader*& shader = fragments_[key];
        if (shader == nullptr) {
            std::string source = "#version 450\n";
            for (size_t i = 0; i < draw.inputs.size(); ++i) {
                source += "layout(binding = " + std::to_string(i) + ") uniform sampler2D t" + std::to_string(i) + ";\n";
            }
            source += "layout(location = 0) in vec2 uv;\nlayout(location = 0) out vec4 result;\n"
                      "void main() {\n    vec4 sum = vec4(0.0);\n";
            for (unsigned s = 0; s < draw.samples; ++s) {
                source += "    sum += texture(t" + std::to_string(s % draw.inputs.size()) + ", uv + vec2(" +
                          std::to_string(0.001 * s) + ", " + std::to_string(0.0007 * s) + "));\n";
            }
            source += "    result = sum;\n}\n";
            shader = device_.CreateShader(Talvek::Gpu::Stage::Fragment, source.data(), source.size(), "floor" + key);
        }
        return shader;
    }

    Talvek::Gpu::Device& device_;
    Talvek::Gpu::Shader* vertex_ = nullptr;
    Talvek::Gpu::RasterState* raster_ = nullptr;
    Talvek::Gpu::DepthState* depth_ = nullptr;
    Talvek::Gpu::Sampler* sampler_ = nullptr;
    std::map<std::string, Talvek::Gpu::Texture*> textures_;
    std::map<std::string, Talvek::Gpu::Shader*> fragments_;
    std::map<std::string, std::vector<Draw>> passes_;
};

// The first level, played in fixed frames, whole frame by whole frame.
void BM_FirstLevelFrame(benchmark::State& state) {
    Talvek::Game& game = Talvek::Game::Instance();
    game.TestClock(&fixedClock, TicksPerSecond);
    TimedState timed;
    Ticker ticker;
    {
        RunningGame running(&timed, FirstLevel, Width, Height);
        if (!running.Ok()) {
            state.SkipWithError("the game did not start");
            game.TestClock(nullptr, 0);
            return;
        }
        game.SyncPoint().AddSyncFunc(Talvek::SyncPoint::Function::FromMethod<Ticker, &Ticker::Tick>(&ticker));
        for (int i = 0; i < WarmFrames; ++i) {
            game.Update();
        }

        double update = 0, wait = 0, draw = 0;
        for (auto _ : state) {
            const Clock::time_point seam = Clock::now();
            game.SyncPoint().Synchronize();
            wait += seconds(seam);
            update += timed.LastUpdate();   // the frame the handshake just closed
            const Clock::time_point drawn = Clock::now();
            game.DrawFrame();
            draw += seconds(drawn);
        }
        const double frames = double(state.iterations());
        state.counters["update_ms"] = 1000 * update / frames;
        state.counters["seam_wait_ms"] = 1000 * wait / frames;
        state.counters["draw_ms"] = 1000 * draw / frames;

        // Each pass on its own: the main camera's chain under the pass clock.
        passTimes().clear();
        passNames().clear();
        for (unsigned id : game.RenderQueue()->CamerasOrdered()) {
            Talvek::Camera* camera = game.RenderQueue()->Camera(id);
            Talvek::CompositorChain* chain = camera != nullptr ? camera->CompositorChain() : nullptr;
            if (chain != nullptr) {
                for (const auto& [name, pass] : floorPasses()) {
                    if (Talvek::CompositorBase* compositor = chain->GetCompositor(name)) {
                        passNames()[compositor] = name;
                    }
                }
            }
        }
        // The passes and their floors take turns, frame by frame, so that a change in the
        // machine's load weighs on both alike.
        Floors floors(*game.GraphicsSystem()->Device_());
        for (const auto& [name, draws] : floorPasses()) {
            (void)floors.Time(name);   // the floor's shaders are built on their first draw
        }
        std::map<std::string, double> floorTimes;
        for (int i = 0; i < TimedPassFrames; ++i) {
            Talvek::CompositorChain::TimePasses(&clockPass);
            game.Update();
            Talvek::CompositorChain::TimePasses(nullptr);
            for (const auto& [name, draws] : floorPasses()) {
                floorTimes[name] += floors.Time(name);
            }
        }
        for (const auto& [name, draws] : floorPasses()) {
            const double pass = passTimes()[name] / TimedPassFrames;
            const double floor = floorTimes[name] / TimedPassFrames;
            state.counters[name + "_ms"] = 1000 * pass;
            state.counters[name + "_floor_ms"] = 1000 * floor;
            state.counters[name + "/floor"] = floor > 0 ? pass / floor : 0;
        }
        state.counters["fps"] = frames / (wait + draw);
    }
    game.TestClock(nullptr, 0);
}
BENCHMARK(BM_FirstLevelFrame)->Iterations(FramesPerRun)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
}  // namespace Quillmoor
