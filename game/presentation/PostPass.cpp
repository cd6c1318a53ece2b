/*
 * Gives post passes a common frame around their drawing: load materials, check that everything
 * needed is present, set and clear the output, fill constants, draw a quad. A pass calls begin_,
 * or ready_ when it has other targets to fill first, and stops if the answer is false. The
 * failing_ flag carries over between frames so that a lasting failure is logged once.
 */
#include "game/presentation/PostPass.h"

#include "engine/foundation/core/Log.h"
#include "engine/graphics/device/RenderTarget.h"
#include "engine/graphics/render/CompositorChain.h"
#include "engine/graphics/resources/Material.h"
#include "engine/graphics/resources/ShaderProgram.h"
#include "game/presentation/LightManager.h"

namespace Quillmoor {

Talvek::MaterialCache::Handle PostPass::load_(const char* path) {
    Talvek::MaterialCache* cache = LightManager::Instance().Materials();
    return cache != nullptr ? cache->LoadImmediate(path) : Talvek::MaterialCache::Handle();
}

// Unloads through the handle's own cache, so the LightManager need not still have one. The handle
// ends up empty even if it was not valid before.
void PostPass::unload_(Talvek::MaterialCache::Handle& material) {
    if (material.Valid()) {
        material.Cache()->Unload(material);
    }
    material = Talvek::MaterialCache::Handle();
}

bool PostPass::ready_(std::initializer_list<const Talvek::RenderTarget*> needed,
                      std::initializer_list<const Talvek::MaterialCache::Handle*> materials, bool needsLitCamera) {
    // Without an output there is nothing to clear, so this returns silently and leaves failing_ as
    // it was.
    if (output_ == nullptr) {
        return false;
    }
    // Holds the first thing found missing; the later checks run only while it is null, so the log
    // names one cause, in the order camera, targets, materials, chain, input.
    const char* missing = nullptr;
    if (needsLitCamera && LightManager::Instance().Camera() == nullptr) {
        missing = "a lit camera";
    }
    for (const Talvek::RenderTarget* target : needed) {
        if (missing == nullptr && target == nullptr) {
            missing = "a target it reads";
        }
    }
    for (const Talvek::MaterialCache::Handle* material : materials) {
        if (missing == nullptr && !LightManager::Ready(*material)) {
            missing = "a loaded material";
        }
    }
    if (missing == nullptr && chain_ == nullptr) {
        missing = "a chain";
    }
    if (missing == nullptr && !input_) {
        missing = "an input";
    }
    if (missing == nullptr) {
        failing_ = false;
        return true;
    }
    if (!failing_) {
        Talvek::Log::Warning("Compositor \"%s\" lacks %s: its output stays black", name_, missing);
        failing_ = true;
    }
    // Later readers of the output get black instead of whatever the target held before.
    output_->Set(true);
    output_->Clear(Talvek::Color(0, 0, 0, 1), false);
    output_->Unset();
    return false;
}

bool PostPass::begin_(std::initializer_list<const Talvek::RenderTarget*> needed,
                      std::initializer_list<const Talvek::MaterialCache::Handle*> materials, bool depth,
                      bool needsLitCamera) {
    if (!ready_(needed, materials, needsLitCamera)) {
        return false;
    }
    // The output stays set on success, so the caller must call Unset after drawing, as
    // MotionBlur::Render does.
    output_->Set(true);
    output_->Clear(Talvek::Color(0, 0, 0, 1), depth);
    return true;
}

void PostPass::draw_(Talvek::Material* material) {
    material->Begin(0);
    chain_->DrawFullscreenQuad();
    material->End(0);
}

unsigned char* PostPass::map_(Talvek::Material* material) {
    Talvek::ShaderProgram* program = material->Shader(0).Get();
    void* mapped = nullptr;
    program->Map(mapped, 0);
    // The material's own values go in first, so a caller overwrites just the offsets it computes:
    // MotionBlur writes bytes 0 to 131 and the rest keep the material's values. On null the caller
    // must skip unmap_.
    if (mapped != nullptr) {
        program->UpdateConstants(mapped, 0);
    }
    return static_cast<unsigned char*>(mapped);
}

void PostPass::unmap_(Talvek::Material* material) { material->Shader(0).Get()->Unmap(0); }

}  // namespace Quillmoor
