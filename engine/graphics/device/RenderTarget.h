// A texture the GPU draws into and shaders then sample: camera, compositor, shadow and
// luminance passes. It may follow the screen size (the graphics system recreates it at the
// new size when the back buffer is resized) and may have a D24S8 depth buffer of its own,
// else it draws with the device's shared one. Up to four targets bind together through
// SetIndex and SetAll. Made and freed through the graphics system; Init and Deinit on any
// thread, binding and clearing on the main thread.
#pragma once

#include <cstdint>

#include "engine/foundation/math/Color.h"
#include "engine/foundation/math/Vector2.h"
#include "platform/gpu/Resources.h"

namespace Talvek {

class GraphicsSystem;
class FragmentShader;
class VertexShader;

class RenderTargetBase {
public:
    explicit RenderTargetBase(GraphicsSystem* system) : system_(system) {}
    virtual ~RenderTargetBase() = default;

    enum Flags : uint8_t { FollowScreen = 0x1, OwnDepth = 0x2 };

    // format is a DXGI number: 28 RGBA8, 41 R32F, 10 RGBA16F among others.
    [[nodiscard]] virtual bool Init(const Vector2& size, unsigned format, bool followScreen, bool ownDepth) = 0;
    virtual void Deinit() = 0;
    // Clears the colour; with depth, its own depth buffer or else the shared one.
    virtual void Clear(const Color& color, bool depth) = 0;
    virtual void Bind(FragmentShader* shader, unsigned slot) = 0;
    virtual void Bind(VertexShader* shader, unsigned slot) = 0;
    // Puts this target at index 0 to 3 of the group SetAll binds.
    virtual void SetIndex(unsigned index) = 0;
    // Binds the first count targets of the group, with this target's own depth (none
    // when it has none) or the shared depth, and a viewport of this target's size.
    virtual void SetAll(unsigned count, bool ownDepth) = 0;
    // Binds this target alone, with the same depth choice and viewport.
    virtual void Set(bool ownDepth) = 0;
    // Binds the back buffer and the shared depth with the screen's viewport again.
    virtual void Unset() = 0;

    const Vector2& Size() const { return size_; }
    unsigned Format() const { return format_; }
    uint8_t Flags_() const { return flags_; }
    bool FollowsScreen() const { return (flags_ & FollowScreen) != 0; }
    bool HasOwnDepth() const { return (flags_ & OwnDepth) != 0; }

protected:
    GraphicsSystem* system_;
    Vector2 size_{1, 1};
    unsigned format_ = 28;
    uint8_t flags_ = 0;
};

class RenderTarget final : public RenderTargetBase {
public:
    explicit RenderTarget(GraphicsSystem* system) : RenderTargetBase(system) {}

    [[nodiscard]] bool Init(const Vector2& size, unsigned format, bool followScreen, bool ownDepth) override;
    void Deinit() override;
    void Clear(const Color& color, bool depth) override;
    void Bind(FragmentShader* shader, unsigned slot) override;
    void Bind(VertexShader* shader, unsigned slot) override;
    void SetIndex(unsigned index) override;
    void SetAll(unsigned count, bool ownDepth) override;
    void Set(bool ownDepth) override;
    void Unset() override;

    // For a follow-screen target with its colour texture: releases everything and makes
    // it again at the new size with its format and flags. Other targets stay as they are.
    void Reload_(const Vector2& size);

    Gpu::Texture* ColorTexture_() const { return colour_; }
    Gpu::Texture* DepthTexture_() const { return depth_; }
    Gpu::Texture* View_() const { return colour_; }

    static constexpr unsigned MaxGroup = 4;

private:
    Gpu::Texture* depthFor_(bool ownDepth) const;

    Gpu::Texture* colour_ = nullptr;
    Gpu::Texture* depth_ = nullptr;
    static inline Gpu::Texture* mrtViews_[MaxGroup] = {};
};

}  // namespace Talvek
