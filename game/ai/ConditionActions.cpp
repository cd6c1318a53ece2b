#include "game/ai/ConditionActions.h"

#include <cmath>

#include "engine/foundation/math/Matrix.h"
#include "engine/world/TransformSystem.h"
#include "game/ai/ActionSupport.h"
#include "game/ai/BehaviorTreeSystem.h"
#include "game/ai/NodeFactory.h"
#include "game/combat/CombatEvent.h"
#include "game/combat/CombatNames.h"
#include "game/combat/CombatSystem.h"
#include "game/combat/StatusEffectSystem.h"
#include "game/enemies/CustomStateSystem.h"
#include "game/framework/TileMap.h"
#include "game/player/LaylaSystem.h"

namespace Quillmoor {


namespace {

const ActionRegistrar<CheckStateEnemyAction> stateRegistrar(CheckStateEnemyAction::Id);
const ActionRegistrar<CheckCustomStateAction> customRegistrar(CheckCustomStateAction::Id);
const ActionRegistrar<CheckAggressiveEnemyAction> aggressiveRegistrar(CheckAggressiveEnemyAction::Id);
const ActionRegistrar<CheckDistanceAction> distanceRegistrar(CheckDistanceAction::Id);
const ActionRegistrar<CheckOnHitAction> onHitRegistrar(CheckOnHitAction::Id);
const ActionRegistrar<CheckHealthAction> healthRegistrar(CheckHealthAction::Id);
const ActionRegistrar<CheckToleranceAction> toleranceRegistrar(CheckToleranceAction::Id);
const ActionRegistrar<CheckInWaterAction> inWaterRegistrar(CheckInWaterAction::Id);
const ActionRegistrar<CheckFlinchAction> flinchRegistrar(CheckFlinchAction::Id);
const ActionRegistrar<CheckStatusEffectAction> statusRegistrar(CheckStatusEffectAction::Id);
const ActionRegistrar<CheckShieldAction> shieldRegistrar(CheckShieldAction::Id);
const ActionRegistrar<CheckSpecialIDAction> specialRegistrar(CheckSpecialIDAction::Id);
const ActionRegistrar<CheckBehindCollisionAction> behindRegistrar(CheckBehindCollisionAction::Id);
const ActionRegistrar<CheckAlignmentAction> alignmentRegistrar(CheckAlignmentAction::Id);
const ActionRegistrar<OnPlayerMeleeAction> meleeRegistrar(OnPlayerMeleeAction::Id);

const bool statusNamesBuilt = [] {
    StatusEffectNameTable();
    return true;
}();

int holds(bool condition) { return condition ? StatusSuccess : StatusFailure; }

// The attack-kind names keep unsigned codes; a name property stores them as its code.
template <class X, PropertyName X::*Member>
void addAttackKindProperty(const std::string& key) {
    X::AddProperty(
        key,
        [](ActionNodeBase& node, const std::string& text) {
            PropertyName& value = static_cast<X&>(node).*Member;
            value.text = text;
            value.code = int32_t(LookUpCombatName(AttackKindTable(), text));
        },
        [](const ActionNodeBase& node) { return (static_cast<const X&>(node).*Member).text; });
}

}  // namespace

NameTable& StatusEffectNameTable() {
    static NameTable table = [] {
        NameTable filled(31);
        const std::pair<const char*, int32_t> names[] = {
            {"None", 0}, {"Lightning", 1}, {"Entangle", 2}, {"Pull", 4},
            {"InLightning", 8}, {"InEntangle", 16}, {"InPull", 32},
        };
        for (const auto& [name, flag] : names) {
            filled.Insert(name, flag);
        }
        return filled;
    }();
    return table;
}

void ResolveCustomState(const Talvek::EntityHandle& owner, const std::string& text, CustomStateName& name) {
    name.text = text;
    const CustomStateHandle states = owner.Get<CustomStateHandle>();
    if (states.Exists()) {
        name.id = states.IndexOf(text);
    }
}

void CheckStateEnemyAction::DeclareProperties() {
    AddNameProperty<&CheckStateEnemyAction::state_, &EnemyStateNameTable::Get>("State");
    AddProperty<&CheckStateEnemyAction::equals_>("Equals");
}

int CheckStateEnemyAction::Execute(float) {
    if (!Enemy().Exists()) {
        return StatusError;
    }
    return holds((Enemy().LastState() == state_.code) == equals_);
}

void CheckCustomStateAction::DeclareProperties() {
    AddCustomStateProperty<CheckCustomStateAction>();
    AddProperty<&CheckCustomStateAction::equals_>("Equals");
}

int CheckCustomStateAction::Execute(float) {
    const CustomStateHandle states = OwnerEntity().Get<CustomStateHandle>();
    if (!states.Exists()) {
        return StatusFailure;
    }
    return holds((states.Index() == state_.id) == equals_);
}

void CheckAggressiveEnemyAction::DeclareProperties() {
    AddProperty<&CheckAggressiveEnemyAction::aggressive_>("Aggressive");
}

int CheckAggressiveEnemyAction::Execute(float) {
    if (!Enemy().Exists()) {
        return StatusError;
    }
    return holds(uint32_t(Enemy().Aggressive()) == aggressive_);
}

void CheckDistanceAction::DeclareProperties() {
    AddNameProperty<&CheckDistanceAction::compareType_, &ActionSupport::CompareOperatorTable>("CompareType");
    AddProperty<&CheckDistanceAction::distance_>("Distance");
    AddProperty<&CheckDistanceAction::posX_>("PosX");
    AddProperty<&CheckDistanceAction::posY_>("PosY");
    AddProperty<&CheckDistanceAction::entity_>("Entity");
}

int CheckDistanceAction::Execute(float) {
    const Talvek::EntityHandle owner = OwnerEntity();
    const Talvek::TransformHandle transform = owner.Get<Talvek::TransformHandle>();
    if (!transform.Exists()) {
        return StatusError;
    }
    const Talvek::Vector3 p = transform.WorldPosition();
    Talvek::Vector3 to(posX_, 0.0f, posY_);
    const auto named = (ActionSupport::NamedEntity(owner, entity_)).Get<Talvek::TransformHandle>();
    if (named.Exists()) {
        to = named.WorldPosition();
    }
    const float dx = p.x - to.x;
    const float dz = p.z - to.z;
    return holds(ActionSupport::Compare(compareType_.code, dx * dx + dz * dz, distance_ * distance_));
}

int CheckOnHitAction::Execute(float) {
    const CombatHandle combat = OwnerEntity().Get<CombatHandle>();
    if (!combat.Exists()) {
        return StatusError;
    }
    return holds(combat.HitThisFrame() != 0);
}

void CheckHealthAction::DeclareProperties() {
    AddNameProperty<&CheckHealthAction::compareType_, &ActionSupport::CompareOperatorTable>("CompareType");
    AddProperty<&CheckHealthAction::health_>("Health");
}

int CheckHealthAction::Execute(float) {
    const CombatHandle combat = OwnerEntity().Get<CombatHandle>();
    if (!combat.Exists()) {
        return StatusError;
    }
    return holds(ActionSupport::Compare(compareType_.code, combat.Health(), health_));
}

void CheckToleranceAction::DeclareProperties() {
    AddNameProperty<&CheckToleranceAction::compareType_, &ActionSupport::CompareOperatorTable>("CompareType");
}

int CheckToleranceAction::Execute(float) {
    const CombatHandle combat = OwnerEntity().Get<CombatHandle>();
    if (!combat.Exists()) {
        return StatusError;
    }
    return holds(ActionSupport::Compare(compareType_.code, combat.ToleranceLeft(), 0.0f));
}

int CheckInWaterAction::Execute(float) {
    const Talvek::TransformHandle transform = OwnerEntity().Get<Talvek::TransformHandle>();
    if (!transform.Exists()) {
        return StatusError;
    }
    // Truncated toward zero, so -0.5 reads column 0; a negative cell reads as outside.
    const Talvek::Vector3 p = transform.WorldPosition();
    const auto x = uint32_t(int32_t(p.x));
    const auto z = uint32_t(int32_t(p.z));
    return holds((TileMap::Instance().CellFlags(x, z) & PIT_FLAG) != 0);
}

void CheckFlinchAction::DeclareProperties() {
    addAttackKindProperty<CheckFlinchAction, &CheckFlinchAction::flinchType_>("FlinchType");
}

int CheckFlinchAction::Execute(float) {
    const CombatHandle combat = OwnerEntity().Get<CombatHandle>();
    if (!combat.Exists()) {
        return StatusError;
    }
    return holds(combat.ReactionCode() == flinchType_.code);
}

void CheckStatusEffectAction::DeclareProperties() {
    AddNameProperty<&CheckStatusEffectAction::statusEffect_, &StatusEffectNameTable>("StatusEffect");
    AddProperty<&CheckStatusEffectAction::equal_>("Equal");
}

int CheckStatusEffectAction::Execute(float) {
    const StatusEffectHandle status = OwnerEntity().Get<StatusEffectHandle>();
    if (!status.Exists()) {
        return StatusError;
    }
    const int32_t flags = status.Flags();
    const int32_t code = statusEffect_.code;
    const bool set = code == 0 ? flags == 0 : (flags & code) != 0;
    return holds(set == equal_);
}

void CheckShieldAction::DeclareProperties() { AddProperty<&CheckShieldAction::hasShield_>("HasShield"); }

int CheckShieldAction::Execute(float) {
    const CombatHandle combat = OwnerEntity().Get<CombatHandle>();
    if (!combat.Exists()) {
        return StatusError;
    }
    return holds(combat.ShieldEntity().Exists() == hasShield_);
}

void CheckSpecialIDAction::DeclareProperties() { AddProperty<&CheckSpecialIDAction::specialId_>("SpecialID"); }

int CheckSpecialIDAction::Execute(float) {
    return holds(BehaviorTreeSystem::SpecialId(OwnerEntity()) == specialId_);
}

void CheckBehindCollisionAction::DeclareProperties() {
    AddProperty<&CheckBehindCollisionAction::entity_>("Entity");
    AddProperty<&CheckBehindCollisionAction::inverse_>("Inverse");
}

int CheckBehindCollisionAction::Execute(float) {
    const Talvek::EntityHandle owner = OwnerEntity();
    const auto own = owner.Get<Talvek::TransformHandle>();
    const auto target = (ActionSupport::NamedEntity(owner, entity_)).Get<Talvek::TransformHandle>();
    if (!own.Exists() || !target.Exists()) {
        return StatusError;
    }
    // The probe runs from the owner on, away from the entity, as far as they stand apart.
    const Talvek::Vector3 world = own.WorldPosition();
    const Talvek::Vector3 p(world.x, 0.0f, world.z);
    const bool hit = ActionSupport::CrossesWall(p, p - target.Position());
    return holds(!hit == inverse_);
}

void CheckAlignmentAction::DeclareProperties() {
    AddProperty<&CheckAlignmentAction::target_>("Target");
    AddProperty<&CheckAlignmentAction::tolerance_>("Tolerance");
}

int CheckAlignmentAction::Execute(float) {
    const Talvek::EntityHandle owner = OwnerEntity();
    const Talvek::EntityHandle named = ActionSupport::NamedEntity(owner, target_);
    if (!named.Exists()) {
        return StatusFailure;
    }
    const auto own = owner.Get<Talvek::TransformHandle>();
    const auto target = named.Get<Talvek::TransformHandle>();
    if (!own.Exists() || !target.Exists()) {
        return StatusError;
    }
    const Talvek::Vector3 d = (target.WorldPosition() - own.WorldPosition()).Normalized();
    const Talvek::Vector3 f = (-own.World().Forward()).Normalized();
    return holds(d.Dot(f) >= tolerance_);   // a NaN compares false: 2
}

void OnPlayerMeleeAction::DeclareProperties() {
    AddProperty<&OnPlayerMeleeAction::player_>("Player");
    AddProperty<&OnPlayerMeleeAction::time_>("Time");
}

int OnPlayerMeleeAction::Execute(float) {
    const LaylaHandle layla = (ActionSupport::NamedEntity(OwnerEntity(), player_)).Get<LaylaHandle>();
    if (!layla.Exists()) {
        return StatusError;
    }
    if (!layla.System()->HasRecord(*layla.Component())) {
        return StatusError;
    }
    const MeleeComboController& combo = layla.Record().combo;
    if (!combo.Swinging()) {
        return StatusFailure;
    }
    const float t = combo.Current()->hitTime - combo.Current()->elapsed;   // seconds until the cone fires
    if (t < 0.0f || t > time_) {
        return StatusFailure;
    }
    const Talvek::EntityHandle owner = OwnerEntity();
    const Talvek::EntityHandle player = layla.Record().entity;
    return holds(ConicAttackEvent::PlayerSwingReaches(*player.GetWorld(), player.Handle(), *owner.GetWorld(), owner.Handle()));
}

}  // namespace Quillmoor
