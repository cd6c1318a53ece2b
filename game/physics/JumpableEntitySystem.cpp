#include "game/physics/JumpableEntitySystem.h"

#include <cmath>

#include "engine/foundation/core/Log.h"
#include "game/framework/TileMap.h"
#include "game/physics/Collider.h"
#include "game/physics/GroundProbe.h"
#include "game/physics/HeightMapCollision.h"
#include "game/physics/KinematicBody.h"
#include "game/physics/Physics.h"

using Talvek::EntityHandle;
using Talvek::Matrix;
using Talvek::TransformHandle;
using Talvek::Vector3;

namespace Quillmoor {

namespace {
const Talvek::SystemRegistrar jumpableEntityRegistrar(JumpableEntitySystem::Id, &JumpableEntitySystem::Create);

constexpr float EdgeMargin = 0.03125f;       // 1/32 of a cell either side of a cell edge
constexpr float Still = Physics::EPS;        // compared with squared lengths
constexpr float FastFrame = 1.0f / 60.0f;    // below it the jump gets the factors below
constexpr float FastJumpFactor = 1.25f;
constexpr float FastRiseFactor = 0.7f;
constexpr float RiseLossPerSecond = 0.23f;
constexpr float PitDrop = 1.23125f;
constexpr uint8_t PitCell = 0x40;
constexpr uint8_t DiagonalCells = 0x10 | 0x20;

// The flags of the cell holding (x, z), each truncated towards zero as a signed integer, so a
// point west or south of the map reads a cell outside it (flags 0) rather than an arbitrary
// unsigned one.
uint8_t cellFlagsAt(float x, float z) {
    constexpr float Limit = 2147483520.0f;   // the largest float below 2^31
    if (!(std::fabs(x) < Limit) || !(std::fabs(z) < Limit)) {
        return 0;
    }
    return TileMap::Instance().CellFlags(static_cast<uint32_t>(static_cast<int32_t>(x)),
                                         static_cast<uint32_t>(static_cast<int32_t>(z)));
}

// The wall-jump probe: a point-sized sphere on a body of its own, never in the physics world.
struct Probe {
    PhysicsBody body{Vector3::Zero, 0.0f, PhysicsBody::Enabled, 1.0f, 0.0f};
    ColliderSphere sphere{&body, Matrix::Identity, Physics::EPS};
    std::vector<ColliderSphere*> list{&sphere};
};

Probe& probe() {
    static Probe shared;
    return shared;
}
}  // namespace

// The attribute order fixes the packed record (13 bytes) of concept and world files.
const bool JumpableEntitySystem::attributesRegistered_ = [] {
    using S = JumpableEntitySystem;
    RegisterAttribute<S, uint8_t, &S::noJump_, &defaultNoJump_>("NoJump");
    RegisterAttribute<S, float, &S::jumpTriggerDuration_, &defaultJumpTriggerDuration_>("JumpTriggerDuration");
    RegisterAttribute<S, float, &S::jumpForce_, &defaultJumpForce_>("JumpForce");
    RegisterAttribute<S, float, &S::jumpOffForce_, &defaultJumpOffForce_>("JumpOffForce");
    return true;
}();

Talvek::EntitySystem* JumpableEntitySystem::Create() { return new JumpableEntitySystem; }

bool JumpableEntitySystem::Init() {
    RegisterColumn<nullptr>(lastFloorPlane_);
    RegisterColumn<&defaultNoJump_>(noJump_);
    RegisterColumn<&defaultJumpTriggerDuration_>(jumpTriggerDuration_);
    RegisterColumn<&defaultTriggerTime_>(triggerTime_);
    RegisterColumn<&defaultJumpForce_>(jumpForce_);
    RegisterColumn<&defaultJumpOffForce_>(jumpOffForce_);
    RegisterColumn<&defaultVerticalSpeed_>(verticalSpeed_);
    RegisterColumn<&defaultTakeOffHeight_>(takeOffHeight_);
    RegisterColumn<&defaultLandingHeight_>(landingHeight_);
    RegisterColumn<&defaultLastFloorMatrix_>(lastFloorMatrix_);
    RegisterColumn<&defaultJumpVector_>(jumpVector_);
    RegisterColumn<&defaultSafePosition_>(safePosition_);
    RegisterColumn<nullptr>(kinematicBody_);
    RegisterColumn<nullptr>(sphereCollider_);
    RegisterColumn<nullptr>(transform_);
    return PostInit();
}

bool JumpableEntitySystem::PostInit() {
    RegisterUpdate(3, Talvek::DelegateEx<float, void>::FromMethod<JumpableEntitySystem, &JumpableEntitySystem::Update>(this));
    return true;
}

void JumpableEntitySystem::AwakeComponent(unsigned* component) {
    const unsigned i = *component;
    const EntityHandle entity = ComponentEntity(i);
    kinematicBody_[i] = entity.Get<KinematicBodyHandle>();
    sphereCollider_[i] = entity.Get<ColliderSphereHandle>();
    transform_[i] = entity.Get<Talvek::TransformHandle>();
    landingHeight_[i] = 0.0f;
    takeOffHeight_[i] = 0.0f;
    lastFloorPlane_[i] = nullptr;
    const char* missing = !kinematicBody_[i].Exists()   ? "KinematicBody"
                          : !sphereCollider_[i].Exists() ? "ColliderSphere"
                          : !transform_[i].Exists()      ? "Transform"
                                                         : nullptr;
    if (missing != nullptr) {
        Talvek::Log::Error("entity \"%s\" (%u): its JumpableEntity has no %s; it never jumps", entity.Name().c_str(),
                           entity.Handle(), missing);
        return;
    }
    safePosition_[i] = transform_[i].WorldPosition();
}

void JumpableEntitySystem::Update(float dt) {
    if (dt == 0.0f) {
        return;
    }
    Probe& shared = probe();
    shared.body.flags_ |= PhysicsBody::CollisionLayerEnvironment;
    for (auto it = ActiveComponentIterator(); it.Valid(); ++it) {
        const unsigned i = *it;
        if (!kinematicBody_[i].Exists() || !sphereCollider_[i].Exists() || !transform_[i].Exists() ||
            kinematicBody_[i].Body() == nullptr) {
            continue;   // reported at awake
        }
        const Frame f{i, dt, kinematicBody_[i].Body(), &transform_[i], transform_[i].WorldPosition()};
        KinematicBody& body = *f.body;
        const Vector3& p = f.position;

        ColliderPlane* floor = GroundProbe::FloorPlaneUnder(p.x, p.y, p.z);
        if (jumpVector_[i].LengthSquared() < Still) {
            if (floor != nullptr) {
                edgeHop_(f, true);
                floorCarry_(f, *floor);
                lastFloorMatrix_[i] = floor->local_;
            } else {
                edgeHop_(f, false);
            }
        }
        lastFloorPlane_[i] = floor;
        if (noJump_[i] != 0) {
            continue;
        }

        const bool still = body.velocity_.LengthSquared() < Still && jumpVector_[i].LengthSquared() < Still;
        if (still || (cellFlagsAt(p.x, p.z) & DiagonalCells) != 0) {
            triggerTime_[i] = 0.0f;
            verticalSpeed_[i] = 0.0f;
            body.flags_ &= ~PhysicsBody::Airborne;
            continue;
        }

        if (jumpVector_[i].LengthSquared() > Still) {
            // In the air: the height moves by the vertical speed each frame (not scaled by dt).
            float& rise = verticalSpeed_[i];
            rise -= RiseLossPerSecond * dt;
            const float y = p.y + rise;
            f.transform->WorldPosition(Vector3(body.position_.x, y, body.position_.z));
            const float ground = GroundProbe::HeightAt(body.position_.x, body.position_.z, p.y);
            kinematicBody_[i].Velocity(jumpVector_[i]);
            if (rise < jumpForce_[i] * -0.25f) {
                body.flags_ &= ~PhysicsBody::Airborne;
            }
            if (rise < 0.0f && ground >= y) {
                f.transform->WorldPosition(Vector3(body.position_.x, ground, body.position_.z));
                jumpVector_[i] = Vector3::Zero;
                triggerTime_[i] = 0.0f;
                rise = 0.0f;
                landingHeight_[i] = ground;
                body.flags_ &= ~PhysicsBody::Airborne;
            }
            continue;
        }

        // On the ground and moving: time spent against the tile walls counts towards a wall jump.
        const float duration = jumpTriggerDuration_[i];
        for (const PhysicsBody* other : body.contacts_) {
            if (other != HeightMapCollision::WallBody()) {
                continue;
            }
            float& time = triggerTime_[i];
            if (time >= duration) {
                time = 0.0f;
            }
            if (time < duration) {
                time += dt;
                if (time >= duration) {
                    wallJump_(f);
                }
            }
        }
    }
}

void JumpableEntitySystem::takeOff_(const Frame& f, const Vector3& direction, float factor, float fromHeight) {
    const bool fast = f.dt < FastFrame;
    jumpVector_[f.i] = direction * (jumpOffForce_[f.i] * (fast ? FastJumpFactor : 1.0f));
    f.body->flags_ |= PhysicsBody::Airborne;
    verticalSpeed_[f.i] = jumpForce_[f.i] * factor * (fast ? FastRiseFactor : 1.0f);
    f.transform->WorldPosition(
        Vector3(f.body->position_.x, fromHeight + verticalSpeed_[f.i] * f.dt, f.body->position_.z));
}

void JumpableEntitySystem::edgeHop_(const Frame& f, bool onPlane) {
    const Vector3& v = f.body->velocity_;
    if (noJump_[f.i] != 0 || v.LengthSquared() < Still) {
        return;
    }
    const Vector3 direction = v.Normalized();
    const Vector3 ahead = f.position + direction * sphereCollider_[f.i].Radius();
    const float from = f.position.y;
    const float ground = GroundProbe::HeightAt(ahead.x, ahead.z, from);
    if (onPlane) {
        if (std::fabs(ground - from) < 0.4f) {
            return;   // no step off or onto the plane
        }
    } else if (GroundProbe::FloorPlaneUnder(ahead.x, ground, ahead.z) == nullptr && ground > from - 0.3f) {
        return;   // no drop ahead and no floor plane to step onto
    }
    const float factor = ground <= from ? 0.75f : (onPlane ? 1.0f : 0.875f);
    takeOff_(f, direction, factor, from);
    takeOffHeight_[f.i] = from;
}

void JumpableEntitySystem::floorCarry_(const Frame& f, const ColliderPlane& floor) {
    KinematicBody& body = *f.body;
    const PhysicsBody& carrier = *floor.body_;
    const Vector3 rel = body.position_ - carrier.position_;
    const Vector3 now = floor.local_ * rel;
    const Vector3 before = &floor == lastFloorPlane_[f.i] ? lastFloorMatrix_[f.i] * rel : now;
    Vector3 shift = now - before;
    if (shift.LengthSquared() >= 0.5f) {
        shift = Vector3::Zero;   // a jump of the plane, not a turn under the body
    }
    Vector3 push = Vector3::Zero;
    const Vector3& v = body.velocity_;
    if (carrier.Has(PhysicsBody::UnboundedPlanes) && v.LengthSquared() > 0.0f) {
        const Vector3 normal = floor.local_ * floor.normal_;
        const Vector3 direction = v.Normalized();
        push = normal.Dot(direction) * v.Length() * direction;
        if (push.Dot(v) < 0.0f) {
            push = 1.5f * push;
        }
    }
    const Vector3 carried(carrier.displacement_.x + shift.x, 0.0f, carrier.displacement_.z + shift.z);
    body.velocity_ += push + carried / f.dt;
}

void JumpableEntitySystem::wallJump_(const Frame& f) {
    const KinematicBody& body = *f.body;
    const Vector3& v = body.velocity_;
    const Vector3& p = f.position;
    // Cells by signed truncation, as for the cell flags.
    const float cx = static_cast<float>(static_cast<int32_t>(body.position_.x));
    const float cz = static_cast<float>(static_cast<int32_t>(body.position_.z));
    const float ax = std::fabs(v.x);
    const float az = std::fabs(v.z);
    Vector3 inner, outer;
    if (ax > az) {
        const bool west = v.x < 0.0f;
        inner = Vector3(west ? cx + EdgeMargin : cx + 1.0f - EdgeMargin, 0.0f, cz + 0.5f);
        outer = Vector3(west ? cx - EdgeMargin : cx + 1.0f + EdgeMargin, 0.0f, cz + 0.5f);
    } else {
        const bool south = v.z < 0.0f;
        inner = Vector3(cx + 0.5f, 0.0f, south ? cz + EdgeMargin : cz + 1.0f - EdgeMargin);
        outer = Vector3(cx + 0.5f, 0.0f, south ? cz - EdgeMargin : cz + 1.0f + EdgeMargin);
    }
    Probe& shared = probe();
    shared.body.MoveTo(inner);
    shared.body.displacement_ = outer - inner;
    if (std::fabs(ax - az) < 0.0625f) {
        return;   // too close to a diagonal to tell which edge is pushed
    }
    if (HeightMapCollision::ResolveAirborne(shared.list)) {
        return;   // a wall edge stands between the two points
    }
    const float outside = GroundProbe::HeightAt(outer.x, outer.z, p.y);
    const float inside = GroundProbe::HeightAt(inner.x, inner.z, p.y);
    const float rise = outside - inside;
    const bool jump = inside > outside || GroundProbe::FloorPlaneUnder(outer.x, outside, outer.z) != nullptr ||
                      (rise >= 0.1f && rise <= 0.53125f);
    if (!jump) {
        return;
    }
    takeOff_(f, v.Normalized(), outside > inside + 0.2f ? 1.0f : 0.75f, p.y);
    takeOffHeight_[f.i] = inside;
    landingHeight_[f.i] = inside;
    safePosition_[f.i] = p;
}

bool JumpableEntityHandle::FellIntoPit() const {
    const unsigned i = *component_;
    if (system_->takeOffHeight_[i] - system_->landingHeight_[i] > PitDrop) {
        return true;
    }
    const TransformHandle& transform = system_->transform_[i];
    if (!transform.Exists()) {
        return false;
    }
    const Vector3 p = transform.WorldPosition();
    return (cellFlagsAt(p.x, p.z) & PitCell) != 0 && GroundProbe::FloorPlaneUnder(p.x, p.y, p.z) == nullptr;
}

void JumpableEntityHandle::ReturnToSafePosition() {
    const unsigned i = *component_;
    system_->landingHeight_[i] = 0.0f;
    system_->takeOffHeight_[i] = 0.0f;
    const Vector3& safe = system_->safePosition_[i];
    if (KinematicBody* body = system_->kinematicBody_[i].Exists() ? system_->kinematicBody_[i].Body() : nullptr) {
        body->MoveTo(safe);
    }
    if (system_->transform_[i].Exists()) {
        system_->transform_[i].WorldPosition(safe);
    }
}

}  // namespace Quillmoor
