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
    // The counts are read again after every target: a receiver may change the lists.
    for (std::size_t i = 0; i < system_->targetsName_[c].size(); ++i) {
        if (i >= system_->targetsComponent_[c].size()) {
            continue;   // a name without a component-type name: nothing to signal
        }
        const std::string name = system_->targetsName_[c][i].Str();
        Talvek::EntityHandle target;
        if (name.empty()) {
            target = system_->ComponentEntity(c);
        } else if (world != nullptr) {
            world->EntityByName(target, name);
        }
        if (!target.Exists()) {
            continue;
        }
        const unsigned type = Talvek::GameFactory::SystemId(system_->targetsComponent_[c][i].Str());
        if (type == 0xFFFFFFFFu || world == nullptr) {
            continue;
        }
        Talvek::EntitySystem* receiver = world->SystemByType(type);
        unsigned* component = target.ComponentHandle(type);
        if (receiver != nullptr && component != nullptr) {
            receiver->TriggerComponent(component);
        }
    }
}

}  // namespace Quillmoor
