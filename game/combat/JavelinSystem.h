// The entity system of component type "Javelin": a thrown spear. The component launches its
// entity's kinematic body once when it starts; the physics step then flies it. A touch of the
// target body (at launch the player's) hits with a small disc and removes the javelin, a touch
// of the tile walls removes it without a hit, and any other body is passed through. Its
// lifetime runs down every frame (phase 2). A reflector on the same entity rewrites the flight
// through JavelinHandle to send it back at its thrower.
// Update thread only (the contact handler is called by the physics step on that thread); the
// hooks run where the world adds and removes components.
#pragma once

#include <cstdint>
#include <vector>

#include "engine/foundation/math/Vector3.h"
#include "engine/world/EntitySystem.h"
#include "engine/world/TransformSystem.h"
#include "game/framework/GameComponentTypes.h"
#include "game/physics/KinematicBodySystem.h"

namespace Quillmoor {

class CombatSystem;
class JavelinSystem;
class PhysicsBody;

// The object of a javelin's contact handler: the javelin's component and the body whose
// contact list holds the handler. The component's cell: filled when the component starts with
// a body, emptied when it ends.
struct JavelinContact {
    JavelinSystem* system = nullptr;
    unsigned* component = nullptr;
    PhysicsBody* body = nullptr;

    // The physics step's contact-enter call.
    void Touch(PhysicsBody*& other);
};

class JavelinSystem : public Talvek::EntitySystem {
public:
    static constexpr unsigned Id = ComponentTypeId::Javelin;
    static constexpr float HIT_RADIUS = 0.1f;

    static inline const Talvek::Vector3 defaultVector_{0, 0, 0};
    static inline const float defaultZero_ = 0.0f;
    static inline const uint32_t defaultSource_ = 0;
    static inline const uint32_t defaultTargetMask_ = 1;   // the player's side

    static EntitySystem* Create();

    unsigned SystemId() const override { return Id; }
    [[nodiscard]] bool Init() override;
    bool PostInit() override;
    // Launches the body along "TargetDirection" (a zero direction gives no motion), hooks the
    // contact handler on it and takes the player's body as the target.
    void InitComponent(unsigned* component) override;
    // Unhooks the contact handler and empties its record.
    void DeinitComponent(unsigned* component) override;

    // The contact handler's work for the component of that index.
    void Touched(unsigned index, PhysicsBody* other);

private:
    friend class JavelinHandle;

    void update_(float dt);

    std::vector<Talvek::Vector3> targetDirection_;
    std::vector<float> speed_;
    std::vector<float> lifeTime_;
    std::vector<KinematicBodyHandle> body_;
    Talvek::CellColumn<JavelinContact> contact_;
    std::vector<KinematicBodyHandle> targetBody_;
    std::vector<Talvek::TransformHandle> transform_;
    std::vector<uint32_t> targetMask_;
    std::vector<CombatSystem*> combat_;
    std::vector<float> damage_;
    std::vector<uint32_t> source_;

    static const bool attributesRegistered_;
};

// A Javelin component: the system and the component's stable index pointer. The accessors
// read and write one row and check nothing: callers test Exists first.
class JavelinHandle {
public:
    using SystemType = JavelinSystem;

    JavelinHandle() = default;
    JavelinHandle(JavelinSystem* system, unsigned* component) : system_(system), component_(component) {}

    bool Exists() const { return system_ != nullptr; }
    unsigned* Component() const { return component_; }

    TALVEK_COLUMN_ACCESSORS(Talvek::Vector3, TargetDirection, targetDirection_)
    TALVEK_COLUMN_ACCESSORS(float, Speed, speed_)
    TALVEK_COLUMN_ACCESSORS(float, LifeTime, lifeTime_)
    TALVEK_COLUMN_ACCESSORS(KinematicBodyHandle, Body, body_)
    TALVEK_COLUMN_ACCESSORS(KinematicBodyHandle, TargetBody, targetBody_)
    TALVEK_COLUMN_ACCESSORS(uint32_t, TargetMask, targetMask_)
    TALVEK_COLUMN_ACCESSORS(float, Damage, damage_)
    TALVEK_COLUMN_ACCESSORS(uint32_t, Source, source_)

private:
    JavelinSystem* system_ = nullptr;
    unsigned* component_ = nullptr;
};

}  // namespace Quillmoor
