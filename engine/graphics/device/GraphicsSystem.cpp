#include "engine/graphics/device/GraphicsSystem.h"

#include <algorithm>

#include "engine/foundation/core/Log.h"
#include "engine/foundation/os/Window.h"
#include "engine/foundation/os/WindowHandle.h"
#include "engine/graphics/device/BlendState.h"
#include "engine/graphics/device/ConstantBuffer.h"
#include "engine/graphics/device/DepthState.h"
#include "engine/graphics/device/FragmentShader.h"
#include "engine/graphics/device/IndexBuffer.h"
#include "engine/graphics/device/RasterState.h"
#include "engine/graphics/device/RenderTarget.h"
#include "engine/graphics/device/SamplerState.h"
#include "engine/graphics/device/Texture.h"
#include "engine/graphics/device/VertexBuffer.h"
#include "engine/graphics/device/VertexFormat.h"
#include "engine/graphics/device/VertexShader.h"
#include "platform/gpu/Report.h"

namespace Talvek {

namespace {

constexpr int FeatureLevel11 = 0xb000;

unsigned whole(float value) {
    return value > 0.0f ? unsigned(value) : 0u;
}

}  // namespace

GraphicsSystem::~GraphicsSystem() {
    Shutdown();
}

bool GraphicsSystem::Startup(Window& window) {
    return Startup(window.Handle());
}

bool GraphicsSystem::Startup(void*& handle) {
    auto* record = static_cast<WindowHandle*>(handle);
    if (record == nullptr || record->native == nullptr) {
        Log::Error("graphics start-up without a window");
        return false;
    }
    Gpu::SetReporter([](const std::string& line) { Log::Error("%s", line.c_str()); });
    if (!device_.Startup(record->native, whole(size_.x), whole(size_.y))) {
        return false;
    }
    featureLevel_ = FeatureLevel11;
    depth_ = createDepth_(size_);
    if (depth_ == nullptr) {
        Shutdown();
        return false;
    }
    BindBackBuffer_();
    if (fullscreen_) {
        switchResolution_(size_);
    }
    return true;
}

void GraphicsSystem::Shutdown() {
    if (!device_.Running()) {
        return;
    }
    device_.DestroyTexture(depth_);
    device_.Shutdown();
    featureLevel_ = 0;
}

Gpu::Texture* GraphicsSystem::createDepth_(const Vector2& size) {
    Gpu::TextureDesc desc;
    desc.width = std::max(1u, whole(size.x));
    desc.height = std::max(1u, whole(size.y));
    desc.format = Gpu::FormatD24UnormS8Uint;
    desc.bind = Gpu::BindDepthStencil | Gpu::BindShaderResource;
    return device_.CreateTexture(desc, nullptr);
}

void GraphicsSystem::BindBackBuffer_() {
    Gpu::Texture* back = device_.BackBuffer();
    BindOutputs_(1, &back, depth_, size_);
}

void GraphicsSystem::BindOutputs_(unsigned count, Gpu::Texture* const* colour, Gpu::Texture* depth,
                                  const Vector2& size) {
    device_.SetRenderTargets(count, colour, depth);
    device_.SetViewport(0, 0, size.x, size.y, 0, 1);
}

void GraphicsSystem::Clear(const Color& color, bool depth) {
    const float rgba[4] = {color.r, color.g, color.b, color.a};
    device_.ClearRenderTarget(device_.BackBuffer(), rgba);
    if (depth) {
        device_.ClearDepthStencil(depth_, 1.0f, 0);
    }
}

void GraphicsSystem::Swap() {
    device_.Present(vsync_ ? 1 : 0);
}

void GraphicsSystem::resizeBuffers_(const Vector2& size) {
    device_.ResizeBackBuffer(std::max(1u, whole(size.x)), std::max(1u, whole(size.y)));
    device_.DestroyTexture(depth_);
    depth_ = createDepth_(size);
    std::vector<RenderTarget*> targets;
    {
        std::lock_guard lock(targetsMutex_);
        targets = renderTargets_;
    }
    for (RenderTarget* target : targets) {
        target->Reload_(size);
    }
    // The output pointed at the released back buffer; it points at the new one now.
    Gpu::Texture* back = device_.BackBuffer();
    BindOutputs_(1, &back, depth_, size);
}

void GraphicsSystem::switchResolution_(const Vector2& size) {
    device_.SetDisplayMode(whole(size.x), whole(size.y));
}

void GraphicsSystem::ApplyChanges() {
    if (requestedSize_.x != size_.x || requestedSize_.y != size_.y) {
        resizeBuffers_(requestedSize_);
        if (fullscreen_) {
            switchResolution_(requestedSize_);
        }
        size_ = requestedSize_;
    }
    if (requestedFullscreen_ != fullscreen_) {
        if (requestedFullscreen_) {
            switchResolution_(size_);
        } else {
            device_.RestoreDisplayMode();
        }
        fullscreen_ = requestedFullscreen_;
    }
}

void GraphicsSystem::DisplayResolutions(std::vector<Vector2>& out) {
    CollapseResolutions_(device_.DisplayModes(), out);
}

void GraphicsSystem::CollapseResolutions_(const std::vector<Gpu::DisplayMode>& modes, std::vector<Vector2>& out) {
    out.clear();
    for (const Gpu::DisplayMode& mode : modes) {
        const Vector2 size(float(mode.width), float(mode.height));
        if (!out.empty()) {
            const Vector2 step(size.x - out.back().x, size.y - out.back().y);
            if (step.LengthSquared() < 0.0001f) {
                continue;
            }
        }
        out.push_back(size);
    }
}

void GraphicsSystem::Draw(VertexFormat* format, unsigned topology, unsigned vertexCount, unsigned startVertex) {
    device_.SetInputLayout(format != nullptr ? format->Layout_() : nullptr);
    device_.SetTopology(topology);
    device_.Draw(vertexCount, startVertex);
}

void GraphicsSystem::DrawIndexed(VertexFormat* format, unsigned topology, unsigned indexCount,
                                 unsigned startIndex, unsigned baseVertex) {
    device_.SetInputLayout(format != nullptr ? format->Layout_() : nullptr);
    device_.SetTopology(topology);
    device_.DrawIndexed(indexCount, startIndex, int(baseVertex));
}

void GraphicsSystem::CreateVertexFormat(VertexFormat*& format) {
    format = new VertexFormat(this);
}

void GraphicsSystem::DestroyVertexFormat(VertexFormat*& format) {
    if (format != nullptr) {
        format->Clear();
    }
    delete format;
    format = nullptr;
}

void GraphicsSystem::CreateVertexBuffer(VertexBuffer*& buffer) {
    buffer = new VertexBuffer(this);
}

void GraphicsSystem::DestroyVertexBuffer(VertexBuffer*& buffer) {
    delete buffer;
    buffer = nullptr;
}

void GraphicsSystem::CreateIndexBuffer(IndexBuffer*& buffer) {
    buffer = new IndexBuffer(this);
}

void GraphicsSystem::DestroyIndexBuffer(IndexBuffer*& buffer) {
    delete buffer;
    buffer = nullptr;
}

void GraphicsSystem::CreateVertexShader(VertexShader*& shader) {
    shader = new VertexShader(this);
}

void GraphicsSystem::DestroyVertexShader(VertexShader*& shader) {
    delete shader;
    shader = nullptr;
}

void GraphicsSystem::CreateFragmentShader(FragmentShader*& shader) {
    shader = new FragmentShader(this);
}

void GraphicsSystem::DestroyFragmentShader(FragmentShader*& shader) {
    delete shader;
    shader = nullptr;
}

void GraphicsSystem::CreateConstantBuffer(ConstantBuffer*& buffer) {
    buffer = new ConstantBuffer(this);
}

void GraphicsSystem::DestroyConstantBuffer(ConstantBuffer*& buffer) {
    delete buffer;
    buffer = nullptr;
}

void GraphicsSystem::CreateTexture(Texture*& texture) {
    texture = new Texture(this);
}

void GraphicsSystem::DestroyTexture(Texture*& texture) {
    delete texture;
    texture = nullptr;
}

void GraphicsSystem::CreateRenderTarget(RenderTarget*& target) {
    target = new RenderTarget(this);
    std::lock_guard lock(targetsMutex_);
    renderTargets_.push_back(target);
}

void GraphicsSystem::DestroyRenderTarget(RenderTarget*& target) {
    {
        std::lock_guard lock(targetsMutex_);
        auto found = std::find(renderTargets_.begin(), renderTargets_.end(), target);
        if (found != renderTargets_.end()) {
            renderTargets_.erase(found);
        }
    }
    delete target;
    target = nullptr;
}

void GraphicsSystem::CreateRasterState(RasterState*& state) {
    state = new RasterState(this);
}

void GraphicsSystem::DestroyRasterState(RasterState*& state) {
    delete state;
    state = nullptr;
}

void GraphicsSystem::CreateBlendState(BlendState*& state) {
    state = new BlendState(this);
}

void GraphicsSystem::DestroyBlendState(BlendState*& state) {
    delete state;
    state = nullptr;
}

void GraphicsSystem::CreateDepthState(DepthState*& state) {
    state = new DepthState(this);
}

void GraphicsSystem::DestroyDepthState(DepthState*& state) {
    delete state;
    state = nullptr;
}

void GraphicsSystem::CreateSamplerState(SamplerState*& state) {
    state = new SamplerState(this);
}

void GraphicsSystem::DestroySamplerState(SamplerState*& state) {
    delete state;
    state = nullptr;
}

}  // namespace Talvek
