#include "engine/world/TransformSystem.h"

#include <algorithm>
#include <cstring>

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
    RegisterColumn<nullptr>(built_);
    RegisterColumn<nullptr>(rotationMatrix_);
    RegisterColumn<nullptr>(links_);
    return PostInit();
}

bool TransformSystem::PostInit() {
    RegisterUpdate(0, DelegateEx<float, void>::FromMethod<TransformSystem, &TransformSystem::ResetTransform>(this));
    RegisterUpdate(1, DelegateEx<float, void>::FromMethod<TransformSystem, &TransformSystem::UpdateTransform>(this));
    return true;
}

namespace {

// Translation x Rotation x Scale, composed directly into out: scaling the rotation's columns
// and writing the translation column gives the same floats as the two full products.
void composeLocal(Matrix& out, const Matrix& rotation, const Vector3& scale, const Vector3& position) {
    out = rotation;
    for (int r = 0; r < 3; ++r) {
        out[r][0] *= scale.x;
        out[r][1] *= scale.y;
        out[r][2] *= scale.z;
    }
    out[0][3] = position.x;
    out[1][3] = position.y;
    out[2][3] = position.z;
}

bool same(const Vector3& a, const Vector3& b) { return std::memcmp(&a, &b, sizeof a) == 0; }

}  // namespace

Matrix TransformSystem::LocalMatrix(unsigned index) const {
    const Vector3& rotation = rotation_[index];
    Matrix local;
    composeLocal(local, Matrix::RotationEuler(Degree(rotation.x), Degree(rotation.y), Degree(rotation.z)),
                 scale_[index], position_[index]);
    return local;
}

// The same floats as LocalMatrix: the rotation's matrix, its columns scaled, the translation.
void TransformSystem::buildLocal_(unsigned index) {
    Built& built = built_[index];
    const Vector3& rotation = rotation_[index];
    const Vector3& scale = scale_[index];
    const Vector3& position = position_[index];
    const bool rotationHeld = built.rotationKnown && same(built.rotation, rotation);
    if (built.local && rotationHeld && same(built.position, position) && same(built.scale, scale)) {
        return;
    }
    Matrix& rotationMatrix = rotationMatrix_[index];
    if (!rotationHeld) {
        rotationMatrix = Matrix::RotationEuler(Degree(rotation.x), Degree(rotation.y), Degree(rotation.z));
        built.rotation = rotation;
        built.rotationKnown = true;
    }
    composeLocal(localTransform_[index], rotationMatrix, scale, position);
    built.position = position;
    built.scale = scale;
    built.local = true;
    built.worldStale = true;
}

void TransformSystem::ResetTransform(float) {
    ForEachActiveRun([this](unsigned begin, unsigned end) {
        std::fill(computedTransform_.begin() + begin, computedTransform_.begin() + end, false);
    });
}

void TransformSystem::UpdateTransform(float) {
    ForEachActiveRun([this](unsigned begin, unsigned end) {
        for (unsigned i = begin; i < end; ++i) {
            buildLocal_(i);
        }
    });
    ForEachActiveRun([this](unsigned begin, unsigned end) {
        for (unsigned i = begin; i < end; ++i) {
            computeWorld_(i, false);
        }
    });
}

unsigned* TransformSystem::parentTransform_(unsigned index) {
    const uint64_t serial = World() != nullptr ? World()->HierarchySerial() : 0;
    Link& link = links_[index];
    if (!link.known || link.serial != serial) {
        link.parent = findParentTransform_(index);
        link.serial = serial;
        link.known = true;
    }
    return link.parent;
}

unsigned* TransformSystem::findParentTransform_(unsigned index) const {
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
// The product is formed again only when one of its sources changed since it was last formed.
const Matrix& TransformSystem::computeWorld_(unsigned i, bool force) {
    if (computedTransform_[i] && !force) {
        return worldTransform_[i];
    }
    if (force) {
        buildLocal_(i);
    }
    computedTransform_[i] = true;
    unsigned* parent = parentTransform_(i);
    if (parent != nullptr) {
        const Matrix& parentWorld = computeWorld_(*parent, force);
        Built& built = built_[i];
        const uint64_t parentStamp = built_[*parent].stamp;
        if (force || built.worldStale || built.parent != parent || built.parentStamp != parentStamp) {
            worldTransform_[i] = parentWorld * localTransform_[i];
            built.parent = parent;
            built.parentStamp = parentStamp;
            built.worldStale = false;
            built.stamp = ++lastStamp_;
        }
    } else {
        Built& built = built_[i];
        if (force || built.worldStale || built.parent != nullptr) {
            worldTransform_[i] = localTransform_[i];
            built.parent = nullptr;
            built.worldStale = false;
            built.stamp = ++lastStamp_;
        }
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
