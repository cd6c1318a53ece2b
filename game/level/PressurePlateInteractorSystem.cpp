#include "game/level/PressurePlateInteractorSystem.h"

#include <algorithm>

#include "engine/foundation/core/Log.h"
#include "engine/foundation/math/Interpolation.h"
#include "game/physics/KinematicBody.h"

using Talvek::EntityHandle;
using Talvek::Vector3;

namespace Quillmoor {

namespace {
const Talvek::SystemRegistrar interactorRegistrar(PressurePlateInteractorSystem::Id, &PressurePlateInteractorSystem::Create);
}  // namespace

const bool PressurePlateInteractorSystem::attributesRegistered_ = [] {
    using S = PressurePlateInteractorSystem;
    RegisterAttribute<S, Vector3, &S::size_, &defaultSize_>("Size");
    RegisterAttribute<S, FixedString, &S::entangleHintName_, &defaultHintName_>("EntangleHintName");
    RegisterAttribute<S, FixedString, &S::slashHintName_, &defaultHintName_>("SlashHintName");
    return true;
}();

Talvek::EntitySystem* PressurePlateInteractorSystem::Create() { return new PressurePlateInteractorSystem; }

bool PressurePlateInteractorSystem::Init() {
    RegisterColumn<&defaultSize_>(size_);
    RegisterColumn<&defaultHintName_>(entangleHintName_);
    RegisterColumn<&defaultHintName_>(slashHintName_);
    RegisterColumn<nullptr>(transform_);
    RegisterColumn<nullptr>(status_);
    RegisterColumn<nullptr>(body_);
    RegisterColumn<nullptr>(gliding_);
    RegisterColumn<nullptr>(glideStart_);
    RegisterColumn<nullptr>(glideTarget_);
    RegisterColumn<nullptr>(glideDuration_);
    RegisterColumn<nullptr>(glideElapsed_);
    return PostInit();
}

bool PressurePlateInteractorSystem::PostInit() {
    RegisterUpdate(3, Talvek::DelegateEx<float, void>::FromMethod<PressurePlateInteractorSystem,
                                                                  &PressurePlateInteractorSystem::Update>(this));
    return true;
}

void PressurePlateInteractorSystem::AwakeComponent(unsigned* component) {
    const unsigned i = *component;
    const EntityHandle entity = ComponentEntity(i);
    transform_[i] = Talvek::TransformHandle();
    status_[i] = StatusEffectHandle();
    body_[i] = KinematicBodyHandle();
    entity.GetTransform(transform_[i]);
    entity.GetStatusEffect(status_[i]);
    entity.GetKinematicBody(body_[i]);
    if (!transform_[i].Exists()) {
        Talvek::Log::Error("entity \"%s\" (%u): its PressurePlateInteractor has no Transform; it presses no plate",
                           entity.Name().c_str(), entity.Handle());
    }
}

bool PressurePlateInteractorSystem::WorldBox(unsigned index, Talvek::AABB& box) const {
    if (!transform_[index].Exists()) {
        return false;
    }
    const Vector3 half = size_[index] * 0.5f;
    box = Talvek::AABB(Vector3::Zero - half, half);
    box.TransformRigid(transform_[index].World());
    return true;
}

void PressurePlateInteractorSystem::place_(unsigned i, const Vector3& point) {
    transform_[i].WorldPosition(point);
    transform_[i].RecomputeWorld();
    if (body_[i].Exists() && body_[i].Body() != nullptr) {
        body_[i].Body()->MoveTo(point);
    }
}

void PressurePlateInteractorSystem::Update(float dt) {
    for (auto it = ActiveComponentIterator(); it.Valid(); ++it) {
        const unsigned i = *it;
        if ((flags_(i) & StatusEffectFlags::InPull) != 0) {
            gliding_[i] = 0;
        }
        if (gliding_[i] == 0 || !(glideDuration_[i] > 0.0f) || !transform_[i].Exists()) {
            continue;
        }
        glideElapsed_[i] += dt;
        const float t = std::clamp(glideElapsed_[i] / glideDuration_[i], 0.0f, 1.0f);
        // Written every frame, also once arrived: it stays pinned until a pull.
        place_(i, glideStart_[i] + (glideTarget_[i] - glideStart_[i]) * Talvek::Interpolation::EaseSquareOut(t));
    }
}

void PressurePlateInteractorSystem::SettleOnPlate(unsigned i, const Vector3& target) {
    if ((flags_(i) & StatusEffectFlags::InPull) != 0 || gliding_[i] != 0 || !transform_[i].Exists()) {
        return;
    }
    gliding_[i] = 1;
    glideStart_[i] = transform_[i].WorldPosition();
    glideTarget_[i] = target;
    glideDuration_[i] = (target - glideStart_[i]).Length() / GlideSpeed;
    glideElapsed_[i] = 0.0f;
}

}  // namespace Quillmoor
