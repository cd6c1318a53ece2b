// How textures are filtered and addressed: a Direct3D filter number and the U and V address
// modes (W wraps), made into a sampler by Apply and written into a shader's sampler slot
// by Set. Made and freed through the graphics system; Apply on any thread.
#pragma once

#include "platform/gpu/Resources.h"

namespace Talvek {

class GraphicsSystem;
class FragmentShader;
class VertexShader;

class SamplerStateBase {
public:
    explicit SamplerStateBase(GraphicsSystem* system) : system_(system) {}
    virtual ~SamplerStateBase() = default;

    unsigned Filter() const { return filter_; }
    void Filter(unsigned filter) { filter_ = filter; }
    unsigned AddressU() const { return addressU_; }
    void AddressU(unsigned mode) { addressU_ = mode; }
    unsigned AddressV() const { return addressV_; }
    void AddressV(unsigned mode) { addressV_ = mode; }

    virtual void Apply() = 0;
    // The stage sees the sampler at the shader's next Set.
    virtual void Set(FragmentShader* shader, unsigned slot) = 0;
    virtual void Set(VertexShader* shader, unsigned slot) = 0;
    virtual void Unset(FragmentShader* shader, unsigned slot) = 0;
    virtual void Unset(VertexShader* shader, unsigned slot) = 0;

protected:
    GraphicsSystem* system_;
    unsigned filter_ = 21;     // D3D11_FILTER_MIN_MAG_MIP_LINEAR
    unsigned addressU_ = 1;    // D3D11_TEXTURE_ADDRESS_WRAP
    unsigned addressV_ = 1;
};

class SamplerState final : public SamplerStateBase {
public:
    explicit SamplerState(GraphicsSystem* system) : SamplerStateBase(system) {}
    ~SamplerState();
    // Owns its device state, freed by the destructor: not copied.
    SamplerState(const SamplerState&) = delete;
    SamplerState& operator=(const SamplerState&) = delete;

    void Apply() override;
    void Set(FragmentShader* shader, unsigned slot) override;
    void Set(VertexShader* shader, unsigned slot) override;
    void Unset(FragmentShader* shader, unsigned slot) override;
    void Unset(VertexShader* shader, unsigned slot) override;
    Gpu::Sampler* State_() const { return state_; }

private:
    Gpu::Sampler* state_ = nullptr;
};

}  // namespace Talvek
