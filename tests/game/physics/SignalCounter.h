// A receiver of level signals for the trigger tests: a system under a component-type name of
// its own ("SignalCounter", the first id after the game's) that counts every TriggerComponent.
#pragma once

#include <string>
#include <vector>

#include "engine/foundation/templates/HashTable.h"
#include "engine/world/ComponentTypes.h"
#include "engine/world/EntitySystem.h"
#include "engine/world/GameFactory.h"

namespace Quillmoor::Testing {

constexpr unsigned COUNTER_ID = 18 + Talvek::GAME_SYSTEM_COUNT;
// Signals received since the last RegisterSignalCounter.
inline unsigned signals = 0;

class CounterSystem : public Talvek::EntitySystem {
public:
    static constexpr unsigned Id = COUNTER_ID;
    static EntitySystem* Create() { return new CounterSystem; }
    unsigned SystemId() const override { return Id; }
    bool Init() override { return PostInit(); }
    void TriggerComponent(unsigned*) override { ++signals; }
};

// The game's component types and "SignalCounter" registered for the next worlds; the count
// starts again at 0.
inline void RegisterSignalCounter() {
    Talvek::EntitySystem::RegisterCreateFunction(COUNTER_ID, &CounterSystem::Create);
    std::vector<std::string> names(Talvek::ComponentTypeNames, Talvek::ComponentTypeNames + Talvek::GAME_SYSTEM_COUNT);
    names.push_back("SignalCounter");
    Talvek::HashTable<std::string, unsigned> ids = Talvek::ComponentTypeNameTable;
    ids.Insert("SignalCounter", COUNTER_ID);
    Talvek::GameFactory::RegisterUserSystems(static_cast<unsigned>(names.size()), names.data(), ids);
    signals = 0;
}

}  // namespace Quillmoor::Testing
