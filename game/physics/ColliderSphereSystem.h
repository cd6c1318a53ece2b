// The entity system of component type "ColliderSphere": each component hangs one sphere
// ("Radius", centred at "Offset" from the body) on the body of its entity's "KinematicBody"
// component when it initialises, and adds it to that component's sphere list, so that the
// sphere goes with the body. A dynamic body's sphere moves with it; a static body's sphere is
// filed in the physics grid. The sphere belongs to the physics world; no per-frame work.
// Threads: the hooks where the world adds components; the handle on the update thread.
#pragma once

#include <vector>

#include "engine/foundation/math/Vector3.h"
#include "engine/world/EntitySystem.h"
#include "game/framework/GameComponentTypes.h"

namespace Quillmoor {

class ColliderSphere;

class ColliderSphereSystem : public Talvek::EntitySystem {
public:
    static constexpr unsigned Id = ComponentTypeId::ColliderSphere;

    static inline const float defaultRadius_ = 0.5f;
    static inline const Talvek::Vector3 defaultOffset_{0, 0, 0};

    static EntitySystem* Create();

    unsigned SystemId() const override { return Id; }
    bool Init() override;
    // Makes the sphere on the entity's kinematic body; an entity without one gets none (logged).
    void InitComponent(unsigned* component) override;

private:
    friend class ColliderSphereHandle;

    std::vector<ColliderSphere*> sphere_;
    std::vector<float> radius_;
    std::vector<Talvek::Vector3> offset_;

    static const bool attributesRegistered_;
};

// A "ColliderSphere" component: the system and the component's stable index pointer.
class ColliderSphereHandle {
public:
    using SystemType = ColliderSphereSystem;

    ColliderSphereHandle() = default;
    ColliderSphereHandle(ColliderSphereSystem* system, unsigned* component) : system_(system), component_(component) {}

    bool Exists() const { return system_ != nullptr; }
    // The component's "Radius".
    float Radius() const { return system_->radius_[*component_]; }
    // The sphere made at init; null for an entity without a kinematic body.
    ColliderSphere* Sphere() const { return system_->sphere_[*component_]; }

private:
    ColliderSphereSystem* system_ = nullptr;
    unsigned* component_ = nullptr;
};

}  // namespace Quillmoor
