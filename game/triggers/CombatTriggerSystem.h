// The entity system of component type "CombatTrigger": a strikeable switch. It listens on its
// entity's Combat component and, for a hit of a kind it reacts to ("MeleeReactive",
// "SlashReactive", "LightningReactive", "ChainLightningReactive", "EntangleReactive") while
// "Enabled", fires the entity's trigger list: once (ready → spent), on every hit ("Toggles"),
// or at the hit and again "TimeDelay" seconds after the last one, ready again then. Scripts
// switch it with "EnableCombatTrigger"; a disc switch writes "Enabled" through the handle.
// Threads: the update thread (update, hits from the combat system, native). Nothing locks.
#pragma once

#include <cstdint>
#include <deque>
#include <vector>

#include "engine/world/EntitySystem.h"
#include "game/combat/CombatSystem.h"
#include "game/framework/GameComponentTypes.h"
#include "game/triggers/TriggerListSystem.h"
#include "script/squirrel.h"

namespace Quillmoor {

class CombatTriggerSystem : public Talvek::EntitySystem {
public:
    static constexpr unsigned Id = ComponentTypeId::CombatTrigger;

    enum State : int32_t { Spent = 0, Ready = 1, Waiting = 2 };

    // What the Combat component's hit-listener list holds for one trigger.
    struct HitListener {
        CombatTriggerSystem* system;
        unsigned* component;
    };

    static inline const uint32_t defaultOff_ = 0;
    static inline const uint32_t defaultEnabled_ = 1;
    static inline const float defaultTimeDelay_ = 0.0f;
    static inline const int32_t defaultState_ = Ready;

    static EntitySystem* Create();

    unsigned SystemId() const override { return Id; }
    [[nodiscard]] bool Init() override;
    [[nodiscard]] bool PostInit() override;
    // Binds the Combat component (entering the hit listener in its list) and the trigger list.
    void AwakeComponent(unsigned* component) override;
    // Cuts the listener record off from the component: later hits are ignored.
    void DeinitComponent(unsigned* component) override;

    // Phase 2: a waiting trigger's delay; at its end it is ready and the list fires again.
    void Update(float dt);

    // "EnableCombatTrigger"(id, enabled): "Enabled" of the entity's trigger; returns 1. Another
    // count, or arguments that are not a number and a bool, change nothing.
    static SQInteger EnableNative(HSQUIRRELVM vm);

private:
    friend class CombatTriggerHandle;

    static void onHit_(void* listener, void* event);
    bool fire_(unsigned i);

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
    std::vector<HitListener*> listener_;
    // The records the Combat components' lists point to; they live as long as the system, and
    // one whose component has gone has a null component and is ignored.
    std::deque<HitListener> listenerRecords_;

    static const bool attributesRegistered_;
};

// A "CombatTrigger" component: the system and the component's stable index pointer.
class CombatTriggerHandle {
public:
    using SystemType = CombatTriggerSystem;

    CombatTriggerHandle() = default;
    CombatTriggerHandle(CombatTriggerSystem* system, unsigned* component) : system_(system), component_(component) {}

    bool Exists() const { return system_ != nullptr; }
    unsigned* Component() const { return component_; }

    TALVEK_COLUMN_ACCESSORS(uint32_t, Enabled, enabled_)
    // 1 ready, 0 spent, 2 waiting for its delay.
    int32_t State() const { return system_->state_[*component_]; }

private:
    CombatTriggerSystem* system_ = nullptr;
    unsigned* component_ = nullptr;
};

}  // namespace Quillmoor
