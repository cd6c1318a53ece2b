#include "game/presentation/Forward.h"

#include "engine/graphics/device/RenderTarget.h"
#include "engine/graphics/render/CompositorChain.h"
#include "engine/graphics/resources/Material.h"
#include "game/presentation/LightManager.h"

namespace Quillmoor {

namespace {
const bool registered = [] {
    Talvek::CompositorChain::CompositorTable()[Forward::Name] =
        [](Talvek::GraphicsSystem* graphics) -> Talvek::CompositorBase* { return new Forward(graphics); };
    return true;
}();

constexpr unsigned ForwardColour = 1;
}  // namespace

void Forward::Init() {
    if (Talvek::MaterialCache* cache = LightManager::Instance().Materials()) {
        material_ = cache->LoadImmediate(MaterialPath);
    }
    CompositorBase::Init();
}

void Forward::Deinit() {
    CompositorBase::Deinit();
    if (material_.Valid()) {
        material_.Cache()->Unload(material_);
    }
}

void Forward::Render() {
    if (output_ == nullptr || chain_ == nullptr) {
        return;
    }
    output_->Set(true);
    output_->Clear(Talvek::Color(0, 0, 0, 1), true);
    Talvek::RenderTarget* forward = LightManager::Instance().Target(0, 1);
    if (LightManager::Ready(material_) && forward != nullptr) {
        Talvek::Material* material = material_.Get();
        input_.BindMaterial(material, 0, 0);
        LightManager::Bind(material, ForwardColour, forward);
        material->Begin(0);
        chain_->DrawFullscreenQuad();
        material->End(0);
    }
    output_->Unset();
}

}  // namespace Quillmoor
