// A buffer of 16- or 32-bit indices on the GPU, static or dynamic like vertex buffers.
// Made and freed through the graphics system; Init and Deinit on any thread, the rest on
// the main thread.
#pragma once

#include <vector>

#include "platform/gpu/Resources.h"

namespace Talvek {

class GraphicsSystem;

class IndexBufferBase {
public:
    explicit IndexBufferBase(GraphicsSystem* system) : system_(system) {}
    virtual ~IndexBufferBase() = default;

    // format is DXGI_FORMAT_R16_UINT (57) or DXGI_FORMAT_R32_UINT (42).
    [[nodiscard]] virtual bool Init(void* data, unsigned bytes, unsigned format, bool dynamic) = 0;
    virtual void Deinit() = 0;
    virtual void Map(void*& data) = 0;
    virtual void Unmap() = 0;
    // Binds the buffer with its index format at the byte offset.
    virtual void Set(unsigned offset) = 0;

    [[nodiscard]] bool Init(unsigned short* indices, unsigned count, bool dynamic);
    [[nodiscard]] bool Init(unsigned* indices, unsigned count, bool dynamic);
    [[nodiscard]] bool Init(std::vector<unsigned short>& indices, bool dynamic);
    [[nodiscard]] bool Init(std::vector<unsigned>& indices, bool dynamic);
    // Map, copy, Unmap; the caller keeps the width equal to the buffer's index format.
    void Data(void* source, unsigned bytes);
    void Data(unsigned short* indices, unsigned count);
    void Data(unsigned* indices, unsigned count);
    void Data(std::vector<unsigned short>& indices);
    void Data(std::vector<unsigned>& indices);

protected:
    GraphicsSystem* system_;
};

class IndexBuffer final : public IndexBufferBase {
public:
    explicit IndexBuffer(GraphicsSystem* system) : IndexBufferBase(system) {}
    using IndexBufferBase::Init;

    [[nodiscard]] bool Init(void* data, unsigned bytes, unsigned format, bool dynamic) override;
    void Deinit() override;
    void Map(void*& data) override;
    void Unmap() override;
    void Set(unsigned offset) override;

    unsigned Format() const { return format_; }
    bool Dynamic() const { return dynamic_; }
    Gpu::Buffer* Buffer_() const { return buffer_; }

private:
    unsigned format_ = 0;
    bool dynamic_ = false;
    Gpu::Buffer* buffer_ = nullptr;
};

}  // namespace Talvek
