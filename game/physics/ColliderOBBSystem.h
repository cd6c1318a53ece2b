// The entity system of component type "ColliderOBB": each component hangs the four side walls
// of a box (half extents "HalfDim" along the entity's axes) on its entity's kinematic body
// when it initialises, each wall one unit high under a top edge and facing out, so that
// spheres outside are stopped and spheres inside are not held. The box takes the entity's
// rotation and scale once, at init; afterwards the walls move only with the body. They belong
// to the physics world and go with the body; no per-frame work.
// Threads: the hooks where the world adds components.
#pragma once

#include <array>
#include <vector>

#include "engine/foundation/math/Vector3.h"
#include "engine/world/EntitySystem.h"
#include "game/framework/GameComponentTypes.h"

namespace Quillmoor {

class ColliderPlane;

class ColliderOBBSystem : public Talvek::EntitySystem {
public:
    static constexpr unsigned Id = ComponentTypeId::ColliderOBB;

    static inline const Talvek::Vector3 defaultHalfDim_{1, 1, 0.25f};

    static EntitySystem* Create();

    unsigned SystemId() const override { return Id; }
    bool Init() override;
    // Makes the four walls on the entity's kinematic body; an entity without one, or without a
    // transform, gets none (logged).
    void InitComponent(unsigned* component) override;

    // The walls of a component index in the order -X, +Z, +X, -Z; null when none were made.
    std::array<ColliderPlane*, 4> Walls(unsigned index) const;

private:
    std::vector<ColliderPlane*> sideMinusX_;
    std::vector<ColliderPlane*> sidePlusZ_;
    std::vector<ColliderPlane*> sidePlusX_;
    std::vector<ColliderPlane*> sideMinusZ_;
    std::vector<Talvek::Vector3> halfDim_;

    static const bool attributesRegistered_;
};

}  // namespace Quillmoor
