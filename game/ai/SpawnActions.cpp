#include "game/ai/SpawnActions.h"

#include <cmath>
#include <vector>

#include "engine/foundation/math/Angle.h"
#include "engine/foundation/math/Math.h"
#include "engine/world/ConceptModifier.h"
#include "engine/world/World.h"
#include "game/ai/ActionSupport.h"
#include "game/ai/NodeFactory.h"
#include "game/combat/CombatSystem.h"
#include "game/enemies/SpawnerListSystem.h"

namespace Quillmoor {

using ComponentTypeId::ArcProjectile;
using ComponentTypeId::ColliderSphere;
using ComponentTypeId::Javelin;
using ComponentTypeId::Orb;
using ComponentTypeId::SpawnBubble;
using Talvek::ComponentTypeId::Transform;
using ComponentTypeId::WroggitSpit;

namespace {

const ActionRegistrar<WroggitSpitAction> spitRegistrar(WroggitSpitAction::Id);
const ActionRegistrar<AttackArcProjectileEnemyAction> arcRegistrar(AttackArcProjectileEnemyAction::Id);
const ActionRegistrar<ExecuteLobProjectileEnemyAction> lobRegistrar(ExecuteLobProjectileEnemyAction::Id);
const ActionRegistrar<ExecuteSpawnEntityAction> spawnRegistrar(ExecuteSpawnEntityAction::Id);
const ActionRegistrar<SpawnBubbleAction> bubbleRegistrar(SpawnBubbleAction::Id);
const ActionRegistrar<SpawnOrbAction> orbRegistrar(SpawnOrbAction::Id);
const ActionRegistrar<ThrowJavelinAction> javelinRegistrar(ThrowJavelinAction::Id);

// An editable copy of a concept of the owner's world, written to and then queued.
class Spawn {
public:
    Spawn(const Talvek::EntityHandle& owner, const std::string& concept_)
        : world_(owner.GetWorld()),
          instance_(world_ != nullptr ? world_->CreateConceptInstance(concept_) : nullptr),
          modifier_(instance_) {}

    bool Made() const { return instance_ != nullptr; }
    template <class T>
    Spawn& Set(unsigned typeId, const char* name, const T& value) {
        modifier_.SetAttribute(typeId, name, &value);
        return *this;
    }
    // Queued as a root; it exists from the next synchronisation.
    void Create() { world_->CreateEntity(instance_, Talvek::EntityHandle::None); }

private:
    Talvek::World* world_;
    Talvek::ConceptData* instance_;
    Talvek::ConceptModifier modifier_;
};

}  // namespace

void WroggitSpitAction::DeclareProperties() {
    AddProperty<&WroggitSpitAction::concept_>("Concept");
    AddProperty<&WroggitSpitAction::spawnHeight_>("SpawnHeight");
    AddProperty<&WroggitSpitAction::damage_>("Damage");
}

int WroggitSpitAction::Execute(float) {
    if (!Enemy().Exists()) {
        return StatusError;
    }
    const Talvek::EntityHandle owner = OwnerEntity();
    const Talvek::EntityHandle target = Enemy().Target();
    const auto own = owner.Get<Talvek::TransformHandle>();
    const auto aimed = target.Get<Talvek::TransformHandle>();
    if (!own.Exists() || !aimed.Exists()) {
        return StatusError;
    }
    Spawn spit(owner, concept_);
    if (!spit.Made()) {
        return StatusError;
    }
    const CombatHandle combat = target.Get<CombatHandle>();
    const float lift = combat.Exists() ? combat.YCenter() * 0.5f : 0.0f;
    const Talvek::Vector3 at = own.WorldPosition() + Talvek::Vector3(0.0f, spawnHeight_, 0.0f);
    const Talvek::Vector3 aim = aimed.WorldPosition() + Talvek::Vector3(0.0f, lift, 0.0f);
    const unsigned source = owner.Handle();
    const unsigned targetId = target.Handle();
    spit.Set(Transform, "Position", at)
        .Set(WroggitSpit, "Damage", damage_)
        .Set(WroggitSpit, "TargetPos", aim)
        .Set(WroggitSpit, "SourceEntityIndex", source)
        .Set(WroggitSpit, "TargetEntityIndex", targetId)
        .Create();
    return StatusSuccess;
}

void AttackArcProjectileEnemyAction::DeclareProperties() {
    using X = AttackArcProjectileEnemyAction;
    AddProperty<&X::spawnDist_>("SpawnDist");
    AddProperty<&X::spawnHeight_>("SpawnHeight");
    AddProperty<&X::accuracy_>("Accuracy");
    AddProperty<&X::accurateMax_>("AccurateMax");
    AddProperty<&X::accurateMin_>("AccurateMin");
    AddProperty<&X::inaccurateMax_>("InaccurateMax");
    AddProperty<&X::inaccurateMin_>("InaccurateMin");
    AddProperty<&X::areaRadius_>("AreaRadius");
    AddProperty<&X::areaDps_>("AreaDPS");
    AddProperty<&X::areaDuration_>("AreaDuration");
}

int AttackArcProjectileEnemyAction::Execute(float) {
    if (!Enemy().Exists()) {
        return StatusError;
    }
    const Talvek::EntityHandle owner = OwnerEntity();
    const auto own = owner.Get<Talvek::TransformHandle>();
    const auto target = Enemy().Target().Get<Talvek::TransformHandle>();
    if (!own.Exists() || !target.Exists()) {
        return StatusError;
    }
    using Talvek::Math;
    const float r = Math::Random(0.0f, 1.0f);
    const float miss = accuracy_ > r ? Math::Random(accurateMin_, accurateMax_) : Math::Random(inaccurateMin_, inaccurateMax_);
    const float z = Math::Random(-1.0f, 1.0f);
    const float x = Math::Random(-1.0f, 1.0f);
    Talvek::Vector3 away(x, 0.0f, z);
    // Both draws 0 (a direction of no length) miss by nothing rather than aim at NaN.
    away = away.LengthSquared() > 0.0f ? away.Normalized() : Talvek::Vector3(0.0f, 0.0f, 0.0f);
    // Local positions: enemies and the player are roots, so these are world positions.
    const Talvek::Vector3 aim = target.Position() + away * miss;
    const Talvek::Vector3 heading = (aim - own.Position()).Normalized();
    float yaw = std::acos(heading.x);
    if (heading.z < 0.0f) {
        yaw = -yaw;
    }
    Spawn sapling(owner, "SaplingProjectile");
    if (!sapling.Made()) {
        return StatusError;
    }
    const Talvek::Vector3 at = own.WorldPosition() + heading * spawnDist_ + Talvek::Vector3(0.0f, spawnHeight_, 0.0f);
    sapling.Set(Transform, "Position", at)
        .Set(Transform, "Rotation", Talvek::Vector3(0.0f, yaw, 0.0f))
        .Set(ArcProjectile, "TargetPoint", aim)
        .Set(ArcProjectile, "AreaRadius", areaRadius_)
        .Set(ArcProjectile, "AreaDPS", areaDps_)
        .Set(ArcProjectile, "AreaDuration", areaDuration_)
        .Create();
    return StatusSuccess;
}

void ExecuteLobProjectileEnemyAction::DeclareProperties() {
    using X = ExecuteLobProjectileEnemyAction;
    AddProperty<&X::radius_>("Radius");
    AddProperty<&X::lifeTime_>("LifeTime");
    AddProperty<&X::damage_>("Damage");
    AddProperty<&X::range_>("Range");
}

int ExecuteLobProjectileEnemyAction::Execute(float) {
    (void)Enemy();
    return StatusSuccess;
}

int ExecuteSpawnEntityAction::Execute(float) {
    const Talvek::EntityHandle owner = OwnerEntity();
    SpawnerListHandle list = (ActionSupport::NamedEntity(owner, "SpawnerList")).Get<SpawnerListHandle>();
    const auto player = (ActionSupport::NamedEntity(owner, "Player")).Get<Talvek::TransformHandle>();
    if (!list.Exists() || !player.Exists()) {
        return StatusError;
    }
    const Talvek::Vector3 p = player.WorldPosition();
    const int32_t width = 2 * halfWidth_ + 1;
    std::vector<Talvek::Vector3> free;
    for (int32_t i = 0; i < points_; ++i) {
        const float column = float(i % width - halfWidth_);
        const float row = float(i / width - halfWidth_);
        const Talvek::Vector3 candidate(p.x + column, 0.0f, p.z + row);
        if (!ActionSupport::CrossesWall(p, candidate - p)) {
            free.push_back(candidate);
        }
    }
    if (!free.empty()) {
        list.SpawnPosition(free[size_t(Talvek::Math::Random(0, int(free.size())))]);
        list.SpawnRandom();
    }
    return StatusSuccess;
}

void SpawnBubbleAction::DeclareProperties() { AddProperty<&SpawnBubbleAction::bubbleSize_>("BubbleSize"); }

int SpawnBubbleAction::Execute(float) {
    const Talvek::EntityHandle owner = OwnerEntity();
    const auto own = owner.Get<Talvek::TransformHandle>();
    if (!own.Exists()) {
        return StatusError;
    }
    Spawn bubble(owner, "SpawnBubble");
    if (!bubble.Made()) {
        return StatusError;
    }
    bubble.Set(SpawnBubble, "BubbleSize", bubbleSize_).Set(Transform, "Position", own.WorldPosition()).Create();
    return StatusSuccess;
}

void SpawnOrbAction::DeclareProperties() { AddProperty<&SpawnOrbAction::concept_>("Concept"); }

int SpawnOrbAction::Execute(float) {
    const Talvek::EntityHandle owner = OwnerEntity();
    const auto own = owner.Get<Talvek::TransformHandle>();
    if (!own.Exists()) {
        return StatusError;
    }
    using Talvek::Math;
    const int n = Math::Random(2, 10);
    for (int i = 0; i < n; ++i) {
        const float a = float(i) / float(n) * (Math::PI * 2.0f);
        Spawn orb(owner, concept_);
        if (!orb.Made()) {
            return StatusError;
        }
        Talvek::Vector3 at = own.WorldPosition();
        at.y = spawnHeight_;   // above the world's origin, not above the owner
        orb.Set(Transform, "Position", at)
            .Set(Orb, "PopOutDirection", Talvek::Vector3(std::sin(a), 0.0f, std::cos(a)))
            .Set(Orb, "PopOutDuration", Math::Random(0.2f, 0.5f))
            .Create();
    }
    return StatusSuccess;
}

void ThrowJavelinAction::DeclareProperties() {
    AddProperty<&ThrowJavelinAction::spawnDist_>("SpawnDist");
    AddProperty<&ThrowJavelinAction::spawnHeight_>("SpawnHeight");
    AddProperty<&ThrowJavelinAction::speed_>("Speed");
    AddProperty<&ThrowJavelinAction::lifeTime_>("LifeTime");
    AddProperty<&ThrowJavelinAction::damage_>("Damage");
    AddProperty<&ThrowJavelinAction::concept_>("Concept");
}

int ThrowJavelinAction::Execute(float) {
    if (!Enemy().Exists()) {
        return StatusError;
    }
    const Talvek::EntityHandle owner = OwnerEntity();
    const auto own = owner.Get<Talvek::TransformHandle>();
    const auto target = Enemy().Target().Get<Talvek::TransformHandle>();
    if (!own.Exists() || !target.Exists()) {
        return StatusError;
    }
    Spawn javelin(owner, concept_);
    if (!javelin.Made()) {
        return StatusError;
    }
    const Talvek::Vector3 from = own.WorldPosition();
    const Talvek::Vector3 to = target.WorldPosition();
    const Talvek::Vector3 d = to - from;
    const float yaw = Talvek::Radian(std::atan2(d.x, -d.z)).Degrees();
    const unsigned source = owner.Handle();
    javelin.Set(Transform, "Position", from + Talvek::Vector3(0.0f, spawnHeight_, 0.0f))
        .Set(Transform, "Rotation", Talvek::Vector3(0.0f, yaw, 0.0f))
        .Set(ColliderSphere, "Offset", Talvek::Vector3(0.0f, to.y, 0.0f))
        .Set(Javelin, "TargetDirection", d)
        .Set(Javelin, "Speed", speed_)
        .Set(Javelin, "LifeTime", lifeTime_)
        .Set(Javelin, "Damage", damage_)
        .Set(Javelin, "SourceHandle", source)
        .Create();
    return StatusSuccess;
}

}  // namespace Quillmoor
