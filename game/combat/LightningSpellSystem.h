// The entity system of component type "LightningSpell": the visible strike of the player's
// lightning spell (the damage is the spell event's). A "Lightning" entity stands at the
// ground point for about a second: its main bolt (child 0) rises jagged over the point, the
// extra bolts (children 2 on) follow its path, the flash (child 1) flickers, a burst of
// "LightningStrip" sparks flies out, and then everything goes. One five-step track, shared by
// every component, times it (phase 3). Update thread only; the hooks run where the world adds
// components.
#pragma once

#include <cstdint>
#include <vector>

#include "engine/foundation/math/Vector3.h"
#include "engine/world/EntitySystem.h"
#include "game/framework/GameComponentTypes.h"
#include "game/presentation/LightningSystem.h"
#include "game/presentation/PointLightSystem.h"

namespace Quillmoor {

class LightningSpellSystem : public Talvek::EntitySystem {
public:
    static constexpr unsigned Id = ComponentTypeId::LightningSpell;
    static constexpr float RISE = 5.0f;          // height between the main bolt's points
    static constexpr float SCATTER = 1.5f;       // sideways reach of its inner points
    static constexpr float EXTRA_THICKNESS = 0.25f;
    static constexpr float SPREAD = 0.8f;        // how far the sparks fly out

    using Operation = void (LightningSpellSystem::*)(unsigned index, float t);
    struct Step {
        float start;
        float duration;
        bool continuous;
        Operation operation;
    };

    static inline const float defaultZero_ = 0.0f;
    static inline const uint32_t defaultStep_ = 0;

    static EntitySystem* Create();

    unsigned SystemId() const override { return Id; }
    [[nodiscard]] bool Init() override;
    // Registers the update and builds the track, sorted by start.
    bool PostInit() override;
    void Deinit() override;
    // The children by role: main bolt, flash, then the extra bolts.
    void AwakeComponent(unsigned* component) override;

    void Update(float dt);

    // The track's operations (t: the step's progress).
    void Strike(unsigned index, float t);
    void FadeBolts(unsigned index, float t);
    void SpawnStrips(unsigned index, float t);
    void SpreadStrips(unsigned index, float t);
    void Finish(unsigned index, float t);

    const std::vector<Step>& Track() const { return track_; }
    const std::vector<LightningHandle>& Strips(unsigned index) const { return strips_[index]; }
    const std::vector<std::vector<Talvek::Vector3>>& StripShapes(unsigned index) const { return stripShapes_[index]; }
    const std::vector<float>& BoltThickness(unsigned index) const { return boltThickness_[index]; }

private:
    std::vector<float> elapsed_;
    std::vector<LightningHandle> mainBolt_;
    std::vector<PointLightHandle> flash_;
    std::vector<std::vector<LightningHandle>> extraBolts_;
    std::vector<std::vector<LightningHandle>> strips_;
    std::vector<std::vector<std::vector<Talvek::Vector3>>> stripShapes_;
    std::vector<uint32_t> nextStep_;
    std::vector<std::vector<float>> boltThickness_;

    std::vector<Step> track_;
    // Kept from call to call, so the steps allocate nothing once grown.
    std::vector<Talvek::Vector3> points_;
    std::vector<float> values_;
    std::vector<char> packed_;
};

}  // namespace Quillmoor
