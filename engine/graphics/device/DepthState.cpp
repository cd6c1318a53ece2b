#include "engine/graphics/device/DepthState.h"

#include "engine/graphics/device/GraphicsSystem.h"

namespace Talvek {

DepthState::~DepthState() {
    system_->Device_()->DestroyDepthState(state_);
}

void DepthState::Apply() {
    system_->Device_()->DestroyDepthState(state_);
    Gpu::DepthDesc desc;
    desc.depthEnable = depthEnabled_;
    desc.depthWrite = depthWriteEnabled_;
    desc.depthFunc = depthFunction_;
    state_ = system_->Device_()->CreateDepthState(desc);
}

void DepthState::Set() {
    system_->Device_()->SetDepthState(state_);
}

}  // namespace Talvek
