// The entity system of component type "PressurePlateGrouper": joins pressure plates into one
// condition, all of them pressed. When it becomes true the trigger list of "EventEntity"
// fires, when it stops being true that of "InverseEventEntity"; neither fires again while the
// condition holds. Plates and lists are found once, at awake.
// Threads: the update thread; loading at the frame seam. Nothing locks.
#pragma once

#include <cstdint>
#include <vector>

#include "engine/world/EntitySystem.h"
#include "game/framework/GameComponentTypes.h"
#include "game/level/PressurePlateTriggerSystem.h"
#include "game/triggers/TriggerListSystem.h"

namespace Quillmoor {

class PressurePlateGrouperSystem : public Talvek::EntitySystem {
public:
    static constexpr unsigned Id = ComponentTypeId::PressurePlateGrouper;

    static inline const FixedString defaultEventEntity_{};

    static EntitySystem* Create();

    unsigned SystemId() const override { return Id; }
    [[nodiscard]] bool Init() override;
    [[nodiscard]] bool PostInit() override;
    // Finds the two lists and the plates by name; names that find nothing are dropped.
    void AwakeComponent(unsigned* component) override;

    // Phase 3: the condition over the plates' pressed flags, a list fired on each change.
    void Update(float dt);

    bool AllPressed(unsigned index) const { return current_[index] != 0; }

private:
    std::vector<std::vector<FixedString>> plateNames_;
    std::vector<FixedString> eventEntity_;
    std::vector<FixedString> inverseEventEntity_;
    std::vector<std::vector<PressurePlateTriggerHandle>> plates_;
    std::vector<TriggerListHandle> event_;
    std::vector<TriggerListHandle> inverseEvent_;
    std::vector<uint32_t> current_;
    std::vector<uint32_t> previous_;

    static const bool attributesRegistered_;
};

}  // namespace Quillmoor
