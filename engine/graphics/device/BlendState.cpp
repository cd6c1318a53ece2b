#include "engine/graphics/device/BlendState.h"

#include "engine/graphics/device/GraphicsSystem.h"

namespace Talvek {

BlendStateBase::BlendStateBase(GraphicsSystem* system) : system_(system) {
    for (unsigned i = 0; i < MAX_RENDERTARGETS; ++i) {
        enabled_[i] = false;
        src_[i] = 5;        // D3D11_BLEND_SRC_ALPHA
        dst_[i] = 6;        // D3D11_BLEND_INV_SRC_ALPHA
        op_[i] = 1;         // D3D11_BLEND_OP_ADD
        alphaSrc_[i] = 5;
        alphaDst_[i] = 2;   // D3D11_BLEND_ONE
        alphaOp_[i] = 1;
    }
}

BlendState::~BlendState() {
    system_->Device_()->DestroyBlendState(state_);
}

void BlendState::Apply() {
    system_->Device_()->DestroyBlendState(state_);
    Gpu::BlendDesc desc;
    desc.independent = independent_;
    for (unsigned i = 0; i < MAX_RENDERTARGETS; ++i) {
        desc.targets[i] = {enabled_[i], src_[i], dst_[i], op_[i], alphaSrc_[i], alphaDst_[i], alphaOp_[i], 15};
    }
    state_ = system_->Device_()->CreateBlendState(desc);
}

void BlendState::Set() {
    const float factor[4] = {0, 0, 0, 0};
    system_->Device_()->SetBlendState(state_, factor);
}

}  // namespace Talvek
