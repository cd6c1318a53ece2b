// A light that projects a texture through a perspective frustum (a slide projector): it
// draws the clip-space box mapped through the inverse of its view-projection, so it covers
// exactly its frustum. Owned by PerspectiveProjectorSystem, which also holds its texture.
// Threads: as Light.
#pragma once

#include "engine/foundation/math/Color.h"
#include "engine/foundation/math/Matrix.h"
#include "engine/graphics/resources/TextureCache.h"
#include "game/presentation/VolumeLight.h"

namespace Quillmoor {

class ProjectorLight : public VolumeLight {
public:
    static constexpr const char* ModelPath = "Models/Lights/Frustum.sbm";
    static constexpr const char* MaterialPath = "Materials/Lights/Projector.mat.bin";

    ProjectorLight(Talvek::ModelCache* models, Talvek::MaterialCache* materials)
        : VolumeLight(models, materials, ModelPath, MaterialPath) {}

    // Draws only once the projected texture is loaded too. Buffer 1: inverse view-projection,
    // the projector's view-projection, its colour as given (not squared).
    void Render() override;
    void Publish() override;

    // The projector's view-projection; the volume becomes its inverse.
    void Projection(const Talvek::Matrix& projection) {
        projection_ = projection;
        volume_ = projection.Inversed();
    }
    const Talvek::Matrix& Projection() const { return projection_; }
    void Colour(const Talvek::Color& colour) { colour_ = colour; }
    void Texture(const Talvek::TextureCache::Handle& texture) { texture_ = texture; }

private:
    struct Values {
        Talvek::Matrix projection;
        Talvek::Matrix volume;
        Talvek::TextureCache::Handle texture;
        Talvek::Color colour{1, 1, 1, 1};
    };
    Talvek::Matrix projection_;
    Talvek::Matrix volume_;
    Talvek::TextureCache::Handle texture_;
    Talvek::Color colour_{1, 1, 1, 1};
    Values drawn_;
};

}  // namespace Quillmoor
