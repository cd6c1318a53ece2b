// The entity system of cylinder-emitter components (type 6). At wake a component hands its
// entity's particle-system component a delegate that, when that component initialises,
// creates a ParticleCylinderEmitter with the component's values and attaches it. The
// particle system owns the emitter; the Emitter column keeps a plain pointer, not cleared
// when the particle system deletes it. Column changes after creation do not reach the
// emitter. Threads: the hooks where the world runs its awake and init passes; the handle on
// the update thread.
#pragma once

#include <cstdint>
#include <vector>

#include "engine/particles/ParticleCylinderEmitter.h"
#include "engine/world/ComponentTypes.h"
#include "engine/world/EntitySystem.h"

namespace Talvek {

class ParticleCylinderEmitterSystem : public EntitySystem {
public:
    static constexpr unsigned Id = ComponentTypeId::ParticleCylinderEmitter;

    static ParticleCylinderEmitter* const defaultEmitter_;
    static const float defaultInnerRadius_;
    static const float defaultOuterRadius_;
    static const float defaultMinHeight_;
    static const float defaultMaxHeight_;
    static const uint32_t defaultTangent_;

    static EntitySystem* Create();

    unsigned SystemId() const override { return Id; }
    bool Init() override;
    // Sets the entity's particle-system InitEmitter; a component without a particle system
    // on its entity is ignored (logged).
    void AwakeComponent(unsigned* component) override;

private:
    friend class ParticleCylinderEmitterHandle;

    static void createEmitter_(void* record, void*);

    std::vector<ParticleCylinderEmitter*> emitter_;
    std::vector<float> innerRadius_;
    std::vector<float> outerRadius_;
    std::vector<float> minHeight_;
    std::vector<float> maxHeight_;
    std::vector<uint32_t> tangent_;

    static const bool attributesRegistered_;
};

// A cylinder-emitter component: the system and the component's stable index pointer. The
// setters write the column only.
class ParticleCylinderEmitterHandle {
public:
    using SystemType = ParticleCylinderEmitterSystem;
    ParticleCylinderEmitterHandle() = default;
    ParticleCylinderEmitterHandle(ParticleCylinderEmitterSystem* system, unsigned* component)
        : system_(system), component_(component) {}

    bool Exists() const { return system_ != nullptr && component_ != nullptr; }
    unsigned* Component() const { return component_; }
    EntityHandle ParentEntity() const { return system_->ComponentEntity(*component_); }

    TALVEK_COLUMN_ACCESSORS(ParticleCylinderEmitter*, Emitter, emitter_)
    TALVEK_COLUMN_ACCESSORS(float, InnerRadius, innerRadius_)
    TALVEK_COLUMN_ACCESSORS(float, OuterRadius, outerRadius_)
    TALVEK_COLUMN_ACCESSORS(float, MinHeight, minHeight_)
    TALVEK_COLUMN_ACCESSORS(float, MaxHeight, maxHeight_)
    TALVEK_COLUMN_ACCESSORS(unsigned, Tangent, tangent_)

private:
    ParticleCylinderEmitterSystem* system_ = nullptr;
    unsigned* component_ = nullptr;
};

}  // namespace Talvek
