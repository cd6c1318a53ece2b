// How triangles are filled and culled: Direct3D fill and cull numbers as material files
// store them, made into a state by Apply and bound by Set. Counter-clockwise triangles are
// the front faces. Made and freed through the graphics system; Set on the main thread.
#pragma once

#include "platform/gpu/Resources.h"

namespace Talvek {

class GraphicsSystem;

class RasterStateBase {
public:
    explicit RasterStateBase(GraphicsSystem* system) : system_(system) {}
    virtual ~RasterStateBase() = default;

    unsigned FillMode() const { return fillMode_; }
    void FillMode(unsigned mode) { fillMode_ = mode; }
    unsigned CullMode() const { return cullMode_; }
    void CullMode(unsigned mode) { cullMode_ = mode; }

    // Builds the state from the settings; a refused number leaves none (logged) and Set
    // then binds the defaults.
    virtual void Apply() = 0;
    virtual void Set() = 0;

protected:
    GraphicsSystem* system_;
    unsigned fillMode_ = 3;   // D3D11_FILL_SOLID
    unsigned cullMode_ = 3;   // D3D11_CULL_BACK
};

class RasterState final : public RasterStateBase {
public:
    explicit RasterState(GraphicsSystem* system) : RasterStateBase(system) {}
    ~RasterState();
    // Owns its device state, freed by the destructor: not copied.
    RasterState(const RasterState&) = delete;
    RasterState& operator=(const RasterState&) = delete;

    void Apply() override;
    void Set() override;
    Gpu::RasterState* State_() const { return state_; }

private:
    Gpu::RasterState* state_ = nullptr;
};

}  // namespace Talvek
