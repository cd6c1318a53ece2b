// The compositor pass registered as "Fog": fogs its input by the lit camera's depth target
// with a distance term, a height term and a scrolling perturbation (how, in the fog shader's
// header). A FogSystem component on the camera's entity sets the fields below at the seam;
// without one the pass fogs with the values it was made with. Owned by the camera's
// compositor chain; fields written at the seam, Render on the main thread.
#pragma once

#include "engine/foundation/math/Color.h"
#include "engine/foundation/math/Vector2.h"
#include "game/presentation/PostPass.h"

namespace Talvek {
class Camera;
}

namespace Quillmoor {

class Fog : public PostPass {
public:
    static constexpr const char* Name = "Fog";
    static constexpr const char* MaterialPath = "Materials/Compositors/Fog_Pass.mat.bin";
    // The constant bytes this pass writes (the block's bytes 240-243 keep the material's).
    static constexpr unsigned ConstantBytes = 252;

    explicit Fog(Talvek::GraphicsSystem* graphics) : PostPass(graphics, Name) {}

    void Init() override;
    void Deinit() override;
    void Render() override;

    // Writes the pass's constants for the camera over a block already holding the material's.
    void WriteConstants(unsigned char* bytes, const Talvek::Camera& camera) const;

    Talvek::Vector2 offset{0, 0};
    Talvek::Vector2 distanceRange{0.1f, 10};
    Talvek::Color color{1, 1, 1, 1};
    float distanceFalloff = 4.0f;
    float perturbScale = 0.2f;
    Talvek::Vector2 heightRange{0, 3};   // kept, but reaches no constant
    float heightFalloff = 1.0f;
    float planeHeight = 1.0f;
    float fogScale = 0.1f;

private:
    Talvek::MaterialCache::Handle material_;
};

}  // namespace Quillmoor
