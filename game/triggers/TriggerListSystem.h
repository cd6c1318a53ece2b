// The entity system of component type "TriggerList", the one signal path between level
// objects: a sender (a box trigger, a timer, a plate, ...) fires the list of its own entity,
// and the list calls TriggerComponent on each target that the level data names, a pair of an
// entity name ("Targets_Name", empty for the list's own entity) and a component-type name
// ("Targets_Component"). Names are resolved at every firing. No per-frame work, no state
// beyond the two lists.
// Threads: the update thread (inside the sender's update or a script native); nothing locks.
#pragma once

#include <string>
#include <vector>

#include "engine/world/EntitySystem.h"
#include "game/framework/GameComponentTypes.h"

namespace Quillmoor {

class TriggerListSystem : public Talvek::EntitySystem {
public:
    static constexpr unsigned Id = ComponentTypeId::TriggerList;

    static EntitySystem* Create();

    unsigned SystemId() const override { return Id; }
    bool Init() override;

private:
    friend class TriggerListHandle;

    // A target's component-type name as last resolved, and its type id (0xFFFFFFFF for an
    // unknown name). The type table is fixed before any world exists, so an entry stays right
    // while the name it was made from is unchanged; a changed name is resolved again.
    struct ResolvedType {
        std::string name;
        unsigned id = 0xFFFFFFFFu;
    };
    // The type id of target t of component c, through the row's cache.
    unsigned typeId_(unsigned c, std::size_t t);

    std::vector<std::vector<FixedString>> targetsName_;
    std::vector<std::vector<FixedString>> targetsComponent_;
    std::vector<std::vector<ResolvedType>> resolvedTypes_;

    static const bool attributesRegistered_;
};

// A "TriggerList" component: the system and the component's stable index pointer.
class TriggerListHandle {
public:
    using SystemType = TriggerListSystem;

    TriggerListHandle() = default;
    TriggerListHandle(TriggerListSystem* system, unsigned* component) : system_(system), component_(component) {}

    bool Exists() const { return system_ != nullptr; }

    // Signals every target in list order, synchronously. A target whose entity, component type,
    // system or component cannot be found, or that has no component-type name, is skipped;
    // the rest are still signalled. An empty handle does nothing.
    void Trigger() const;

private:
    TriggerListSystem* system_ = nullptr;
    unsigned* component_ = nullptr;
};

}  // namespace Quillmoor
