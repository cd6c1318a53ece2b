#include "game/physics/ParentedPlaneSystem.h"

#include "engine/foundation/core/Log.h"
#include "engine/foundation/math/Matrix.h"
#include "game/physics/Collider.h"
#include "game/physics/ColliderHost.h"
#include "game/physics/KinematicBody.h"
#include "game/physics/PhysicsWorld.h"

using Talvek::Matrix;
using Talvek::Vector3;

namespace Quillmoor {

namespace {
const Talvek::SystemRegistrar parentedPlaneRegistrar(ParentedPlaneSystem::Id, &ParentedPlaneSystem::Create);
}  // namespace

const bool ParentedPlaneSystem::attributesRegistered_ = [] {
    using S = ParentedPlaneSystem;
    RegisterAttribute<S, Vector3, &S::v0_, &defaultV0_>("V0");
    RegisterAttribute<S, Vector3, &S::v1_, &defaultV1_>("V1");
    RegisterAttribute<S, Vector3, &S::v2_, &defaultV2_>("V2");
    return true;
}();

Talvek::EntitySystem* ParentedPlaneSystem::Create() { return new ParentedPlaneSystem; }

bool ParentedPlaneSystem::Init() {
    RegisterColumn<nullptr>(body_);
    RegisterColumn<nullptr>(plane_);
    RegisterColumn<nullptr>(side1_);
    RegisterColumn<nullptr>(side2_);
    RegisterColumn<nullptr>(side3_);
    RegisterColumn<nullptr>(side4_);
    RegisterColumn<nullptr>(transform_);
    RegisterColumn<&defaultV0_>(v0_);
    RegisterColumn<&defaultV1_>(v1_);
    RegisterColumn<&defaultV2_>(v2_);
    return PostInit();
}

bool ParentedPlaneSystem::PostInit() {
    RegisterUpdate(2, Talvek::DelegateEx<float, void>::FromMethod<ParentedPlaneSystem, &ParentedPlaneSystem::Update>(this));
    return true;
}

std::array<ColliderPlane*, 4> ParentedPlaneSystem::Walls(unsigned index) const {
    return {side1_[index], side2_[index], side3_[index], side4_[index]};
}

void ParentedPlaneSystem::InitComponent(unsigned* component) {
    const unsigned i = *component;
    const Talvek::EntityHandle entity = ComponentEntity(i);
    KinematicBodyHandle host;
    if (!ColliderHost::Find(entity, "ParentedPlane", host)) {
        return;
    }
    Talvek::TransformHandle transform = entity.Get<Talvek::TransformHandle>();
    if (!transform.Exists()) {
        // The update places the body by the transform: without one the component stays inert.
        Talvek::Log::Error("entity \"%s\" (%u): its ParentedPlane has no Transform to follow; it gets no plane",
                           entity.Name().c_str(), entity.Handle());
        return;
    }
    PhysicsBody* body = host.Body();
    body_[i] = body;
    // The corners may lie far from the body's origin: no bounding-distance rejection.
    body->flags_ |= PhysicsBody::UnboundedPlanes;
    transform_[i] = transform;

    PhysicsWorld& physics = PhysicsWorld::Instance();
    std::vector<ColliderPlane*>& planes = host.PlaneColliders();
    auto add = [&](const Vector3& p0, const Vector3& p1, const Vector3& p2) {
        ColliderPlane* plane = physics.AddPlane(body, p0, p1, p2, Matrix::Identity);
        planes.push_back(plane);
        return plane;
    };
    const Vector3 &v0 = v0_[i], &v1 = v1_[i], &v2 = v2_[i];
    plane_[i] = add(v0, v1, v2);
    const Vector3 up = (v1 - v0).Cross(v2 - v0).Normalized();
    const Vector3 v3 = v1 + v2 - v0;
    // Each wall runs along a border pulled in by 0.9 towards the origin and stands 2 high.
    auto wall = [&](const Vector3& a, const Vector3& b) { return add(0.9f * a, 0.9f * b, 0.9f * a + 2.0f * up); };
    side1_[i] = wall(v2, v3);
    side2_[i] = wall(v3, v1);
    side3_[i] = wall(v1, v0);
    side4_[i] = wall(v0, v2);
}

void ParentedPlaneSystem::Update(float) {
    for (auto it = ActiveComponentIterator(); it.Valid(); ++it) {
        const unsigned i = *it;
        PhysicsBody* body = body_[i];
        if (body == nullptr) {
            continue;
        }
        Matrix turn = transform_[i].World();
        const Vector3 target(turn[0][3], turn[1][3], turn[2][3]);
        turn[0][3] = turn[1][3] = turn[2][3] = 0.0f;
        // Preset for this frame's step, which then lands the body exactly on the transform.
        body->displacement_ = target - body->position_;
        body->flags_ |= PhysicsBody::DisplacementSet;
        for (ColliderPlane* plane : {plane_[i], side1_[i], side2_[i], side3_[i], side4_[i]}) {
            plane->local_ = turn;
        }
    }
}

}  // namespace Quillmoor
