// The entity systems of a Wroggit's spit. "WroggitSpit" flies the spit from where it was made
// to its target point on an eased arc (up to 0.6 above the higher end, then down), hits the
// faction it aims at once it comes within its target's combat sphere, bursts at the end of
// its flight or at the hit, and removes its entity a second after the burst.
// "WroggitSpitReflector" lets the player's swing bat a spit back at its spitter, aimed at
// enemies with its damage multiplied; a reflector without a spit is destroyed when struck.
// Threads: the update thread (the spit update in phase 2, ReflectSpits in the player's update).
#pragma once

#include <cstdint>
#include <vector>

#include "engine/foundation/math/Vector3.h"
#include "engine/particles/ParticleSystemSystem.h"
#include "engine/world/EntityHandle.h"
#include "engine/world/EntitySystem.h"
#include "engine/world/TransformSystem.h"
#include "game/framework/GameComponentTypes.h"

namespace Quillmoor {

class CombatEventBase;

class WroggitSpitSystem : public Talvek::EntitySystem {
public:
    static constexpr unsigned Id = ComponentTypeId::WroggitSpit;
    static constexpr float SPEED = 1.5f;        // units a second across the ground
    static constexpr float APEX_LIFT = 0.6f;    // over the higher end of the flight
    static constexpr float BURST_LIFE = 1.0f;   // seconds the burst entity stays

    static inline const float defaultDamage_ = 5.0f;
    static inline const uint32_t defaultId_ = 0xFFFFFFFFu;
    static inline const Talvek::Vector3 defaultPoint_{0, 0, 0};
    static inline const float defaultZero_ = 0.0f;
    static inline const float defaultSpeed_ = SPEED;
    static inline const uint32_t defaultBurst_ = 0;
    static inline const uint32_t defaultFaction_ = 1;

    static EntitySystem* Create();

    unsigned SystemId() const override { return Id; }
    [[nodiscard]] bool Init() override;
    bool PostInit() override;
    // Plans the flight from the entity's world position to "TargetPos" and resolves the
    // spitter and target ids.
    void AwakeComponent(unsigned* component) override;

    // Phase 2: flies, hit-tests and bursts every spit; removes burst ones after a second.
    void Update(float dt);

private:
    friend class WroggitSpitHandle;

    // The target's parts, looked up once for a run of spits at the same target in one update.
    struct TargetParts;

    void burst_(unsigned i);
    // Hits the target (one that exists) when the spit is within its combat radius.
    void testHit_(unsigned i, TargetParts& parts);
    void fireDamage_(unsigned i);

    std::vector<float> damage_;
    std::vector<uint32_t> sourceId_;
    std::vector<Talvek::EntityHandle> source_;
    std::vector<uint32_t> targetId_;
    std::vector<Talvek::EntityHandle> target_;
    std::vector<Talvek::Vector3> targetPoint_;
    std::vector<Talvek::Vector3> startPoint_;
    std::vector<Talvek::Vector3> position_;
    std::vector<Talvek::Vector3> direction_;
    std::vector<float> elapsed_;
    std::vector<float> halfTime_;
    std::vector<float> speed_;
    std::vector<float> heightFrom_;
    std::vector<float> heightTo_;
    std::vector<Talvek::TransformHandle> transform_;
    std::vector<Talvek::ParticleSystemHandle> particles_;
    std::vector<uint32_t> bursting_;
    std::vector<uint32_t> targetFaction_;

    static const bool attributesRegistered_;
};

// A "WroggitSpit" component: the system and the component's stable index pointer.
class WroggitSpitHandle {
public:
    using SystemType = WroggitSpitSystem;

    WroggitSpitHandle() = default;
    WroggitSpitHandle(WroggitSpitSystem* system, unsigned* component) : system_(system), component_(component) {}

    bool Exists() const { return system_ != nullptr; }

    TALVEK_COLUMN_ACCESSORS(float, Damage, damage_)
    TALVEK_COLUMN_ACCESSORS(Talvek::EntityHandle, Source, source_)
    TALVEK_COLUMN_ACCESSORS(Talvek::EntityHandle, Target, target_)
    TALVEK_COLUMN_ACCESSORS(Talvek::Vector3, TargetPoint, targetPoint_)
    TALVEK_COLUMN_ACCESSORS(Talvek::Vector3, StartPoint, startPoint_)
    TALVEK_COLUMN_ACCESSORS(Talvek::Vector3, Position, position_)
    TALVEK_COLUMN_ACCESSORS(Talvek::Vector3, Direction, direction_)
    TALVEK_COLUMN_ACCESSORS(float, Elapsed, elapsed_)
    TALVEK_COLUMN_ACCESSORS(float, HalfTime, halfTime_)
    TALVEK_COLUMN_ACCESSORS(float, Speed, speed_)
    TALVEK_COLUMN_ACCESSORS(float, HeightFrom, heightFrom_)
    TALVEK_COLUMN_ACCESSORS(float, HeightTo, heightTo_)
    TALVEK_COLUMN_ACCESSORS(uint32_t, TargetFaction, targetFaction_)
    bool Burst() const { return system_->bursting_[*component_] != 0; }

    // Turns the spit back along its arc: spitter and target, start and target point, the two
    // heights swapped, heading reversed; it flies the mirrored time of a flight at twice the
    // speed and half the half time.
    void Reflect();

private:
    WroggitSpitSystem* system_ = nullptr;
    unsigned* component_ = nullptr;
};

class WroggitSpitReflectorSystem : public Talvek::EntitySystem {
public:
    static constexpr unsigned Id = ComponentTypeId::WroggitSpitReflector;

    static inline const float defaultRadius_ = 0.0f;
    static inline const float defaultAmplify_ = 2.0f;
    static inline const uint8_t defaultUsed_ = 0;

    static EntitySystem* Create();

    unsigned SystemId() const override { return Id; }
    [[nodiscard]] bool Init() override;
    // Keeps the entity's spit, when it has one.
    void InitComponent(unsigned* component) override;

    // A swing of the player's, after it was fired: every free reflector it reaches (a sphere
    // of "Radius" round its entity) bats its spit back at enemies, "DamageAmplify" times as
    // hard, once; a reflector without a spit is destroyed.
    void ReflectSpits(CombatEventBase& attack);

    bool Used(unsigned index) const { return used_[index] != 0; }

private:
    std::vector<WroggitSpitHandle> spit_;
    std::vector<float> radius_;
    std::vector<float> amplify_;
    std::vector<uint8_t> used_;

    static const bool attributesRegistered_;
};

}  // namespace Quillmoor
