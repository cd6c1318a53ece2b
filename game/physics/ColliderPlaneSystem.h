// The entity system of component type "ColliderPlane": each component hangs one plane (the
// parallelogram of corners "V0", "V1", "V2", relative to the body and not turned by the
// entity) on its entity's kinematic body when it initialises, and adds it to that
// component's plane list, so that the plane goes with the body. Removing this component alone
// removes nothing. The plane belongs to the physics world; no per-frame work.
// Threads: the hooks where the world adds components.
#pragma once

#include <vector>

#include "engine/foundation/math/Vector3.h"
#include "engine/world/EntitySystem.h"
#include "game/framework/GameComponentTypes.h"

namespace Quillmoor {

class ColliderPlane;

class ColliderPlaneSystem : public Talvek::EntitySystem {
public:
    static constexpr unsigned Id = ComponentTypeId::ColliderPlane;

    static inline const Talvek::Vector3 defaultV0_{0, 0, 0};
    static inline const Talvek::Vector3 defaultV1_{0, 0, 0};
    static inline const Talvek::Vector3 defaultV2_{0, 0, 0};

    static EntitySystem* Create();

    unsigned SystemId() const override { return Id; }
    bool Init() override;
    // Makes the plane on the entity's kinematic body; an entity without one gets none (logged).
    void InitComponent(unsigned* component) override;

    // The plane made for a component index; null when none was made.
    ColliderPlane* Plane(unsigned index) const { return plane_[index]; }
    // The corners "V0", "V1", "V2" of a component index, relative to the body.
    const Talvek::Vector3& V0(unsigned index) const { return v0_[index]; }
    const Talvek::Vector3& V1(unsigned index) const { return v1_[index]; }
    const Talvek::Vector3& V2(unsigned index) const { return v2_[index]; }

private:
    std::vector<ColliderPlane*> plane_;
    std::vector<Talvek::Vector3> v0_;
    std::vector<Talvek::Vector3> v1_;
    std::vector<Talvek::Vector3> v2_;

    static const bool attributesRegistered_;
};

}  // namespace Quillmoor
