// The entity system of component type "StatusEffect": the lasting effects of spells on an
// entity (shock, roots, pull) as request and running flags with their timers. Hits request an
// effect, the entity's behaviour tree starts it, and this system's phase-2 update runs the
// timers and flies a pulled entity along its arc. Update thread only.
#pragma once

#include <cstdint>
#include <vector>

#include "engine/foundation/math/Vector3.h"
#include "engine/world/EntitySystem.h"
#include "game/framework/GameComponentTypes.h"

namespace Quillmoor {

namespace StatusEffectFlags {
enum : int32_t { None = 0, Lightning = 1, Entangle = 2, Pull = 4, InLightning = 8, InEntangle = 16, InPull = 32 };
}

class StatusEffectSystem : public Talvek::EntitySystem {
public:
    static constexpr unsigned Id = ComponentTypeId::StatusEffect;
    // Pull arcs peak this share of the flight's length above the higher end.
    static constexpr float PULL_PEAK_SHARE = 0.27f;
    // The flight turns to its target yaw during this share of the flight.
    static constexpr float PULL_TURN_SHARE = 0.1f;

    static inline const float defaultOne_ = 1.0f;
    static inline const float defaultZero_ = 0.0f;
    static inline const float defaultTurnTime_ = 0.1f;
    static inline const int32_t defaultFlags_ = 0;
    static inline const uint32_t defaultImmunity_ = 0;
    static inline const Talvek::Vector3 defaultVector_{0, 0, 0};

    static EntitySystem* Create();

    unsigned SystemId() const override { return Id; }
    [[nodiscard]] bool Init() override;
    bool PostInit() override;
    // Keeps the entity and, when it has a kinematic body, the body's mass.
    void InitComponent(unsigned* component) override;

private:
    friend class StatusEffectHandle;

    void update_(float dt);
    void fly_(unsigned index, float dt);

    std::vector<float> paralyseFactor_;
    std::vector<float> shockTime_;
    std::vector<float> entangleTime_;
    std::vector<float> pullTimeLeft_;
    std::vector<float> pullTime_;
    std::vector<float> pullStartHeight_;
    std::vector<float> pullPeakHeight_;
    std::vector<float> pullSpeed_;
    std::vector<int32_t> flags_;
    std::vector<uint32_t> immunity_;
    std::vector<Talvek::EntityHandle> ownEntity_;
    std::vector<Talvek::EntityHandle> rootsLink_;
    std::vector<Talvek::Vector3> pullTarget_;
    std::vector<Talvek::Vector3> pullVelocity_;
    std::vector<float> startYaw_;
    std::vector<float> targetYaw_;
    std::vector<float> turnTimeLeft_;
    std::vector<float> turnTime_;
    std::vector<float> storedMass_;

    static const bool attributesRegistered_;
};

// A StatusEffect component: the system and the component's stable index pointer. The
// accessors read and write one row and check nothing: callers test Exists first.
class StatusEffectHandle {
public:
    using SystemType = StatusEffectSystem;

    StatusEffectHandle() = default;
    StatusEffectHandle(StatusEffectSystem* system, unsigned* component) : system_(system), component_(component) {}

    bool Exists() const { return system_ != nullptr; }
    unsigned* Component() const { return component_; }

    TALVEK_COLUMN_ACCESSORS(float, ParalyseFactor, paralyseFactor_)
    TALVEK_COLUMN_ACCESSORS(float, ShockTime, shockTime_)
    TALVEK_COLUMN_ACCESSORS(float, EntangleTime, entangleTime_)
    TALVEK_COLUMN_ACCESSORS(float, PullTimeLeft, pullTimeLeft_)
    TALVEK_COLUMN_ACCESSORS(float, PullTime, pullTime_)
    TALVEK_COLUMN_ACCESSORS(float, PullStartHeight, pullStartHeight_)
    TALVEK_COLUMN_ACCESSORS(float, PullPeakHeight, pullPeakHeight_)
    TALVEK_COLUMN_ACCESSORS(float, PullSpeed, pullSpeed_)
    TALVEK_COLUMN_ACCESSORS(int32_t, Flags, flags_)
    TALVEK_COLUMN_ACCESSORS(uint32_t, Immunity, immunity_)
    TALVEK_COLUMN_ACCESSORS(Talvek::EntityHandle, OwnEntity, ownEntity_)
    TALVEK_COLUMN_ACCESSORS(Talvek::EntityHandle, RootsLink, rootsLink_)
    TALVEK_COLUMN_ACCESSORS(Talvek::Vector3, PullTarget, pullTarget_)
    TALVEK_COLUMN_ACCESSORS(Talvek::Vector3, PullVelocity, pullVelocity_)
    TALVEK_COLUMN_ACCESSORS(float, StartYaw, startYaw_)
    TALVEK_COLUMN_ACCESSORS(float, TargetYaw, targetYaw_)
    TALVEK_COLUMN_ACCESSORS(float, TurnTimeLeft, turnTimeLeft_)
    TALVEK_COLUMN_ACCESSORS(float, TurnTime, turnTime_)
    TALVEK_COLUMN_ACCESSORS(float, StoredMass, storedMass_)

    bool Has(int32_t flag) const { return (Flags() & flag) != 0; }
    void Set(int32_t flag) { system_->flags_[*component_] |= flag; }
    void Clear(int32_t flag) { system_->flags_[*component_] &= ~flag; }

    // Asks for a pull toward the point: ends the roots' hold (restoring the body as the hold's
    // own end does, and releasing the linked roots), sets "Pull" and stores the target.
    void RequestPull(const Talvek::Vector3& point);
    // Starts the flight toward the stored target at the speed. Without a kinematic body and a
    // transform nothing starts and the request stays.
    void StartPull(float speed);

private:
    StatusEffectSystem* system_ = nullptr;
    unsigned* component_ = nullptr;
};

}  // namespace Quillmoor
