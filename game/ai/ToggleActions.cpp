#include "game/ai/ToggleActions.h"

#include "engine/audio/SoundEmitterSystem.h"
#include "engine/foundation/math/Math.h"
#include "engine/graphics/render/ModelSystem.h"
#include "engine/world/World.h"
#include "game/ai/ActionSupport.h"
#include "game/ai/NodeFactory.h"
#include "game/level/TranslationDriverSystem.h"
#include "game/physics/KinematicBody.h"
#include "game/physics/KinematicBodySystem.h"

namespace Quillmoor {


namespace {
const ActionRegistrar<ModelVisibleAction> modelRegistrar(ModelVisibleAction::Id);
const ActionRegistrar<SetChildModelVisible> childModelRegistrar(SetChildModelVisible::Id);
const ActionRegistrar<CollisionEnableAction> collisionRegistrar(CollisionEnableAction::Id);
const ActionRegistrar<EnableTranslationDriverAction> driverRegistrar(EnableTranslationDriverAction::Id);
const ActionRegistrar<PlaySoundAction> soundRegistrar(PlaySoundAction::Id);
}  // namespace

void ModelVisibleAction::DeclareProperties() { AddProperty<&ModelVisibleAction::visibility_>("Visibility"); }

int ModelVisibleAction::Execute(float) {
    Talvek::ModelHandle model = OwnerEntity().Get<Talvek::ModelHandle>();
    if (!model.Exists()) {
        return StatusError;
    }
    model.Visible(visibility_ ? 1u : 0u);
    return StatusSuccess;
}

void SetChildModelVisible::DeclareProperties() {
    AddProperty<&SetChildModelVisible::visibility_>("Visibility");
    AddProperty<&SetChildModelVisible::child_>("Child");
}

int SetChildModelVisible::Execute(float) {
    const Talvek::EntityHandle owner = OwnerEntity();
    if (child_ < owner.ChildCount()) {
        (void)owner.Child(child_);
    }
    return StatusSuccess;
}

void CollisionEnableAction::DeclareProperties() {
    AddProperty<&CollisionEnableAction::collisionLayer_>("CollisionLayer");
    AddProperty<&CollisionEnableAction::enable_>("Enable");
}

unsigned CollisionEnableAction::FlagOf(unsigned layer) {
    switch (layer) {
    case 0: return PhysicsBody::CollisionLayer0;
    case 1: return PhysicsBody::CollisionLayer1;
    case 2: return PhysicsBody::CollisionLayer2;
    case 3: return PhysicsBody::Enabled;
    default: return 0;
    }
}

int CollisionEnableAction::Execute(float) {
    const unsigned flag = FlagOf(collisionLayer_);
    if (flag == 0) {
        return StatusSuccess;
    }
    const KinematicBodyHandle body = OwnerEntity().Get<KinematicBodyHandle>();
    if (!body.Exists() || body.Body() == nullptr) {
        return StatusError;
    }
    unsigned& flags = body.Body()->flags_;
    flags = enable_ ? (flags | flag) : (flags & ~flag);
    return StatusSuccess;
}

void EnableTranslationDriverAction::DeclareProperties() {
    AddProperty<&EnableTranslationDriverAction::enable_>("Enable");
    AddProperty<&EnableTranslationDriverAction::child_>("Child");
}

int EnableTranslationDriverAction::Execute(float) {
    const Talvek::EntityHandle owner = OwnerEntity();
    // A target that was removed (or never found) is looked up again, so a reused id never
    // drives another entity.
    const bool live = target_.Exists() && target_.GetWorld()->IsLive(target_.Handle());
    if (!live) {
        target_ = owner;
        if (!child_.empty()) {
            for (unsigned n = 0; n < owner.ChildCount(); ++n) {
                const Talvek::EntityHandle child = owner.Child(n);
                if (child.Name() == child_) {
                    target_ = child;
                    break;
                }
            }
        }
    }
    TranslationDriverHandle driver = target_.Get<TranslationDriverHandle>();
    if (!driver.Exists()) {
        return StatusError;
    }
    driver.Enable(enable_);
    return StatusSuccess;
}

void PlaySoundAction::DeclareProperties() {
    AddProperty<&PlaySoundAction::soundName_>("SoundName");
    AddProperty<&PlaySoundAction::play_>("Play");
    AddProperty<&PlaySoundAction::fromId_>("FromID");
    AddProperty<&PlaySoundAction::toId_>("ToID");
}

std::string PlaySoundAction::SoundName(float r) const {
    // The difference wraps as an unsigned number (ToID below FromID draws huge numbers),
    // so the float is brought back into range before it is truncated.
    const float drawn = float(fromId_) + r * float(uint32_t(toId_ - fromId_));
    const auto n = drawn >= 4294967040.0f ? 4294967040u : unsigned(drawn);
    return soundName_ + std::to_string(n);
}

int PlaySoundAction::Execute(float) {
    Talvek::SoundEmitterHandle emitter = OwnerEntity().Get<Talvek::SoundEmitterHandle>();
    if (!emitter.Exists()) {
        return StatusSuccess;
    }
    const std::string name = SoundName(Talvek::Math::Random(0.0f, 1.0f));
    if (play_) {
        emitter.Play(name, -1.0f);
    } else {
        emitter.Stop(name);
    }
    return StatusSuccess;
}

}  // namespace Quillmoor
