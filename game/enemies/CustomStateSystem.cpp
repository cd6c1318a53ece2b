/*
 * Registers the state-name list as an attribute and turns it into a lookup map on awake, so that
 * handles can resolve names to ids.
 */
#include "game/enemies/CustomStateSystem.h"

namespace Quillmoor {

namespace {
const Talvek::SystemRegistrar customStateRegistrar(CustomStateSystem::Id, &CustomStateSystem::Create);
}  // namespace

const bool CustomStateSystem::attributesRegistered_ = [] {
    using S = CustomStateSystem;
    RegisterAttribute<S, std::vector<Talvek::FixedString>, &S::stateNames_>("StateNames");
    return true;
}();

Talvek::EntitySystem* CustomStateSystem::Create() { return new CustomStateSystem; }

bool CustomStateSystem::Init() {
    RegisterColumn<nullptr>(stateNames_);
    RegisterColumn<nullptr>(nameMap_);
    RegisterColumn<&defaultIndex_>(index_);
    return PostInit();
}

void CustomStateSystem::AwakeComponent(unsigned* component) {
    const unsigned i = *component;
    std::map<std::string, int32_t>& map = nameMap_[i];
    // Clearing first drops names left from an earlier awake.
    map.clear();
    int32_t id = 0;
    for (const Talvek::FixedString& name : stateNames_[i]) {
        // The id advances on repeats too: idle, run, idle gives run 1 and idle 2.
        map[std::string(name.View())] = id++;
    }
}

}  // namespace Quillmoor
