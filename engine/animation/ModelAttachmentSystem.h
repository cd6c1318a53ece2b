// The entity system of model-attachment components (type 3). A component makes its entity
// follow one joint of the animated model of its parent entity: in phase 3, after the model
// update has posed the joints, the joint's model-space matrix (skeleton 0) becomes the
// entity's local position and rotation, so a torch or a staff held by a character moves with
// its hand. When both helper joints resolve, the rotation is rebuilt from joint positions:
// forward towards the tip helper, the roll fixed by the forward helper.
// Joint ids are resolved from the names at init, by the handle's name setters, on a reparent
// and whenever the parent's controller is replaced (a model reload deletes it).
// The update does the work only where it changes something: parents are looked at again
// only after some controller was replaced, a joint frame that is bit for bit the one of the
// last update, with the entity's rows still holding what was written then, is skipped, and
// a frame whose rotation part is the last one's takes its Euler angles without decomposing.
// Threads: the update thread (phase 3, handles); the hooks where the world runs them.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "engine/foundation/math/Matrix.h"
#include "engine/foundation/math/Vector3.h"
#include "engine/world/ComponentTypes.h"
#include "engine/world/EntitySystem.h"
#include "engine/world/TransformSystem.h"

namespace Talvek {

class AnimationController;
struct AnimatedComponent;

class ModelAttachmentSystem : public EntitySystem {
public:
    static constexpr unsigned Id = ComponentTypeId::ModelAttachment;
    static constexpr unsigned NoBone = 0xFFFFFFFFu;

    static const FixedString defaultBoneName_;
    static const FixedString defaultTipHelper_;
    static const FixedString defaultForwardHelper_;
    static const unsigned defaultBoneId_;
    static const unsigned defaultTipHelperId_;
    static const unsigned defaultForwardHelperId_;
    static AnimationController* const defaultController_;
    static const TransformHandle defaultTransform_;
    static const TransformHandle defaultParentTransform_;

    static EntitySystem* Create();

    unsigned SystemId() const override { return Id; }
    bool Init() override;
    bool PostInit() override;
    // Finds the entity's and its parent's transforms and the parent model's controller, and
    // resolves the three joint names in its skeleton 0. Stops early, leaving the component
    // skipped, without a transform, a parent or an animated parent model.
    void InitComponent(unsigned* component) override;
    // Resolves everything again for the new parent.
    void ReparentComponent(unsigned* component) override;

    // Phase 3: copies each followed joint's matrix (with the helper frame when both helpers
    // resolve) into the entity's local position and rotation; the scale is not applied.
    // Components without a controller, or whose joint is unknown or beyond the skeleton's
    // joints, are skipped.
    void Update(float dt);

    // The matrix M with its rotation rebuilt from the joints: columns right, up, forward and
    // M's position, forward towards tip and the roll fixed by forward. False, with M kept,
    // when a vector of the frame has no length.
    static bool HelperFrame(Matrix& m, const Matrix& tip, const Matrix& forward);

private:
    friend class ModelAttachmentHandle;

    void resolve_(unsigned index);
    // The same with the parent and its model component already found.
    void resolve_(unsigned index, const EntityHandle& parent, const AnimatedComponent& model, bool hasModel);
    // Re-resolves the row when its parent's controller changed since it was resolved.
    void checkController_(unsigned index);

    // What a row's last update read and wrote: the same inputs give the same rows, and the
    // same rotation part of the frame gives the same Euler angles.
    struct Followed {
        Matrix joint;                 // the joint's matrix as read
        Vector3 tip, forward;         // the helper joints' positions, when used
        Vector3 position, rotation;   // the values written into the transform's row
        float basis[9] = {};          // the frame's rotation part (rows 0-2, columns 0-2)
        bool helpers = false;         // the helper frame was asked for
        bool valid = false;           // the rest holds a finished update
    };

    std::vector<TransformHandle> transform_;
    std::vector<TransformHandle> parentTransform_;
    std::vector<AnimationController*> controller_;
    std::vector<FixedString> boneName_;
    std::vector<FixedString> tipHelper_;
    std::vector<FixedString> forwardHelper_;
    std::vector<unsigned> boneId_;
    std::vector<unsigned> tipHelperId_;
    std::vector<unsigned> forwardHelperId_;
    std::vector<uint32_t> controllerSerial_;   // the parent model's, when last resolved
    std::vector<Followed> followed_;
    uint32_t seenSerials_ = 0;     // the model system's controller serials at the last update
    bool serialsSeen_ = false;

    static const bool attributesRegistered_;
};

// A model-attachment component: the system and the component's stable index pointer.
class ModelAttachmentHandle {
public:
    using SystemType = ModelAttachmentSystem;
    using IdColumn = std::vector<unsigned> ModelAttachmentSystem::*;

    ModelAttachmentHandle() = default;
    ModelAttachmentHandle(ModelAttachmentSystem* system, unsigned* component)
        : system_(system), component_(component) {}

    bool Exists() const { return system_ != nullptr; }
    unsigned* Component() const { return component_; }
    // The entity that owns this component.
    EntityHandle ParentEntity() const { return system_->ComponentEntity(*component_); }

    TALVEK_COLUMN_ACCESSORS(TransformHandle, Transform, transform_)
    TALVEK_COLUMN_ACCESSORS(TransformHandle, ParentTransform, parentTransform_)
    TALVEK_COLUMN_ACCESSORS(AnimationController*, Controller, controller_)
    TALVEK_COLUMN_ACCESSORS(unsigned, BoneId, boneId_)
    TALVEK_COLUMN_ACCESSORS(unsigned, TipHelperId, tipHelperId_)
    TALVEK_COLUMN_ACCESSORS(unsigned, ForwardHelperId, forwardHelperId_)

    // The names; each setter stores the name and resolves its id at once.
    const FixedString& BoneName() const { return system_->boneName_[*component_]; }
    void BoneName(const FixedString& name);
    const FixedString& TipHelper() const { return system_->tipHelper_[*component_]; }
    void TipHelper(const FixedString& name);
    const FixedString& ForwardHelper() const { return system_->forwardHelper_[*component_]; }
    void ForwardHelper(const FixedString& name);

    // Stores the joint's id in skeleton 0 of the parent's model (NoBone for an unknown name)
    // in the row of the id column; without a parent or a loaded parent model the row stays.
    void UpdateBoneId(unsigned index, IdColumn idColumn, const std::string& name);

private:
    ModelAttachmentSystem* system_ = nullptr;
    unsigned* component_ = nullptr;
};

}  // namespace Talvek
