/*
 * Moves an interactor onto a plate and keeps its spell hints in step with its status flags.
 * SettleOnPlate only records a glide; Update carries it out through place_ and drops it as soon as
 * the pull flag is set. gliding_ stays set after arrival, which both pins the object and turns
 * away further SettleOnPlate calls. The hints run beside this as their own small state machine in
 * hint_, reading the same flags.
 */
#include "game/level/PressurePlateInteractorSystem.h"

#include <algorithm>

#include "engine/foundation/core/Log.h"
#include "engine/foundation/math/Interpolation.h"
#include "engine/world/World.h"
#include "game/physics/KinematicBody.h"

using Talvek::EntityHandle;
using Talvek::Vector3;

namespace Quillmoor {

namespace {
const Talvek::SystemRegistrar interactorRegistrar(PressurePlateInteractorSystem::Id, &PressurePlateInteractorSystem::Create);

// The overlay icon of the entity of that name; empty when either is missing.
UIOverlayInteractIconHandle iconNamed(Talvek::World& world, const Talvek::FixedString& name) {
    UIOverlayInteractIconHandle icon;
    if (name.Empty()) {
        return icon;
    }
    EntityHandle entity;
    world.EntityByName(entity, name.Str());
    if (entity.Exists()) {
        icon = entity.Get<UIOverlayInteractIconHandle>();
    }
    return icon;
}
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
    // Only the three attribute columns have defaults; the others hold run-time state.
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
    RegisterColumn<nullptr>(entangleIcon_);
    RegisterColumn<nullptr>(slashIcon_);
    RegisterColumn<nullptr>(hint_);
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
    transform_[i] = entity.Get<Talvek::TransformHandle>();
    status_[i] = entity.Get<StatusEffectHandle>();
    body_[i] = entity.Get<KinematicBodyHandle>();
    if (!transform_[i].Exists()) {
        Talvek::Log::Error("entity \"%s\" (%u): its PressurePlateInteractor has no Transform; it presses no plate",
                           entity.Name().c_str(), entity.Handle());
    }
    entangleIcon_[i] = iconNamed(*World(), entangleHintName_[i]);
    slashIcon_[i] = iconNamed(*World(), slashHintName_[i]);
    // Must follow both icon lookups, because it switches the icons found and sets the starting
    // hint_.
    showHint_(i, EntangleHint);
}

// Sets both icons on each call, so showing one hides the other and NoHint hides both. hint_ is
// recorded even when an icon is missing.
void PressurePlateInteractorSystem::showHint_(unsigned i, uint32_t hint) {
    if (entangleIcon_[i].Exists()) {
        entangleIcon_[i].Enabled(hint == EntangleHint);
    }
    if (slashIcon_[i].Exists()) {
        slashIcon_[i].Enabled(hint == SlashHint);
    }
    hint_[i] = hint;
}

// Takes at most one step per call. If entangle and pull are both set while the first hint shows,
// this frame moves to the slash hint and the next one to none.
void PressurePlateInteractorSystem::advanceHint_(unsigned i) {
    if (!entangleIcon_[i].Exists() || !slashIcon_[i].Exists()) {
        return;   // with one icon missing the hints stay as they are
    }
    const int32_t flags = flags_(i);
    const bool entangled = (flags & StatusEffectFlags::InEntangle) != 0;
    const bool pulled = (flags & StatusEffectFlags::InPull) != 0;
    if (hint_[i] == EntangleHint && entangled) {
        showHint_(i, SlashHint);
    } else if (hint_[i] == SlashHint && pulled) {
        showHint_(i, NoHint);
    } else if ((hint_[i] == SlashHint && !entangled) || (hint_[i] == NoHint && !pulled)) {
        showHint_(i, EntangleHint);
    }
}

bool PressurePlateInteractorSystem::WorldBox(unsigned index, Talvek::AABB& box) const {
    if (!transform_[index].Exists()) {
        return false;
    }
    // A size of (2, 1, 2) gives a local box from (-1, -0.5, -1) to (1, 0.5, 1), centred on the
    // origin before the transform is applied.
    const Vector3 half = size_[index] * 0.5f;
    box = Talvek::AABB(Vector3::Zero - half, half);
    box.TransformRigid(transform_[index].World());
    return true;
}

// Callers must have checked the Transform. The world matrix is recomputed at once because WorldBox
// reads it, and the body gets the same point so that the two don't disagree.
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
        advanceHint_(i);
        // Checked before any movement, so in the frame a pull starts the glide no longer writes a
        // position against it.
        if ((flags_(i) & StatusEffectFlags::InPull) != 0) {
            gliding_[i] = 0;
        }
        // The negated comparison also rejects a NaN duration. A duration of 0, from settling
        // exactly where it stands, never reaches the division; gliding_ still stays set until a
        // pull.
        if (gliding_[i] == 0 || !(glideDuration_[i] > 0.0f) || !transform_[i].Exists()) {
            continue;
        }
        glideElapsed_[i] += dt;
        // Elapsed time goes on growing after arrival and the clamp holds t at 1. For a glide of 2
        // units, 1 second gives t 0.5, which the usual quadratic ease-out turns into 0.75, or 1.5
        // units covered.
        const float t = std::clamp(glideElapsed_[i] / glideDuration_[i], 0.0f, 1.0f);
        // Written every frame, also once arrived: it stays pinned until a pull.
        place_(i, glideStart_[i] + (glideTarget_[i] - glideStart_[i]) * Talvek::Interpolation::EaseSquareOut(t));
    }
}

// Can be called again while a glide is running: the gliding_ test keeps the start point and
// elapsed time from being reset. After arrival it still refuses, so another plate can take the
// object only once a pull has cleared the flag.
void PressurePlateInteractorSystem::SettleOnPlate(unsigned i, const Vector3& target) {
    if ((flags_(i) & StatusEffectFlags::InPull) != 0 || gliding_[i] != 0 || !transform_[i].Exists()) {
        return;
    }
    gliding_[i] = 1;
    glideStart_[i] = transform_[i].WorldPosition();
    glideTarget_[i] = target;
    // Distance over speed, so the time grows with the distance: 0.5 units at speed 1 take half a
    // second.
    glideDuration_[i] = (target - glideStart_[i]).Length() / GlideSpeed;
    glideElapsed_[i] = 0.0f;
}

}  // namespace Quillmoor
