/*
 * Works out on each update which floor plates are pressed, fires a plate's trigger list when a
 * press begins and blends its light colour by a timer. AwakeComponent stores the handles and the
 * rest colour in the plate's slot of the columns; Update relies on them and skips a plate without
 * a transform or a list. The boxes that gatherInteractors_ collects are shared by all plates of
 * one update, and the resulting pressed_ flag then drives timer, colour and trigger. wasPressed_
 * carries the state from one update to the next, so that a held plate fires once.
 */
#include "game/level/PressurePlateTriggerSystem.h"

#include <algorithm>
#include <string>

#include "engine/foundation/core/Log.h"
#include "engine/foundation/math/AABB.h"
#include "engine/foundation/math/Interpolation.h"
#include "engine/world/World.h"
#include "game/level/PressurePlateInteractorSystem.h"

using Talvek::EntityHandle;
using Talvek::Vector3;

namespace Quillmoor {

namespace {
const Talvek::SystemRegistrar plateRegistrar(PressurePlateTriggerSystem::Id, &PressurePlateTriggerSystem::Create);
}  // namespace

const bool PressurePlateTriggerSystem::attributesRegistered_ = [] {
    using S = PressurePlateTriggerSystem;
    // Each attribute is tied to a column and a default here, and Init registers that column with
    // the same default; the two lists have to agree.
    RegisterAttribute<S, Vector3, &S::size_, &defaultSize_>("Size");
    RegisterAttribute<S, bool, &S::enabled_, &defaultEnabled_>("Enabled");
    RegisterAttribute<S, FixedString, &S::target_, &defaultTarget_>("Target");
    RegisterAttribute<S, Talvek::Color, &S::isPressColor_, &defaultIsPressColor_>("IsPressColor");
    return true;
}();

Talvek::EntitySystem* PressurePlateTriggerSystem::Create() { return new PressurePlateTriggerSystem; }

bool PressurePlateTriggerSystem::Init() {
    RegisterColumn<&defaultSize_>(size_);
    RegisterColumn<&defaultEnabled_>(enabled_);
    RegisterColumn<&defaultTarget_>(target_);
    RegisterColumn<&defaultIsPressColor_>(isPressColor_);
    RegisterColumn<nullptr>(transform_);
    RegisterColumn<nullptr>(triggerList_);
    RegisterColumn<nullptr>(luminance_);
    RegisterColumn<nullptr>(restColor_);
    RegisterColumn<nullptr>(pressed_);
    RegisterColumn<nullptr>(wasPressed_);
    RegisterColumn<nullptr>(fadeTimer_);
    return PostInit();
}

bool PressurePlateTriggerSystem::PostInit() {
    RegisterUpdate(3, Talvek::DelegateEx<float, void>::FromMethod<PressurePlateTriggerSystem,
                                                                  &PressurePlateTriggerSystem::Update>(this));
    interactors_ = nullptr;
    return true;
}

void PressurePlateTriggerSystem::AwakeComponent(unsigned* component) {
    const unsigned i = *component;
    const EntityHandle entity = ComponentEntity(i);
    transform_[i] = Talvek::TransformHandle();
    triggerList_[i] = TriggerListHandle();
    luminance_[i] = LuminanceControlHandle();
    transform_[i] = entity.Get<Talvek::TransformHandle>();
    triggerList_[i] = entity.Get<TriggerListHandle>();
    luminance_[i] = entity.Get<LuminanceControlHandle>();
    if (luminance_[i].Exists()) {
        restColor_[i] = luminance_[i].Color();
    }
    if (!transform_[i].Exists()) {
        Talvek::Log::Error("entity \"%s\" (%u): its PressurePlateTrigger has no Transform; it is never pressed",
                           entity.Name().c_str(), entity.Handle());
    }
}

// Blends from the rest colour by the share of FadeTime on the timer: 0.25 s of 1 s feeds 0.25 to
// the curve. Update moves the timer first, then calls this.
void PressurePlateTriggerSystem::fade_(unsigned i) {
    if (luminance_[i].Exists()) {
        const Talvek::Color& rest = restColor_[i];
        luminance_[i].Color(rest + (isPressColor_[i] - rest) * Talvek::Interpolation::Linear(fadeTimer_[i] / FadeTime));
    }
}

void PressurePlateTriggerSystem::gatherInteractors_() {
    interactorBoxes_.clear();
    for (auto in = interactors_->ActiveComponentIterator(); in.Valid(); ++in) {
        InteractorBox entry{*in, false, Talvek::AABB()};
        // An interactor without a box still gets an entry, because its mere presence makes a plate
        // clear its pressed flag in Update.
        entry.hasBox = interactors_->WorldBox(entry.index, entry.box);
        interactorBoxes_.push_back(entry);
    }
}

void PressurePlateTriggerSystem::Update(float dt) {
    bool gathered = false;
    for (auto it = ActiveComponentIterator(); it.Valid(); ++it) {
        const unsigned p = *it;
        // A plate without a transform has no box: inert like one without a list.
        if (enabled_[p] == 0 || !triggerList_[p].Exists() || !transform_[p].Exists()) {
            continue;
        }
        if (interactors_ == nullptr && World() != nullptr) {
            interactors_ = static_cast<PressurePlateInteractorSystem*>(World()->SystemByType(PressurePlateInteractorSystem::Id));
        }
        if (interactors_ != nullptr) {
            // Gathering waits for the first plate that needs it, so an update without a live plate
            // asks for no boxes.
            if (!gathered) {
                gatherInteractors_();
                gathered = true;
            }
            // "Size" is the full extent: the default 1 by 0.1 by 1 reaches 0.5, 0.05 and 0.5 to
            // each side of the transform's origin.
            const Vector3 half = size_[p] * 0.5f;
            Talvek::AABB plate(-half, half);
            plate.TransformRigid(transform_[p].World());
            const std::string_view target = target_[p].View();
            // Without any interactor component the flag keeps its value.
            for (const InteractorBox& interactor : interactorBoxes_) {
                const unsigned k = interactor.index;
                // Cleared for every candidate and set again just before the break, so after the
                // loop the flag tells whether one was accepted.
                pressed_[p] = 0;
                if (!interactor.hasBox || !plate.Intersect(interactor.box)) {
                    continue;
                }
                const EntityHandle entity = interactors_->ComponentEntity(k);
                if (!target.empty() && entity.Name() != target) {
                    continue;
                }
                interactors_->SettleOnPlate(k, transform_[p].WorldPosition());
                pressed_[p] = 1;
                break;
            }
        }
        if (pressed_[p] != 0) {
            // The clamp lets a release fade back from the point reached: after 0.4 s of pressing,
            // the way back also takes 0.4 s.
            fadeTimer_[p] = std::clamp(fadeTimer_[p] + dt, 0.0f, FadeTime);
            fade_(p);
            // True on the first update of a press; later ones find both flags at 1 until a release
            // resets wasPressed_ and arms the plate again.
            if (wasPressed_[p] != pressed_[p]) {
                triggerList_[p].Trigger();
                wasPressed_[p] = pressed_[p];
            }
        } else {
            fadeTimer_[p] = std::clamp(fadeTimer_[p] - dt, 0.0f, FadeTime);
            wasPressed_[p] = 0;
            fade_(p);
        }
    }
}

}  // namespace Quillmoor
