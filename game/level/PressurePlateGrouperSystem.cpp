/*
 * Polls a group of plates each frame and turns a change of their combined state into one trigger.
 * AwakeComponent resolves the names to handles; Update reduces the plates to one flag in current_
 * and compares it with previous_ from the frame before. The two columns together detect the edge,
 * so previous_ may be updated only after the comparison.
 */
#include "game/level/PressurePlateGrouperSystem.h"

#include "engine/world/World.h"

using Talvek::EntityHandle;

namespace Quillmoor {

namespace {
const Talvek::SystemRegistrar grouperRegistrar(PressurePlateGrouperSystem::Id, &PressurePlateGrouperSystem::Create);

// The trigger list of the named entity, or an empty handle.
TriggerListHandle listOf(Talvek::World* world, const Talvek::FixedString& name) {
    TriggerListHandle list;
    EntityHandle entity;
    if (world != nullptr && !name.Str().empty()) {
        world->EntityByName(entity, name.Str());
    }
    if (entity.Exists()) {
        list = entity.Get<TriggerListHandle>();
    }
    return list;
}
}  // namespace

const bool PressurePlateGrouperSystem::attributesRegistered_ = [] {
    using S = PressurePlateGrouperSystem;
    // A list attribute is registered without a default, unlike the two names below.
    RegisterAttribute<S, std::vector<FixedString>, &S::plateNames_>("PressurePlates");
    RegisterAttribute<S, FixedString, &S::eventEntity_, &defaultEventEntity_>("EventEntity");
    RegisterAttribute<S, FixedString, &S::inverseEventEntity_, &defaultEventEntity_>("InverseEventEntity");
    return true;
}();

Talvek::EntitySystem* PressurePlateGrouperSystem::Create() { return new PressurePlateGrouperSystem; }

bool PressurePlateGrouperSystem::Init() {
    RegisterColumn<nullptr>(plateNames_);
    RegisterColumn<&defaultEventEntity_>(eventEntity_);
    RegisterColumn<&defaultEventEntity_>(inverseEventEntity_);
    RegisterColumn<nullptr>(plates_);
    RegisterColumn<nullptr>(event_);
    RegisterColumn<nullptr>(inverseEvent_);
    RegisterColumn<nullptr>(current_);
    RegisterColumn<nullptr>(previous_);
    return PostInit();
}

bool PressurePlateGrouperSystem::PostInit() {
    RegisterUpdate(3, Talvek::DelegateEx<float, void>::FromMethod<PressurePlateGrouperSystem,
                                                                  &PressurePlateGrouperSystem::Update>(this));
    return true;
}

void PressurePlateGrouperSystem::AwakeComponent(unsigned* component) {
    const unsigned i = *component;
    Talvek::World* world = World();
    // An unset or unknown name leaves an empty handle here, so a group may have just one of the
    // two events.
    event_[i] = listOf(world, eventEntity_[i]);
    inverseEvent_[i] = listOf(world, inverseEventEntity_[i]);
    // Emptied first, so another awake does not list the plates twice.
    plates_[i].clear();
    for (const Talvek::FixedString& name : plateNames_[i]) {
        EntityHandle entity;
        if (world != nullptr) {
            world->EntityByName(entity, name.Str());
        }
        PressurePlateTriggerHandle plate;
        if (entity.Exists()) {
            plate = entity.Get<PressurePlateTriggerHandle>();
        }
        // A name that resolves to no plate no longer counts towards the condition: of three names
        // with one unknown, pressing the other two is enough.
        if (plate.Exists()) {
            plates_[i].push_back(plate);
        }
    }
}

void PressurePlateGrouperSystem::Update(float) {
    for (auto it = ActiveComponentIterator(); it.Valid(); ++it) {
        const unsigned g = *it;
        const std::vector<PressurePlateTriggerHandle>& plates = plates_[g];
        // Without plates current_ keeps its value, so an empty group does not count as all pressed
        // and sees no change.
        if (!plates.empty()) {
            uint32_t all = plates[0].Pressed() ? 1 : 0;
            // Stops at the first plate that is not pressed, since one is enough to settle the
            // result.
            for (std::size_t k = 1; k < plates.size() && all != 0; ++k) {
                all = plates[k].Pressed() ? 1 : 0;
            }
            // Stored before the trigger fires, so AllPressed already gives the new answer to
            // whatever the list sets off.
            current_[g] = all;
        }
        // With two plates, pressing the first leaves 0 and fires nothing, pressing the second
        // gives 1 and fires the event, and releasing either gives 0 and fires the inverse.
        if (current_[g] != previous_[g]) {
            (current_[g] != 0 ? event_[g] : inverseEvent_[g]).Trigger();   // empty handles do nothing
        }
        previous_[g] = current_[g];
    }
}

}  // namespace Quillmoor
