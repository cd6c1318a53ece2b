// Costs of the GPU layer on the software renderer at 1280x720: a full-screen textured pass,
// 10,000 small draws with a state change between each two (through the layer and through
// bare GL calls that do the same), and reading the back buffer back.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "platform/gpu/Device.h"
#include "tests/support/HiddenWindow.h"

namespace {

using namespace Talvek::Gpu;

constexpr unsigned Width = 1280;
constexpr unsigned Height = 720;
constexpr int SmallDraws = 10000;

const char* kVertexShader = R"(#version 450
layout(location = 0) in vec3 position;
layout(location = 6) in vec2 uv;
layout(location = 0) out vec2 vUV;
out gl_PerVertex { vec4 gl_Position; };
void main() { gl_Position = vec4(position, 1.0); vUV = uv; }
)";

const char* kFragmentShader = R"(#version 450
layout(binding = 0) uniform sampler2D image;
layout(location = 0) in vec2 vUV;
layout(location = 0) out vec4 result;
void main() { result = texture(image, vUV); }
)";

struct Vertex {
    float x, y, z, u, v;
};

// One device on a hidden 1280x720 window, with a textured full-screen strip and a tiny quad.
struct Scene {
    Scene() {
        // Without a device there is nothing to measure.
        if (!window.Open() || !device.Startup(window.Native(), Width, Height)) {
            std::fprintf(stderr, "graphics bench: no window or no graphics device\n");
            std::abort();
        }
        vs = device.CreateShader(Stage::Vertex, kVertexShader, std::strlen(kVertexShader), "bench.vs");
        fs = device.CreateShader(Stage::Fragment, kFragmentShader, std::strlen(kFragmentShader), "bench.fs");
        const InputElement elements[] = {{SemanticPosition, 0, FormatRGB32Float}, {SemanticTexcoord, 0, FormatRG32Float}};
        layout = device.CreateInputLayout(elements, 2);
        const Vertex strip[4] = {{-1, 1, 0.5f, 0, 0}, {1, 1, 0.5f, 1, 0}, {-1, -1, 0.5f, 0, 1}, {1, -1, 0.5f, 1, 1}};
        fullScreen = device.CreateBuffer(BindVertexBuffer, sizeof strip, strip, false);
        const Vertex tiny[4] = {{-0.01f, 0.01f, 0.5f, 0, 0}, {0.01f, 0.01f, 0.5f, 1, 0},
                                {-0.01f, -0.01f, 0.5f, 0, 1}, {0.01f, -0.01f, 0.5f, 1, 1}};
        small = device.CreateBuffer(BindVertexBuffer, sizeof tiny, tiny, false);
        std::vector<uint8_t> texels(256 * 256 * 4);
        for (size_t i = 0; i < texels.size(); ++i) {
            texels[i] = uint8_t(i * 7);
        }
        TextureDesc desc;
        desc.width = desc.height = 256;
        const SubresourceData data{texels.data(), 256 * 4, 0};
        texture = device.CreateTexture(desc, &data);
        sampler = device.CreateSampler(SamplerDesc{});
        RasterDesc raster;
        raster.cullMode = 1;
        twoSided = device.CreateRasterState(raster);
        BlendDesc blend;
        blend.targets[0] = {true, 5, 6, 1, 5, 2, 1, 15};
        blending = device.CreateBlendState(blend);
        opaque = device.CreateBlendState(BlendDesc{});
        DepthDesc depth;
        depth.depthEnable = false;
        noDepth = device.CreateDepthState(depth);
    }

    ~Scene() {
        device.DestroyBlendState(blending);
        device.DestroyBlendState(opaque);
        device.DestroyDepthState(noDepth);
        device.DestroyRasterState(twoSided);
        device.DestroySampler(sampler);
        device.DestroyTexture(texture);
        device.DestroyBuffer(small);
        device.DestroyBuffer(fullScreen);
        device.DestroyInputLayout(layout);
        device.DestroyShader(vs);
        device.DestroyShader(fs);
        device.Shutdown();
    }

    void Bind(Buffer* vertices) {
        Texture* back = device.BackBuffer();
        device.SetRenderTargets(1, &back, nullptr);
        device.SetViewport(0, 0, Width, Height, 0, 1);
        device.SetRasterState(twoSided);
        device.SetDepthState(noDepth);
        device.SetShader(Stage::Vertex, vs);
        device.SetShader(Stage::Fragment, fs);
        device.SetTextures(Stage::Fragment, 0, 1, &texture);
        device.SetSamplers(Stage::Fragment, 0, 1, &sampler);
        device.SetInputLayout(layout);
        device.SetTopology(5);
        device.SetVertexBuffer(vertices, sizeof(Vertex), 0);
    }

    Talvek::Test::HiddenWindow window{Width, Height, "bench"};
    Device device;
    Shader* vs = nullptr;
    Shader* fs = nullptr;
    InputLayout* layout = nullptr;
    Buffer* fullScreen = nullptr;
    Buffer* small = nullptr;
    Texture* texture = nullptr;
    Sampler* sampler = nullptr;
    RasterState* twoSided = nullptr;
    BlendState* blending = nullptr;
    BlendState* opaque = nullptr;
    DepthState* noDepth = nullptr;
};

Scene& scene() {
    static Scene instance;
    return instance;
}

void BM_FullScreenTexturedPass(benchmark::State& state) {
    Scene& s = scene();
    s.Bind(s.fullScreen);
    s.device.SetBlendState(s.opaque, nullptr);
    for (auto _ : state) {
        s.device.Draw(4, 0);
        s.device.Finish();
    }
}
BENCHMARK(BM_FullScreenTexturedPass)->Unit(benchmark::kMillisecond);

void BM_SmallDrawsWithStateChangesLayer(benchmark::State& state) {
    Scene& s = scene();
    s.Bind(s.small);
    for (auto _ : state) {
        for (int i = 0; i < SmallDraws; ++i) {
            s.device.SetBlendState((i & 1) != 0 ? s.blending : s.opaque, nullptr);
            s.device.SetVertexBuffer(s.small, sizeof(Vertex), 0);
            s.device.Draw(4, 0);
        }
        s.device.Finish();
    }
    state.SetItemsProcessed(state.iterations() * SmallDraws);
}
BENCHMARK(BM_SmallDrawsWithStateChangesLayer)->Unit(benchmark::kMillisecond);

// The same draws issued straight to GL: the state the layer has bound stays, and each
// draw switches blending the way a hand-written renderer would.
void BM_SmallDrawsWithStateChangesBareGL(benchmark::State& state) {
    Scene& s = scene();
    s.Bind(s.small);
    s.device.Draw(4, 0);   // binds the vertex array and buffer once
    for (auto _ : state) {
        for (int i = 0; i < SmallDraws; ++i) {
            if ((i & 1) != 0) {
                glEnable(GL_BLEND);
                glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_SRC_ALPHA, GL_ONE);
                glBlendEquationSeparate(GL_FUNC_ADD, GL_FUNC_ADD);
            } else {
                glDisable(GL_BLEND);
            }
            glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
        }
        glFinish();
    }
    state.SetItemsProcessed(state.iterations() * SmallDraws);
}
BENCHMARK(BM_SmallDrawsWithStateChangesBareGL)->Unit(benchmark::kMillisecond);

void BM_ReadBack1280x720(benchmark::State& state) {
    Scene& s = scene();
    std::vector<uint8_t> pixels;
    for (auto _ : state) {
        if (!s.device.ReadLevel(s.device.BackBuffer(), 0, pixels)) {
            state.SkipWithError("the back buffer could not be read");
            break;
        }
        benchmark::DoNotOptimize(pixels.data());
    }
    state.SetBytesProcessed(state.iterations() * int64_t(Width) * Height * 4);
}
BENCHMARK(BM_ReadBack1280x720)->Unit(benchmark::kMillisecond);

}  // namespace
