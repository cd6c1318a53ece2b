// The entity system of component type "CombatTrigger": turns hits into level signals. It
// listens on its own entity's Combat component; a hit by a kind of attack it reacts to fires
// the entity's TriggerList, once, on every hit ("Toggles"), or at once and again "TimeDelay"
// seconds after the last hit. Scripts switch it with "EnableCombatTrigger"; other systems
// write its "Enabled" through CombatTriggerHandle. Update thread only; the hooks run where the
// world adds and removes components.
#pragma once

#include <cstdint>
#include <vector>

#include "engine/world/ComponentTypes.h"
#include "engine/world/EntitySystem.h"
#include "game/combat/CombatSystem.h"
#include "game/level/TriggerListSystem.h"
#include "script/squirrel.h"

namespace Quillmoor {

class CombatTriggerSystem : public Talvek::EntitySystem {
public:
    static constexpr unsigned Id = Talvek::ComponentTypeId::CombatTrigger;
    enum State : int32_t { Spent = 0, Ready = 1, Waiting = 2 };

    // The object of a trigger's entry in its Combat component's hit listeners.
    struct HitListener {
        CombatTriggerSystem* system = nullptr;
        unsigned* component = nullptr;

        // The combat system's call after a hit on the trigger's combatant; event is the
        // CombatEventBase that hit.
        void OnHit(void* event);
    };

    static inline const uint32_t defaultOff_ = 0;
    static inline const uint32_t defaultOn_ = 1;
    static inline const int32_t defaultState_ = Ready;
    static inline const float defaultZero_ = 0.0f;

    static EntitySystem* Create();

    unsigned SystemId() const override { return Id; }
    [[nodiscard]] bool Init() override;
    bool PostInit() override;
    // Binds the entity's Combat component (and listens on it) and its TriggerList.
    void AwakeComponent(unsigned* component) override;
    // Stops listening and frees the listener record.
    void DeinitComponent(unsigned* component) override;
    void Deinit() override;

    // Fires the trigger of that index when its state lets it; true when the list fired.
    bool Fire(unsigned index);
    // Whether the trigger reacts to combat events of that type.
    bool Reacts(unsigned index, int32_t eventType) const;

    // "EnableCombatTrigger"(id, enabled): sets the trigger's "Enabled"; an id of no entity or
    // of one without a trigger, or arguments other than a number and a bool, do nothing.
    // Returns 1 without pushing a value.
    static SQInteger EnableCombatTrigger(HSQUIRRELVM vm);

private:
    friend class CombatTriggerHandle;

    void update_(float dt);
    void onHit_(unsigned index, int32_t eventType);

    std::vector<CombatHandle> combat_;
    std::vector<TriggerListHandle> triggerList_;
    std::vector<uint32_t> meleeReactive_;
    std::vector<uint32_t> slashReactive_;
    std::vector<uint32_t> lightningReactive_;
    std::vector<uint32_t> chainLightningReactive_;
    std::vector<uint32_t> entangleReactive_;
    std::vector<uint32_t> toggles_;
    std::vector<uint32_t> enabled_;
    std::vector<int32_t> state_;
    std::vector<float> timer_;
    std::vector<float> timeDelay_;
    std::vector<HitListener*> hitListener_;

    static const bool attributesRegistered_;
};

// A CombatTrigger component: the system and the component's stable index pointer.
class CombatTriggerHandle {
public:
    using SystemType = CombatTriggerSystem;

    CombatTriggerHandle() = default;
    CombatTriggerHandle(CombatTriggerSystem* system, unsigned* component) : system_(system), component_(component) {}

    bool Exists() const { return system_ != nullptr; }
    unsigned* Component() const { return component_; }

    bool Enabled() const { return system_->enabled_[*component_] != 0; }
    void Enabled(bool enabled) { system_->enabled_[*component_] = enabled ? 1 : 0; }
    int32_t State() const { return system_->state_[*component_]; }
    float Timer() const { return system_->timer_[*component_]; }

private:
    CombatTriggerSystem* system_ = nullptr;
    unsigned* component_ = nullptr;
};

}  // namespace Quillmoor
