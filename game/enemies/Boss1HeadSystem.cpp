/*
 * Turns damage done to the boss's head into damage to the boss. InitComponent looks up the head's
 * own parts and those of its parent and keeps them as handles in per-component rows. Update
 * compares the head's health with its maximum, restores it and gives the difference to forward_,
 * which writes the boss's Combat. Vulnerable stands apart from that flow: the boss calls it to
 * switch whether the head can be hit.
 */
#include "game/enemies/Boss1HeadSystem.h"

#include <algorithm>

#include "engine/world/World.h"
#include "game/physics/KinematicBody.h"
#include "game/physics/PhysicsBody.h"

namespace Quillmoor {

using Talvek::EntityHandle;

namespace {
const Talvek::SystemRegistrar headRegistrar(Boss1HeadSystem::Id, &Boss1HeadSystem::Create);

constexpr unsigned HEAD_LAYERS = PhysicsBody::CollisionLayer0 | PhysicsBody::CollisionLayerEnemy;
}  // namespace

const bool Boss1HeadSystem::attributesRegistered_ = [] {
    using S = Boss1HeadSystem;
    RegisterAttribute<S, float, &S::damageMultiplier_, &defaultDamageMultiplier_>("DamageMultiplier");
    RegisterAttribute<S, float, &S::dist_, &defaultDist_>("Dist");
    return true;
}();

Talvek::EntitySystem* Boss1HeadSystem::Create() { return new Boss1HeadSystem; }

bool Boss1HeadSystem::Init() {
    RegisterColumn<nullptr>(boss_);
    RegisterColumn<nullptr>(bossCombat_);
    RegisterColumn<nullptr>(headCombat_);
    RegisterColumn<nullptr>(headTransform_);
    RegisterColumn<&defaultDist_>(dist_);
    RegisterColumn<nullptr>(headBody_);
    RegisterColumn<&defaultDamageMultiplier_>(damageMultiplier_);
    RegisterColumn<nullptr>(bossEntity_);
    return PostInit();
}

bool Boss1HeadSystem::PostInit() {
    RegisterUpdate(2, Talvek::DelegateEx<float, void>::FromMethod<Boss1HeadSystem, &Boss1HeadSystem::Update>(this));
    return true;
}

void Boss1HeadSystem::InitComponent(unsigned* component) {
    const unsigned i = *component;
    const EntityHandle head = ComponentEntity(i);
    // Null handles are written first, so a part the entity lacks reads as missing and not as one
    // left by an earlier component.
    headCombat_[i] = CombatHandle();
    headTransform_[i] = Talvek::TransformHandle();
    headBody_[i] = KinematicBodyHandle();
    headCombat_[i] = head.Get<CombatHandle>();
    headTransform_[i] = head.Get<Talvek::TransformHandle>();
    headBody_[i] = head.Get<KinematicBodyHandle>();

    boss_[i] = Boss1Handle();
    bossCombat_[i] = CombatHandle();
    bossEntity_[i] = EntityHandle();
    const EntityHandle parent = head.Parent();
    // Without a live parent the boss columns stay null: Update still places and refills such a
    // head, but forward_ drops the damage.
    if (!parent.Exists() || !World()->IsLive(parent.Handle())) {
        return;
    }
    boss_[i] = parent.Get<Boss1Handle>();
    bossCombat_[i] = parent.Get<CombatHandle>();
    if (boss_[i].Exists()) {
        bossEntity_[i] = parent;
        boss_[i].Head(head);
    }
}

void Boss1HeadSystem::Update(float) {
    for (ComponentIterator it = ActiveComponentIterator(); it.Valid(); ++it) {
        const unsigned i = *it;
        if (headTransform_[i].Exists()) {
            headTransform_[i].Position(Talvek::Vector3(0.0f, 0.0f, dist_[i]));
        }
        CombatHandle head = headCombat_[i];
        if (!head.Exists()) {
            continue;
        }
        // Loss is measured against the maximum, so hits landing between two updates are summed: a
        // maximum of 100 with 88 left gives 12.
        const float lost = head.MaxHealth() - head.Health();
        if (lost > 0.0f) {
            head.Health(head.MaxHealth());   // the head never dies
            forward_(i, lost);
        }
    }
}

void Boss1HeadSystem::forward_(unsigned i, float lost) {
    const Boss1Handle& boss = boss_[i];
    CombatHandle combat = bossCombat_[i];
    if (!boss.Exists() || !combat.Exists() || !World()->IsLive(bossEntity_[i].Handle())) {
        return;
    }
    // A timer still running is left alone, so a burst of hits does not keep restarting the flinch.
    if (boss.HeadHitTimer() <= 0.0f) {
        boss.HeadHitTimer(boss.FlinchAnimDur());
    }
    // With the default multiplier of 5, a loss of 12 on the head takes 60 from the boss.
    combat.Health(std::min(combat.Health() - damageMultiplier_[i] * lost, combat.MaxHealth()));
    combat.HitThisFrame(1);
    combat.ReactionCode(1);
}

void Boss1HeadHandle::Vulnerable(bool on) const {
    CombatHandle combat = system_->headCombat_[*component_];
    if (!combat.Exists()) {
        return;
    }
    combat.SetVulnerability(on ? VulnerabilityCode::V : VulnerabilityCode::E);
    const KinematicBodyHandle& body = system_->headBody_[*component_];
    KinematicBody* physics = body.Exists() ? body.Body() : nullptr;
    if (physics == nullptr) {
        return;
    }
    if (on) {
        // Just these layer bits change; the body's other flags stay as they are.
        physics->flags_ |= HEAD_LAYERS;
    } else {
        physics->flags_ &= ~HEAD_LAYERS;
    }
}

}  // namespace Quillmoor
