// The entity system of component type "TriggerControl": watches the combat triggers of the
// entities named in "Trigger_Name" and fires its own entity's trigger list once, in the first
// update in which none of them is ready (all struck); with none watched, in its first update.
// The watched list is built at awake; names that find no combat trigger are dropped.
// Threads: the update thread; loading at the frame seam. Nothing locks.
#pragma once

#include <cstdint>
#include <vector>

#include "engine/world/EntitySystem.h"
#include "game/framework/GameComponentTypes.h"
#include "game/triggers/CombatTriggerSystem.h"
#include "game/triggers/TriggerListSystem.h"

namespace Quillmoor {

class TriggerControlSystem : public Talvek::EntitySystem {
public:
    static constexpr unsigned Id = ComponentTypeId::TriggerControl;

    static inline const uint32_t defaultArmed_ = 1;

    static EntitySystem* Create();

    unsigned SystemId() const override { return Id; }
    [[nodiscard]] bool Init() override;
    // The update is registered once, at the first awake (a second registration would only
    // run it twice a frame to no effect).
    void AwakeComponent(unsigned* component) override;

    // Phase 3: every armed control whose watched triggers are all out of their ready state fires.
    void Update(float dt);

    bool Armed(unsigned index) const { return armed_[index] != 0; }

private:
    std::vector<std::vector<FixedString>> triggerNames_;
    std::vector<TriggerListHandle> triggerList_;
    std::vector<uint32_t> armed_;
    std::vector<std::vector<CombatTriggerHandle>> watched_;
    bool updateRegistered_ = false;

    static const bool attributesRegistered_;
};

}  // namespace Quillmoor
