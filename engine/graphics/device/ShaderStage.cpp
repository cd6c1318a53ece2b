#include "engine/graphics/device/ShaderStage.h"

#include "engine/foundation/data/DataLocation.h"
#include "engine/foundation/core/Log.h"

namespace Talvek {

bool ShaderStage::Init(Gpu::Device& device, const DataLocation& location) {
    if (location.Invalid()) {
        Log::Error("%s: shader file missing", location.Identifier().c_str());
        return false;
    }
    Gpu::Shader* shader = device.CreateShader(stage_, location.Memory(), location.Size(), location.Identifier());
    if (shader == nullptr) {
        return false;
    }
    device.DestroyShader(shader_);
    shader_ = shader;
    return true;
}

void ShaderStage::Deinit(Gpu::Device& device) {
    device.DestroyShader(shader_);
}

void ShaderStage::Set(Gpu::Device& device) {
    device.SetShader(stage_, shader_);
    device.SetSamplers(stage_, 0, Gpu::SlotCount, samplers_);
    device.SetTextures(stage_, 0, Gpu::SlotCount, textures_);
}

void ShaderStage::Unset(Gpu::Device& device) {
    Gpu::Texture* noTexture = nullptr;
    Gpu::Sampler* noSampler = nullptr;
    device.SetTextures(stage_, 0, 1, &noTexture);
    device.SetSamplers(stage_, 0, 1, &noSampler);
    device.SetShader(stage_, nullptr);
}

void ShaderStage::BindTexture(Gpu::Texture* view, unsigned slot) {
    if (slot < Gpu::SlotCount) {
        textures_[slot] = view;
    }
}

void ShaderStage::BindSampler(Gpu::Sampler* state, unsigned slot) {
    if (slot < Gpu::SlotCount) {
        samplers_[slot] = state;
    }
}

}  // namespace Talvek
