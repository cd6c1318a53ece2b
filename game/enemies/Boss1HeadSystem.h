// The entity system of the guardian's head (component type "Boss1Head"), a child entity of the
// boss. Each frame the head is held at (0, 0, "Dist") under the boss, its own health is kept
// full, and every loss of it is passed on to the boss's health, times "DamageMultiplier", with
// the boss's hit reaction (so the boss flashes and groans). The boss opens the head to attacks
// through Boss1HeadHandle::Vulnerable while it lies on the ground. The boss is reached only
// while its entity lives. Update thread only; nothing here locks.
#pragma once

#include <vector>

#include "engine/world/EntitySystem.h"
#include "engine/world/TransformSystem.h"
#include "game/combat/CombatSystem.h"
#include "game/enemies/Boss1System.h"
#include "game/framework/GameComponentTypes.h"
#include "game/physics/KinematicBodySystem.h"

namespace Quillmoor {

class Boss1HeadSystem : public Talvek::EntitySystem {
public:
    static constexpr unsigned Id = ComponentTypeId::Boss1Head;

    static inline const float defaultDist_ = -1.3f;
    static inline const float defaultDamageMultiplier_ = 5.0f;

    static EntitySystem* Create();

    unsigned SystemId() const override { return Id; }
    [[nodiscard]] bool Init() override;
    bool PostInit() override;
    // Finds the head's parts and its boss (the parent's Boss1 and Combat), and tells the boss
    // its head.
    void InitComponent(unsigned* component) override;

    // Phase 2: places every head, refills it and forwards what it lost.
    void Update(float dt);

private:
    friend class Boss1HeadHandle;

    void forward_(unsigned i, float lost);

    std::vector<Boss1Handle> boss_;
    std::vector<CombatHandle> bossCombat_;
    std::vector<CombatHandle> headCombat_;
    std::vector<Talvek::TransformHandle> headTransform_;
    std::vector<float> dist_;
    std::vector<KinematicBodyHandle> headBody_;
    std::vector<float> damageMultiplier_;
    // Not in the head's record: the boss entity, to test that it still lives.
    std::vector<Talvek::EntityHandle> bossEntity_;

    static const bool attributesRegistered_;
};

// A "Boss1Head" component: the system and the component's stable index pointer.
class Boss1HeadHandle {
public:
    using SystemType = Boss1HeadSystem;

    Boss1HeadHandle() = default;
    Boss1HeadHandle(Boss1HeadSystem* system, unsigned* component) : system_(system), component_(component) {}

    bool Exists() const { return system_ != nullptr; }
    const Boss1Handle& Boss() const { return system_->boss_[*component_]; }
    float Dist() const { return system_->dist_[*component_]; }
    TALVEK_COLUMN_ACCESSORS(float, DamageMultiplier, damageMultiplier_)

    // Opens (vulnerability 0, collision layers 0x40 and 0x20 on) or closes (2, layers off) the
    // head to attacks; nothing for a head without a Combat component.
    void Vulnerable(bool on) const;

private:
    Boss1HeadSystem* system_ = nullptr;
    unsigned* component_ = nullptr;
};

}  // namespace Quillmoor
