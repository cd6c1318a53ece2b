// What a vertex and a fragment shader share: the compiled GLSL program of one stage and
// its 16 texture and 16 sampler slots, which Texture, RenderTarget and SamplerState write
// and Set hands to the device in two calls. The program compiles on any thread; binding
// is for the main thread.
#pragma once

#include <string>

#include "platform/gpu/Device.h"

namespace Talvek {

class DataLocation;

class ShaderStage {
public:
    ShaderStage(Gpu::Stage stage) : stage_(stage) {}

    // Compiles the location's whole data as GLSL 4.50 source; false (logged with the file
    // name) when it does not compile.
    [[nodiscard]] bool Init(Gpu::Device& device, const DataLocation& location);
    void Deinit(Gpu::Device& device);
    // Binds the program, then all sampler and texture slots.
    void Set(Gpu::Device& device);
    // Nulls texture and sampler register 0 of the stage and unbinds the program; registers
    // 1 to 15 keep what they had.
    void Unset(Gpu::Device& device);

    void BindTexture(Gpu::Texture* view, unsigned slot);
    void BindSampler(Gpu::Sampler* state, unsigned slot);
    Gpu::Texture* Texture(unsigned slot) const { return slot < Gpu::SlotCount ? textures_[slot] : nullptr; }
    Gpu::Sampler* Sampler(unsigned slot) const { return slot < Gpu::SlotCount ? samplers_[slot] : nullptr; }
    Gpu::Shader* Shader() const { return shader_; }

private:
    Gpu::Stage stage_;
    Gpu::Shader* shader_ = nullptr;
    Gpu::Texture* textures_[Gpu::SlotCount] = {};
    Gpu::Sampler* samplers_[Gpu::SlotCount] = {};
};

}  // namespace Talvek
