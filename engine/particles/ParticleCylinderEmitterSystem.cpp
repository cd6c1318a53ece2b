/*
 * Registers the cylinder-emitter component type and turns its column values into a live emitter.
 * AwakeComponent hooks createEmitter_ into the particle system's emitter slot; when the callback
 * runs, it finds the target, copies the five settings and attaches the new object. The columns
 * therefore matter up to that moment, and emitter_ gives access to the result afterwards.
 */
#include "engine/particles/ParticleCylinderEmitterSystem.h"

#include "engine/particles/ParticleWiring.h"

namespace Talvek {

ParticleCylinderEmitter* const ParticleCylinderEmitterSystem::defaultEmitter_ = nullptr;
const float ParticleCylinderEmitterSystem::defaultInnerRadius_ = 0.0f;
const float ParticleCylinderEmitterSystem::defaultOuterRadius_ = 1.0f;
const float ParticleCylinderEmitterSystem::defaultMinHeight_ = -1.0f;
const float ParticleCylinderEmitterSystem::defaultMaxHeight_ = 1.0f;
// Components start with the tangent frame off, although a ParticleCylinderEmitter made directly
// starts with it on; createEmitter_ overwrites the class's own value.
const uint32_t ParticleCylinderEmitterSystem::defaultTangent_ = 0;

namespace {
const SystemRegistrar cylinderEmitterRegistrar(ParticleCylinderEmitterSystem::Id,
                                               &ParticleCylinderEmitterSystem::Create);
using S = ParticleCylinderEmitterSystem;
constexpr const char* WHAT = "cylinder emitter";
}  // namespace

// The attribute order fixes the packed record (20 bytes) of concept and world files.
const bool ParticleCylinderEmitterSystem::attributesRegistered_ = [] {
    RegisterAttribute<S, float, &S::innerRadius_, &defaultInnerRadius_>("InnerRadius");
    RegisterAttribute<S, float, &S::outerRadius_, &defaultOuterRadius_>("OuterRadius");
    RegisterAttribute<S, float, &S::minHeight_, &defaultMinHeight_>("MinHeight");
    RegisterAttribute<S, float, &S::maxHeight_, &defaultMaxHeight_>("MaxHeight");
    // Declared as bool for files, while the column stores a uint32_t.
    RegisterAttribute<S, bool, &S::tangent_, &defaultTangent_>("Tangent");
    return true;
}();

EntitySystem* ParticleCylinderEmitterSystem::Create() { return new ParticleCylinderEmitterSystem; }

bool ParticleCylinderEmitterSystem::Init() {
    // The emitter pointer has a column but no attribute, as it exists only at run time and is
    // never part of the packed record.
    RegisterColumn<&defaultEmitter_>(emitter_);
    RegisterColumn<&defaultInnerRadius_>(innerRadius_);
    RegisterColumn<&defaultOuterRadius_>(outerRadius_);
    RegisterColumn<&defaultMinHeight_>(minHeight_);
    RegisterColumn<&defaultMaxHeight_>(maxHeight_);
    RegisterColumn<&defaultTangent_>(tangent_);
    return PostInit();
}

void ParticleCylinderEmitterSystem::AwakeComponent(unsigned* component) {
    (void)ParticleWiring::Hook(*this, component, ParticleWiring::Slot::Emitter, &createEmitter_, WHAT);   // logged
}

void ParticleCylinderEmitterSystem::createEmitter_(void* record, void*) {
    const auto& wiring = *static_cast<ParticleWiring::Record*>(record);
    ParticleSystem* target = ParticleWiring::Target(wiring, WHAT);
    // Without a target nobody would own the emitter, so none is allocated.
    if (target == nullptr) {
        return;
    }
    auto* system = static_cast<S*>(wiring.system);
    // Read through the component pointer at creation, so an index that has changed since wake
    // still selects the right row.
    const unsigned i = *wiring.component;
    auto* emitter = new ParticleCylinderEmitter;
    emitter->InnerRadius(system->innerRadius_[i]);
    emitter->OuterRadius(system->outerRadius_[i]);
    emitter->MinHeight(system->minHeight_[i]);
    emitter->MaxHeight(system->maxHeight_[i]);
    // Any nonzero column value counts as set, so 2 enables the frame just as 1 does.
    emitter->Tangent(system->tangent_[i] != 0);
    ParticleSystemAttachment::Emitter(*target, emitter);
    // Written last, so the column keeps its former value until the emitter has been configured and
    // attached.
    system->emitter_[i] = emitter;
}

}  // namespace Talvek
