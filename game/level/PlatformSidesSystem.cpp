/*
 * Derives four collision walls from the three stored corners of a platform's floor plane, once per
 * component. InitComponent completes the floor to a parallelogram, shifts its edges inward and
 * down, and hands each wall to both the physics world and the host body's plane list. It needs the
 * body and the ColliderPlane on the same entity; side_ just remembers the results for lookup.
 */
#include "game/level/PlatformSidesSystem.h"

#include "engine/foundation/core/Log.h"
#include "engine/foundation/math/Matrix.h"
#include "engine/world/World.h"
#include "game/physics/ColliderHost.h"
#include "game/physics/ColliderPlaneSystem.h"
#include "game/physics/KinematicBody.h"
#include "game/physics/PhysicsWorld.h"

using Talvek::Vector3;

namespace Quillmoor {

namespace {
const Talvek::SystemRegistrar platformSidesRegistrar(PlatformSidesSystem::Id, &PlatformSidesSystem::Create);
}  // namespace

const bool PlatformSidesSystem::attributesRegistered_ = [] {
    RegisterAttribute<PlatformSidesSystem, float, &PlatformSidesSystem::thickness_, &defaultThickness_>("Thickness");
    return true;
}();

Talvek::EntitySystem* PlatformSidesSystem::Create() { return new PlatformSidesSystem; }

bool PlatformSidesSystem::Init() {
    RegisterColumn<&defaultThickness_>(thickness_);
    // One column per side, so the index order is side first, then component.
    for (auto& side : side_) {
        RegisterColumn<nullptr>(side);
    }
    return PostInit();
}

void PlatformSidesSystem::InitComponent(unsigned* component) {
    const unsigned i = *component;
    // Changes the stored attribute, even when no wall gets built below: 0.5 becomes 0.375. A
    // second run on the same component would subtract again.
    thickness_[i] -= ThicknessOffset;
    const float t = thickness_[i];
    const Talvek::EntityHandle entity = ComponentEntity(i);
    KinematicBodyHandle host;
    if (!ColliderHost::Find(entity, "PlatformSides", host)) {
        return;
    }
    unsigned* floor = entity.ComponentHandle(ComponentTypeId::ColliderPlane);
    const auto* planes = static_cast<const ColliderPlaneSystem*>(
        World() != nullptr ? World()->SystemByType(ColliderPlaneSystem::Id) : nullptr);
    if (floor == nullptr || planes == nullptr) {
        Talvek::Log::Error("entity \"%s\" (%u): its PlatformSides has no ColliderPlane to build from",
                           entity.Name().c_str(), entity.Handle());
        return;
    }
    const Vector3& v0 = planes->V0(*floor);
    const Vector3& v1 = planes->V1(*floor);
    const Vector3& v2 = planes->V2(*floor);
    const Vector3 a = v1 - v0;
    const Vector3 b = v2 - v0;
    // The fourth corner, opposite v0. The floor stores three corners only.
    const Vector3 q = v2 + a;
    // g follows the floor's normal, while d below follows world Y, so on a tilted floor the walls'
    // upper and lower edges shift in different directions.
    const Vector3 g = a.Cross(b).Normalized() * -t;
    const Vector3 u = b.Normalized() * Inset;
    const Vector3 w = a.Normalized() * -Inset;
    const Vector3 d(0.0f, -Drop, 0.0f);
    // Rows go round the rim v0, v1, q, v2, each with two upper corners and the lower one under the
    // first. On a level floor facing up, a reduced thickness of 0.375 puts the top 0.375 down and
    // the bottom 0.625 down, a wall 0.25 high.
    const Vector3 corners[4][3] = {
        {v0 + g + u, v1 + g + u, v0 + d + u},
        {v1 + g + w, q + g + w, v1 + d + w},
        {q + g - u, v2 + g - u, q + d - u},
        {v2 + g - w, v0 + g - w, v2 + d - w},
    };
    PhysicsWorld& physics = PhysicsWorld::Instance();
    for (unsigned s = 0; s < 4; ++s) {
        ColliderPlane* plane = physics.AddPlane(host.Body(), corners[s][0], corners[s][1], corners[s][2], Talvek::Matrix::Identity);
        side_[s][i] = plane;
        host.PlaneColliders().push_back(plane);
    }
}

}  // namespace Quillmoor
