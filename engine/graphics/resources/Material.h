// How a surface is drawn: passes, each with optional raster, blend and depth states, a shader
// program from the shader cache and samplers, each with a sampler state and optionally a
// texture from the texture cache. Loaded from a baked ".mat.bin" file. Code may rebind a
// sampler to a texture or render target of its own. Passes without a state of a kind share
// one class-wide default state.
// Threads: InitFile may run on a pool worker; the GPU step, Begin/End, Update, rebinding and
// Deinit run on the main thread. Ids come from a counter that constructors on any thread
// advance atomically.
#pragma once

#include <atomic>
#include <cstdint>
#include <vector>

#include "engine/foundation/data/BakeHelper.h"
#include "engine/graphics/resources/MaterialData.h"
#include "engine/graphics/resources/ShaderCache.h"
#include "engine/graphics/resources/TextureCache.h"

namespace Talvek {

class BlendState;
class DataLocation;
class DepthState;
class FragmentShader;
class GraphicsSystem;
class RasterState;
class RenderTarget;
class SamplerState;
class Texture;
class VertexShader;

class Material {
public:
    using ShaderHandle = ResourceCache<ShaderProgram, ShaderTask>::Handle;
    using TextureHandle = ResourceCache<Texture, TextureTask>::Handle;

    // Ids stay below this, to fit the render queue's 30-bit sort field.
    static constexpr uint32_t IdLimit = 0x3FFFFFFF;

    class Pass;

    class Sampler {
    public:
        using VertexBinder = void (*)(void* source, VertexShader* shader, unsigned slot);
        using FragmentBinder = void (*)(void* source, FragmentShader* shader, unsigned slot);
        using Releaser = void (*)(void* source, Material* material);

        Material::Pass* Pass() const { return pass_; }
        uint32_t StageMask() const { return stageMask_; }
        Talvek::SamplerState* SamplerState() const { return state_; }
        // The source bound now: a texture handle, a texture, a render target, or null.
        void* Source() const { return source_; }
        // Binds a texture or render target of the caller's in place of what the sampler held.
        void Texture(Talvek::Texture* texture);
        void RenderTarget(Talvek::RenderTarget* target);
        // Leaves the sampler without a source: Begin binds no texture for it.
        void ClearTexture();

    private:
        friend class Material;
        void release_();

        Material::Pass* pass_ = nullptr;
        uint32_t stageMask_ = 0;
        Talvek::SamplerState* state_ = nullptr;
        void* source_ = nullptr;
        VertexBinder vertexBinder_ = nullptr;
        FragmentBinder fragmentBinder_ = nullptr;
        Releaser releaser_ = nullptr;
    };

    class Pass {
    public:
        Talvek::RasterState* RasterState() const { return raster_; }
        Talvek::BlendState* BlendState() const { return blend_; }
        Talvek::DepthState* DepthState() const { return depth_; }
        const ShaderHandle& Shader() const { return shader_; }
        std::vector<Sampler>& Samplers() { return samplers_; }
        Sampler& SamplerByIndex(unsigned i) { return samplers_[i]; }
        Material* GetMaterial() const { return material_; }

    private:
        friend class Material;
        Material* material_ = nullptr;
        Talvek::RasterState* raster_ = nullptr;
        Talvek::BlendState* blend_ = nullptr;
        Talvek::DepthState* depth_ = nullptr;
        ShaderHandle shader_;
        std::vector<Sampler> samplers_;
    };

    Material(GraphicsSystem* graphics, Talvek::TextureCache* textures, Talvek::ShaderCache* shaders);
    ~Material();
    Material(const Material&) = delete;
    Material& operator=(const Material&) = delete;

    // InitFile, then the threaded / immediate GPU step.
    [[nodiscard]] bool Init(const DataLocation& location);
    [[nodiscard]] bool InitImmediate(const DataLocation& location);
    // Copies, validates and fixes up the file; false (logged) for a missing or damaged file.
    [[nodiscard]] bool InitFile(const DataLocation& location);
    // Builds the passes' states and asks the caches for programs and textures (Load, or
    // LoadImmediate in the immediate step). Always true once a file was read.
    [[nodiscard]] bool InitGPUThreaded();
    [[nodiscard]] bool InitGPUImmediate();
    void Deinit();

    // Sets the pass's states (defaults where it has none), samplers and textures, then its
    // program; End unbinds the samplers and shaders. Passes out of range do nothing.
    void Begin(unsigned pass);
    void End(unsigned pass);
    // Refreshes the constants of the pass's program.
    void Update(unsigned pass);

    unsigned PassCount() const { return static_cast<unsigned>(passes_.size()); }
    Pass& PassByIndex(unsigned pass) { return passes_[pass]; }
    const ShaderHandle& Shader(unsigned pass) const { return passes_[pass].shader_; }
    unsigned MRTGroup(unsigned pass) const;
    uint32_t Id() const { return id_; }
    bool HasAlphaBlending() const { return alphaBlending_; }
    Talvek::TextureCache* TextureCache() const { return textures_; }
    Talvek::ShaderCache* ShaderCache() const { return shaders_; }

    // Materials whose GPU step ran and that are not deinitialised (they share the defaults).
    static uint32_t MaterialCount() { return materialCount_; }
    // Sets the next id a constructor takes (tests of the wrap).
    static void NextId(uint32_t id) { idCounter_.store(id % IdLimit); }

private:
    struct DefaultStates_ {
        Talvek::RasterState* raster = nullptr;
        Talvek::BlendState* blend = nullptr;
        Talvek::DepthState* depth = nullptr;
    };

    MaterialData* data_() const { return reinterpret_cast<MaterialData*>(image_.Data()); }
    bool initGPU_(bool immediate);
    // Calls fn(sampler, index, vertex shader or null, fragment shader or null) for each sampler
    // of the pass, with the shaders of the stages it binds to; the pass's program, or null.
    template <class Fn>
    ShaderProgram* forSamplers_(unsigned pass, Fn fn);

    GraphicsSystem* graphics_;
    Talvek::TextureCache* textures_;
    Talvek::ShaderCache* shaders_;
    BakedImage image_;
    std::vector<Pass> passes_;
    uint32_t id_;
    bool alphaBlending_ = false;
    bool gpuReady_ = false;

    static std::atomic<uint32_t> idCounter_;
    static uint32_t materialCount_;
    static DefaultStates_ defaultStates_;
};

}  // namespace Talvek
