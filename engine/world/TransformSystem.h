// The entity system of component type 0: each component gives its entity a local position,
// rotation (Euler angles in degrees) and scale relative to its parent entity, and caches the
// local and world matrices built from them. Phase 0 clears every "computed" bit, phase 1
// rebuilds every local matrix and then every world matrix, parent before child, each at most
// once per frame; later phases read this frame's matrices.
// Threads: the updates and the handle run on the update thread; ReparentComponent and
// component creation on the main thread inside the handshake. Nothing here locks.
#pragma once

#include <vector>

#include "engine/foundation/math/Matrix.h"
#include "engine/foundation/math/Vector3.h"
#include "engine/world/ComponentTypes.h"
#include "engine/world/EntitySystem.h"

namespace Talvek {

class TransformSystem : public EntitySystem {
public:
    static constexpr unsigned Id = ComponentTypeId::Transform;

    static const Vector3 defaultPosition_;
    static const Vector3 defaultRotation_;
    static const Vector3 defaultScale_;
    static const Matrix defaultLocalTransform_;
    static const Matrix defaultWorldTransform_;
    static const bool defaultComputedTransform_;

    static EntitySystem* Create();

    unsigned SystemId() const override { return Id; }
    [[nodiscard]] bool Init() override;
    bool PostInit() override;
    // Keeps the entity where it is in the world after its parent changed: the local values
    // become the cached world matrix seen from the new parent.
    void ReparentComponent(unsigned* component) override;

    // Phase 0: clears every computed bit.
    void ResetTransform(float dt);
    // Phase 1: every local matrix from its row, then every world matrix, parents first.
    void UpdateTransform(float dt);

    // The local matrix of a row: Translation x RotationEuler (degrees) x Scale.
    Matrix LocalMatrix(unsigned index) const;

private:
    friend class TransformHandle;

    // The component's world matrix, brought up to date (with force, rebuilt from the rows of
    // the whole parent chain).
    const Matrix& computeWorldTransform_(unsigned* component, bool force);
    const Matrix& computeWorld_(unsigned index, bool force);
    // The parent entity's transform component, or null for a root (or a parent without one).
    unsigned* parentTransform_(unsigned index) const;

    std::vector<Vector3> position_;
    std::vector<Vector3> rotation_;
    std::vector<Vector3> scale_;
    std::vector<Matrix> localTransform_;
    std::vector<Matrix> worldTransform_;
    std::vector<bool> computedTransform_;

    static const bool attributesRegistered_;
};

// A transform component: the system and the component's stable index pointer.
class TransformHandle {
public:
    using SystemType = TransformSystem;

    TransformHandle() = default;
    TransformHandle(TransformSystem* system, unsigned* component) : system_(system), component_(component) {}

    bool Exists() const { return system_ != nullptr; }
    unsigned* Component() const { return component_; }

    // The row's values; writing them changes no matrix until the next phase 1 or RecomputeWorld.
    TALVEK_COLUMN_ACCESSORS(Vector3, Position, position_)
    TALVEK_COLUMN_ACCESSORS(Vector3, Rotation, rotation_)
    TALVEK_COLUMN_ACCESSORS(Vector3, Scale, scale_)

    // The cached local matrix; a written one lasts until the next phase 1 rebuilds it.
    TALVEK_COLUMN_ACCESSORS(Matrix, LocalTransform, localTransform_)
    // The cached world matrix.
    const Matrix& World() const { return system_->worldTransform_[*component_]; }
    // The translation of the cached world matrix.
    Vector3 WorldPosition() const;
    // Sets the local position so that the entity lands on the world point (through the
    // parent's cached world matrix).
    void WorldPosition(const Vector3& point);
    // Rebuilds the world matrix now, with the whole parent chain, from the current rows.
    void RecomputeWorld() { system_->computeWorldTransform_(component_, true); }
    // The entity that owns this component (not its parent).
    EntityHandle ParentEntity() const { return system_->ComponentEntity(*component_); }

private:
    TransformSystem* system_ = nullptr;
    unsigned* component_ = nullptr;
};

}  // namespace Talvek
