#include "engine/graphics/device/IndexBuffer.h"

#include <cstring>

#include "engine/graphics/device/GraphicsSystem.h"

namespace Talvek {

bool IndexBufferBase::Init(unsigned short* indices, unsigned count, bool dynamic) {
    return Init(indices, count * 2, Gpu::FormatR16Uint, dynamic);
}

bool IndexBufferBase::Init(unsigned* indices, unsigned count, bool dynamic) {
    return Init(indices, count * 4, Gpu::FormatR32Uint, dynamic);
}

bool IndexBufferBase::Init(std::vector<unsigned short>& indices, bool dynamic) {
    return Init(indices.data(), unsigned(indices.size()), dynamic);
}

bool IndexBufferBase::Init(std::vector<unsigned>& indices, bool dynamic) {
    return Init(indices.data(), unsigned(indices.size()), dynamic);
}

void IndexBufferBase::Data(void* source, unsigned bytes) {
    void* data = nullptr;
    Map(data);
    if (data == nullptr) {
        return;
    }
    std::memcpy(data, source, bytes);
    Unmap();
}

void IndexBufferBase::Data(unsigned short* indices, unsigned count) {
    Data(static_cast<void*>(indices), count * 2);
}

void IndexBufferBase::Data(unsigned* indices, unsigned count) {
    Data(static_cast<void*>(indices), count * 4);
}

void IndexBufferBase::Data(std::vector<unsigned short>& indices) {
    Data(indices.data(), unsigned(indices.size()));
}

void IndexBufferBase::Data(std::vector<unsigned>& indices) {
    Data(indices.data(), unsigned(indices.size()));
}

bool IndexBuffer::Init(void* data, unsigned bytes, unsigned format, bool dynamic) {
    format_ = format;
    dynamic_ = dynamic;
    buffer_ = system_->Device_()->CreateBuffer(Gpu::BindIndexBuffer, bytes, data, dynamic);
    return buffer_ != nullptr;
}

void IndexBuffer::Deinit() {
    system_->Device_()->DestroyBuffer(buffer_);
}

void IndexBuffer::Map(void*& data) {
    data = system_->Device_()->Map(buffer_);
}

void IndexBuffer::Unmap() {
    system_->Device_()->Unmap(buffer_);
}

void IndexBuffer::Set(unsigned offset) {
    system_->Device_()->SetIndexBuffer(buffer_, format_, offset);
}

}  // namespace Talvek
