#include "engine/particles/ParticleTrailRendererSystem.h"

#include "engine/particles/ParticleRendererWiring.h"
#include "engine/particles/ParticleWiring.h"

namespace Talvek {

ParticleTrailRenderer* const ParticleTrailRendererSystem::defaultRenderer_ = nullptr;
const FixedString ParticleTrailRendererSystem::defaultMaterialFile_;
const ParticleTrailRendererSystem::MaterialHandle ParticleTrailRendererSystem::defaultMaterial_;
const uint32_t ParticleTrailRendererSystem::defaultTrailLength_ = 5;
const float ParticleTrailRendererSystem::defaultConvergenceInterval_ = 0.1f;
const uint32_t ParticleTrailRendererSystem::defaultTangent_ = 0;
const uint32_t ParticleTrailRendererSystem::defaultRenderLayer_ = 1;

namespace {
const SystemRegistrar trailRegistrar(ParticleTrailRendererSystem::Id, &ParticleTrailRendererSystem::Create);
using S = ParticleTrailRendererSystem;
constexpr const char* WHAT = "trail renderer";
}  // namespace

// The attribute order fixes the packed record (272 bytes) of concept and world files. The
// trail's "Tangent" is a number in data, unlike the emitters' true/false.
const bool ParticleTrailRendererSystem::attributesRegistered_ = [] {
    RegisterAttribute<S, FixedString, &S::materialFile_, &defaultMaterialFile_>("MaterialFile");
    RegisterAttribute<S, unsigned, &S::trailLength_, &defaultTrailLength_>("TrailLength");
    RegisterAttribute<S, float, &S::convergenceInterval_, &defaultConvergenceInterval_>("ConvergenceInterval");
    RegisterAttribute<S, unsigned, &S::tangent_, &defaultTangent_>("Tangent");
    RegisterAttribute<S, unsigned, &S::renderLayer_, &defaultRenderLayer_>("RenderLayer");
    return true;
}();

EntitySystem* ParticleTrailRendererSystem::Create() { return new ParticleTrailRendererSystem; }

bool ParticleTrailRendererSystem::Init() {
    RegisterColumn<&defaultRenderer_>(renderer_);
    RegisterColumn<&defaultMaterialFile_>(materialFile_);
    RegisterColumn<&defaultMaterial_>(material_);
    RegisterColumn<&defaultTrailLength_>(trailLength_);
    RegisterColumn<&defaultConvergenceInterval_>(convergenceInterval_);
    RegisterColumn<&defaultTangent_>(tangent_);
    RegisterColumn<&defaultRenderLayer_>(renderLayer_);
    return PostInit();
}

void ParticleTrailRendererSystem::AwakeComponent(unsigned* component) {
    ParticleRendererWiring::Awake(*this, component, &createRenderer_, WHAT);
}

void ParticleTrailRendererSystem::createRenderer_(void* record, void*) {
    const auto& wiring = *static_cast<ParticleWiring::Record*>(record);
    ParticleSystem* target = ParticleWiring::Target(wiring, WHAT);
    if (target == nullptr) {
        return;
    }
    auto* system = static_cast<S*>(wiring.system);
    const unsigned i = *wiring.component;
    auto* renderer = new ParticleTrailRenderer;
    renderer->GraphicsSystem(ParticleRendererWiring::Graphics(*system));
    renderer->Material(system->material_[i]);
    renderer->Camera(ParticleRendererWiring::MainCamera());
    renderer->ParticleSystem(target);
    renderer->TrailLength(system->trailLength_[i]);   // 0 and 1 keep 5
    renderer->ConvergenceInterval(system->convergenceInterval_[i]);
    renderer->Tangent(system->tangent_[i] != 0);
    renderer->RenderLayer(static_cast<uint8_t>(system->renderLayer_[i] & 0xFF));
    ParticleSystemAttachment::Renderer(*target, renderer);
    system->renderer_[i] = renderer;
}

void ParticleTrailRendererHandle::MaterialFile(const FixedString& file) {
    system_->materialFile_[*component_] = file;
    ParticleRendererWiring::QueueMaterialChange(*system_, component_, file, &ParticleRendererWiring::ApplyMaterial<S>);
}

}  // namespace Talvek
