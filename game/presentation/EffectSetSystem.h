// The entity system of component type "EffectSet": four ready-made particle bursts that any
// system sets off at a world point. An effect-set entity has four children, effect 0 to 3;
// an emit moves that child of every effect-set component to the point and bursts the
// particle systems under it. No per-frame work. Update thread only.
#pragma once

#include <vector>

#include "engine/foundation/math/Vector3.h"
#include "engine/world/EntitySystem.h"
#include "engine/world/TransformSystem.h"
#include "game/framework/GameComponentTypes.h"

namespace Quillmoor {

class EffectSetSystem : public Talvek::EntitySystem {
public:
    static constexpr unsigned Id = ComponentTypeId::EffectSet;
    static constexpr unsigned EFFECT_COUNT = 4;

    static EntitySystem* Create();

    unsigned SystemId() const override { return Id; }
    [[nodiscard]] bool Init() override;
    // Takes the transforms of the entity's children 0 to 3; a child without one (or a missing
    // child) leaves its effect unset, and emitting it does nothing for this component.
    void AwakeComponent(unsigned* component) override;

    // Effect 0 (hit sparks): 25 particles from child 0's first child, 10 from its second;
    // grandchildren without a particle system, and further ones, are skipped.
    void EmitEffect0(const Talvek::Vector3& position);
    // Effect 1: 10 particles from child 1's own particle system; without one, stops there.
    void EmitEffect1(const Talvek::Vector3& position);
    // Effect 2: each grandchild under child 2 emits its spawn amount's x, truncated.
    void EmitEffect2(const Talvek::Vector3& position);
    // Effect 3: 50 particles from child 3's own particle system; without one, stops there.
    void EmitEffect3(const Talvek::Vector3& position);

private:
    // Moves the effect child to the point now; false when the component has no such child.
    bool place_(unsigned index, unsigned effect, const Talvek::Vector3& position);
    void emitChildren_(unsigned effect, const Talvek::Vector3& position);
    void emitOwn_(unsigned effect, unsigned count, const Talvek::Vector3& position);

    std::vector<Talvek::TransformHandle> effect_[EFFECT_COUNT];
};

}  // namespace Quillmoor
