/*
 * Draws one full-screen fog pass from the chain's input image and the lit camera's depth. Render
 * lets begin_ decide whether the pass can run, binds the two textures, writes the constants into
 * the mapped block and draws. The public fields are read afresh on each Render, so a change to
 * them shows in the next one.
 */
#include "game/presentation/Fog.h"

#include "engine/graphics/device/RenderTarget.h"
#include "engine/graphics/render/Camera.h"
#include "engine/graphics/render/CompositorChain.h"
#include "engine/graphics/resources/Material.h"
#include "game/presentation/LightConstants.h"
#include "game/presentation/LightManager.h"

namespace Quillmoor {

namespace {
const bool registered = Talvek::CompositorChain::RegisterPass<Fog>();
}  // namespace

void Fog::Init() {
    material_ = load_(MaterialPath);
    CompositorBase::Init();
}

void Fog::Deinit() {
    // Teardown mirrors Init: the base goes first, then the material loaded before it.
    CompositorBase::Deinit();
    unload_(material_);
}

void Fog::WriteConstants(unsigned char* bytes, const Talvek::Camera& camera) const {
    LightConstants out(bytes);
    // Three 64-byte matrices fill bytes 0 to 191, and the fog values start at 192.
    out.Put(0, camera.Projection().Inversed());
    out.Put(64, camera.View().AffineInversed());
    out.Put(128, LightManager::Instance().InverseViewProjection());
    out.Put(192, offset);
    out.Put(200, distanceRange);
    out.Put(208, color);
    out.Put(224, distanceFalloff);
    out.Put(228, perturbScale);
    // Writes eight bytes, the falloff at 232 and a zero at 236. The next write starts at 244,
    // leaving 240 to 243 untouched, and the last ends at 252, which is ConstantBytes.
    out.Put(232, Talvek::Vector2(heightFalloff, 0));
    out.Put(244, planeHeight);
    out.Put(248, fogScale);
}

void Fog::Render() {
    LightManager& manager = LightManager::Instance();
    Talvek::RenderTarget* depth = manager.Target(LightManager::Depth);
    if (!begin_({depth}, {&material_}, true)) {
        return;
    }
    Talvek::Material* material = material_.Get();
    input_.BindMaterial(material, 0, 0);
    LightManager::Bind(material, 1, depth);
    if (unsigned char* bytes = map_(material)) {
        WriteConstants(bytes, *manager.Camera());
        unmap_(material);
    }
    draw_(material);
    output_->Unset();
}

}  // namespace Quillmoor
