#include "engine/animation/ModelAttachmentSystem.h"

#include <cstring>

#include "engine/animation/AnimatedModel.h"
#include "engine/animation/AnimatedModelSource.h"
#include "engine/animation/AnimationController.h"
#include "engine/foundation/math/Math.h"
#include "engine/foundation/math/Matrix.h"
#include "engine/foundation/math/Vector3.h"
#include "engine/foundation/math/Vector4.h"

namespace Talvek {

const FixedString ModelAttachmentSystem::defaultBoneName_("Unnamed Bone");
const FixedString ModelAttachmentSystem::defaultTipHelper_("Unnamed Bone");
const FixedString ModelAttachmentSystem::defaultForwardHelper_("Unnamed Bone");
const unsigned ModelAttachmentSystem::defaultBoneId_ = 0;
const unsigned ModelAttachmentSystem::defaultTipHelperId_ = 0;
const unsigned ModelAttachmentSystem::defaultForwardHelperId_ = 0;
AnimationController* const ModelAttachmentSystem::defaultController_ = nullptr;
const TransformHandle ModelAttachmentSystem::defaultTransform_;
const TransformHandle ModelAttachmentSystem::defaultParentTransform_;

namespace {

const SystemRegistrar attachmentRegistrar(ModelAttachmentSystem::Id, &ModelAttachmentSystem::Create);

Vector3 position(const Matrix& m) { return Vector3(m[0][3], m[1][3], m[2][3]); }

// The joint of the name in skeleton 0 of the model, NoBone when it has none.
unsigned boneId(const AnimatedComponent& model, const FixedString& name) {
    const AnimatedModel* loaded = model.model;
    return loaded != nullptr ? loaded->BoneId(std::string(name.View()), 0) : ModelAttachmentSystem::NoBone;
}

}  // namespace

// The attribute order fixes the packed record of concept and world files.
const bool ModelAttachmentSystem::attributesRegistered_ = [] {
    RegisterAttribute<ModelAttachmentSystem, FixedString, &ModelAttachmentSystem::boneName_, &defaultBoneName_>(
        "BoneName");
    RegisterAttribute<ModelAttachmentSystem, FixedString, &ModelAttachmentSystem::tipHelper_, &defaultTipHelper_>(
        "TipHelper");
    RegisterAttribute<ModelAttachmentSystem, FixedString, &ModelAttachmentSystem::forwardHelper_,
                      &defaultForwardHelper_>("ForwardHelper");
    return true;
}();

EntitySystem* ModelAttachmentSystem::Create() { return new ModelAttachmentSystem; }

bool ModelAttachmentSystem::Init() {
    RegisterColumn<&defaultTransform_>(transform_);
    RegisterColumn<&defaultParentTransform_>(parentTransform_);
    RegisterColumn<&defaultController_>(controller_);
    RegisterColumn<&defaultBoneName_>(boneName_);
    RegisterColumn<&defaultTipHelper_>(tipHelper_);
    RegisterColumn<&defaultForwardHelper_>(forwardHelper_);
    RegisterColumn<&defaultBoneId_>(boneId_);
    RegisterColumn<&defaultTipHelperId_>(tipHelperId_);
    RegisterColumn<&defaultForwardHelperId_>(forwardHelperId_);
    RegisterColumn<nullptr>(controllerSerial_);
    RegisterColumn<nullptr>(followed_);
    return PostInit();
}

// Phase 3 runs in system-id order: the model system (2) has posed the joints by now.
bool ModelAttachmentSystem::PostInit() {
    RegisterUpdate(3, DelegateEx<float, void>::FromMethod<ModelAttachmentSystem, &ModelAttachmentSystem::Update>(this));
    return true;
}

void ModelAttachmentSystem::InitComponent(unsigned* component) { resolve_(*component); }

void ModelAttachmentSystem::ReparentComponent(unsigned* component) { resolve_(*component); }

void ModelAttachmentSystem::resolve_(unsigned i) {
    const EntityHandle parent = ComponentEntity(i).Parent();
    AnimatedComponent model;
    const bool hasModel = parent.Exists() && FindAnimatedComponent(parent, model);
    resolve_(i, parent, model, hasModel);
}

void ModelAttachmentSystem::resolve_(unsigned i, const EntityHandle& parent, const AnimatedComponent& model,
                                     bool hasModel) {
    const EntityHandle owner = ComponentEntity(i);
    // Seen even when resolving stops early, so that only a new controller resolves again.
    controllerSerial_[i] = model.controllerSerial;
    // The controller of an earlier parent or model is gone or no longer followed.
    controller_[i] = nullptr;

    TransformHandle transform = owner.Get<TransformHandle>();
    if (transform.Exists()) {
        transform_[i] = transform;
    }
    if (!transform_[i].Exists() || !parent.Exists()) {
        return;
    }
    TransformHandle parentTransform = parent.Get<TransformHandle>();
    if (parentTransform.Exists()) {
        parentTransform_[i] = parentTransform;
    }
    if (!hasModel || model.controller == nullptr) {
        return;
    }
    controller_[i] = model.controller;
    boneId_[i] = boneId(model, boneName_[i]);
    tipHelperId_[i] = boneId(model, tipHelper_[i]);
    forwardHelperId_[i] = boneId(model, forwardHelper_[i]);
}

bool ModelAttachmentSystem::HelperFrame(Matrix& m, const Matrix& tip, const Matrix& forward) {
    const Vector3 p = position(m);
    Vector3 a = position(tip) - p;
    Vector3 s = (p - position(forward)).Cross(a);
    constexpr float least = Math::EPSILON * Math::EPSILON;
    if (a.LengthSquared() < least || s.LengthSquared() < least) {
        return false;
    }
    a.Normalize();
    s.Normalize();
    Vector3 u = a.Cross(s);
    if (u.LengthSquared() < least) {
        return false;
    }
    u.Normalize();
    const Vector3 columns[3] = {s, u, a};
    for (int c = 0; c < 3; ++c) {
        m[0][c] = columns[c].x;
        m[1][c] = columns[c].y;
        m[2][c] = columns[c].z;
    }
    m[3][0] = m[3][1] = m[3][2] = 0.0f;
    m[3][3] = 1.0f;
    return true;
}

void ModelAttachmentSystem::checkController_(unsigned i) {
    const EntityHandle parent = ComponentEntity(i).Parent();
    AnimatedComponent model;
    const bool hasModel = parent.Exists() && FindAnimatedComponent(parent, model);
    if (model.controllerSerial != controllerSerial_[i]) {
        resolve_(i, parent, model, hasModel);   // the model as found here, not looked up again
    }
}

namespace {

bool same(const void* a, const void* b, size_t size) { return std::memcmp(a, b, size) == 0; }

// The part of a frame its rotation is decomposed from: rows 0-2 of columns 0-2.
void basisOf(const Matrix& m, float (&basis)[9]) {
    for (int r = 0; r < 3; ++r) {
        for (int c = 0; c < 3; ++c) {
            basis[r * 3 + c] = m[r][c];
        }
    }
}

}  // namespace

void ModelAttachmentSystem::Update(float) {
    // Serials only grow: while the model system hands out none, no parent's controller changed.
    const AnimatedModelSource* source = FindAnimatedModelSource(World());
    const bool checkParents = source == nullptr || !serialsSeen_ || source->ControllerSerials() != seenSerials_;
    if (source != nullptr) {
        seenSerials_ = source->ControllerSerials();
        serialsSeen_ = true;
    }
    for (auto it = ActiveComponentIterator(); it.Valid(); ++it) {
        const unsigned i = *it;
        if (checkParents) {
            checkController_(i);
        }
        AnimationController* controller = controller_[i];
        const unsigned bone = boneId_[i];
        if (bone == NoBone || controller == nullptr || !transform_[i].Exists()) {
            continue;
        }
        const std::vector<Matrix>& joints = controller->JointMatrices(0);
        if (bone >= joints.size()) {
            continue;   // an id set through the handle beyond the skeleton
        }
        const Matrix& joint = joints[bone];
        const unsigned tip = tipHelperId_[i];
        const unsigned forward = forwardHelperId_[i];
        const bool helpers = tip < joints.size() && forward < joints.size();
        const Vector3 tipAt = helpers ? position(joints[tip]) : Vector3::Zero;
        const Vector3 forwardAt = helpers ? position(joints[forward]) : Vector3::Zero;
        TransformHandle transform = transform_[i];
        Followed& last = followed_[i];
        if (last.valid && last.helpers == helpers && same(&last.joint, &joint, sizeof joint) &&
            same(&last.tip, &tipAt, sizeof tipAt) && same(&last.forward, &forwardAt, sizeof forwardAt) &&
            same(&last.position, &transform.Position(), sizeof last.position) &&
            same(&last.rotation, &transform.Rotation(), sizeof last.rotation)) {
            continue;   // the rows already hold what this frame would write
        }
        Matrix m = joint;
        if (helpers) {
            // A degenerate frame keeps the joint's own rotation.
            (void)HelperFrame(m, joints[tip], joints[forward]);
        }
        // The decomposition's translation is the frame's last column; its rotation, and so
        // the Euler angles, come from the rotation part alone.
        float basis[9];
        basisOf(m, basis);
        if (!last.valid || !same(basis, last.basis, sizeof basis)) {
            Vector3 translation, scale;
            Vector4 rotation;
            m.Decompose(translation, rotation, scale);
            last.rotation = Vector4::QuaternionToEuler(rotation);
            std::memcpy(last.basis, basis, sizeof basis);
        }
        transform.Position(position(m));
        transform.Rotation(last.rotation);
        last.joint = joint;
        last.tip = tipAt;
        last.forward = forwardAt;
        last.helpers = helpers;
        last.position = transform.Position();
        last.valid = true;
    }
}

void ModelAttachmentHandle::UpdateBoneId(unsigned index, IdColumn idColumn, const std::string& name) {
    const EntityHandle parent = system_->ComponentEntity(index).Parent();
    if (!parent.Exists()) {
        return;
    }
    AnimatedComponent model;
    if (!FindAnimatedComponent(parent, model) || model.model == nullptr) {
        return;
    }
    (system_->*idColumn)[index] = boneId(model, FixedString(name));
}

void ModelAttachmentHandle::BoneName(const FixedString& name) {
    system_->boneName_[*component_] = name;
    UpdateBoneId(*component_, &ModelAttachmentSystem::boneId_, name.Str());
}

void ModelAttachmentHandle::TipHelper(const FixedString& name) {
    system_->tipHelper_[*component_] = name;
    UpdateBoneId(*component_, &ModelAttachmentSystem::tipHelperId_, name.Str());
}

void ModelAttachmentHandle::ForwardHelper(const FixedString& name) {
    system_->forwardHelper_[*component_] = name;
    UpdateBoneId(*component_, &ModelAttachmentSystem::forwardHelperId_, name.Str());
}

}  // namespace Talvek
