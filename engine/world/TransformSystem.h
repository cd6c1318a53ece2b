// The entity system of component type 0: each component gives its entity a local position,
// rotation (Euler angles in degrees) and scale relative to its parent entity, and caches the
// local and world matrices built from them. Phase 0 clears every "computed" bit, phase 1
// brings every local matrix and then every world matrix up to date, parent before child,
// each at most once per frame; later phases read this frame's matrices. A matrix is rebuilt
// only when what it is made of changed: a local matrix when its row's values (compared bit
// for bit) or the matrix itself were written, a world matrix when its local matrix, its
// parent or the parent's world matrix changed. Each row's parent transform is looked up once
// and kept while the world's hierarchy serial stands. The results are those of a full rebuild.
// Threads: the updates and the handle run on the update thread; ReparentComponent and
// component creation on the main thread inside the handshake. Nothing here locks.
#pragma once

#include <cstdint>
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
    // Phase 1: every local matrix from its row, then every world matrix, parents first
    // (each rebuilt only when its sources changed).
    void UpdateTransform(float dt);

    // The local matrix of a row: Translation x RotationEuler (degrees) x Scale.
    Matrix LocalMatrix(unsigned index) const;

private:
    friend class TransformHandle;

    // The component's world matrix, brought up to date (with force, rebuilt from the rows of
    // the whole parent chain).
    const Matrix& computeWorldTransform_(unsigned* component, bool force);
    const Matrix& computeWorld_(unsigned index, bool force);
    // The parent entity's transform component, or null for a root (or a parent without one);
    // kept per row until the world's hierarchy changes.
    unsigned* parentTransform_(unsigned index);
    unsigned* findParentTransform_(unsigned index) const;
    // Brings the local matrix of a row up to date with its values; the rotation's matrix is
    // reused while the rotation is unchanged.
    void buildLocal_(unsigned index);

    // What a row's matrices were last built from. Kept small: phase 1 reads it for every row.
    struct Built {
        Vector3 position, rotation, scale;  // the values of the local matrix
        bool local = false;                 // the local matrix is built from the values above
        bool rotationKnown = false;         // the row's rotation matrix belongs to rotation
        bool worldStale = false;            // the local matrix changed since the world matrix
        const unsigned* parent = nullptr;   // the parent transform of the world matrix
        uint64_t parentStamp = 0;           // the parent's world stamp it was built from
        uint64_t stamp = 0;                 // changes whenever the world matrix is written
    };
    // A row's parent transform as last looked up, and the hierarchy serial it holds for.
    struct Link {
        unsigned* parent = nullptr;
        uint64_t serial = 0;
        bool known = false;
    };

    std::vector<Vector3> position_;
    std::vector<Vector3> rotation_;
    std::vector<Vector3> scale_;
    std::vector<Matrix> localTransform_;
    std::vector<Matrix> worldTransform_;
    std::vector<bool> computedTransform_;
    std::vector<Built> built_;
    std::vector<Matrix> rotationMatrix_;   // per row: RotationEuler of Built::rotation
    std::vector<Link> links_;
    uint64_t lastStamp_ = 0;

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

    // The cached local matrix; a written one lasts until the next phase 1 rebuilds it. Written
    // by hand, not by TALVEK_COLUMN_ACCESSORS: the writer also marks the row for the matrix cache.
    const Matrix& LocalTransform() const { return system_->localTransform_[*component_]; }
    void LocalTransform(const Matrix& local) {
        system_->localTransform_[*component_] = local;
        system_->built_[*component_].local = false;
        system_->built_[*component_].worldStale = true;
    }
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
