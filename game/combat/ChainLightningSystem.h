// The entity system of component type "ChainLightning": one arc of chain lightning. The
// bolt grows from the entity's position to its target at "Speed", strikes it with a chain
// lightning event, bursts sparks and flashes there, holds for half a second, shrinks into
// the target and removes its entity. The slash makes these entities from the concept
// "ChainLightning" with the start and "TargetEntityIndex". Children are found by component:
// bolts (Lightning), the sparks (ParticleSystem), the flash (PointLight). Update thread only;
// the hooks run where the world adds components.
#pragma once

#include <cstdint>
#include <vector>

#include "engine/audio/SoundEmitterSystem.h"
#include "engine/foundation/math/Vector3.h"
#include "engine/particles/ParticleSystemSystem.h"
#include "engine/world/EntitySystem.h"
#include "game/framework/GameComponentTypes.h"
#include "game/presentation/LightningSystem.h"
#include "game/presentation/PointLightSystem.h"

namespace Quillmoor {

class ChainLightningSystem : public Talvek::EntitySystem {
public:
    static constexpr unsigned Id = ComponentTypeId::ChainLightning;
    enum State : int32_t { Travelling = 0, Striking = 1, Shrinking = 2 };
    static constexpr uint32_t STRIKE_FACTIONS = 14;   // enemies, neutrals, switches
    static constexpr float STRIKE_DAMAGE = 50.0f;
    static constexpr float SHOCK_TIME = 2.5f;
    static constexpr unsigned SPARKS = 20;
    static constexpr unsigned BOLT_POINTS = 5;

    static inline const float defaultSpeed_ = 10.0f;
    static inline const float defaultThreshold_ = 0.01f;
    static inline const uint32_t defaultTarget_ = 0xFFFFFFFFu;
    static inline const float defaultHalf_ = 0.5f;
    static inline const float defaultZero_ = 0.0f;
    static inline const int32_t defaultState_ = Travelling;
    static inline const Talvek::Vector3 defaultVector_{0, 0, 0};
    static inline const int32_t defaultSparkDelay_ = 2;
    static inline const uint32_t defaultNo_ = 0;

    static EntitySystem* Create();

    unsigned SystemId() const override { return Id; }
    [[nodiscard]] bool Init() override;
    bool PostInit() override;
    // Finds the target (none: the row stays idle), its height, the sound, the start and the
    // children by their components.
    void AwakeComponent(unsigned* component) override;

    void Update(float dt);

    int32_t State(unsigned index) const { return state_[index]; }
    const Talvek::Vector3& Tip(unsigned index) const { return tip_[index]; }
    int32_t SparkDelay(unsigned index) const { return sparkDelay_[index]; }

private:
    void travel_(unsigned index, float dt);
    void holdStrike_(unsigned index, float dt);
    void shrink_(unsigned index, float dt);
    void strike_(unsigned index);
    // Every bolt along the straight line from a to b, in five points.
    void aim_(unsigned index, const Talvek::Vector3& a, const Talvek::Vector3& b);

    std::vector<float> speed_;
    std::vector<float> arriveThreshold_;
    std::vector<uint32_t> targetIndex_;
    std::vector<float> holdTime_;
    std::vector<float> strikeTime_;
    std::vector<int32_t> state_;
    std::vector<Talvek::Vector3> start_;
    std::vector<Talvek::Vector3> tip_;
    std::vector<Talvek::Vector3> strikePoint_;
    std::vector<float> targetHeight_;
    std::vector<Talvek::EntityHandle> target_;
    std::vector<std::vector<LightningHandle>> bolts_;
    std::vector<Talvek::ParticleSystemHandle> sparks_;
    std::vector<int32_t> sparkDelay_;
    std::vector<PointLightHandle> flash_;
    std::vector<float> flashTime_;
    std::vector<float> flashDuration_;
    std::vector<Talvek::SoundEmitterHandle> sound_;
    std::vector<uint32_t> zapPlayed_;

    std::vector<Talvek::Vector3> line_;   // scratch for the bolts' points

    static const bool attributesRegistered_;
};

}  // namespace Quillmoor
