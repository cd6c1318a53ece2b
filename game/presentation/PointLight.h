// A light that fades out over a sphere around its position: (1 - d / radius)^2 times N . L.
// It draws the point-light model scaled by its radius. Owned by PointLightSystem.
// Threads: as Light.
#pragma once

#include "engine/foundation/math/Color.h"
#include "engine/foundation/math/Vector3.h"
#include "game/presentation/VolumeLight.h"

namespace Quillmoor {

class PointLight : public VolumeLight {
public:
    static constexpr const char* ModelPath = "Models/Lights/Point.sbm";
    static constexpr const char* MaterialPath = "Materials/Lights/Point.mat.bin";

    PointLight(Talvek::ModelCache* models, Talvek::MaterialCache* materials)
        : VolumeLight(models, materials, ModelPath, MaterialPath) {}

    // Buffer 1: inverse view-projection, (position, radius), squared colour with alpha 0.2,
    // (lit camera position, 1).
    void Render() override;
    void Publish() override;

    void Position(const Talvek::Vector3& position) { position_ = position; }
    void Colour(const Talvek::Color& colour) { colour_ = colour; }
    void Radius(float radius) { radius_ = radius; }
    const Talvek::Vector3& Position() const { return position_; }
    const Talvek::Color& Colour() const { return colour_; }
    float Radius() const { return radius_; }

private:
    struct Values {
        Talvek::Vector3 position;
        Talvek::Color colour{1, 1, 1, 1};
        float radius = 1.0f;
    };
    Talvek::Vector3 position_;
    Talvek::Color colour_{1, 1, 1, 1};
    float radius_ = 1.0f;
    Values drawn_;
};

}  // namespace Quillmoor
