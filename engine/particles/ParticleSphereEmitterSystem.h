// The entity system of sphere-emitter components (type 5). At wake a component hands its
// entity's particle-system component a delegate that, when that component initialises,
// creates a ParticleSphereEmitter with the component's values and attaches it. The particle
// system owns the emitter; the Emitter column keeps a plain pointer, not cleared when the
// particle system deletes it. Column changes after creation do not reach the emitter.
// Threads: the hooks where the world runs its awake and init passes; the handle on the
// update thread.
#pragma once

#include <cstdint>
#include <vector>

#include "engine/particles/ParticleSphereEmitter.h"
#include "engine/world/ComponentTypes.h"
#include "engine/world/EntitySystem.h"

namespace Talvek {

class ParticleSphereEmitterSystem : public EntitySystem {
public:
    static constexpr unsigned Id = ComponentTypeId::ParticleSphereEmitter;

    static ParticleSphereEmitter* const defaultEmitter_;
    static const float defaultInnerRadius_;
    static const float defaultOuterRadius_;
    static const uint32_t defaultTangent_;

    static EntitySystem* Create();

    unsigned SystemId() const override { return Id; }
    bool Init() override;
    // Sets the entity's particle-system InitEmitter; a component without a particle system
    // on its entity is ignored (logged).
    void AwakeComponent(unsigned* component) override;

private:
    friend class ParticleSphereEmitterHandle;

    static void createEmitter_(void* record, void*);

    std::vector<ParticleSphereEmitter*> emitter_;
    std::vector<float> innerRadius_;
    std::vector<float> outerRadius_;
    std::vector<uint32_t> tangent_;

    static const bool attributesRegistered_;
};

// A sphere-emitter component: the system and the component's stable index pointer. The
// setters write the column only.
class ParticleSphereEmitterHandle {
public:
    using SystemType = ParticleSphereEmitterSystem;
    ParticleSphereEmitterHandle() = default;
    ParticleSphereEmitterHandle(ParticleSphereEmitterSystem* system, unsigned* component)
        : system_(system), component_(component) {}

    bool Exists() const { return system_ != nullptr && component_ != nullptr; }
    unsigned* Component() const { return component_; }
    EntityHandle ParentEntity() const { return system_->ComponentEntity(*component_); }

    TALVEK_COLUMN_ACCESSORS(ParticleSphereEmitter*, Emitter, emitter_)
    TALVEK_COLUMN_ACCESSORS(float, InnerRadius, innerRadius_)
    TALVEK_COLUMN_ACCESSORS(float, OuterRadius, outerRadius_)
    TALVEK_COLUMN_ACCESSORS(unsigned, Tangent, tangent_)

private:
    ParticleSphereEmitterSystem* system_ = nullptr;
    unsigned* component_ = nullptr;
};

}  // namespace Talvek
