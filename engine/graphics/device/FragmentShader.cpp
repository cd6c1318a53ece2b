#include "engine/graphics/device/FragmentShader.h"

#include "engine/graphics/device/GraphicsSystem.h"

namespace Talvek {

bool FragmentShader::Init(const DataLocation& location) {
    return stage_.Init(*system_->Device_(), location);
}

void FragmentShader::Deinit() {
    stage_.Deinit(*system_->Device_());
}

void FragmentShader::Set() {
    stage_.Set(*system_->Device_());
}

void FragmentShader::Unset() {
    stage_.Unset(*system_->Device_());
}

}  // namespace Talvek
