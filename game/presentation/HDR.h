// The compositor pass registered as "HDR": turns the float image of the pass before it into
// the image the screen shows. It measures the input's luminance down to 2 x 2, adapts that
// value over frames, tone-maps the input, high-passes the tone-mapped image and blurs it at
// four sizes, blends the four levels with the previous frame's blend, and lays the
// tone-mapped image and then the blend into its output. The curves are written in the
// shaders' headers. The adaptation, the blend and the first blur level live in target pairs
// swapped by pointer, so each frame sees the previous one's. Owned by the camera's
// compositor chain; Init and Deinit where the chain's hooks run, Render on the main thread.
#pragma once

#include <array>

#include "engine/foundation/math/Matrix.h"
#include "engine/foundation/math/Vector2.h"
#include "game/presentation/PostPass.h"

namespace Quillmoor {

class HDR : public PostPass {
public:
    static constexpr const char* Name = "HDR";
    static constexpr unsigned BlurLevels = 4;
    static constexpr unsigned LuminanceSteps = 4;
    enum Role : unsigned { Copy, HighPass, BlurH, BlurV, Luminance, AdaptiveLuminance, ToneMapping, AdaptiveBlend, Roles };
    static constexpr std::array<const char*, Roles> MaterialPaths{
        "Materials/Compositors/CompositorWVP.mat.bin",     "Materials/Compositors/HDR_HighPass.mat.bin",
        "Materials/Compositors/HDR_BlurH.mat.bin",         "Materials/Compositors/HDR_BlurV.mat.bin",
        "Materials/Compositors/HDR_Luminance.mat.bin",     "Materials/Compositors/HDR_AdaptiveLuminance.mat.bin",
        "Materials/Compositors/HDR_ToneMapping.mat.bin",   "Materials/Compositors/HDR_AdaptiveBlend.mat.bin"};

    explicit HDR(Talvek::GraphicsSystem* graphics) : PostPass(graphics, Name) {}

    void Init() override;
    void Deinit() override;
    void Render() override;

    // The scale that fits a screen of the size into a square target keeping its aspect
    // (the larger side spans it); the blend is laid back with its inverse.
    static Talvek::Matrix AspectScale(const Talvek::Vector2& screen);
    static Talvek::Matrix InverseAspectScale(const Talvek::Vector2& screen);
    // The blur constant of level k: 1/128, doubling its divisor per level.
    static float BlurStep(unsigned level) { return 1.0f / float(128u << level); }

    // The targets as they stand after the last Render (pairs swapped by pointer).
    Talvek::RenderTarget* ToneMapped() const { return toneMapped_; }
    Talvek::RenderTarget* BlurLevel(unsigned level, unsigned which) const { return blurLevels_[level][which]; }
    Talvek::RenderTarget* LuminanceChain(unsigned step) const { return luminanceChain_[step]; }
    Talvek::RenderTarget* AdaptedCurrent() const { return adaptedCurrent_; }
    Talvek::RenderTarget* AdaptedPrevious() const { return adaptedPrevious_; }
    Talvek::RenderTarget* BlendCurrent() const { return blendCurrent_; }
    Talvek::RenderTarget* BlendPrevious() const { return blendPrevious_; }
    // What the adaptation read as the previous value in the last Render (its sampler 1).
    Talvek::RenderTarget* LastAdaptationHistory() const { return lastHistory_; }
    bool FirstFrame() const { return firstFrame_; }

private:
    Talvek::RenderTarget* make_(float size, unsigned format, bool followScreen);
    static void release_(Talvek::GraphicsSystem* graphics, Talvek::RenderTarget*& target);
    // Set and clear (or not) the target, draw with the material, unset.
    void drawInto_(Talvek::RenderTarget* target, bool clear, Role role);
    // Bytes 0.. of the material's constant buffer 0 (the rest keeps the material's values).
    template <class T>
    void write_(Role role, const T& value);
    Talvek::Material* material_(Role role) const { return materials_[role].Get(); }

    std::array<Talvek::MaterialCache::Handle, Roles> materials_;
    Talvek::RenderTarget* toneMapped_ = nullptr;
    Talvek::RenderTarget* blurLevels_[BlurLevels][2] = {};
    Talvek::RenderTarget* luminanceChain_[LuminanceSteps] = {};
    Talvek::RenderTarget* adaptedCurrent_ = nullptr;
    Talvek::RenderTarget* adaptedPrevious_ = nullptr;
    Talvek::RenderTarget* blendCurrent_ = nullptr;
    Talvek::RenderTarget* blendPrevious_ = nullptr;
    Talvek::RenderTarget* lastHistory_ = nullptr;
    bool firstFrame_ = true;
};

}  // namespace Quillmoor
