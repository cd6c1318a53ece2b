// The entity system of component type "Entangle": the life of a roots entity. Each row times
// its roots through growing (0), holding (1) and releasing (2), shows that state to the
// entity's animation tree as the getter "State", plays "Root" once when the roots first grow,
// releases at once when the held combatant has no health left (or is gone), and at the end
// destroys its entity ("AutoDelete" 1) or hides its model so the roots can be restarted.
// What stops the held enemy acting is its status effect; this system only times and shows
// the roots. Update thread only; the hooks run where the world adds and removes components.
#pragma once

#include <cstdint>
#include <vector>

#include "engine/world/EntitySystem.h"
#include "game/combat/CombatSystem.h"
#include "game/framework/GameComponentTypes.h"

namespace Quillmoor {

class EntangleSystem;

// The object of a row's "State" getter: the component's cell, filled when it starts.
struct EntangleGetterContext {
    unsigned* component = nullptr;
    EntangleSystem* system = nullptr;
};

class EntangleSystem : public Talvek::EntitySystem {
public:
    static constexpr unsigned Id = ComponentTypeId::Entangle;
    enum State : int32_t { Growing = 0, Holding = 1, Releasing = 2 };

    static inline const float defaultZero_ = 0.0f;
    static inline const int32_t defaultState_ = Growing;
    static inline const int32_t defaultEntity_ = -1;
    static inline const uint8_t defaultOne_ = 1;
    static inline const uint8_t defaultAutoDelete_ = 1;

    static EntitySystem* Create();

    unsigned SystemId() const override { return Id; }
    [[nodiscard]] bool Init() override;
    bool PostInit() override;
    // Binds the "State" getter on the entity's tree (none without a tree), finds the held
    // combatant named by "Entity" and keeps the timings for restarts.
    void InitComponent(unsigned* component) override;

    // The handle of an allocated component index.
    class EntangleHandle Handle(unsigned index);

private:
    friend class EntangleHandle;

    void update_(float dt);
    // The roots are done: gone, or hidden until a restart.
    void finish_(unsigned index);
    static void stateGetter_(void* object, unsigned* out);

    Talvek::CellColumn<EntangleGetterContext> getterContext_;
    std::vector<CombatHandle> heldCombatant_;
    std::vector<float> duration_;
    std::vector<float> startTime_;
    std::vector<float> endTime_;
    std::vector<int32_t> state_;
    std::vector<float> holdTime_;
    std::vector<uint8_t> soundPending_;
    std::vector<uint8_t> autoDelete_;
    std::vector<int32_t> entity_;
    std::vector<float> savedStartTime_;
    std::vector<float> savedEndTime_;
    std::vector<float> savedDuration_;

    static const bool attributesRegistered_;
};

// An Entangle component: the system and the component's stable index pointer.
class EntangleHandle {
public:
    using SystemType = EntangleSystem;

    EntangleHandle() = default;
    EntangleHandle(EntangleSystem* system, unsigned* component) : system_(system), component_(component) {}

    bool Exists() const { return system_ != nullptr; }
    unsigned* Component() const { return component_; }

    int32_t State() const { return system_->state_[*component_]; }
    float Duration() const { return system_->duration_[*component_]; }
    float StartTime() const { return system_->startTime_[*component_]; }
    float EndTime() const { return system_->endTime_[*component_]; }
    float HoldTime() const { return system_->holdTime_[*component_]; }
    int32_t Entity() const { return system_->entity_[*component_]; }

    // Starts the roots again from the timings they were made with and shows their model;
    // "Root" is not played again.
    void Restart();
    // Ends the hold at once: releasing from where the release stands, and the held entity's
    // status effect forgets its roots.
    void Release();

private:
    EntangleSystem* system_ = nullptr;
    unsigned* component_ = nullptr;
};

}  // namespace Quillmoor
