/*
 * Keeps each enemy's state history moving and lets an animation tree read two integers from the
 * enemy's row. InitComponent caches the entity, finds the tree and hands it two getters with the
 * row's binding; when called, the static getters go through that binding to the system's columns.
 * DeinitComponent takes the getters off before it empties the binding, since they read it without
 * a null check. The state names are a separate lookup, filled while the library loads.
 */
#include "game/combat/EnemySystem.h"

#include "engine/animation/AnimTree.h"
#include "engine/animation/AnimTreeSystem.h"

namespace Quillmoor {

namespace {

const Talvek::SystemRegistrar enemyRegistrar(EnemySystem::Id, &EnemySystem::Create);

const char* const GETTER_STATE = "State";
const char* const GETTER_ATTACK_STATES = "Attack States";

// The position is the id that Get hands out, so the order has to match EnemyState: "Attack" is the
// eighth entry and gets 7.
const char* const STATE_NAMES[] = {
    "Birth", "Idle", "Move", "Wander", "Flee", "BattleStance", "Approach", "Attack",
    "Guard", "Leap", "PostAttack", "PostLeap", "Evade", "Flinch", "StatusEffect", "Pull",
    "Death", "MeleeBattleStance", "MeleeAttack", "PostMeleeAttack", "Charge", "Custom",
};

const bool stateNamesBuilt = [] {
    EnemyStateNameTable::Get();
    return true;
}();

}  // namespace

EnemyStateNameTable::Table& EnemyStateNameTable::Get() {
    static Table table = [] {
        Table filled(BUCKETS);
        int32_t id = 0;
        for (const char* name : STATE_NAMES) {
            filled.Insert(name, id++);
        }
        return filled;
    }();
    return table;
}

int32_t EnemyStateNameTable::LookUp(const std::string& name) {
    Table& table = Get();
    if (const auto* entry = table.Find(name)) {
        return entry->value;
    }
    table.Insert(name, EnemyState::Birth);
    return EnemyState::Birth;
}

const bool EnemySystem::attributesRegistered_ = [] {
    using S = EnemySystem;
    RegisterAttribute<S, float, &S::speed_, &defaultSpeed_>("Speed");
    RegisterAttribute<S, Talvek::FixedString, &S::animEntity_, &defaultAnimEntity_>("AnimEntity");
    return true;
}();

Talvek::EntitySystem* EnemySystem::Create() { return new EnemySystem; }

bool EnemySystem::Init() {
    RegisterColumn<&defaultSpeed_>(speed_);
    RegisterColumn<&defaultState_>(state_);
    RegisterColumn<&defaultState_>(lastState_);
    RegisterColumn<&defaultState_>(twoBackState_);
    RegisterColumn<nullptr>(transform_);
    RegisterColumn<nullptr>(entity_);
    RegisterColumn<nullptr>(target_);
    RegisterColumn<&defaultTargetDirection_>(targetDirection_);
    RegisterColumn<&defaultTargetPosition_>(targetPosition_);
    RegisterColumn<&defaultZero_>(aggressive_);
    RegisterColumn<&defaultGuard_>(guard_);
    RegisterColumn<&defaultChargeTimer_>(chargeTimer_);
    RegisterColumn<&defaultAnimEntity_>(animEntity_);
    RegisterColumn<&defaultZero_>(animState_);
    RegisterColumn(getterBinding_);
    RegisterColumn<&defaultZero_>(animAttackState_);
    return PostInit();
}

bool EnemySystem::PostInit() {
    RegisterUpdate(2, Talvek::DelegateEx<float, void>::FromMethod<EnemySystem, &EnemySystem::Update>(this));
    return true;
}

Talvek::AnimTree* EnemySystem::findTree_(unsigned index) const {
    const Talvek::EntityHandle& entity = entity_[index];
    Talvek::AnimTreeHandle tree;
    if (animEntity_[index].Empty()) {
        tree = entity.Get<Talvek::AnimTreeHandle>();
    } else {
        // Looks at direct children only and stops at the first name that matches, even if that
        // child has no tree; the result is then null.
        for (unsigned n = 0; n < entity.ChildCount(); ++n) {
            const Talvek::EntityHandle child = entity.Child(n);
            if (child.Name() == animEntity_[index].View()) {
                tree = child.Get<Talvek::AnimTreeHandle>();
                break;
            }
        }
    }
    return tree.Exists() ? tree.AnimationTree() : nullptr;
}

void EnemySystem::InitComponent(unsigned* component) {
    const unsigned i = *component;
    const Talvek::EntityHandle entity = ComponentEntity(i);
    // findTree_ reads entity_[i], so the row is filled before that call.
    entity_[i] = entity;
    transform_[i] = entity.Get<Talvek::TransformHandle>();
    Talvek::AnimTree* tree = findTree_(i);
    if (tree == nullptr) {
        return;
    }
    // The tree is given the address of this cell, so the cell must stay in place while the getters
    // are bound. The row index is read through component at each call.
    EnemyGetterBinding* binding = &getterBinding_[i];
    *binding = EnemyGetterBinding{component, this};
    tree->BindGetter(GETTER_STATE, binding, &EnemySystem::stateGetter_);
    tree->BindGetter(GETTER_ATTACK_STATES, binding, &EnemySystem::attackStateGetter_);
}

void EnemySystem::DeinitComponent(unsigned* component) {
    const unsigned i = *component;
    EnemyGetterBinding* binding = &getterBinding_[i];
    // No tree was found at the start, so no getter was bound.
    if (binding->system == nullptr) {
        return;
    }
    // A tree torn down before this component took its getters with it; one still standing
    // must not keep a getter whose binding is about to be emptied.
    if (Talvek::AnimTree* tree = findTree_(i)) {
        for (const char* name : {GETTER_STATE, GETTER_ATTACK_STATES}) {
            const auto* entry = tree->Getters().Find(name);
            // Takes off only a getter that points to this row's binding; one of the same name
            // bound to another object stays.
            if (entry != nullptr && entry->value.object == binding) {
                tree->BindGetter(name, nullptr, nullptr);
            }
        }
    }
    *binding = EnemyGetterBinding{};
}

void EnemySystem::Update(float) {
    ForEachActiveRun([this](unsigned begin, unsigned end) {
        for (unsigned i = begin; i < end; ++i) {
            // The older entry is copied first, otherwise both would end up as State. With State 7,
            // LastState 6 and TwoBackState 5, the row becomes 7, 7, 6.
            twoBackState_[i] = lastState_[i];
            lastState_[i] = state_[i];
        }
    });
}

// The getter "State" gives animState_, not the requested state_ that Update shifts; the cast turns
// a negative value into a large unsigned one.
void EnemySystem::stateGetter_(void* object, unsigned* out) {
    const auto* binding = static_cast<const EnemyGetterBinding*>(object);
    *out = static_cast<unsigned>(binding->system->animState_[*binding->component]);
}

void EnemySystem::attackStateGetter_(void* object, unsigned* out) {
    const auto* binding = static_cast<const EnemyGetterBinding*>(object);
    *out = static_cast<unsigned>(binding->system->animAttackState_[*binding->component]);
}

}  // namespace Quillmoor
