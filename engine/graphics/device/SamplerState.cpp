#include "engine/graphics/device/SamplerState.h"

#include <cfloat>

#include "engine/graphics/device/FragmentShader.h"
#include "engine/graphics/device/GraphicsSystem.h"
#include "engine/graphics/device/VertexShader.h"

namespace Talvek {

SamplerState::~SamplerState() {
    system_->Device_()->DestroySampler(state_);
}

void SamplerState::Apply() {
    system_->Device_()->DestroySampler(state_);
    Gpu::SamplerDesc desc;
    desc.filter = filter_;
    desc.addressU = addressU_;
    desc.addressV = addressV_;
    desc.addressW = 1;
    desc.mipLodBias = 0.0f;
    desc.maxAnisotropy = 1;
    desc.comparison = 1;
    desc.minLod = 0.0f;
    desc.maxLod = FLT_MAX;
    state_ = system_->Device_()->CreateSampler(desc);
}

void SamplerState::Set(FragmentShader* shader, unsigned slot) {
    shader->BindSampler_(state_, slot);
}

void SamplerState::Set(VertexShader* shader, unsigned slot) {
    shader->BindSampler_(state_, slot);
}

void SamplerState::Unset(FragmentShader* shader, unsigned slot) {
    shader->UnbindSampler_(slot);
}

void SamplerState::Unset(VertexShader* shader, unsigned slot) {
    shader->UnbindSampler_(slot);
}

}  // namespace Talvek
