// The entity system of component type "Spike": a one-shot trap made at run time from the
// concept "Spike". It rises "RaiseHeight" out of the ground over "StartTime", strikes once at
// the top ("Activate1" on its emitter; the player within "Radius" takes "Dmg" as a flying
// blow, enemies 20 × "Dmg"), stays "WaitTime", sinks over "EndTime" and destroys its entity.
// Heights follow the tile map's ground under it.
// Threads: the update thread; loading at the frame seam; the destruction is queued. Nothing locks.
#pragma once

#include <cstdint>
#include <vector>

#include "engine/world/EntitySystem.h"
#include "engine/world/TransformSystem.h"
#include "game/framework/GameComponentTypes.h"

namespace Quillmoor {

class SpikeSystem : public Talvek::EntitySystem {
public:
    static constexpr unsigned Id = ComponentTypeId::Spike;
    static constexpr float EnemyDamageFactor = 20.0f;

    enum Phase : uint8_t { Rising = 0, Up = 1, Sinking = 2 };

    static inline const float defaultZero_ = 0.0f;

    static EntitySystem* Create();

    unsigned SystemId() const override { return Id; }
    [[nodiscard]] bool Init() override;
    [[nodiscard]] bool PostInit() override;
    // Takes the transform; a spike without one is logged and skipped.
    void InitComponent(unsigned* component) override;

    // Phase 2: rise, strike, wait, sink, destroy.
    void Update(float dt);

    uint8_t PhaseOf(unsigned index) const { return phase_[index]; }

private:
    void strike_(unsigned i, float x, float z);

    std::vector<float> startTime_;
    std::vector<float> waitTime_;
    std::vector<float> endTime_;
    std::vector<float> raiseHeight_;
    std::vector<float> damage_;
    std::vector<float> radius_;
    std::vector<Talvek::TransformHandle> transform_;
    std::vector<float> timer_;
    std::vector<uint8_t> phase_;
    std::vector<uint32_t> destroyed_;

    static const bool attributesRegistered_;
};

}  // namespace Quillmoor
