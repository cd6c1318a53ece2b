/*
 * Handles a javelin's turn-back in two stages. InitComponent caches the javelin and its thrower
 * when the component starts; ReflectProjectiles later walks the active rows with a swing's event
 * and lets turn_ retarget each javelin within reach. The used_ flag ends a row's part in this: it
 * is set only after a successful turn, and a set row is skipped from then on.
 */
#include "game/combat/ReflectorSystem.h"

#include "game/combat/CombatEvent.h"
#include "game/combat/CombatNames.h"
#include "game/physics/KinematicBody.h"
#include "game/physics/PhysicsBody.h"

namespace Quillmoor {

namespace {

const Talvek::SystemRegistrar reflectorRegistrar(ReflectorSystem::Id, &ReflectorSystem::Create);

PhysicsBody* bodyOf(const KinematicBodyHandle& body) { return body.Exists() ? body.Body() : nullptr; }

}  // namespace

// The order fixes the packed record of concept and world files.
const bool ReflectorSystem::attributesRegistered_ = [] {
    using S = ReflectorSystem;
    RegisterAttribute<S, float, &S::radius_, &defaultRadius_>("Radius");
    RegisterAttribute<S, float, &S::damageAmplify_, &defaultDamageAmplify_>("DamageAmplify");
    return true;
}();

Talvek::EntitySystem* ReflectorSystem::Create() { return new ReflectorSystem; }

bool ReflectorSystem::Init() {
    RegisterColumn<nullptr>(javelin_);
    RegisterColumn<nullptr>(throwerTransform_);
    RegisterColumn<nullptr>(throwerBody_);
    RegisterColumn<&defaultRadius_>(radius_);
    RegisterColumn<&defaultDamageAmplify_>(damageAmplify_);
    RegisterColumn<&defaultUsed_>(used_);
    return PostInit();
}

// The handles are emptied first, so a row that returns early, or whose thrower is gone, holds
// empty handles that turn_ can test.
void ReflectorSystem::InitComponent(unsigned* component) {
    const unsigned i = *component;
    javelin_[i] = JavelinHandle();
    throwerTransform_[i] = Talvek::TransformHandle();
    throwerBody_[i] = KinematicBodyHandle();
    javelin_[i] = ComponentEntity(i).Get<JavelinHandle>();
    if (!javelin_[i].Exists()) {
        return;
    }
    Talvek::EntityHandle thrower;
    World()->EntityById(thrower, javelin_[i].Source());
    if (thrower.Exists() && World()->IsLive(thrower.Handle())) {
        throwerTransform_[i] = thrower.Get<Talvek::TransformHandle>();
        throwerBody_[i] = thrower.Get<KinematicBodyHandle>();
    }
}

void ReflectorSystem::ReflectProjectiles(CombatEventBase& event) {
    Talvek::World& world = *World();
    for (ComponentIterator it = ActiveComponentIterator(); it.Valid(); ++it) {
        const unsigned i = *it;
        // Tested before the reach, so a second swing neither speeds the javelin up again nor
        // destroys its entity.
        if (used_[i] != 0) {
            continue;
        }
        Talvek::EntityHandle entity = ComponentEntity(i);
        if (!event.ReachesEntity(world, entity.Handle(), radius_[i])) {
            continue;
        }
        if (!turn_(i)) {
            world.DestroyEntity(entity);
        }
    }
}

// Every check comes before the first write, so a false return leaves the javelin as it was. The
// thrower is looked up again by id because it may have died since InitComponent ran.
bool ReflectorSystem::turn_(unsigned i) {
    Talvek::World& world = *World();
    JavelinHandle& javelin = javelin_[i];
    if (!javelin.Exists() || !throwerTransform_[i].Exists()) {
        return false;
    }
    // A thrower that has gone since the throw, or one without a body to aim at, leaves
    // nothing to turn the javelin at: treated as a reflector without a thrower.
    const unsigned throwerId = javelin.Source();
    Talvek::EntityHandle thrower;
    world.EntityById(thrower, throwerId);
    KinematicBodyHandle throwerBody = thrower.Get<KinematicBodyHandle>();
    PhysicsBody* target = world.IsLive(throwerId) ? bodyOf(throwerBody) : nullptr;
    KinematicBodyHandle ownBody = javelin.Body();
    PhysicsBody* own = bodyOf(ownBody);
    if (target == nullptr || own == nullptr) {
        return false;
    }

    javelin.LifeTime(REFLECTED_LIFETIME);
    // Raised before the velocity is set below, which reads it back: a speed of 10 flies home at
    // 15.
    javelin.Speed(javelin.Speed() * SPEED_FACTOR);
    own->flags_ &= ~PhysicsBody::CollisionLayerEnemy;   // it meets enemy bodies now
    Talvek::Vector3 direction = target->position_ - own->position_;
    const float length = direction.Length();
    // Bodies at the same spot give a zero direction, and so a zero velocity, instead of a division
    // by zero.
    direction = length > 0.0f ? direction / length : Talvek::Vector3(0, 0, 0);
    javelin.TargetDirection(direction);
    javelin.TargetBody(throwerBody);
    javelin.TargetMask(CombatFaction::ENEMY);
    // With the default factor of 2, a javelin of damage 10 returns with 20.
    javelin.Damage(javelin.Damage() * damageAmplify_[i]);
    used_[i] = 1;
    ownBody.Velocity(direction * javelin.Speed());
    return true;
}

}  // namespace Quillmoor
