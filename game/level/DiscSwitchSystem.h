// The entity system of component type "DiscSwitch": a disc of two rings on a base (children
// 0 and 1; child 3 carries its particles) that starts with the rings turned away, 315° and
// 135° about Y. Scripts turn them back ("TriggerRingOnDisc" → HitRing), one at a time, the
// inner first, each over 5 s with a cubic ease; when both rest the disc comes alive: its
// particles start and its CombatTrigger is enabled. The level signal reaching a live disc
// whose trigger is enabled switches it off for good at the next update (particles and
// trigger off, and the lightning hint icon of "DiscLightningHint" hidden).
// Threads: the update thread (update, signal, handle); loading at the frame seam. Nothing locks.
#pragma once

#include <cstdint>
#include <vector>

#include "engine/particles/ParticleSystemSystem.h"
#include "engine/world/EntitySystem.h"
#include "engine/world/TransformSystem.h"
#include "game/framework/GameComponentTypes.h"
#include "game/triggers/CombatTriggerSystem.h"
#include "game/ui/UIOverlayInteractIconSystem.h"

namespace Quillmoor {

class DiscSwitchSystem : public Talvek::EntitySystem {
public:
    static constexpr unsigned Id = ComponentTypeId::DiscSwitch;
    // Seconds a ring takes to turn back.
    static constexpr float RingTurnTime = 5.0f;
    static constexpr float InnerStartAngle = 315.0f;
    static constexpr float OuterStartAngle = 135.0f;
    // The entity whose overlay icon hints at the lightning that switches the disc off.
    static constexpr const char* LightningHintName = "DiscLightningHint";

    enum RingState : uint8_t { Idle = 0, Turning = 1, AtRest = 2 };
    enum DiscState : uint8_t { RingsNotDone = 0, RingsDone = 1, Live = 2, OffRequested = 3, Off = 4 };

    static inline const uint8_t defaultRingState_ = Idle;

    static EntitySystem* Create();

    unsigned SystemId() const override { return Id; }
    [[nodiscard]] bool Init() override;
    [[nodiscard]] bool PostInit() override;
    // Takes the rings (children 0 and 1, only those below the child count), the particles of
    // child 3, the combat trigger and the hint icon of "DiscLightningHint" (when there is
    // one), and turns the rings to their start angles.
    void AwakeComponent(unsigned* component) override;
    // The level signal: a live disc whose combat trigger is enabled is switched off next update.
    void TriggerComponent(unsigned* component) override;

    // Phase 3: the turning ring, the disc coming alive, the switch-off.
    void Update(float dt);

    uint8_t Disc(unsigned index) const { return discState_[index]; }

private:
    friend class DiscSwitchHandle;

    // One frame of a ring's turn; true when it has just come to rest.
    bool turn_(unsigned i, Talvek::TransformHandle& ring, float startAngle, float dt);
    void enableParticles_(unsigned i, bool on);

    std::vector<uint8_t> innerRing_;
    std::vector<uint8_t> outerRing_;
    std::vector<uint8_t> discState_;
    std::vector<float> turnDuration_;
    std::vector<float> turnTimer_;
    std::vector<Talvek::TransformHandle> innerTransform_;
    std::vector<Talvek::TransformHandle> outerTransform_;
    std::vector<Talvek::ParticleSystemHandle> particles_;
    std::vector<CombatTriggerHandle> combatTrigger_;
    std::vector<UIOverlayInteractIconHandle> hint_;

    static const bool attributesRegistered_;
};

// A "DiscSwitch" component: the system and the component's stable index pointer.
class DiscSwitchHandle {
public:
    using SystemType = DiscSwitchSystem;

    DiscSwitchHandle() = default;
    DiscSwitchHandle(DiscSwitchSystem* system, unsigned* component) : system_(system), component_(component) {}

    bool Exists() const { return system_ != nullptr; }
    unsigned* Component() const { return component_; }

    // Sets ring 1 (inner) or 2 (outer) turning (a ring at rest turns once more while the disc
    // is not done); any other number changes nothing. Returns the seconds a turn takes.
    float HitRing(int ring) const;

private:
    DiscSwitchSystem* system_ = nullptr;
    unsigned* component_ = nullptr;
};

}  // namespace Quillmoor
