// The compositor pass registered as "Lighting": into its own RGBA16F output it draws every
// enabled light from the lit camera's G-buffer, then adds ambient light times albedo,
// multiplies in one shadow pass per shadow source and adds the luminance (glow) target. How
// each pass combines with what is there is its material's blend state (data). Without a lit
// camera, or with a G-buffer of fewer than four targets, the output is cleared to black and
// nothing is drawn. Its materials load synchronously at Init, so it never draws with a
// default. Owned by the camera's compositor chain; Render on the main thread.
#pragma once

#include "engine/graphics/render/CompositorBase.h"
#include "engine/graphics/resources/MaterialCache.h"

namespace Quillmoor {

class LightingCompositor : public Talvek::CompositorBase {
public:
    static constexpr const char* Name = "Lighting";
    static constexpr const char* AmbientAlbedoPath = "Materials/Compositors/Deferred_AmbientAlbedo.mat.bin";
    static constexpr const char* ShadowsPath = "Materials/Compositors/Deferred_Shadows.mat.bin";
    static constexpr const char* LuminancePath = "Materials/Compositors/Deferred_Luminance.mat.bin";

    explicit LightingCompositor(Talvek::GraphicsSystem* graphics) : CompositorBase(graphics) {}

    void Init() override;
    // Also forgets the lit camera when it is the one this pass's chain belongs to: the
    // camera goes with its chain.
    void Deinit() override;
    void Render() override;

private:
    // Material, fullscreen quad, End.
    void draw_(Talvek::Material* material);
    void shadows_();

    Talvek::MaterialCache::Handle ambientAlbedo_;
    Talvek::MaterialCache::Handle shadowMaterial_;
    Talvek::MaterialCache::Handle luminance_;
};

}  // namespace Quillmoor
