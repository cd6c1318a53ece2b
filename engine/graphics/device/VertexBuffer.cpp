#include "engine/graphics/device/VertexBuffer.h"

#include <cstring>

#include "engine/graphics/device/GraphicsSystem.h"

namespace Talvek {

void VertexBufferBase::Data(void* source, unsigned bytes) {
    void* data = nullptr;
    Map(data);
    if (data == nullptr) {
        return;
    }
    std::memcpy(data, source, bytes);
    Unmap();
}

bool VertexBuffer::Init(void* data, unsigned bytes, bool dynamic) {
    size_ = bytes;
    dynamic_ = dynamic;
    buffer_ = system_->Device_()->CreateBuffer(Gpu::BindVertexBuffer, bytes, data, dynamic);
    size_ = bytes;
    dynamic_ = dynamic;
    return buffer_ != nullptr;
}

void VertexBuffer::Deinit() {
    system_->Device_()->DestroyBuffer(buffer_);
    size_ = 0;
    dynamic_ = false;
}

void VertexBuffer::Map(void*& data) {
    data = system_->Device_()->Map(buffer_);
}

void VertexBuffer::Unmap() {
    system_->Device_()->Unmap(buffer_);
}

void VertexBuffer::Set(unsigned stride) {
    system_->Device_()->SetVertexBuffer(buffer_, stride, 0);
}

}  // namespace Talvek
