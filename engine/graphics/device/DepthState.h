// How depth is tested and written: the test and write flags and a Direct3D comparison
// number, made into a state by Apply and bound by Set (stencil stays off). Made and freed
// through the graphics system; Set on the main thread.
#pragma once

#include "platform/gpu/Resources.h"

namespace Talvek {

class GraphicsSystem;

class DepthStateBase {
public:
    explicit DepthStateBase(GraphicsSystem* system) : system_(system) {}
    virtual ~DepthStateBase() = default;

    bool DepthEnabled() const { return depthEnabled_; }
    void DepthEnabled(bool enabled) { depthEnabled_ = enabled; }
    bool DepthWriteEnabled() const { return depthWriteEnabled_; }
    void DepthWriteEnabled(bool enabled) { depthWriteEnabled_ = enabled; }
    unsigned DepthFunction() const { return depthFunction_; }
    void DepthFunction(unsigned function) { depthFunction_ = function; }

    virtual void Apply() = 0;
    virtual void Set() = 0;

protected:
    GraphicsSystem* system_;
    bool depthEnabled_ = true;
    bool depthWriteEnabled_ = true;
    unsigned depthFunction_ = 2;   // D3D11_COMPARISON_LESS
};

class DepthState final : public DepthStateBase {
public:
    explicit DepthState(GraphicsSystem* system) : DepthStateBase(system) {}
    ~DepthState();
    // Owns its device state, freed by the destructor: not copied.
    DepthState(const DepthState&) = delete;
    DepthState& operator=(const DepthState&) = delete;

    void Apply() override;
    void Set() override;
    Gpu::DepthState* State_() const { return state_; }

private:
    Gpu::DepthState* state_ = nullptr;
};

}  // namespace Talvek
