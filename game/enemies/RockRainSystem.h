// The entity system of component type "RockRain": a rock of the swamp queen's rock rain falls
// straight down at 7.5 units per second from where it was made ("Position") until it reaches
// the ground height of its tile-map cell, then hits: sometimes a ring of mana orbs, a circle
// at the player's side, "RockCrack" on child 0's sound emitter, a small shake of the main
// camera, the arena's impact effect, and the rock's removal. Outside the map (negative x or z
// included) the ground is at height 1; without a map rocks hang where they are.
// Threads: the update (phase 3) on the update thread; the hooks where the world runs them.
#pragma once

#include <vector>

#include "engine/audio/SoundEmitterSystem.h"
#include "engine/foundation/math/Vector3.h"
#include "engine/world/EntitySystem.h"
#include "engine/world/TransformSystem.h"
#include "game/enemies/SwampSupport.h"
#include "game/framework/GameComponentTypes.h"

namespace Quillmoor {

class RockRainSystem : public Talvek::EntitySystem {
public:
    static constexpr unsigned Id = ComponentTypeId::RockRain;
    static constexpr float FALL_SPEED = 7.5f;
    static constexpr float OUTSIDE_HEIGHT = 1.0f;
    static constexpr float DAMAGE = 10.0f;
    static constexpr float RADIUS = 0.5f;
    static constexpr float ORB_CHANCE = 0.1f;

    static inline const Talvek::Vector3 defaultPosition_{0, 0, 0};

    static EntitySystem* Create();

    unsigned SystemId() const override { return Id; }
    [[nodiscard]] bool Init() override;
    // Registers the update in phase 3.
    bool PostInit() override;
    // Keeps the transform, turns the rock to random Euler angles, keeps child 0's sound emitter.
    void AwakeComponent(unsigned* component) override;

    // Phase 3: every active rock falls and, on the ground, hits.
    void Update(float dt);

    // The ground height under a point: its cell's height on the loaded map, 1 outside it
    // (negative coordinates included). Only meaningful while a map is loaded.
    static float GroundHeight(const Talvek::Vector3& point);

    const Talvek::Vector3& Position(unsigned index) const { return position_[index]; }

private:
    void impact_(unsigned i);
    void dropOrbs_(const Talvek::Vector3& at);

    Swamp::GapLog gaps_;
    std::vector<Talvek::TransformHandle> transform_;
    std::vector<Talvek::Vector3> position_;
    std::vector<Talvek::SoundEmitterHandle> soundEmitter_;

    static const bool attributesRegistered_;
};

}  // namespace Quillmoor
