// The compositor pass registered as "SSAO": screen-space ambient occlusion. From the lit
// camera's depth and normal targets it estimates, into a fixed 1024 x 1024 target, how much
// of the hemisphere over each pixel the scene hides (18 kernel samples made once at Init from
// the shared generator), blurs that and multiplies it into its input. Owned by the camera's
// compositor chain; Render on the main thread.
#pragma once

#include <array>

#include "engine/foundation/math/Vector4.h"
#include "game/presentation/PostPass.h"

namespace Talvek {
class Camera;
}

namespace Quillmoor {

class SSAO : public PostPass {
public:
    static constexpr const char* Name = "SSAO";
    static constexpr const char* OcclusionPath = "Materials/Compositors/SSAO_AmbientOcclusion.mat.bin";
    static constexpr const char* BlurPath = "Materials/Compositors/SSAO_Blur.mat.bin";
    static constexpr const char* CombinePath = "Materials/Compositors/SSAO_Combine.mat.bin";
    static constexpr unsigned KernelSize = 18;
    static constexpr float TargetSize = 1024;
    using Kernel = std::array<Talvek::Vector4, KernelSize>;

    explicit SSAO(Talvek::GraphicsSystem* graphics) : PostPass(graphics, Name) {}

    void Init() override;
    void Deinit() override;
    void Render() override;

    // 18 samples over the +z hemisphere, each of z, y, x drawn in that order from the shared
    // generator, normalised and scaled to 0.1 + 0.9 (i / 18)^2.
    static Kernel MakeKernel();
    // Bytes 0-195 and 208-495 of the occlusion constants for the camera.
    void WriteConstants(unsigned char* bytes, const Talvek::Camera& camera) const;
    const Kernel& KernelSamples() const { return kernel_; }
    Talvek::RenderTarget* Occlusion() const { return occlusion_; }
    Talvek::RenderTarget* Blurred() const { return blurred_; }

private:
    void drawInto_(Talvek::RenderTarget* target, Talvek::Material* material);

    Kernel kernel_{};
    Talvek::RenderTarget* occlusion_ = nullptr;
    Talvek::RenderTarget* blurred_ = nullptr;
    Talvek::MaterialCache::Handle occlusionMaterial_;
    Talvek::MaterialCache::Handle blurMaterial_;
    Talvek::MaterialCache::Handle combineMaterial_;
};

}  // namespace Quillmoor
