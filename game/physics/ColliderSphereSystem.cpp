#include "game/physics/ColliderSphereSystem.h"

#include "engine/foundation/math/Matrix.h"
#include "game/physics/Collider.h"
#include "game/physics/ColliderHost.h"
#include "game/physics/KinematicBody.h"
#include "game/physics/PhysicsWorld.h"

namespace Quillmoor {

namespace {
const Talvek::SystemRegistrar colliderSphereRegistrar(ColliderSphereSystem::Id, &ColliderSphereSystem::Create);
}  // namespace

const bool ColliderSphereSystem::attributesRegistered_ = [] {
    using S = ColliderSphereSystem;
    RegisterAttribute<S, float, &S::radius_, &defaultRadius_>("Radius");
    RegisterAttribute<S, Talvek::Vector3, &S::offset_, &defaultOffset_>("Offset");
    return true;
}();

Talvek::EntitySystem* ColliderSphereSystem::Create() { return new ColliderSphereSystem; }

bool ColliderSphereSystem::Init() {
    RegisterColumn<nullptr>(sphere_);
    RegisterColumn<&defaultRadius_>(radius_);
    RegisterColumn<&defaultOffset_>(offset_);
    return PostInit();
}

void ColliderSphereSystem::InitComponent(unsigned* component) {
    const unsigned i = *component;
    KinematicBodyHandle host;
    if (!ColliderHost::Find(ComponentEntity(i), "ColliderSphere", host)) {
        return;
    }
    ColliderSphere* sphere = PhysicsWorld::Instance().AddSphere(host.Body(), Talvek::Matrix::Translation(offset_[i]), radius_[i]);
    sphere_[i] = sphere;
    host.SphereColliders().push_back(sphere);
}

}  // namespace Quillmoor
