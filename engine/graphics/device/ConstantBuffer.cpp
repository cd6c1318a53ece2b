#include "engine/graphics/device/ConstantBuffer.h"

#include "engine/graphics/device/GraphicsSystem.h"

namespace Talvek {

bool ConstantBuffer::Init(void* data, unsigned bytes) {
    buffer_ = system_->Device_()->CreateBuffer(Gpu::BindConstantBuffer, bytes, data, true);
    return buffer_ != nullptr;
}

void ConstantBuffer::Deinit() {
    system_->Device_()->DestroyBuffer(buffer_);
}

void ConstantBuffer::Map(void*& data) {
    data = system_->Device_()->Map(buffer_);
}

void ConstantBuffer::Unmap() {
    system_->Device_()->Unmap(buffer_);
}

void ConstantBuffer::Set(FragmentShader*) {
    system_->Device_()->SetConstantBuffer(Gpu::Stage::Fragment, 0, buffer_);
}

void ConstantBuffer::Set(VertexShader*) {
    system_->Device_()->SetConstantBuffer(Gpu::Stage::Vertex, 0, buffer_);
}

}  // namespace Talvek
