/*
 * Delivers a signal from one entity's trigger list to the components it names. Trigger walks the
 * targets in order, gets each component type's id through the cache in typeId_, finds the
 * receiving system and the entity, and calls the receiver directly. Type ids are cached per
 * target, while entities are looked up by name at each firing.
 */
#include "game/triggers/TriggerListSystem.h"

#include <string>

#include "engine/world/GameFactory.h"
#include "engine/world/World.h"

namespace Quillmoor {

namespace {
const Talvek::SystemRegistrar triggerListRegistrar(TriggerListSystem::Id, &TriggerListSystem::Create);
}  // namespace

const bool TriggerListSystem::attributesRegistered_ = [] {
    using S = TriggerListSystem;
    // The two lists are parallel: entry i of one belongs to entry i of the other.
    RegisterAttribute<S, std::vector<FixedString>, &S::targetsName_>("Targets_Name");
    RegisterAttribute<S, std::vector<FixedString>, &S::targetsComponent_>("Targets_Component");
    return true;
}();

Talvek::EntitySystem* TriggerListSystem::Create() { return new TriggerListSystem; }

bool TriggerListSystem::Init() {
    RegisterColumn<nullptr>(targetsName_);
    RegisterColumn<nullptr>(targetsComponent_);
    RegisterColumn<nullptr>(resolvedTypes_);
    return PostInit();
}

// Needs t to be within the component list, which Trigger checks first. Asking for t = 2 on an
// empty cache grows it to three entries; the blank ones are resolved when their own turn comes.
unsigned TriggerListSystem::typeId_(unsigned c, std::size_t t) {
    std::vector<ResolvedType>& resolved = resolvedTypes_[c];
    if (resolved.size() <= t) {
        resolved.resize(t + 1);
    }
    ResolvedType& entry = resolved[t];
    const std::string_view name = targetsComponent_[c][t].View();
    if (entry.name.empty() || entry.name != name) {
        entry.name.assign(name);
        entry.id = Talvek::GameFactory::SystemId(entry.name);
    }
    return entry.id;
}

void TriggerListHandle::Trigger() const {
    if (system_ == nullptr) {
        return;
    }
    Talvek::World* world = system_->World();
    const unsigned c = *component_;
    std::string name;   // reused for every target
    // The counts are read again after every target: a receiver may change the lists.
    for (std::size_t i = 0; i < system_->targetsName_[c].size(); ++i) {
        if (i >= system_->targetsComponent_[c].size() || world == nullptr) {
            continue;   // a name without a component-type name: nothing to signal
        }
        // The type first: a target whose type has no receiver here needs no entity lookup.
        const unsigned typeId = system_->typeId_(c, i);
        Talvek::EntitySystem* receiver = typeId == 0xFFFFFFFFu ? nullptr : world->SystemByType(typeId);
        if (receiver == nullptr) {
            continue;
        }
        name.assign(system_->targetsName_[c][i].View());
        Talvek::EntityHandle target;
        // An empty name means the entity that owns this list.
        if (name.empty()) {
            target = system_->ComponentEntity(c);
        } else {
            world->EntityByName(target, name);
        }
        unsigned* component = target.Exists() ? target.ComponentHandle(typeId) : nullptr;
        if (component != nullptr) {
            // The receiver runs inside this call and may fire a list of its own, so nested firings
            // finish before the next target is signalled.
            receiver->TriggerComponent(component);
        }
    }
}

}  // namespace Quillmoor
