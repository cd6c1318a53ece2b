// Our stand-in for the Direct3D 11 device, immediate context and swap chain, on an
// OpenGL 4.5 core context that SDL makes on the window. Direct3D's conventions hold for
// the code above: depth 0..1, the upper-left origin, texture row 0 at the top,
// counter-clockwise front faces when a raster state asks for them.
//
// Threads: Startup, Shutdown and every binding, draw, clear, map and present run on the
// thread that called Startup (the main thread). Creating and destroying objects works
// on any thread: off the main thread the work runs in one of a few shared contexts,
// finished before the call returns, and what GL cannot share (vertex arrays,
// framebuffers) is made on the main thread at first use. Several devices may live on one
// main thread: each makes its own context current before its GL work there, whenever
// another one is current.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <map>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/gpu/Resources.h"

struct SDL_Window;

namespace Talvek::Gpu {

class Device {
public:
    Device() = default;
    ~Device();
    Device(const Device&) = delete;
    Device& operator=(const Device&) = delete;

    // Makes the 4.5 core context on the window (made with SDL_WINDOW_OPENGL), the shared
    // contexts of other threads and a back buffer of the size. False, with a report,
    // when the driver cannot give a 4.5 core context.
    [[nodiscard]] bool Startup(SDL_Window* window, unsigned width, unsigned height);
    // Frees the back buffer and all contexts. Objects still alive are the owners' leak.
    void Shutdown();
    bool Running() const { return context_ != nullptr; }
    bool OnMainThread() const { return std::this_thread::get_id() == mainThread_; }

    // The back buffer (RGBA8): bind, clear and read it like any render target.
    Texture* BackBuffer() const { return backBuffer_; }
    // Recreates the back buffer at a new size; the output then points at it again.
    bool ResizeBackBuffer(unsigned width, unsigned height);
    // Blits the back buffer to the window and swaps; interval 1 waits for vertical sync.
    void Present(unsigned syncInterval);

    // The modes of the window's display, largest first as SDL lists them.
    std::vector<DisplayMode> DisplayModes() const;
    // Switches the display mode used while the window is full screen (the closest mode).
    bool SetDisplayMode(unsigned width, unsigned height);
    // Goes back to the desktop's mode.
    void RestoreDisplayMode();

    // --- objects (any thread); each Create returns null with a report on refusal ---
    Buffer* CreateBuffer(unsigned bind, unsigned bytes, const void* data, bool dynamic);
    void DestroyBuffer(Buffer*& buffer);
    Shader* CreateShader(Stage stage, const char* source, size_t length, const std::string& name);
    void DestroyShader(Shader*& shader);
    InputLayout* CreateInputLayout(const InputElement* elements, unsigned count);
    void DestroyInputLayout(InputLayout*& layout);
    // Initial data: one record per sub-resource (mip + layer x mips; per mip for volumes),
    // or null for none.
    Texture* CreateTexture(const TextureDesc& desc, const SubresourceData* initial);
    void DestroyTexture(Texture*& texture);
    RasterState* CreateRasterState(const RasterDesc& desc);
    BlendState* CreateBlendState(const BlendDesc& desc);
    DepthState* CreateDepthState(const DepthDesc& desc);
    Sampler* CreateSampler(const SamplerDesc& desc);
    void DestroyRasterState(RasterState*& state);
    void DestroyBlendState(BlendState*& state);
    void DestroyDepthState(DepthState*& state);
    void DestroySampler(Sampler*& sampler);

    // Write access to a dynamic buffer; the old contents are discarded (the buffer is
    // orphaned, so draws already issued keep theirs). Null for a buffer that is not dynamic.
    void* Map(Buffer* buffer);
    void Unmap(Buffer* buffer);
    // Write access to level 0 of a dynamic texture, rows tightly packed from the top;
    // null and a pitch of 0 for a texture that is not dynamic. Unmap uploads.
    uint8_t* MapTexture(Texture* texture, unsigned& rowPitch);
    void UnmapTexture(Texture* texture);

    // --- main thread: output, bindings, draws ---
    // Binds up to MaxOutputs colour targets and a depth target (any may be null).
    void SetRenderTargets(unsigned count, Texture* const* colour, Texture* depth);
    void SetViewport(float x, float y, float width, float height, float minDepth, float maxDepth);
    void ClearRenderTarget(Texture* target, const float rgba[4]);
    void ClearDepthStencil(Texture* target, float depth, uint8_t stencil);

    void SetVertexBuffer(Buffer* buffer, unsigned stride, unsigned offset);
    // Index format is a DXGI number: 57 (16-bit) or 42 (32-bit).
    void SetIndexBuffer(Buffer* buffer, unsigned format, unsigned offset);
    void SetInputLayout(InputLayout* layout) { layout_ = layout; }
    void SetTopology(unsigned d3dTopology);
    // Slot s of the vertex stage is uniform block binding 2s, of the fragment stage 2s + 1.
    void SetConstantBuffer(Stage stage, unsigned slot, Buffer* buffer);
    void SetShader(Stage stage, Shader* shader);
    void SetTextures(Stage stage, unsigned first, unsigned count, Texture* const* textures);
    void SetSamplers(Stage stage, unsigned first, unsigned count, Sampler* const* samplers);
    // Null states give Direct3D's defaults.
    void SetRasterState(const RasterState* state);
    void SetBlendState(const BlendState* state, const float factor[4]);
    void SetDepthState(const DepthState* state);

    void Draw(unsigned vertexCount, unsigned startVertex);
    void DrawIndexed(unsigned indexCount, unsigned startIndex, int baseVertex);

    // Reads one mip level (all layers, faces or slices, top row first) converted to
    // RGBA8 or to RGBA floats. Waits for the GPU; for tests and tools.
    [[nodiscard]] bool ReadLevel(Texture* texture, unsigned mip, std::vector<uint8_t>& rgba8);
    [[nodiscard]] bool ReadLevelFloat(Texture* texture, unsigned mip, std::vector<float>& rgba);

    // Waits until the GPU has done everything issued so far (benchmarks, tools).
    void Finish();

    // Reports and clears pending GL errors; true when there were none.
    static bool CheckErrors(const char* what);

private:
    struct SharedContext {
        SDL_Window* window = nullptr;
        void* context = nullptr;
        bool busy = false;
    };
    // Makes a context current for object work on the calling thread for its lifetime.
    class Scope {
    public:
        // Quiet scopes serve releases, which have nothing to do once the device has stopped.
        explicit Scope(Device& device, bool quiet = false);
        ~Scope();
        [[nodiscard]] bool Ready() const { return ready_; }
    private:
        Device& device_;
        SharedContext* lease_ = nullptr;
        bool ready_ = false;
    };
    struct OutputKey {
        uint64_t colour[MaxOutputs] = {};
        uint64_t depth = 0;
        auto operator<=>(const OutputKey&) const = default;
    };

    // True on the main thread of a started device, whose context is then current; else
    // reports what was asked.
    bool requireMain_(const char* what);
    // On the main thread of a started device: makes its context current when another one
    // (another device's, or none) is.
    void makeCurrent_();
    bool uploadTexture_(Texture& texture, const SubresourceData* initial);
    GLuint framebuffer_(const OutputKey& key, unsigned count, Texture* const* colour, Texture* depth);
    void forgetTexture_(uint64_t serial);
    void runPendingDeletes_();
    bool prepareDraw_();
    bool read_(Texture* texture, unsigned mip, GLenum type, void* out, size_t bytes);

    SDL_Window* window_ = nullptr;
    void* context_ = nullptr;
    std::thread::id mainThread_;
    std::vector<SharedContext> shared_;
    std::mutex sharedMutex_;
    std::condition_variable sharedFree_;

    Texture* backBuffer_ = nullptr;
    GLuint pipeline_ = 0;
    std::map<OutputKey, GLuint> framebuffers_;
    OutputKey boundKey_;
    GLuint boundFramebuffer_ = 0;
    int swapInterval_ = -1;

    std::mutex pendingMutex_;          // deletions asked for off the main thread
    std::vector<GLuint> pendingArrays_;
    std::vector<GLuint> pendingPrograms_;
    std::vector<uint64_t> pendingTextures_;
    std::atomic<bool> pendingWork_{false};

    GLuint emptyArray_ = 0;
    bool emptyBound_ = true;
    GLuint vertexProgram_ = 0;
    GLuint fragmentProgram_ = 0;
    bool scissor_ = false;
    bool depthWrite_ = true;

    InputLayout* layout_ = nullptr;
    InputLayout* boundLayout_ = nullptr;
    GLuint vertexBuffer_ = 0;
    unsigned vertexStride_ = 0;
    unsigned vertexOffset_ = 0;
    GLuint indexBuffer_ = 0;
    unsigned indexSize_ = 2;
    GLenum indexType_ = GL_UNSIGNED_SHORT;
    unsigned indexOffset_ = 0;
    GLenum topology_ = GL_TRIANGLES;
    std::atomic<uint64_t> nextSerial_{1};
};

}  // namespace Talvek::Gpu
