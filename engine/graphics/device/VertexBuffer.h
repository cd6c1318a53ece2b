// A buffer of vertices on the GPU: static (uploaded once by Init) or dynamic (rewritten
// with Map or Data, each map handing out fresh memory while earlier draws keep theirs).
// Made and freed through the graphics system; Init and Deinit work on any thread, Map,
// Data and Set on the main thread.
#pragma once

#include "platform/gpu/Resources.h"

namespace Talvek {

class GraphicsSystem;

class VertexBufferBase {
public:
    explicit VertexBufferBase(GraphicsSystem* system) : system_(system) {}
    virtual ~VertexBufferBase() = default;

    // Map, copy the bytes, Unmap; nothing when the buffer cannot be mapped.
    virtual void Data(void* source, unsigned bytes);
    [[nodiscard]] virtual bool Init(void* data, unsigned bytes, bool dynamic) = 0;
    virtual void Deinit() = 0;
    // Fresh memory of a dynamic buffer (the old contents are gone); null for a static one.
    virtual void Map(void*& data) = 0;
    virtual void Unmap() = 0;
    // Binds the buffer to input slot 0 with the stride in bytes.
    virtual void Set(unsigned stride) = 0;

protected:
    GraphicsSystem* system_;
};

class VertexBuffer final : public VertexBufferBase {
public:
    explicit VertexBuffer(GraphicsSystem* system) : VertexBufferBase(system) {}

    // Creates the buffer with the bytes as its contents (null: none); false when refused.
    [[nodiscard]] bool Init(void* data, unsigned bytes, bool dynamic) override;
    void Deinit() override;
    void Map(void*& data) override;
    void Unmap() override;
    void Set(unsigned stride) override;

    unsigned Size() const { return size_; }
    bool Dynamic() const { return dynamic_; }
    Gpu::Buffer* Buffer_() const { return buffer_; }

private:
    unsigned size_ = 0;
    bool dynamic_ = false;
    Gpu::Buffer* buffer_ = nullptr;
};

}  // namespace Talvek
