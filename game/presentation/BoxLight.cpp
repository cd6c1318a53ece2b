/*
 * Draws the box from a snapshot: Publish copies world, colour and fade distance into drawn_, and
 * Render takes them from there, so a setter call shows up only after the next Publish.
 */
#include "game/presentation/BoxLight.h"

#include "engine/graphics/resources/ShaderProgram.h"
#include "game/presentation/LightConstants.h"
#include "game/presentation/LightManager.h"

namespace Quillmoor {

void BoxLight::Publish() {
    Light::Publish();
    drawn_ = {world_, colour_, fadeDistance_};
}

void BoxLight::Render() {
    if (!ready_()) {
        return;
    }
    bindGBuffer_(LightManager::GBufferTargets);
    writeVolume_(drawn_.world);
    writeLight_([&](LightConstants& out) {
        // Each matrix takes 64 bytes, which puts the colour at byte 128.
        out.Put(0, LightManager::Instance().InverseViewProjection());
        out.Put(64, drawn_.world.AffineInversed());
        Talvek::Color colour = drawn_.colour.ColorSRGB();
        colour.a = drawn_.fadeDistance;
        out.Put(128, colour);
    });
    drawVolume_();
}

}  // namespace Quillmoor
