/*
 * Draws a point light by scaling a model to its radius and shading it from the G-buffer. The
 * setters change pending values, Publish copies them into drawn_, and Render reads position,
 * colour and radius from drawn_ alone, so a change shows only after the next Publish.
 */
#include "game/presentation/PointLight.h"

#include "engine/graphics/render/Camera.h"
#include "engine/graphics/resources/ShaderProgram.h"
#include "game/presentation/LightConstants.h"
#include "game/presentation/LightManager.h"

namespace Quillmoor {

void PointLight::Publish() {
    Light::Publish();
    drawn_ = {position_, colour_, radius_};
}

void PointLight::Render() {
    if (!ready_()) {
        return;
    }
    const LightManager& manager = LightManager::Instance();
    bindGBuffer_(LightManager::GBufferTargets);
    // Scale applies first, then translation: with radius 3 at (10, 0, 0), the model point (1, 0,
    // 0) lands at (13, 0, 0).
    writeVolume_(Talvek::Matrix::Translation(drawn_.position) *
                 Talvek::Matrix::Scale(drawn_.radius, drawn_.radius, drawn_.radius));
    writeLight_([&](LightConstants& out) {
        out.Put(0, manager.InverseViewProjection());
        out.Put(64, Talvek::Vector4(drawn_.position, drawn_.radius));
        out.Put(80, LightConstants::LightColour(drawn_.colour));
        out.Put(96, LightConstants::Point(manager.Camera()->Position()));
    });
    drawVolume_();
}

}  // namespace Quillmoor
