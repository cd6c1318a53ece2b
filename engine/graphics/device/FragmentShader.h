// A fragment shader: GLSL 4.50 source read whole from a data file and compiled for the
// fragment stage, with the stage's texture and sampler slot tables. Made and freed through
// the graphics system; Init and Deinit on any thread, Set and Unset on the main thread.
#pragma once

#include <vector>

#include "engine/graphics/device/ShaderStage.h"

namespace Talvek {

class DataLocation;
class GraphicsSystem;

class FragmentShaderBase {
public:
    explicit FragmentShaderBase(GraphicsSystem* system) : system_(system) {}
    virtual ~FragmentShaderBase() = default;

    [[nodiscard]] virtual bool Init(const DataLocation& location) = 0;
    virtual void Deinit() = 0;
    virtual void Set() = 0;
    virtual void Unset() = 0;

protected:
    GraphicsSystem* system_;
};

class FragmentShader final : public FragmentShaderBase {
public:
    explicit FragmentShader(GraphicsSystem* system) : FragmentShaderBase(system), stage_(Gpu::Stage::Fragment) {}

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

private:
    ShaderStage stage_;
};

}  // namespace Talvek
