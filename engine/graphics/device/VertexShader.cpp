#include "engine/graphics/device/VertexShader.h"

#include "engine/foundation/data/DataLocation.h"
#include "engine/graphics/device/GraphicsSystem.h"

namespace Talvek {

bool VertexShader::Init(const DataLocation& location) {
    if (!stage_.Init(*system_->Device_(), location)) {
        return false;
    }
    byteCode_.assign(location.Memory(), location.Memory() + location.Size());
    return true;
}

void VertexShader::Deinit() {
    byteCode_.clear();
    stage_.Deinit(*system_->Device_());
}

void VertexShader::Set() {
    stage_.Set(*system_->Device_());
}

void VertexShader::Unset() {
    stage_.Unset(*system_->Device_());
}

}  // namespace Talvek
