#include "game/combat/EnemyProjectileSystem.h"

#include "game/combat/CombatEvent.h"
#include "game/combat/CombatSystem.h"

namespace Quillmoor {

namespace {

const Talvek::SystemRegistrar enemyProjectileRegistrar(EnemyProjectileSystem::Id, &EnemyProjectileSystem::Create);

}  // namespace

Talvek::EntitySystem* EnemyProjectileSystem::Create() { return new EnemyProjectileSystem; }

bool EnemyProjectileSystem::Init() {
    RegisterColumn<&defaultFuse_>(fuse_);
    RegisterColumn<&defaultDamage_>(damage_);
    RegisterColumn<&defaultRadius_>(radius_);
    return PostInit();
}

bool EnemyProjectileSystem::PostInit() {
    RegisterUpdate(2, Talvek::DelegateEx<float, void>::FromMethod<EnemyProjectileSystem, &EnemyProjectileSystem::update_>(this));
    return true;
}

void EnemyProjectileSystem::update_(float dt) {
    Talvek::World* world = World();
    auto* combat = static_cast<CombatSystem*>(world->SystemByType(CombatSystem::Id));
    for (ComponentIterator it = ActiveComponentIterator(); it.Valid(); ++it) {
        const unsigned i = *it;
        fuse_[i] -= dt;
        if (fuse_[i] > 0.0f) {
            continue;
        }
        Talvek::EntityHandle entity = ComponentEntity(i);
        if (!world->IsLive(entity.Handle())) {
            continue;   // blasted already; its removal is queued
        }
        // The world position, not the local one: a projectile carried by a parent blasts
        // where it is, and for a root entity the two are the same.
        const Talvek::Vector3 at = CombatSystem::WorldPositionOf(entity);
        CircularAttackEvent blast;
        blast.damage = damage_[i];
        blast.attackKind = AttackKind::Light;
        blast.factionMask = BLAST_FACTIONS;
        blast.radius = radius_[i];
        blast.centre = Talvek::Vector2(at.x, at.z);
        if (combat != nullptr) {
            blast.Fire(*combat);
        }
        world->DestroyEntity(entity);
    }
}

}  // namespace Quillmoor
