// A vertex shader: GLSL 4.50 source read whole from a data file and compiled for the
// vertex stage, with the stage's texture and sampler slot tables. Made and freed through
// the graphics system; Init and Deinit on any thread, Set and Unset on the main thread.
#pragma once

#include <vector>

#include "engine/graphics/device/ShaderStage.h"

namespace Talvek {

class DataLocation;
class GraphicsSystem;

class VertexShaderBase {
public:
    explicit VertexShaderBase(GraphicsSystem* system) : system_(system) {}
    virtual ~VertexShaderBase() = default;

    [[nodiscard]] virtual bool Init(const DataLocation& location) = 0;
    virtual void Deinit() = 0;
    virtual void Set() = 0;
    virtual void Unset() = 0;

protected:
    GraphicsSystem* system_;
};

class VertexShader final : public VertexShaderBase {
public:
    explicit VertexShader(GraphicsSystem* system) : VertexShaderBase(system), stage_(Gpu::Stage::Vertex) {}

    // False, logged with the file name, when the file is missing or does not compile.
    [[nodiscard]] bool Init(const DataLocation& location) override;
    void Deinit() override;
    void Set() override;
    void Unset() override;

    void BindTexture_(Gpu::Texture* view, unsigned slot) { stage_.BindTexture(view, slot); }
    void UnbindTexture_(unsigned slot) { stage_.BindTexture(nullptr, slot); }
    void BindSampler_(Gpu::Sampler* state, unsigned slot) { stage_.BindSampler(state, slot); }
    void UnbindSampler_(unsigned slot) { stage_.BindSampler(nullptr, slot); }
    const ShaderStage& Stage_() const { return stage_; }
    // The source the shader was made from (input layouts need nothing of it on this backend).
    const std::vector<char>& ByteCode() const { return byteCode_; }

private:
    ShaderStage stage_;
    std::vector<char> byteCode_;
};

}  // namespace Talvek
