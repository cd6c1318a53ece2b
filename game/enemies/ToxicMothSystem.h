// The entity system of component type "ToxicMoth": the swamp queen's flocking moths. Each moth
// flashes white when struck, flaps audibly ("Flap1" to "Flap3", 1.5 to 2.5 s apart), starts to
// swell when it comes within 0.5 of the player and explodes a second later, or at once when
// its health drops to 0. The explosion zeroes its health, hides its model, bursts the arena's
// explosion effect, plays "Explode" and strikes a circle of 0.5 at the player's side; the
// Combat system's death handling removes the moth. A swelling moth stops flocking in place
// ("Enable" 0), without the glide home that switching its flock off would start.
// Threads: the update (phase 2) on the update thread; the hooks where the world runs them.
#pragma once

#include <cstdint>
#include <vector>

#include "engine/audio/SoundEmitterSystem.h"
#include "engine/foundation/math/Vector3.h"
#include "engine/world/EntitySystem.h"
#include "engine/world/TransformSystem.h"
#include "game/combat/CombatSystem.h"
#include "game/enemies/SwampSupport.h"
#include "game/framework/GameComponentTypes.h"

namespace Quillmoor {

class ToxicMothSystem : public Talvek::EntitySystem {
public:
    static constexpr unsigned Id = ComponentTypeId::ToxicMoth;
    static constexpr float SWELL_DISTANCE_SQUARED = 0.25f;
    static constexpr float SWELL_TIME = 1.0f;
    static constexpr float SWOLLEN_FACTOR = 1.5f;
    static constexpr float FLASH_TIME = 0.2f;
    static constexpr float DAMAGE = 20.0f;
    static constexpr float RADIUS = 0.5f;

    static inline const uint32_t defaultFlag_ = 0;
    static inline const float defaultZero_ = 0.0f;
    static inline const float defaultFlapInterval_ = 1.5f;
    static inline const Talvek::Vector3 defaultScale_{1, 1, 1};

    static EntitySystem* Create();

    unsigned SystemId() const override { return Id; }
    [[nodiscard]] bool Init() override;
    // Registers the update in phase 2.
    bool PostInit() override;
    // Keeps the Combat component, transform and sound emitter; records the scales.
    void AwakeComponent(unsigned* component) override;

    // Phase 2: flash, flap, swell and explosion of every active moth.
    void Update(float dt);

    bool Swelling(unsigned index) const { return swelling_[index] != 0; }
    bool Exploded(unsigned index) const { return exploded_[index] != 0; }
    float SwellTime(unsigned index) const { return swellTime_[index]; }

private:
    void startSwelling_(unsigned i, float swellTime);
    void explode_(unsigned i);

    Swamp::GapLog gaps_;
    std::vector<Talvek::TransformHandle> transform_;
    std::vector<CombatHandle> combat_;
    std::vector<uint32_t> exploded_;
    std::vector<uint32_t> swelling_;
    std::vector<float> swellTime_;
    std::vector<Talvek::Vector3> baseScale_;
    std::vector<Talvek::Vector3> swollenScale_;
    std::vector<Talvek::SoundEmitterHandle> soundEmitter_;
    std::vector<float> flapTimer_;
    std::vector<float> flapInterval_;
};

}  // namespace Quillmoor
