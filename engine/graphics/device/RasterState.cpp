#include "engine/graphics/device/RasterState.h"

#include "engine/graphics/device/GraphicsSystem.h"

namespace Talvek {

RasterState::~RasterState() {
    system_->Device_()->DestroyRasterState(state_);
}

void RasterState::Apply() {
    system_->Device_()->DestroyRasterState(state_);
    Gpu::RasterDesc desc;
    desc.fillMode = fillMode_;
    desc.cullMode = cullMode_;
    desc.frontCounterClockwise = true;
    desc.depthClipEnable = true;
    state_ = system_->Device_()->CreateRasterState(desc);
}

void RasterState::Set() {
    system_->Device_()->SetRasterState(state_);
}

}  // namespace Talvek
