#include "game/combat/JavelinSystem.h"

#include <algorithm>

#include "game/combat/CombatEvent.h"
#include "game/combat/CombatSystem.h"
#include "game/physics/HeightMapCollision.h"
#include "game/physics/KinematicBody.h"
#include "game/physics/PhysicsBody.h"

namespace Quillmoor {

namespace {

const Talvek::SystemRegistrar javelinRegistrar(JavelinSystem::Id, &JavelinSystem::Create);

}  // namespace

void JavelinContact::Touch(PhysicsBody*& other) {
    if (system != nullptr) {
        system->Touched(*component, other);
    }
}

// The order fixes the packed record of concept and world files.
const bool JavelinSystem::attributesRegistered_ = [] {
    using S = JavelinSystem;
    RegisterAttribute<S, Talvek::Vector3, &S::targetDirection_, &defaultVector_>("TargetDirection");
    RegisterAttribute<S, float, &S::speed_, &defaultZero_>("Speed");
    RegisterAttribute<S, float, &S::lifeTime_, &defaultZero_>("LifeTime");
    RegisterAttribute<S, float, &S::damage_, &defaultZero_>("Damage");
    RegisterAttribute<S, uint32_t, &S::source_, &defaultSource_>("SourceHandle");
    return true;
}();

Talvek::EntitySystem* JavelinSystem::Create() { return new JavelinSystem; }

bool JavelinSystem::Init() {
    RegisterColumn<&defaultVector_>(targetDirection_);
    RegisterColumn<&defaultZero_>(speed_);
    RegisterColumn<&defaultZero_>(lifeTime_);
    RegisterColumn<nullptr>(body_);
    RegisterColumn(contact_);
    RegisterColumn<nullptr>(targetBody_);
    RegisterColumn<nullptr>(transform_);
    RegisterColumn<&defaultTargetMask_>(targetMask_);
    RegisterColumn<nullptr>(combat_);
    RegisterColumn<&defaultZero_>(damage_);
    RegisterColumn<&defaultSource_>(source_);
    return PostInit();
}

bool JavelinSystem::PostInit() {
    RegisterUpdate(2, Talvek::DelegateEx<float, void>::FromMethod<JavelinSystem, &JavelinSystem::update_>(this));
    return true;
}

void JavelinSystem::InitComponent(unsigned* component) {
    const unsigned i = *component;
    const Talvek::EntityHandle entity = ComponentEntity(i);
    Talvek::World* world = World();
    body_[i] = entity.Get<KinematicBodyHandle>();
    KinematicBodyHandle body = body_[i];
    PhysicsBody* physics = body.Exists() ? body.Body() : nullptr;
    if (physics != nullptr) {
        Talvek::Vector3 direction = targetDirection_[i];
        const float length = direction.Length();
        // A zero direction has no way to go: the javelin stays where it is.
        body.Velocity(length > 0.0f ? direction * (speed_[i] / length) : Talvek::Vector3(0, 0, 0));
        contact_[i] = JavelinContact{this, component, physics};
        physics->enterDelegates_.push_back(
            PhysicsBody::ContactDelegate::FromMethod<JavelinContact, &JavelinContact::Touch>(&contact_[i]));
    }
    Talvek::EntityHandle player;
    world->EntityByName(player, "Player");
    targetBody_[i] = player.Get<KinematicBodyHandle>();
    transform_[i] = entity.Get<Talvek::TransformHandle>();
    combat_[i] = static_cast<CombatSystem*>(world->SystemByType(CombatSystem::Id));
}

void JavelinSystem::DeinitComponent(unsigned* component) {
    const unsigned i = *component;
    JavelinContact* contact = &contact_[i];
    if (contact->body == nullptr) {
        return;
    }
    // The body outlives this component by one physics step (it is deleted at the next flush),
    // and that step still calls its contact handlers: the handler comes off the body first,
    // while the entity still owns the body (it is removed with its entity, or on its own and
    // then already gone with its handlers).
    if (ComponentEntity(i).ComponentExists(KinematicBodySystem::Id)) {
        std::vector<PhysicsBody::ContactDelegate>& delegates = contact->body->enterDelegates_;
        const auto own = PhysicsBody::ContactDelegate::FromMethod<JavelinContact, &JavelinContact::Touch>(contact);
        delegates.erase(std::remove(delegates.begin(), delegates.end(), own), delegates.end());
    }
    *contact = JavelinContact{};
}

void JavelinSystem::update_(float dt) {
    Talvek::World* world = World();
    for (ComponentIterator it = ActiveComponentIterator(); it.Valid(); ++it) {
        const unsigned i = *it;
        if (lifeTime_[i] >= 0.0f) {
            lifeTime_[i] -= dt;
        } else {
            Talvek::EntityHandle entity = ComponentEntity(i);
            world->DestroyEntity(entity);
        }
    }
}

void JavelinSystem::Touched(unsigned i, PhysicsBody* other) {
    Talvek::EntityHandle entity = ComponentEntity(i);
    if (other == HeightMapCollision::WallBody()) {
        World()->DestroyEntity(entity);
        return;
    }
    const KinematicBodyHandle& target = targetBody_[i];
    if (other == nullptr || !target.Exists() || other != target.Body()) {
        return;   // anything but the target (or a wall) is flown through
    }
    // Centred where the bodies touched: the transform follows its body only in the next
    // frame's update, so its world position is a frame's flight behind the contact, and a
    // fast javelin would miss the player it has just struck.
    const PhysicsBody* own = body_[i].Exists() ? body_[i].Body() : nullptr;
    const Talvek::Vector3 at = own != nullptr              ? own->position_
                               : transform_[i].Exists() ? transform_[i].WorldPosition()
                                                        : Talvek::Vector3(0, 0, 0);
    CircularAttackEvent hit;
    hit.factionMask = targetMask_[i];
    hit.damage = damage_[i];
    hit.attackKind = AttackKind::Light;
    hit.radius = HIT_RADIUS;
    hit.centre = Talvek::Vector2(at.x, at.z);
    if (combat_[i] != nullptr) {
        hit.Fire(*combat_[i]);
    }
    World()->DestroyEntity(entity);
}

}  // namespace Quillmoor
