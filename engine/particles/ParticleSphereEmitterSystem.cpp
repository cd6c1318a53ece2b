/*
 * Keeps each component's values in parallel columns sharing one index and builds an emitter from
 * them in two steps. AwakeComponent only hooks createEmitter_; the columns are read when that hook
 * runs, so values written between the two still reach the emitter. The type and its attributes are
 * registered during static initialisation, and Init registers the columns with the same default
 * objects.
 */
#include "engine/particles/ParticleSphereEmitterSystem.h"

#include "engine/particles/ParticleWiring.h"

namespace Talvek {

// These defaults are static members because their addresses serve as template arguments, which
// requires objects of static storage duration.
ParticleSphereEmitter* const ParticleSphereEmitterSystem::defaultEmitter_ = nullptr;
const float ParticleSphereEmitterSystem::defaultInnerRadius_ = 0.0f;
const float ParticleSphereEmitterSystem::defaultOuterRadius_ = 1.0f;
const uint32_t ParticleSphereEmitterSystem::defaultTangent_ = 0;

namespace {
const SystemRegistrar sphereEmitterRegistrar(ParticleSphereEmitterSystem::Id, &ParticleSphereEmitterSystem::Create);
using S = ParticleSphereEmitterSystem;
constexpr const char* WHAT = "sphere emitter";
}  // namespace

// The attribute order fixes the packed record (12 bytes) of concept and world files.
const bool ParticleSphereEmitterSystem::attributesRegistered_ = [] {
    RegisterAttribute<S, float, &S::innerRadius_, &defaultInnerRadius_>("InnerRadius");
    RegisterAttribute<S, float, &S::outerRadius_, &defaultOuterRadius_>("OuterRadius");
    // The attribute is a bool while its column holds 32-bit words; createEmitter_ turns the word
    // back into a flag.
    RegisterAttribute<S, bool, &S::tangent_, &defaultTangent_>("Tangent");
    return true;
}();

EntitySystem* ParticleSphereEmitterSystem::Create() { return new ParticleSphereEmitterSystem; }

bool ParticleSphereEmitterSystem::Init() {
    RegisterColumn<&defaultEmitter_>(emitter_);
    RegisterColumn<&defaultInnerRadius_>(innerRadius_);
    RegisterColumn<&defaultOuterRadius_>(outerRadius_);
    RegisterColumn<&defaultTangent_>(tangent_);
    return PostInit();
}

void ParticleSphereEmitterSystem::AwakeComponent(unsigned* component) {
    (void)ParticleWiring::Hook(*this, component, ParticleWiring::Slot::Emitter, &createEmitter_, WHAT);   // logged
}

// The target is resolved before anything is allocated, so the early return leaves no emitter
// without an owner. Columns holding 0.5, 2.0 and 1 give a shell from 0.5 to 2.0 with Tangent on.
void ParticleSphereEmitterSystem::createEmitter_(void* record, void*) {
    const auto& wiring = *static_cast<ParticleWiring::Record*>(record);
    ParticleSystem* target = ParticleWiring::Target(wiring, WHAT);
    if (target == nullptr) {
        return;
    }
    auto* system = static_cast<S*>(wiring.system);
    const unsigned i = *wiring.component;
    auto* emitter = new ParticleSphereEmitter;
    emitter->InnerRadius(system->innerRadius_[i]);
    emitter->OuterRadius(system->outerRadius_[i]);
    emitter->Tangent(system->tangent_[i] != 0);
    ParticleSystemAttachment::Emitter(*target, emitter);
    system->emitter_[i] = emitter;
}

}  // namespace Talvek
