// One full-screen post-processing pass: it reads an input image, draws a screen-sized quad
// with its own material into its output render target, and its chain hands that output to
// the next pass. Game passes derive from CompositorBase and register a factory by name in
// CompositorChain::CompositorTable. A pass's Render binds its output, binds its input into
// its material, fills its constants, draws the chain's full-screen quad and unsets the
// output again. Main thread only, except Init and Deinit, which use only the device.
#pragma once

#include <cstdint>

namespace Talvek {

class CompositorChain;
class GraphicsSystem;
class Material;
class RenderTarget;
class Texture;

// The input of a pass: a texture or a render target, or nothing.
class CompositorTarget {
public:
    CompositorTarget() = default;
    explicit CompositorTarget(Talvek::Texture* texture) : texture_(texture) {}
    explicit CompositorTarget(Talvek::RenderTarget* target) : target_(target) {}

    explicit operator bool() const { return texture_ != nullptr || target_ != nullptr; }
    Talvek::Texture* SourceTexture() const { return texture_; }
    Talvek::RenderTarget* SourceTarget() const { return target_; }
    bool operator==(const CompositorTarget& other) const {
        return texture_ == other.texture_ && target_ == other.target_;
    }

    // Makes the source the texture of a sampler of a pass of the material, in place of what
    // the sampler held; an unset target or a pass or sampler the material lacks binds nothing.
    void BindMaterial(Material* material, unsigned pass, unsigned sampler) const;

private:
    Talvek::Texture* texture_ = nullptr;
    Talvek::RenderTarget* target_ = nullptr;
};

class CompositorBase {
public:
    explicit CompositorBase(GraphicsSystem* graphics) : graphics_(graphics) {}
    CompositorBase(const CompositorBase&) = delete;
    CompositorBase& operator=(const CompositorBase&) = delete;

    virtual ~CompositorBase() = default;
    // Makes the output: a screen-sized RGBA16F target that follows the screen, with its own
    // depth. An override loads its material first, then calls this.
    virtual void Init();
    // Frees the output when there is one. An override calls this, then frees its material.
    virtual void Deinit();
    virtual void Render() {}

    Talvek::RenderTarget* Output() const { return output_; }
    const CompositorTarget& Input() const { return input_; }
    void Input(const CompositorTarget& input) { input_ = input; }
    CompositorChain* Chain() const { return chain_; }
    void Chain(CompositorChain* chain) { chain_ = chain; }
    GraphicsSystem* Graphics() const { return graphics_; }

protected:
    GraphicsSystem* graphics_;
    CompositorChain* chain_ = nullptr;
    CompositorTarget input_;
    Talvek::RenderTarget* output_ = nullptr;
};

// The placeholder that holds a named slot of a chain until the real pass is set: it draws
// nothing and has no output, so the passes around it link past it.
class EmptyCompositor : public CompositorBase {
public:
    explicit EmptyCompositor(GraphicsSystem* graphics) : CompositorBase(graphics) {}
    void Init() override {}
    void Deinit() override {}
    void Render() override {}
};

}  // namespace Talvek
