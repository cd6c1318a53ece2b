// How colours blend into up to eight render targets: per target the Direct3D blend factors
// and operations for colour and alpha, and whether targets blend independently (else
// entry 0 serves every target). Made into a state by Apply, bound by Set. Made and freed
// through the graphics system; Set on the main thread.
#pragma once

#include "platform/gpu/Resources.h"

namespace Talvek {

class GraphicsSystem;

class BlendStateBase {
public:
    static constexpr unsigned MAX_RENDERTARGETS = 8;

    explicit BlendStateBase(GraphicsSystem* system);
    virtual ~BlendStateBase() = default;

    bool Independent() const { return independent_; }
    void Independent(bool independent) { independent_ = independent; }
    // Per target; the target index (0 to 7) is the caller's to keep in range.
    bool BlendEnabled(unsigned target) const { return enabled_[target]; }
    void BlendEnabled(bool enabled, unsigned target) { enabled_[target] = enabled; }
    unsigned SrcBlend(unsigned target) const { return src_[target]; }
    void SrcBlend(unsigned value, unsigned target) { src_[target] = value; }
    unsigned DstBlend(unsigned target) const { return dst_[target]; }
    void DstBlend(unsigned value, unsigned target) { dst_[target] = value; }
    unsigned BlendOperation(unsigned target) const { return op_[target]; }
    void BlendOperation(unsigned value, unsigned target) { op_[target] = value; }
    unsigned AlphaSrcBlend(unsigned target) const { return alphaSrc_[target]; }
    void AlphaSrcBlend(unsigned value, unsigned target) { alphaSrc_[target] = value; }
    unsigned AlphaDstBlend(unsigned target) const { return alphaDst_[target]; }
    void AlphaDstBlend(unsigned value, unsigned target) { alphaDst_[target] = value; }
    unsigned AlphaBlendOperation(unsigned target) const { return alphaOp_[target]; }
    void AlphaBlendOperation(unsigned value, unsigned target) { alphaOp_[target] = value; }

    virtual void Apply() = 0;
    virtual void Set() = 0;

protected:
    GraphicsSystem* system_;
    bool independent_ = false;
    bool enabled_[MAX_RENDERTARGETS];
    unsigned src_[MAX_RENDERTARGETS];
    unsigned dst_[MAX_RENDERTARGETS];
    unsigned op_[MAX_RENDERTARGETS];
    unsigned alphaSrc_[MAX_RENDERTARGETS];
    unsigned alphaDst_[MAX_RENDERTARGETS];
    unsigned alphaOp_[MAX_RENDERTARGETS];
};

class BlendState final : public BlendStateBase {
public:
    explicit BlendState(GraphicsSystem* system) : BlendStateBase(system) {}
    ~BlendState();
    // Owns its device state, freed by the destructor: not copied.
    BlendState(const BlendState&) = delete;
    BlendState& operator=(const BlendState&) = delete;

    void Apply() override;
    // Binds with blend factor (0, 0, 0, 0).
    void Set() override;
    Gpu::BlendState* State_() const { return state_; }

private:
    Gpu::BlendState* state_ = nullptr;
};

}  // namespace Talvek
