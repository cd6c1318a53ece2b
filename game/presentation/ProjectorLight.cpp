/*
 * Draws a projected texture over the volume of its frustum, from values snapshotted by Publish.
 * Render needs both the light's own resources and the texture, and otherwise draws nothing.
 */
#include "game/presentation/ProjectorLight.h"

#include "engine/graphics/resources/Material.h"
#include "engine/graphics/resources/ShaderProgram.h"
#include "game/presentation/LightConstants.h"
#include "game/presentation/LightManager.h"

namespace Quillmoor {

namespace {
constexpr unsigned ProjectedTexture = 2;
}

void ProjectorLight::Publish() {
    Light::Publish();
    // The projection and its inverse are copied together, so the volume drawn matches the matrix
    // the shader projects with.
    drawn_ = {projection_, volume_, texture_, colour_};
}

void ProjectorLight::Render() {
    if (!ready_() || !drawn_.texture.Loaded() || drawn_.texture.Get() == nullptr) {
        return;
    }
    bindGBuffer_(LightManager::Depth + 1);
    Talvek::Material* material = material_();
    // A material with two samplers or fewer has no index 2; the check keeps the access inside its
    // list.
    if (ProjectedTexture < material->PassByIndex(0).Samplers().size()) {
        material->PassByIndex(0).SamplerByIndex(ProjectedTexture).Texture(drawn_.texture.Get());
    }
    writeVolume_(drawn_.volume);
    writeLight_([&](LightConstants& out) {
        out.Put(0, LightManager::Instance().InverseViewProjection());
        out.Put(64, drawn_.projection);
        out.Put(128, drawn_.colour);
    });
    drawVolume_();
}

}  // namespace Quillmoor
