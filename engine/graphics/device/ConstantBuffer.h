// Shader parameters on the GPU: a dynamic buffer rewritten with write-discard maps and bound
// to register 0 of the vertex stage (uniform block binding 0) or of the fragment stage
// (binding 1). Made and freed through the graphics system; Init and Deinit on any thread.
#pragma once

#include "platform/gpu/Resources.h"

namespace Talvek {

class GraphicsSystem;
class FragmentShader;
class VertexShader;

class ConstantBufferBase {
public:
    explicit ConstantBufferBase(GraphicsSystem* system) : system_(system) {}
    virtual ~ConstantBufferBase() = default;

    [[nodiscard]] virtual bool Init(void* data, unsigned bytes) = 0;
    virtual void Deinit() = 0;
    virtual void Map(void*& data) = 0;
    virtual void Unmap() = 0;
    // The shader argument plays no part: the buffer goes to the stage's register 0.
    virtual void Set(FragmentShader* shader) = 0;
    virtual void Set(VertexShader* shader) = 0;

protected:
    GraphicsSystem* system_;
};

class ConstantBuffer final : public ConstantBufferBase {
public:
    explicit ConstantBuffer(GraphicsSystem* system) : ConstantBufferBase(system) {}

    [[nodiscard]] bool Init(void* data, unsigned bytes) override;
    void Deinit() override;
    void Map(void*& data) override;
    void Unmap() override;
    void Set(FragmentShader* shader) override;
    void Set(VertexShader* shader) override;

    Gpu::Buffer* Buffer_() const { return buffer_; }

private:
    Gpu::Buffer* buffer_ = nullptr;
};

}  // namespace Talvek
