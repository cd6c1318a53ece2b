// A light that fills a box (the unit box placed by its world matrix) and fades out over
// "fadeDistance" (in the box's own units) inside its faces. Owned by BoxLightSystem.
// Threads: as Light.
#pragma once

#include "engine/foundation/math/Color.h"
#include "engine/foundation/math/Matrix.h"
#include "game/presentation/VolumeLight.h"

namespace Quillmoor {

class BoxLight : public VolumeLight {
public:
    static constexpr const char* ModelPath = "Models/Lights/Box.sbm";
    static constexpr const char* MaterialPath = "Materials/Lights/Box.mat.bin";

    BoxLight(Talvek::ModelCache* models, Talvek::MaterialCache* materials)
        : VolumeLight(models, materials, ModelPath, MaterialPath) {}

    // Buffer 1: inverse view-projection, the world matrix's affine inverse, the squared
    // colour with the fade distance in its alpha.
    void Render() override;
    void Publish() override;

    void World(const Talvek::Matrix& world) { world_ = world; }
    void Colour(const Talvek::Color& colour) { colour_ = colour; }
    void FadeDistance(float distance) { fadeDistance_ = distance; }

private:
    struct Values {
        Talvek::Matrix world;
        Talvek::Color colour{0.5f, 0.5f, 0.5f, 1};
        float fadeDistance = 0.2f;
    };
    Talvek::Matrix world_;
    Talvek::Color colour_{0.5f, 0.5f, 0.5f, 1};
    float fadeDistance_ = 0.2f;
    Values drawn_;
};

}  // namespace Quillmoor
