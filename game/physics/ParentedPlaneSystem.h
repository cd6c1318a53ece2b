// The entity system of component type "ParentedPlane": a walkable plane (corners "V0", "V1",
// "V2" in the entity's local frame) on the entity's kinematic body, with four walls two units
// high standing just inside its border and facing in, so that spheres carried on it stay on
// it. Every frame (phase 2, before the physics step) the body is sent exactly to the
// transform's world position through a preset displacement, and the five planes take the
// transform's rotation, so platforms and bridges move and turn with their parents. The planes
// belong to the physics world and go with the body.
// Threads: the update on the update thread; the hooks where the world adds components.
#pragma once

#include <array>
#include <vector>

#include "engine/foundation/math/Vector3.h"
#include "engine/world/EntitySystem.h"
#include "engine/world/TransformSystem.h"
#include "game/framework/GameComponentTypes.h"

namespace Quillmoor {

class ColliderPlane;
class PhysicsBody;

class ParentedPlaneSystem : public Talvek::EntitySystem {
public:
    static constexpr unsigned Id = ComponentTypeId::ParentedPlane;

    static inline const Talvek::Vector3 defaultV0_{0, 0, 0};
    static inline const Talvek::Vector3 defaultV1_{0, 0, 0};
    static inline const Talvek::Vector3 defaultV2_{0, 0, 0};

    static EntitySystem* Create();

    unsigned SystemId() const override { return Id; }
    bool Init() override;
    bool PostInit() override;
    // Makes the plane and its walls on the entity's kinematic body and marks the body's planes
    // unbounded. An entity without a body or without a transform gets nothing (logged).
    void InitComponent(unsigned* component) override;

    // Phase 2: presets each body's displacement onto its transform and turns its planes.
    void Update(float dt);

    // The main plane of a component index, then its four walls; null when none were made.
    ColliderPlane* Plane(unsigned index) const { return plane_[index]; }
    std::array<ColliderPlane*, 4> Walls(unsigned index) const;
    // The corners "V0" and "V1" of a component index, in the entity's space.
    const Talvek::Vector3& V0(unsigned index) const { return v0_[index]; }
    const Talvek::Vector3& V1(unsigned index) const { return v1_[index]; }

private:
    std::vector<PhysicsBody*> body_;
    std::vector<ColliderPlane*> plane_;
    std::vector<ColliderPlane*> side1_;
    std::vector<ColliderPlane*> side2_;
    std::vector<ColliderPlane*> side3_;
    std::vector<ColliderPlane*> side4_;
    std::vector<Talvek::TransformHandle> transform_;
    std::vector<Talvek::Vector3> v0_;
    std::vector<Talvek::Vector3> v1_;
    std::vector<Talvek::Vector3> v2_;

    static const bool attributesRegistered_;
};

}  // namespace Quillmoor
