#include "game/ai/AppearanceActions.h"

#include "engine/world/TransformSystem.h"
#include "game/ai/ActionSupport.h"
#include "game/ai/NodeFactory.h"
#include "game/combat/CombatSystem.h"

namespace Quillmoor {


namespace {
const ActionRegistrar<SetGlowAction> glowRegistrar(SetGlowAction::Id);
const ActionRegistrar<SetShockAction> shockRegistrar(SetShockAction::Id);
const ActionRegistrar<SetRotationAction> rotationRegistrar(SetRotationAction::Id);
}  // namespace

int SetGlowAction::Execute(float) {
    CombatHandle combat = OwnerEntity().Get<CombatHandle>();
    if (!combat.Exists()) {
        return StatusError;
    }
    combat.Flash().StartFade(Talvek::Color(red_, green_, blue_, alpha_), duration_);
    return StatusSuccess;
}

void SetShockAction::DeclareProperties() {
    DeclareGlow();
    AddProperty<&SetShockAction::interval_>("Interval");
}

int SetShockAction::Execute(float) {
    CombatHandle combat = OwnerEntity().Get<CombatHandle>();
    if (!combat.Exists()) {
        return StatusError;
    }
    combat.Flash().StartBlink(Talvek::Color(red_, green_, blue_, alpha_), duration_, interval_);
    return StatusSuccess;
}

void SetRotationAction::DeclareProperties() {
    AddProperty<&SetRotationAction::pitch_>("Pitch");
    AddProperty<&SetRotationAction::yaw_>("Yaw");
    AddProperty<&SetRotationAction::roll_>("Roll");
}

int SetRotationAction::Execute(float) {
    Talvek::TransformHandle transform = OwnerEntity().Get<Talvek::TransformHandle>();
    if (!transform.Exists()) {
        return StatusError;
    }
    transform.Rotation(Talvek::Vector3(pitch_, yaw_, roll_));
    return StatusSuccess;
}

}  // namespace Quillmoor
