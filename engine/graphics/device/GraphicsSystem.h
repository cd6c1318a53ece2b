// The graphics device on our GPU layer (OpenGL 4.5 core through SDL's context): owns the
// layer's device, the back buffer and the shared D24S8 depth texture that render targets
// may also draw with, and the list of render targets, so that screen-sized ones follow
// the back buffer when its size changes.
//
// Threads: the frame, ApplyChanges and DisplayResolutions run on the main thread; the
// Create and Destroy pairs and the objects' Init and Deinit also work on other threads.
#pragma once

#include <mutex>
#include <vector>

#include "engine/graphics/device/GraphicsSystemBase.h"
#include "platform/gpu/Device.h"

namespace Talvek {

class GraphicsSystem final : public GraphicsSystemBase {
public:
    GraphicsSystem() = default;
    ~GraphicsSystem();

    [[nodiscard]] bool Startup(void*& handle) override;
    [[nodiscard]] bool Startup(Window& window) override;
    // Releases the depth texture, the back buffer and the device.
    void Shutdown() override;
    void Begin() override {}
    void Clear(const Color& color, bool depth) override;
    void End() override {}
    void Swap() override;
    void ApplyChanges() override;
    void DisplayResolutions(std::vector<Vector2>& out) override;
    void Draw(VertexFormat* format, unsigned topology, unsigned vertexCount, unsigned startVertex) override;
    void DrawIndexed(VertexFormat* format, unsigned topology, unsigned indexCount, unsigned startIndex,
                     unsigned baseVertex) override;

    void CreateVertexFormat(VertexFormat*& format) override;
    void DestroyVertexFormat(VertexFormat*& format) override;
    void CreateVertexBuffer(VertexBuffer*& buffer) override;
    void DestroyVertexBuffer(VertexBuffer*& buffer) override;
    void CreateIndexBuffer(IndexBuffer*& buffer) override;
    void DestroyIndexBuffer(IndexBuffer*& buffer) override;
    void CreateVertexShader(VertexShader*& shader) override;
    void DestroyVertexShader(VertexShader*& shader) override;
    void CreateFragmentShader(FragmentShader*& shader) override;
    void DestroyFragmentShader(FragmentShader*& shader) override;
    void CreateConstantBuffer(ConstantBuffer*& buffer) override;
    void DestroyConstantBuffer(ConstantBuffer*& buffer) override;
    void CreateTexture(Texture*& texture) override;
    void DestroyTexture(Texture*& texture) override;
    void CreateRenderTarget(RenderTarget*& target) override;
    void DestroyRenderTarget(RenderTarget*& target) override;
    void CreateRasterState(RasterState*& state) override;
    void DestroyRasterState(RasterState*& state) override;
    void CreateBlendState(BlendState*& state) override;
    void DestroyBlendState(BlendState*& state) override;
    void CreateDepthState(DepthState*& state) override;
    void DestroyDepthState(DepthState*& state) override;
    void CreateSamplerState(SamplerState*& state) override;
    void DestroySamplerState(SamplerState*& state) override;

    // The layer's device stands for Direct3D's swap chain, device and immediate context.
    Gpu::Device* SwapChain_() { return &device_; }
    Gpu::Device* Device_() { return &device_; }
    Gpu::Device* DeviceContext_() { return &device_; }
    // 0xb000 (feature level 11.0) once the 4.5 core context exists, else 0.
    int FeatureLevel_() const { return featureLevel_; }
    Gpu::Texture* BackBufferTarget_() const { return device_.BackBuffer(); }
    Gpu::Texture* DepthTexture_() const { return depth_; }
    Gpu::Texture* DepthView_() const { return depth_; }
    // The render targets made here and not yet destroyed, in creation order.
    const std::vector<RenderTarget*>& RenderTargets_() const { return renderTargets_; }

    // The sizes of a display-mode list with consecutive equal sizes (other refresh rates)
    // collapsed into one, in list order; out is emptied first.
    static void CollapseResolutions_(const std::vector<Gpu::DisplayMode>& modes, std::vector<Vector2>& out);

    // Binds the back buffer and the shared depth with a viewport of the current size.
    void BindBackBuffer_();
    // Binds up to 8 colour outputs and a depth texture (null: none) with a viewport.
    void BindOutputs_(unsigned count, Gpu::Texture* const* colour, Gpu::Texture* depth, const Vector2& size);

private:
    Gpu::Texture* createDepth_(const Vector2& size);
    void resizeBuffers_(const Vector2& size);
    void switchResolution_(const Vector2& size);

    Gpu::Device device_;
    int featureLevel_ = 0;
    Gpu::Texture* depth_ = nullptr;
    std::mutex targetsMutex_;              // render targets may be made on any thread
    std::vector<RenderTarget*> renderTargets_;
};

}  // namespace Talvek
