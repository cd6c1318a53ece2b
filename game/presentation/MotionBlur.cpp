/*
 * Blurs the chain's input using the camera matrices of two frames. Init loads the material; Render
 * fills the constants, draws one full-screen quad and keeps the current view-projection for the
 * next call. That kept matrix is the pass's only state from frame to frame.
 */
#include "game/presentation/MotionBlur.h"

#include "engine/app/Game.h"
#include "engine/graphics/device/RenderTarget.h"
#include "engine/graphics/render/CompositorChain.h"
#include "engine/graphics/resources/Material.h"
#include "game/presentation/LightConstants.h"
#include "game/presentation/LightManager.h"

namespace Quillmoor {

namespace {
const bool registered = Talvek::CompositorChain::RegisterPass<MotionBlur>();
}  // namespace

void MotionBlur::Init() {
    material_ = load_(MaterialPath);
    CompositorBase::Init();
}

void MotionBlur::Deinit() {
    CompositorBase::Deinit();
    unload_(material_);
}

// At 1/30 s the result is 0.5, at 1/120 s it is 2.
float MotionBlur::FrameScale(float frameTime) { return frameTime > 0 ? 0.016666668f / frameTime : 1.0f; }

void MotionBlur::WriteConstants(unsigned char* bytes, float frameTime) const {
    LightConstants out(bytes);
    out.Put(0, LightManager::Instance().InverseViewProjection());
    out.Put(64, previousViewProjection_);
    out.Put(128, FrameScale(frameTime));
}

void MotionBlur::Render() {
    LightManager& manager = LightManager::Instance();
    Talvek::RenderTarget* depth = manager.Target(LightManager::Depth);
    if (!begin_({depth}, {&material_}, true)) {
        return;
    }
    Talvek::Material* material = material_.Get();
    input_.BindMaterial(material, 0, 0);
    LightManager::Bind(material, 1, depth);
    if (unsigned char* bytes = map_(material)) {
        WriteConstants(bytes, Talvek::Game::Instance().FrameTime());
        unmap_(material);
    }
    draw_(material);
    // Must come after WriteConstants, which reads the old value: stored earlier, both matrices
    // would describe the same frame and no motion would be left. A frame that returns early keeps
    // the older matrix.
    previousViewProjection_ = manager.ViewProjection();
    output_->Unset();
}

}  // namespace Quillmoor
