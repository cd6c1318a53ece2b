// The entity system of component type "TimeTrigger": a timer that fires its own entity's
// trigger list when "Time" seconds have run, once, or every "Time" seconds with "Repeat". It
// runs from its awake with "StartAutomatically", otherwise from the first level signal; a
// signal never resets the elapsed time. At most one firing a frame; the overshoot of a frame
// is dropped. A timer without "Repeat" is done for good once it has fired.
// Threads: the update thread (update and signal); loading at the frame seam. Nothing locks.
#pragma once

#include <cstdint>
#include <vector>

#include "engine/world/EntitySystem.h"
#include "game/framework/GameComponentTypes.h"
#include "game/triggers/TriggerListSystem.h"

namespace Quillmoor {

class TimeTriggerSystem : public Talvek::EntitySystem {
public:
    static constexpr unsigned Id = ComponentTypeId::TimeTrigger;

    static inline const float defaultTime_ = 0.0f;
    static inline const bool defaultRepeat_ = false;
    static inline const bool defaultStartAutomatically_ = true;

    static EntitySystem* Create();

    unsigned SystemId() const override { return Id; }
    [[nodiscard]] bool Init() override;
    [[nodiscard]] bool PostInit() override;
    // Running from "StartAutomatically"; takes the entity's trigger list.
    void AwakeComponent(unsigned* component) override;
    // The level signal: sets the timer running (the elapsed time stays).
    void TriggerComponent(unsigned* component) override;

    // Phase 3: every running timer below its time grows by dt, firing when it reaches it.
    void Update(float dt);

    float Elapsed(unsigned index) const { return elapsed_[index]; }
    bool Running(unsigned index) const { return running_[index] != 0; }

private:
    std::vector<float> time_;
    std::vector<uint32_t> repeat_;
    std::vector<uint32_t> startAutomatically_;
    std::vector<TriggerListHandle> triggerList_;
    std::vector<uint32_t> running_;
    std::vector<float> elapsed_;

    static const bool attributesRegistered_;
};

}  // namespace Quillmoor
