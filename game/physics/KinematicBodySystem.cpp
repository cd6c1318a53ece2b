#include "game/physics/KinematicBodySystem.h"

#include "engine/foundation/core/Log.h"
#include "game/framework/ScriptNativeRegistry.h"
#include "game/physics/Collider.h"
#include "game/physics/GroundProbe.h"
#include "game/physics/KinematicBody.h"
#include "game/physics/Physics.h"
#include "game/physics/PhysicsWorld.h"
#include "game/framework/ScriptArgs.h"

using Talvek::EntityHandle;
using Talvek::TransformHandle;
using Talvek::Vector3;

namespace Quillmoor {

namespace {
const Talvek::SystemRegistrar kinematicBodyRegistrar(KinematicBodySystem::Id, &KinematicBodySystem::Create);
const bool nativeRegistered =
    ScriptNativeRegistry::Register("EnableKinematicBody", &KinematicBodySystem::EnableKinematicBody);
}  // namespace

// The attribute order fixes the packed record (21 bytes) of concept and world files.
const bool KinematicBodySystem::attributesRegistered_ = [] {
    using S = KinematicBodySystem;
    RegisterAttribute<S, float, &S::mass_, &defaultMass_>("Mass");
    RegisterAttribute<S, float, &S::friction_, &defaultFriction_>("Friction");
    RegisterAttribute<S, float, &S::restitution_, &defaultRestitution_>("Restitution");
    RegisterAttribute<S, uint8_t, &S::movingStaticBody_, &defaultMovingStaticBody_>("MovingStaticBody");
    RegisterAttribute<S, uint8_t, &S::collisionLayerEnvironment_, &defaultCollisionLayerEnvironment_>(
        "CollisionLayerEnvironment");
    RegisterAttribute<S, uint8_t, &S::collisionLayerEnemy_, &defaultCollisionLayerEnemy_>("CollisionLayerEnemy");
    RegisterAttribute<S, uint8_t, &S::collisionLayer0_, &defaultCollisionLayer0_>("CollisionLayer0");
    RegisterAttribute<S, uint8_t, &S::collisionLayer1_, &defaultCollisionLayer1_>("CollisionLayer1");
    RegisterAttribute<S, uint8_t, &S::collisionLayer2_, &defaultCollisionLayer2_>("CollisionLayer2");
    RegisterAttribute<S, uint8_t, &S::staticDodgeable_, &defaultStaticDodgeable_>("StaticDodgeable");
    RegisterAttribute<S, uint8_t, &S::jumpDodgeable_, &defaultJumpDodgeable_>("JumpDodgeable");
    RegisterAttribute<S, uint8_t, &S::useHeightMap_, &defaultUseHeightMap_>("UseHeightMap");
    return true;
}();

Talvek::EntitySystem* KinematicBodySystem::Create() { return new KinematicBodySystem; }

bool KinematicBodySystem::Init() {
    RegisterColumn<nullptr>(body_);
    RegisterColumn<&defaultMass_>(mass_);
    RegisterColumn<&defaultFriction_>(friction_);
    RegisterColumn<&defaultRestitution_>(restitution_);
    RegisterColumn<&defaultMovingStaticBody_>(movingStaticBody_);
    RegisterColumn<&defaultCollisionLayerEnvironment_>(collisionLayerEnvironment_);
    RegisterColumn<&defaultCollisionLayerEnemy_>(collisionLayerEnemy_);
    RegisterColumn<&defaultCollisionLayer0_>(collisionLayer0_);
    RegisterColumn<&defaultCollisionLayer1_>(collisionLayer1_);
    RegisterColumn<&defaultCollisionLayer2_>(collisionLayer2_);
    RegisterColumn<&defaultStaticDodgeable_>(staticDodgeable_);
    RegisterColumn<&defaultJumpDodgeable_>(jumpDodgeable_);
    RegisterColumn<&defaultUseHeightMap_>(useHeightMap_);
    RegisterColumn<nullptr>(sphereColliders_);
    RegisterColumn<nullptr>(planeColliders_);
    RegisterColumn<nullptr>(transform_);
    return PostInit();
}

bool KinematicBodySystem::PostInit() {
    RegisterUpdate(1, Talvek::DelegateEx<float, void>::FromMethod<KinematicBodySystem, &KinematicBodySystem::Update>(this));
    return true;
}

void KinematicBodySystem::AwakeComponent(unsigned* component) {
    const unsigned i = *component;
    const EntityHandle entity = ComponentEntity(i);
    TransformHandle transform = entity.Get<TransformHandle>();
    transform_[i] = transform;
    if (!transform.Exists()) {
        Talvek::Log::Error("entity \"%s\" (%u): its KinematicBody has no Transform to follow; it gets no body",
                           entity.Name().c_str(), entity.Handle());
        return;
    }
    transform.RecomputeWorld();
    const Vector3 start = transform.WorldPosition();
    KinematicBody* body = PhysicsWorld::Instance().AddKinematicBody(start, restitution_[i], mass_[i], friction_[i]);
    body_[i] = body;
    const struct {
        const std::vector<uint8_t>& column;
        unsigned flag;
    } flags[] = {{movingStaticBody_, PhysicsBody::MovingStaticBody},
                 {collisionLayerEnvironment_, PhysicsBody::CollisionLayerEnvironment},
                 {collisionLayerEnemy_, PhysicsBody::CollisionLayerEnemy},
                 {collisionLayer0_, PhysicsBody::CollisionLayer0},
                 {collisionLayer1_, PhysicsBody::CollisionLayer1},
                 {collisionLayer2_, PhysicsBody::CollisionLayer2},
                 {staticDodgeable_, PhysicsBody::StaticDodgeable},
                 {jumpDodgeable_, PhysicsBody::JumpDodgeable}};
    for (const auto& f : flags) {
        body->flags_ = f.column[i] != 0 ? (body->flags_ | f.flag) : (body->flags_ & ~f.flag);
    }
    // The body stands at the world x and z (not the local ones), so a parented entity starts
    // where it is seen instead of sweeping across the level in its first step.
    body->MoveTo(Vector3(start.x, 0.0f, start.z));
}

void KinematicBodySystem::DeinitComponent(unsigned* component) {
    const unsigned i = *component;
    PhysicsWorld& physics = PhysicsWorld::Instance();
    for (ColliderSphere* sphere : sphereColliders_[i]) {
        physics.RemoveSphere(sphere);
    }
    for (ColliderPlane* plane : planeColliders_[i]) {
        physics.RemovePlane(plane);
    }
    sphereColliders_[i].clear();
    planeColliders_[i].clear();
    if (body_[i] != nullptr) {
        physics.RemoveBody(body_[i]);
    }
    // The world deletes the body at its next flush: a handle kept past the removal reads null.
    body_[i] = nullptr;
}

void KinematicBodySystem::Update(float) {
    for (auto it = ActiveComponentIterator(); it.Valid(); ++it) {
        const unsigned i = *it;
        KinematicBody* body = body_[i];
        if (body == nullptr) {
            continue;   // no transform at awake: nothing to keep in step
        }
        TransformHandle& transform = transform_[i];
        const Vector3 seen = transform.WorldPosition();
        const bool fullHeight = body->Has(PhysicsBody::FullHeightSync);
        if (useHeightMap_[i] != 0) {
            body->MoveTo(Vector3(body->position_.x, seen.y, body->position_.z));
        }
        Vector3 moved = seen - body->position_;
        if (!fullHeight) {
            moved.y = 0.0f;
        }
        if (moved.LengthSquared() > Physics::EPS2 && body->velocity_.LengthSquared() < Physics::EPS2 &&
            !body->Has(PhysicsBody::DisplacementSetLastStep)) {
            // Moved by someone else while the body stood still: the step carries the body there.
            body->displacement_ = moved;
            body->flags_ |= PhysicsBody::DisplacementSet;
        } else {
            transform.WorldPosition(Vector3(body->position_.x, fullHeight ? body->position_.y : seen.y, body->position_.z));
        }
        if (useHeightMap_[i] != 0) {
            followGround_(i, seen);
        }
    }
}

void KinematicBodySystem::followGround_(unsigned i, const Vector3& transformPosition) {
    const KinematicBody& body = *body_[i];
    // Without a sphere the body's own position is measured.
    const Vector3 offset = sphereColliders_[i].empty() ? Vector3::Zero : sphereColliders_[i].front()->local_.Position();
    const Vector3 from = transformPosition + offset;
    const Vector3 at = body.position_ + offset;
    float height = GroundProbe::HeightAt(at.x, at.z, from.y);
    if (height <= GroundProbe::Miss) {
        height = transformPosition.y;   // no ground: stay at the height it had, not far below the level
    }
    transform_[i].WorldPosition(Vector3(body.position_.x, height, body.position_.z));
}

SQInteger KinematicBodySystem::EnableKinematicBody(HSQUIRRELVM vm) {
    EntityHandle entity;
    bool on = false;
    if (!ScriptArgs(vm).ReadEntitySwitch(entity, on)) {
        return 0;
    }
    KinematicBodyHandle handle = entity.Get<KinematicBodyHandle>();
    if (!handle.Exists() || handle.Body() == nullptr) {
        return 0;
    }
    KinematicBody& body = *handle.Body();
    body.flags_ = on ? (body.flags_ | PhysicsBody::Enabled) : (body.flags_ & ~PhysicsBody::Enabled);
    return 0;
}

void KinematicBodyHandle::Velocity(const Vector3& velocity) {
    KinematicBody* body = Body();
    if (body == nullptr) {
        return;
    }
    body->velocity_ = velocity;
    body->flags_ |= PhysicsBody::DisplacementSetLastStep;
}

}  // namespace Quillmoor
