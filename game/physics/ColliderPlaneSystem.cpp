#include "game/physics/ColliderPlaneSystem.h"

#include "engine/foundation/math/Matrix.h"
#include "game/physics/Collider.h"
#include "game/physics/ColliderHost.h"
#include "game/physics/KinematicBody.h"
#include "game/physics/PhysicsWorld.h"

namespace Quillmoor {

namespace {
const Talvek::SystemRegistrar colliderPlaneRegistrar(ColliderPlaneSystem::Id, &ColliderPlaneSystem::Create);
}  // namespace

const bool ColliderPlaneSystem::attributesRegistered_ = [] {
    using S = ColliderPlaneSystem;
    RegisterAttribute<S, Talvek::Vector3, &S::v0_, &defaultV0_>("V0");
    RegisterAttribute<S, Talvek::Vector3, &S::v1_, &defaultV1_>("V1");
    RegisterAttribute<S, Talvek::Vector3, &S::v2_, &defaultV2_>("V2");
    return true;
}();

Talvek::EntitySystem* ColliderPlaneSystem::Create() { return new ColliderPlaneSystem; }

bool ColliderPlaneSystem::Init() {
    RegisterColumn<nullptr>(plane_);
    RegisterColumn<&defaultV0_>(v0_);
    RegisterColumn<&defaultV1_>(v1_);
    RegisterColumn<&defaultV2_>(v2_);
    return PostInit();
}

void ColliderPlaneSystem::InitComponent(unsigned* component) {
    const unsigned i = *component;
    KinematicBodyHandle host;
    if (!ColliderHost::Find(ComponentEntity(i), "ColliderPlane", host)) {
        return;
    }
    ColliderPlane* plane = PhysicsWorld::Instance().AddPlane(host.Body(), v0_[i], v1_[i], v2_[i], Talvek::Matrix::Identity);
    plane_[i] = plane;
    host.PlaneColliders().push_back(plane);
}

}  // namespace Quillmoor
