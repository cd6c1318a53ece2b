// The entity system of component type "SwampQueenSpike": a spike of the swamp queen's spike
// attack waits "Delay" seconds, plays "Spike1", thrusts its model (child 0) up from 1 unit
// below in 0.1 s, strikes a circle of 0.15 at the player's side for "Damage", stays up 1 s,
// sinks 1 unit in 2 s and removes its entity. A strike that reaches the player cuts the
// queen's spike attack short (her state timer becomes 5). Each phase starts its timer from 0.
// Threads: the update (phase 3) on the update thread; the hooks where the world runs them.
#pragma once

#include <cstdint>
#include <vector>

#include "engine/audio/SoundEmitterSystem.h"
#include "engine/world/EntitySystem.h"
#include "engine/world/TransformSystem.h"
#include "game/enemies/SwampSupport.h"
#include "game/framework/GameComponentTypes.h"

namespace Quillmoor {

class SwampQueenSpikeSystem : public Talvek::EntitySystem {
public:
    static constexpr unsigned Id = ComponentTypeId::SwampQueenSpike;
    static constexpr float RISE_TIME = 0.1f;
    static constexpr float UP_TIME = 1.0f;
    static constexpr float SINK_RATE = 0.5f;   // of the way per second
    static constexpr float RADIUS = 0.15f;
    static constexpr float QUEEN_TIMER_ON_HIT = 5.0f;

    enum : int32_t { Waiting = 0, Rising = 1, Up = 2, Sinking = 3 };

    static inline const float defaultZero_ = 0.0f;
    static inline const float defaultDelay_ = 0.1f;
    static inline const float defaultDamage_ = 20.0f;
    static inline const int32_t defaultPhase_ = Waiting;

    static EntitySystem* Create();

    unsigned SystemId() const override { return Id; }
    [[nodiscard]] bool Init() override;
    // Registers the update in phase 3.
    bool PostInit() override;
    // Keeps the entity's sound emitter and child 0's transform; turns child 0 to a random yaw.
    void AwakeComponent(unsigned* component) override;

    // Phase 3: every active spike's phase.
    void Update(float dt);

    int32_t Phase(unsigned index) const { return phase_[index]; }

private:
    void strike_(unsigned i);

    Swamp::GapLog gaps_;
    std::vector<Talvek::TransformHandle> spike_;
    std::vector<float> timer_;
    std::vector<float> delay_;
    std::vector<float> damage_;
    std::vector<int32_t> phase_;
    std::vector<Talvek::SoundEmitterHandle> soundEmitter_;

    static const bool attributesRegistered_;
};

}  // namespace Quillmoor
