// The engine's graphics device as the rest of the engine sees it: screen size, full-screen
// and vertical-sync flags, the four matrices the shaders' built-in constants read, and the
// operations that start the device, frame a picture and make and free every device object.
// GraphicsSystem implements it on our GPU layer. Main thread only, except the Create and
// Destroy pairs, which any thread may call.
#pragma once

#include <vector>

#include "engine/foundation/math/Color.h"
#include "engine/foundation/math/Matrix.h"
#include "engine/foundation/math/Vector2.h"

namespace Talvek {

class Window;
class VertexFormat;
class VertexBuffer;
class IndexBuffer;
class VertexShader;
class FragmentShader;
class ConstantBuffer;
class Texture;
class RenderTarget;
class RasterState;
class BlendState;
class DepthState;
class SamplerState;

class GraphicsSystemBase {
public:
    GraphicsSystemBase() = default;
    virtual ~GraphicsSystemBase() = default;

    // Presets the current and requested size and full-screen flag, and vertical sync;
    // Startup reads them.
    void Preinit(const Vector2& size, bool fullscreen, bool vsync);

    const Vector2& Size() const { return size_; }
    // Requests a size; it takes effect in ApplyChanges.
    void Size(const Vector2& size) { requestedSize_ = size; }
    bool Fullscreen() const { return fullscreen_; }
    // Requests full screen on or off; it takes effect in ApplyChanges.
    void Fullscreen(bool fullscreen) { requestedFullscreen_ = fullscreen; }
    bool VSync() const { return vsync_; }

    const Matrix& World() const { return world_; }
    void World(const Matrix& world) { world_ = world; }
    const Matrix& View() const { return view_; }
    // Stores the view and recomputes projection x view.
    void View(const Matrix& view);
    const Matrix& Projection() const { return projection_; }
    // Stores the projection and recomputes projection x view.
    void Projection(const Matrix& projection);
    const Matrix& ProjectionView() const { return projectionView_; }
    // Stores both and recomputes their product once.
    void ProjectionView(const Matrix& projection, const Matrix& view);

    // Starts the device on the window (handle: the OS layer's window record, its first member
    // the native window) at the preset size, with the back buffer and depth texture. False,
    // logged, without a window or when the device cannot start. Main thread.
    [[nodiscard]] virtual bool Startup(void*& handle) = 0;
    // The same on an opened Window's handle.
    [[nodiscard]] virtual bool Startup(Window& window) = 0;
    // Releases the depth texture, the back buffer and the device. Main thread.
    virtual void Shutdown() = 0;
    // Opens a frame's drawing (nothing to do on every backend). Main thread.
    virtual void Begin() = 0;
    // Clears the back buffer to the colour and, with depth, the depth buffer to 1. Main thread.
    virtual void Clear(const Color& color, bool depth) = 0;
    // Closes a frame's drawing. Main thread.
    virtual void End() = 0;
    // Shows the back buffer (waiting for the display's refresh with vertical sync). Main thread.
    virtual void Swap() = 0;
    // Applies a requested size or full-screen change: buffers and screen-sized targets are
    // resized, the display mode switched. Main thread.
    virtual void ApplyChanges() = 0;
    // The display's sizes, consecutive duplicates (other refresh rates) dropped. Main thread.
    virtual void DisplayResolutions(std::vector<Vector2>& out) = 0;
    // Draws vertexCount vertices from startVertex of the bound buffers with the format's layout
    // (null: none) and the topology's Direct3D number. Main thread.
    virtual void Draw(VertexFormat* format, unsigned topology, unsigned vertexCount, unsigned startVertex) = 0;
    // The same through the bound index buffer, from startIndex, indices offset by baseVertex.
    virtual void DrawIndexed(VertexFormat* format, unsigned topology, unsigned indexCount, unsigned startIndex,
                             unsigned baseVertex) = 0;

    // Create makes the object with its defaults (no device object yet: the owner calls its
    // Init); Destroy frees it and nulls the reference.
    virtual void CreateVertexFormat(VertexFormat*& format) = 0;
    virtual void DestroyVertexFormat(VertexFormat*& format) = 0;
    virtual void CreateVertexBuffer(VertexBuffer*& buffer) = 0;
    virtual void DestroyVertexBuffer(VertexBuffer*& buffer) = 0;
    virtual void CreateIndexBuffer(IndexBuffer*& buffer) = 0;
    virtual void DestroyIndexBuffer(IndexBuffer*& buffer) = 0;
    virtual void CreateVertexShader(VertexShader*& shader) = 0;
    virtual void DestroyVertexShader(VertexShader*& shader) = 0;
    virtual void CreateFragmentShader(FragmentShader*& shader) = 0;
    virtual void DestroyFragmentShader(FragmentShader*& shader) = 0;
    virtual void CreateConstantBuffer(ConstantBuffer*& buffer) = 0;
    virtual void DestroyConstantBuffer(ConstantBuffer*& buffer) = 0;
    virtual void CreateTexture(Texture*& texture) = 0;
    virtual void DestroyTexture(Texture*& texture) = 0;
    virtual void CreateRenderTarget(RenderTarget*& target) = 0;
    virtual void DestroyRenderTarget(RenderTarget*& target) = 0;
    virtual void CreateRasterState(RasterState*& state) = 0;
    virtual void DestroyRasterState(RasterState*& state) = 0;
    virtual void CreateBlendState(BlendState*& state) = 0;
    virtual void DestroyBlendState(BlendState*& state) = 0;
    virtual void CreateDepthState(DepthState*& state) = 0;
    virtual void DestroyDepthState(DepthState*& state) = 0;
    virtual void CreateSamplerState(SamplerState*& state) = 0;
    virtual void DestroySamplerState(SamplerState*& state) = 0;

protected:
    Vector2 size_{800, 600};
    bool fullscreen_ = false;
    bool vsync_ = false;
    Vector2 requestedSize_{800, 600};
    bool requestedFullscreen_ = false;
    Matrix world_;
    Matrix view_;
    Matrix projection_;
    Matrix projectionView_;
};

}  // namespace Talvek
