#include "game/level/TriggerListSystem.h"

#include <string>

#include "engine/world/GameFactory.h"
#include "engine/world/World.h"

namespace Quillmoor {

namespace {
const Talvek::SystemRegistrar triggerListRegistrar(TriggerListSystem::Id, &TriggerListSystem::Create);
}  // namespace

const bool TriggerListSystem::attributesRegistered_ = [] {
    using S = TriggerListSystem;
    RegisterAttribute<S, std::vector<FixedString>, &S::targetsName_>("Targets_Name");
    RegisterAttribute<S, std::vector<FixedString>, &S::targetsComponent_>("Targets_Component");
    return true;
}();

Talvek::EntitySystem* TriggerListSystem::Create() { return new TriggerListSystem; }

bool TriggerListSystem::Init() {
    RegisterColumn<nullptr>(targetsName_);
    RegisterColumn<nullptr>(targetsComponent_);
    return PostInit();
}

void TriggerListHandle::Trigger() const {
    if (system_ == nullptr) {
        return;
    }
    Talvek::World* world = system_->World();
    const unsigned c = *component_;
    std::string type;   // reused for every target
    std::string name;
    // The counts are read again after every target: a receiver may change the lists.
    for (std::size_t i = 0; i < system_->targetsName_[c].size(); ++i) {
        if (i >= system_->targetsComponent_[c].size() || world == nullptr) {
            continue;   // a name without a component-type name: nothing to signal
        }
        // The type first: a target whose type has no receiver here needs no entity lookup.
        type.assign(system_->targetsComponent_[c][i].View());
        const unsigned typeId = Talvek::GameFactory::SystemId(type);
        Talvek::EntitySystem* receiver = typeId == 0xFFFFFFFFu ? nullptr : world->SystemByType(typeId);
        if (receiver == nullptr) {
            continue;
        }
        name.assign(system_->targetsName_[c][i].View());
        Talvek::EntityHandle target;
        if (name.empty()) {
            target = system_->ComponentEntity(c);
        } else {
            world->EntityByName(target, name);
        }
        unsigned* component = target.Exists() ? target.ComponentHandle(typeId) : nullptr;
        if (component != nullptr) {
            receiver->TriggerComponent(component);
        }
    }
}

}  // namespace Quillmoor
