// The entity system of the boulders the guardian throws (component type "Boulder"). A boulder
// rides the boss's hand, takes the player's position as its target at "Target Time", leaves
// the hand at "Throw Time" on a ballistic arc that falls from the hand's height to the ground
// under the target (at least "Minimum Throw force" units a second across), spins about its
// local z axis while it flies, and where it lands strikes a circle, drops health and mana orbs,
// hides, and is removed a flight time later.
// A boulder that has no boss or no player to aim at while held is removed at once (logged);
// the boss is reached only while its entity lives. Update thread only; nothing here locks.
#pragma once

#include <cstdint>
#include <vector>

#include "engine/foundation/math/Vector3.h"
#include "engine/world/EntitySystem.h"
#include "engine/world/TransformSystem.h"
#include "game/enemies/Boss1System.h"
#include "game/framework/GameComponentTypes.h"

namespace Quillmoor {

class BoulderSystem : public Talvek::EntitySystem {
public:
    static constexpr unsigned Id = ComponentTypeId::Boulder;
    static constexpr float ENEMY_DAMAGE_FACTOR = 20.0f;
    static constexpr float PROBE_FROM = -65536.0f;

    enum Phase : uint8_t { Held = 0, Flying = 1, Landed = 2 };

    static inline const uint32_t defaultParentId_ = 0;
    static inline const float defaultThrowTime_ = 0.0f;
    static inline const float defaultTargetTime_ = 0.1f;
    static inline const float defaultOne_ = 1.0f;
    static inline const float defaultGravity_ = -5.5f;
    static inline const uint8_t defaultDrop_ = 1;
    static inline const float defaultRotateSpeed_ = 360.0f;
    static inline const float defaultMinimumThrow_ = 2.0f;
    static inline const float defaultZero_ = 0.0f;
    static inline const uint8_t defaultFlag_ = 0;
    static inline const Talvek::Vector3 defaultVector_{0, 0, 0};

    static EntitySystem* Create();

    unsigned SystemId() const override { return Id; }
    [[nodiscard]] bool Init() override;
    bool PostInit() override;
    // Finds the boulder's transform, its boss ("Parent ID") and the player.
    void InitComponent(unsigned* component) override;

    // Phase 2: holds, throws, flies, lands and removes every boulder.
    void Update(float dt);

    uint8_t PhaseOf(unsigned index) const { return phase_[index]; }
    float FlightTime(unsigned index) const { return flightTime_[index]; }
    const Talvek::Vector3& Velocity(unsigned index) const { return velocity_[index]; }
    const Talvek::Vector3& Target(unsigned index) const { return target_[index]; }

private:
    // Logged once, then queued for removal.
    void remove_(unsigned i, const char* why);
    void hold_(unsigned i);
    void throw_(unsigned i);
    void fly_(unsigned i, float dt);
    void land_(unsigned i);
    void drop_(const char* conceptName, unsigned count, const Talvek::Vector3& at);

    std::vector<Talvek::TransformHandle> transform_;
    std::vector<Talvek::TransformHandle> player_;
    std::vector<uint8_t> phase_;
    std::vector<uint8_t> targetTaken_;
    std::vector<Talvek::Vector3> start_;
    std::vector<Talvek::Vector3> velocity_;
    std::vector<Talvek::Vector3> target_;
    std::vector<float> timer_;
    std::vector<float> flightTime_;
    std::vector<uint32_t> parentId_;
    std::vector<Boss1Handle> boss_;
    std::vector<float> targetTime_;
    std::vector<float> throwTime_;
    std::vector<float> deathTime_;
    std::vector<float> gravity_;
    std::vector<uint8_t> healthDrop_;
    std::vector<uint8_t> manaDrop_;
    std::vector<float> rotateSpeed_;
    std::vector<float> minimumThrow_;
    std::vector<float> radius_;
    std::vector<float> attackDamage_;
    std::vector<float> attackRadius_;
    // Not in the boulder's record: its removal has been queued.
    std::vector<uint8_t> removed_;

    static const bool attributesRegistered_;
};

}  // namespace Quillmoor
