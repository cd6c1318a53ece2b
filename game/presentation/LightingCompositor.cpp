/*
 * Builds the lit image in one output by drawing in a fixed order: lights, ambient, shadows, glow.
 * Init loads the three materials, Render binds the lit camera's targets to them and draws
 * fullscreen quads, and Deinit gives the materials back. The camera, its matrices and the shadow
 * sources come from the LightManager, whose RenderLights has to run before the shadow step. A
 * material that is not ready drops its own step and leaves the others in place.
 */
#include "game/presentation/LightingCompositor.h"

#include <cstring>

#include "engine/graphics/device/RenderTarget.h"
#include "engine/graphics/render/Camera.h"
#include "engine/graphics/render/CompositorChain.h"
#include "engine/graphics/resources/Material.h"
#include "engine/graphics/resources/ShaderProgram.h"
#include "game/presentation/LightConstants.h"
#include "game/presentation/LightManager.h"
#include "game/presentation/ShadowSourceSystem.h"

namespace Quillmoor {

namespace {
const bool registered = Talvek::CompositorChain::RegisterPass<LightingCompositor>();
}  // namespace

void LightingCompositor::Init() {
    CompositorBase::Init();
    Talvek::MaterialCache* cache = LightManager::Instance().Materials();
    if (cache == nullptr) {
        return;
    }
    ambientAlbedo_ = cache->LoadImmediate(AmbientAlbedoPath);
    shadowMaterial_ = cache->LoadImmediate(ShadowsPath);
    luminance_ = cache->LoadImmediate(LuminancePath);
}

void LightingCompositor::Deinit() {
    CompositorBase::Deinit();
    for (Talvek::MaterialCache::Handle* handle : {&ambientAlbedo_, &shadowMaterial_, &luminance_}) {
        if (handle->Valid()) {
            handle->Cache()->Unload(*handle);
        }
    }
    LightManager& manager = LightManager::Instance();
    // The manager may have been given another chain's camera since, and that one must stay set.
    if (chain_ != nullptr && manager.Camera() != nullptr && manager.Camera()->CompositorChain() == chain_) {
        manager.Camera(nullptr);
    }
}

void LightingCompositor::draw_(Talvek::Material* material) {
    material->Begin(0);
    chain_->DrawFullscreenQuad();
    material->End(0);
}

void LightingCompositor::Render() {
    if (output_ == nullptr) {
        return;
    }
    output_->Set(true);
    output_->Clear(Talvek::Color(0, 0, 0, 1), true);
    LightManager& manager = LightManager::Instance();
    // Asking for the last G-buffer target covers two cases at once, since Target also returns null
    // without a camera. The clear has already happened, so later passes read black instead of an
    // old frame.
    if (manager.Target(LightManager::GBufferTargets - 1) == nullptr || chain_ == nullptr) {
        output_->Unset();
        return;
    }
    manager.RenderLights();

    if (LightManager::Ready(ambientAlbedo_)) {
        Talvek::Material* material = ambientAlbedo_.Get();
        LightManager::Bind(material, 0, manager.Target(LightManager::Albedo));
        Talvek::ShaderProgram* program = material->Shader(0).Get();
        void* mapped = nullptr;
        program->Map(mapped, 0);
        // A failed map skips the write but not the draw.
        if (mapped != nullptr) {
            const Talvek::Color ambient = manager.DrawnAmbient().ColorSRGB();
            std::memcpy(mapped, &ambient, sizeof(ambient));
            program->Unmap(0);
        }
        draw_(material);
    }
    shadows_();
    // Comes after the shadow passes so that they do not darken the glow.
    if (LightManager::Ready(luminance_)) {
        Talvek::Material* material = luminance_.Get();
        LightManager::Bind(material, 0, manager.Target(LightManager::Luminance));
        draw_(material);
    }
    output_->Unset();
}

void LightingCompositor::shadows_() {
    LightManager& manager = LightManager::Instance();
    const ShadowSourceSystem* sources = manager.ShadowSources();
    if (sources == nullptr || !LightManager::Ready(shadowMaterial_)) {
        return;
    }
    Talvek::Material* material = shadowMaterial_.Get();
    LightManager::Bind(material, 0, manager.Target(LightManager::Depth));
    Talvek::ShaderProgram* program = material->Shader(0).Get();
    // One material serves the whole loop, so the map and matrices of a source must be set and
    // drawn before the next source replaces them.
    sources->ForEachShadow([&](Talvek::RenderTarget* map, const Talvek::Camera& camera) {
        LightManager::Bind(material, 1, map);
        void* mapped = nullptr;
        program->Map(mapped, 0);
        if (mapped != nullptr) {
            // Runs before the two Puts, so the matrices written at bytes 0 and 64 are not
            // overwritten by the material's own values.
            program->UpdateConstants(mapped, 0);
            LightConstants out(mapped);
            out.Put(0, manager.InverseViewProjection());
            out.Put(64, camera.Projection() * camera.View());
            program->Unmap(0);
        }
        draw_(material);
    });
}

}  // namespace Quillmoor
