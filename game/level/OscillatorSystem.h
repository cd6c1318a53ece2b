// The entity system of component type "Oscillator": swings its entity's local position
// endlessly between "Start" and "End", easing in and out, one leg per "Period" seconds. At the
// end of each leg the two columns swap, so they always hold the current leg's ends. It starts
// with the world (phase 3) and needs no script or signal.
// Threads: the update thread; loading at the frame seam. Nothing locks.
#pragma once

#include <vector>

#include "engine/foundation/math/Vector3.h"
#include "engine/world/EntitySystem.h"
#include "engine/world/TransformSystem.h"
#include "game/framework/GameComponentTypes.h"

namespace Quillmoor {

class OscillatorSystem : public Talvek::EntitySystem {
public:
    static constexpr unsigned Id = ComponentTypeId::Oscillator;

    static inline const Talvek::Vector3 defaultStart_{0, 0, 0};
    static inline const Talvek::Vector3 defaultEnd_{0, 0, 0};
    static inline const float defaultPeriod_ = 1.0f;

    static EntitySystem* Create();

    unsigned SystemId() const override { return Id; }
    [[nodiscard]] bool Init() override;
    [[nodiscard]] bool PostInit() override;
    // Places the entity at "Start". Without a transform it is logged and never moves; a
    // "Period" of 0 or less is logged and makes every frame a whole leg.
    void AwakeComponent(unsigned* component) override;

    // Phase 3: one eased step of every leg, swapping the ends when a leg completes.
    void Update(float dt);

    // The current leg's ends of a component index.
    const Talvek::Vector3& From(unsigned index) const { return from_[index]; }
    const Talvek::Vector3& To(unsigned index) const { return to_[index]; }

private:
    std::vector<Talvek::TransformHandle> transform_;
    std::vector<Talvek::Vector3> from_;
    std::vector<Talvek::Vector3> to_;
    std::vector<float> period_;
    std::vector<float> elapsed_;

    static const bool attributesRegistered_;
};

}  // namespace Quillmoor
