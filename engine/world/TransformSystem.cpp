#include "engine/world/TransformSystem.h"

#include <algorithm>

#include "engine/foundation/math/Angle.h"
#include "engine/foundation/math/Vector4.h"
#include "engine/world/World.h"

namespace Talvek {

const Vector3 TransformSystem::defaultPosition_(0, 0, 0);
const Vector3 TransformSystem::defaultRotation_(0, 0, 0);
const Vector3 TransformSystem::defaultScale_(1, 1, 1);
const Matrix TransformSystem::defaultLocalTransform_;
const Matrix TransformSystem::defaultWorldTransform_;
const bool TransformSystem::defaultComputedTransform_ = false;

namespace {
const SystemRegistrar transformRegistrar(TransformSystem::Id, &TransformSystem::Create);
}  // namespace

// The attribute order fixes the packed record (36 bytes) of concept and world files.
const bool TransformSystem::attributesRegistered_ = [] {
    RegisterAttribute<TransformSystem, Vector3, &TransformSystem::position_, &defaultPosition_>("Position");
    RegisterAttribute<TransformSystem, Vector3, &TransformSystem::rotation_, &defaultRotation_>("Rotation");
    RegisterAttribute<TransformSystem, Vector3, &TransformSystem::scale_, &defaultScale_>("Scale");
    return true;
}();

EntitySystem* TransformSystem::Create() { return new TransformSystem; }

bool TransformSystem::Init() {
    RegisterColumn<&defaultPosition_>(position_);
    RegisterColumn<&defaultRotation_>(rotation_);
    RegisterColumn<&defaultScale_>(scale_);
    RegisterColumn<&defaultLocalTransform_>(localTransform_);
    RegisterColumn<&defaultWorldTransform_>(worldTransform_);
    RegisterColumn<&defaultComputedTransform_>(computedTransform_);
    return PostInit();
}

bool TransformSystem::PostInit() {
    RegisterUpdate(0, DelegateEx<float, void>::FromMethod<TransformSystem, &TransformSystem::ResetTransform>(this));
    RegisterUpdate(1, DelegateEx<float, void>::FromMethod<TransformSystem, &TransformSystem::UpdateTransform>(this));
    return true;
}

// Translation x Rotation x Scale, composed directly: scaling the rotation's columns and
// writing the translation column gives the same floats as the two full products.
Matrix TransformSystem::LocalMatrix(unsigned index) const {
    const Vector3& rotation = rotation_[index];
    const Vector3& scale = scale_[index];
    const Vector3& position = position_[index];
    Matrix local = Matrix::RotationEuler(Degree(rotation.x), Degree(rotation.y), Degree(rotation.z));
    for (int r = 0; r < 3; ++r) {
        local[r][0] *= scale.x;
        local[r][1] *= scale.y;
        local[r][2] *= scale.z;
    }
    local[0][3] = position.x;
    local[1][3] = position.y;
    local[2][3] = position.z;
    return local;
}

void TransformSystem::ResetTransform(float) {
    ForEachActiveRun([this](unsigned begin, unsigned end) {
        std::fill(computedTransform_.begin() + begin, computedTransform_.begin() + end, false);
    });
}

void TransformSystem::UpdateTransform(float) {
    ForEachActiveRun([this](unsigned begin, unsigned end) {
        for (unsigned i = begin; i < end; ++i) {
            localTransform_[i] = LocalMatrix(i);
        }
    });
    ForEachActiveRun([this](unsigned begin, unsigned end) {
        for (unsigned i = begin; i < end; ++i) {
            computeWorld_(i, false);
        }
    });
}

unsigned* TransformSystem::parentTransform_(unsigned index) const {
    Talvek::World* world = World();
    if (world == nullptr) {
        return nullptr;
    }
    const EntityHandle owner = ComponentEntity(index);
    if (owner.Handle() >= world->EntityCount() || world->SystemByType(Id) != this) {
        return nullptr;
    }
    const EntityHandle parent = owner.Parent();
    if (!parent.Exists() || parent.Handle() >= world->EntityCount()) {
        return nullptr;
    }
    return parent.ComponentHandle(Id);
}

const Matrix& TransformSystem::computeWorldTransform_(unsigned* component, bool force) {
    return computeWorld_(*component, force);
}

// Memoised by the computed bit: a parent is computed once per frame, before its children.
const Matrix& TransformSystem::computeWorld_(unsigned i, bool force) {
    if (computedTransform_[i] && !force) {
        return worldTransform_[i];
    }
    if (force) {
        localTransform_[i] = LocalMatrix(i);
    }
    computedTransform_[i] = true;
    if (unsigned* parent = parentTransform_(i)) {
        worldTransform_[i] = computeWorld_(*parent, force) * localTransform_[i];
    } else {
        worldTransform_[i] = localTransform_[i];
    }
    return worldTransform_[i];
}

void TransformSystem::ReparentComponent(unsigned* component) {
    const unsigned i = *component;
    Matrix placement = worldTransform_[i];
    if (unsigned* parent = parentTransform_(i)) {
        placement = worldTransform_[*parent].AffineInversed() * placement;
    }
    Vector3 translation;
    Vector4 rotation;
    Vector3 scale;
    placement.Decompose(translation, rotation, scale);
    position_[i] = translation;
    rotation_[i] = Vector4::QuaternionToEuler(rotation);
    scale_[i] = scale;
}

Vector3 TransformHandle::WorldPosition() const {
    const Matrix& world = World();
    return Vector3(world[0][3], world[1][3], world[2][3]);
}

void TransformHandle::WorldPosition(const Vector3& point) {
    Vector3 local = point;
    if (unsigned* parent = system_->parentTransform_(*component_)) {
        local = system_->worldTransform_[*parent].AffineInversed() * point;
    }
    Position(local);
}

}  // namespace Talvek
