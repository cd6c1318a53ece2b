/*
 * Composites the forward-drawn image over the pass's input with one material, reading both as
 * textures in a single draw.
 */
#include "game/presentation/Forward.h"

#include "engine/graphics/device/RenderTarget.h"
#include "engine/graphics/render/CompositorChain.h"
#include "engine/graphics/resources/Material.h"
#include "game/presentation/LightManager.h"

namespace Quillmoor {

namespace {
const bool registered = Talvek::CompositorChain::RegisterPass<Forward>();

constexpr unsigned ForwardColour = 1;
}  // namespace

void Forward::Init() {
    material_ = load_(MaterialPath);
    CompositorBase::Init();
}

void Forward::Deinit() {
    CompositorBase::Deinit();
    // Unloaded after the base teardown, the reverse of Init, where the material is loaded first.
    unload_(material_);
}

void Forward::Render() {
    Talvek::RenderTarget* forward = LightManager::Instance().Target(0, 1);
    // A successful begin_ is paired with the Unset below; on refusal nothing is bound or drawn.
    if (!begin_({forward}, {&material_}, true)) {
        return;
    }
    Talvek::Material* material = material_.Get();
    input_.BindMaterial(material, 0, 0);
    LightManager::Bind(material, ForwardColour, forward);
    draw_(material);
    output_->Unset();
}

}  // namespace Quillmoor
