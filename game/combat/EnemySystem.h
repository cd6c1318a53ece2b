// The entity system of component type "Enemy": the blackboard of an enemy that its behaviour
// tree, the bosses, the spawners and the combat system read and write through EnemyHandle:
// the requested state and its two-frame history, the engaged target, the aggressive and guard
// flags, the charge timer and speed, and two integers its animation tree reads through the
// getters "State" and "Attack States". Its one per-frame job (phase 2) shifts the history.
// EnemyStateNameTable names the states. Update thread only; the hooks run where the world
// adds and removes components.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "engine/foundation/math/Vector3.h"
#include "engine/foundation/templates/HashTable.h"
#include "engine/world/EntitySystem.h"
#include "engine/world/TransformSystem.h"
#include "game/framework/GameComponentTypes.h"

namespace Talvek {
class AnimTree;
}

namespace Quillmoor {

namespace EnemyState {
enum : int32_t {
    Birth = 0, Idle = 1, Move = 2, Wander = 3, Flee = 4, BattleStance = 5, Approach = 6, Attack = 7,
    Guard = 8, Leap = 9, PostAttack = 10, PostLeap = 11, Evade = 12, Flinch = 13, StatusEffect = 14,
    Pull = 15, Death = 16, MeleeBattleStance = 17, MeleeAttack = 18, PostMeleeAttack = 19, Charge = 20,
    Custom = 21,
};
}

// The state names, "Birth" 0 to "Custom" 21, filled while the library loads.
class EnemyStateNameTable {
public:
    static constexpr uint32_t BUCKETS = 300;
    using Table = Talvek::HashTable<std::string, int32_t>;

    static Table& Get();
    // The id of a name, exact and case-sensitive; a missing name is added with 0 and gives 0.
    static int32_t LookUp(const std::string& name);
};

class EnemySystem;

// What an animation-tree getter holds: the component's stable index and its system (both null
// while nothing is bound).
struct EnemyGetterBinding {
    unsigned* component = nullptr;
    EnemySystem* system = nullptr;
};

class EnemySystem : public Talvek::EntitySystem {
public:
    static constexpr unsigned Id = ComponentTypeId::Enemy;

    static inline const float defaultSpeed_ = 10.0f;
    static inline const int32_t defaultState_ = EnemyState::Idle;
    static inline const Talvek::Vector3 defaultTargetDirection_{1, 0, 0};
    static inline const Talvek::Vector3 defaultTargetPosition_{0, 0, 0};
    static inline const int32_t defaultZero_ = 0;
    static inline const uint32_t defaultGuard_ = 0;
    static inline const float defaultChargeTimer_ = 0.0f;
    static inline const Talvek::FixedString defaultAnimEntity_{};

    static EntitySystem* Create();

    unsigned SystemId() const override { return Id; }
    [[nodiscard]] bool Init() override;
    bool PostInit() override;
    // Caches the entity and its transform and binds the animation tree's two getters.
    void InitComponent(unsigned* component) override;
    // Unbinds the two getters from the tree when it is still there and empties the binding.
    void DeinitComponent(unsigned* component) override;

    // Phase 2: TwoBackState = LastState, then LastState = State, for every active component.
    void Update(float dt);

private:
    friend class EnemyHandle;

    // The animation tree the getters go to: the entity's own, or that of its first child
    // named AnimEntity (only the first); null when there is none.
    Talvek::AnimTree* findTree_(unsigned index) const;
    static void stateGetter_(void* object, unsigned* out);
    static void attackStateGetter_(void* object, unsigned* out);

    std::vector<float> speed_;
    std::vector<int32_t> state_;
    std::vector<int32_t> lastState_;
    std::vector<int32_t> twoBackState_;
    std::vector<Talvek::TransformHandle> transform_;
    std::vector<Talvek::EntityHandle> entity_;
    std::vector<Talvek::EntityHandle> target_;
    std::vector<Talvek::Vector3> targetDirection_;
    std::vector<Talvek::Vector3> targetPosition_;
    std::vector<int32_t> aggressive_;
    std::vector<uint32_t> guard_;
    std::vector<float> chargeTimer_;
    std::vector<Talvek::FixedString> animEntity_;
    std::vector<int32_t> animState_;
    Talvek::CellColumn<EnemyGetterBinding> getterBinding_;
    std::vector<int32_t> animAttackState_;

    static const bool attributesRegistered_;
};

// An Enemy component: the system and the component's stable index pointer. The operations
// read and write one row and check nothing: callers test Exists first.
class EnemyHandle {
public:
    using SystemType = EnemySystem;

    EnemyHandle() = default;
    EnemyHandle(EnemySystem* system, unsigned* component) : system_(system), component_(component) {}

    bool Exists() const { return system_ != nullptr; }
    EnemySystem* System() const { return system_; }
    unsigned* Component() const { return component_; }

    TALVEK_COLUMN_ACCESSORS(float, Speed, speed_)
    TALVEK_COLUMN_ACCESSORS(int32_t, State, state_)
    TALVEK_COLUMN_ACCESSORS(int32_t, LastState, lastState_)
    TALVEK_COLUMN_ACCESSORS(int32_t, TwoBackState, twoBackState_)
    TALVEK_COLUMN_ACCESSORS(Talvek::EntityHandle, Target, target_)
    TALVEK_COLUMN_ACCESSORS(Talvek::Vector3, TargetDirection, targetDirection_)
    TALVEK_COLUMN_ACCESSORS(Talvek::Vector3, TargetPosition, targetPosition_)
    TALVEK_COLUMN_ACCESSORS(int32_t, Aggressive, aggressive_)
    TALVEK_COLUMN_ACCESSORS(uint32_t, Guard, guard_)
    TALVEK_COLUMN_ACCESSORS(float, ChargeTimer, chargeTimer_)
    TALVEK_COLUMN_ACCESSORS(Talvek::FixedString, AnimEntity, animEntity_)
    TALVEK_COLUMN_ACCESSORS(int32_t, AnimState, animState_)
    TALVEK_COLUMN_ACCESSORS(int32_t, AnimAttackState, animAttackState_)

    // The owner entity and its transform, as cached when the component started.
    const Talvek::EntityHandle& Entity() const { return system_->entity_[*component_]; }
    const Talvek::TransformHandle& Transform() const { return system_->transform_[*component_]; }

    // A freshly spawned enemy: TwoBackState = LastState, State = LastState = Birth,
    // Aggressive = 1, at once.
    void ResetToBirth() {
        TwoBackState(LastState());
        State(EnemyState::Birth);
        LastState(EnemyState::Birth);
        Aggressive(1);
    }

private:
    EnemySystem* system_ = nullptr;
    unsigned* component_ = nullptr;
};

}  // namespace Quillmoor
