// The entity system of component type "KinematicBody": each component gives its entity one
// KinematicBody in the physics world and keeps the entity's transform and that body in step
// once per frame (phase 1, after the transforms): a transform that someone else moved while
// the body stood still becomes the body's displacement for the coming step, otherwise the
// transform follows the body; with "UseHeightMap" the entity stands on the ground found by
// the ground probe. The collider systems hang their spheres and planes on the body through
// this component's lists, and removing the component queues the body and all of them for
// removal. Bodies and colliders belong to the physics world; the columns only point to them.
// Threads: the update and the handle on the update thread; the hooks where the world adds
// and removes components (never during an update or a step). Nothing here locks.
#pragma once

#include <cstdint>
#include <vector>

#include "engine/world/EntitySystem.h"
#include "engine/world/TransformSystem.h"
#include "game/framework/GameComponentTypes.h"
#include "script/squirrel.h"

namespace Quillmoor {

class ColliderPlane;
class ColliderSphere;
class KinematicBody;

class KinematicBodySystem : public Talvek::EntitySystem {
public:
    static constexpr unsigned Id = ComponentTypeId::KinematicBody;

    static inline const float defaultMass_ = 1.0f;
    static inline const float defaultFriction_ = 0.0f;
    static inline const float defaultRestitution_ = 0.0f;
    static inline const uint8_t defaultMovingStaticBody_ = 0;
    static inline const uint8_t defaultCollisionLayerEnvironment_ = 0;
    static inline const uint8_t defaultCollisionLayerEnemy_ = 0;
    static inline const uint8_t defaultCollisionLayer0_ = 0;
    static inline const uint8_t defaultCollisionLayer1_ = 0;
    static inline const uint8_t defaultCollisionLayer2_ = 0;
    static inline const uint8_t defaultStaticDodgeable_ = 0;
    static inline const uint8_t defaultJumpDodgeable_ = 0;
    static inline const uint8_t defaultUseHeightMap_ = 0;

    static EntitySystem* Create();

    unsigned SystemId() const override { return Id; }
    bool Init() override;
    bool PostInit() override;
    // Creates the body at the transform's world position with the flags of the attributes.
    // An entity without a transform gets no body (logged once).
    void AwakeComponent(unsigned* component) override;
    // Queues the spheres, the planes and the body for removal at the next flush.
    void DeinitComponent(unsigned* component) override;

    // Phase 1: body and transform in step, then the ground under height followers.
    void Update(float dt);

    // "EnableKinematicBody"(id, enable): sets or clears the body's Enabled flag; a call with
    // other arguments than an integer and a bool, or for an entity without a body, does
    // nothing. Returns no value.
    static SQInteger EnableKinematicBody(HSQUIRRELVM vm);

private:
    friend class KinematicBodyHandle;

    void followGround_(unsigned i, const Talvek::Vector3& transformPosition);

    std::vector<KinematicBody*> body_;
    std::vector<float> mass_;
    std::vector<float> friction_;
    std::vector<float> restitution_;
    std::vector<uint8_t> movingStaticBody_;
    std::vector<uint8_t> collisionLayerEnvironment_;
    std::vector<uint8_t> collisionLayerEnemy_;
    std::vector<uint8_t> collisionLayer0_;
    std::vector<uint8_t> collisionLayer1_;
    std::vector<uint8_t> collisionLayer2_;
    std::vector<uint8_t> staticDodgeable_;
    std::vector<uint8_t> jumpDodgeable_;
    std::vector<uint8_t> useHeightMap_;
    std::vector<std::vector<ColliderSphere*>> sphereColliders_;
    std::vector<std::vector<ColliderPlane*>> planeColliders_;
    std::vector<Talvek::TransformHandle> transform_;

    static const bool attributesRegistered_;
};

// A "KinematicBody" component: the system and the component's stable index pointer. Valid
// while the component lives in the world's KinematicBodySystem.
class KinematicBodyHandle {
public:
    using SystemType = KinematicBodySystem;

    KinematicBodyHandle() = default;
    KinematicBodyHandle(KinematicBodySystem* system, unsigned* component) : system_(system), component_(component) {}

    bool Exists() const { return system_ != nullptr; }
    unsigned* Component() const { return component_; }
    Talvek::EntityHandle ParentEntity() const { return system_->ComponentEntity(*component_); }

    // The component's body; null for an entity that got none.
    KinematicBody* Body() const { return system_->body_[*component_]; }
    // Stores the velocity as given (no clamp) and sets DisplacementSetLastStep, so that the
    // next update lets the transform follow the body. No effect without a body.
    void Velocity(const Talvek::Vector3& velocity);
    // The colliders hung on the body, in the order the collider systems added them; the first
    // sphere is the one height following measures from.
    std::vector<ColliderSphere*>& SphereColliders() const { return system_->sphereColliders_[*component_]; }
    std::vector<ColliderPlane*>& PlaneColliders() const { return system_->planeColliders_[*component_]; }
    // The entity's transform, or a null handle.
    const Talvek::TransformHandle& Transform() const { return system_->transform_[*component_]; }
    // "UseHeightMap": non-zero, the entity stands on the ground the probe finds.
    TALVEK_COLUMN_ACCESSORS(uint8_t, UseHeightMap, useHeightMap_)

private:
    KinematicBodySystem* system_ = nullptr;
    unsigned* component_ = nullptr;
};

}  // namespace Quillmoor
