// The entity system of component type "PillarBridge": a pillar the player topples into a
// bridge. An entangle hit roots it (an "EntanglingRoots" entity, for "EntangleDuration"); a
// slash while rooted that starts near the pillar and ends near "TargetPos" fires its trigger
// list, plays "Creak" and starts the fall, slow at first, to "TargetRotation" over
// "EntangleDuration", shaking the "Camera" lightly; at the end "Collapse" plays, child 0's
// particles burst and the camera shakes harder. Any other hit
// stands it up (a fall stops where it is). The spells reach it through its Combat component's
// hit listeners; scripts ask "PillarBridgeIsEntangled".
// Threads: the update thread (update, hits, native); loading at the frame seam. Nothing locks.
#pragma once

#include <cstdint>
#include <deque>
#include <vector>

#include "engine/audio/SoundEmitterSystem.h"
#include "engine/foundation/math/Vector3.h"
#include "engine/particles/ParticleSystemSystem.h"
#include "engine/world/EntitySystem.h"
#include "engine/world/TransformSystem.h"
#include "game/combat/CombatSystem.h"
#include "game/framework/GameComponentTypes.h"
#include "game/triggers/TriggerListSystem.h"
#include "script/squirrel.h"

namespace Quillmoor {

class PillarBridgeSystem : public Talvek::EntitySystem {
public:
    static constexpr unsigned Id = ComponentTypeId::PillarBridge;
    static constexpr unsigned CollapseParticles = 100;
    static constexpr float RootsScale = 1.25f;
    // The fall shakes the entity named "Camera" lightly for its whole length, and harder at
    // the crash.
    static constexpr const char* CameraName = "Camera";
    static constexpr float FallShakeMagnitude = 0.01f;
    static constexpr float CollapseShakeMagnitude = 0.055f;
    static constexpr float CollapseShakeTime = 0.75f;

    enum State : uint32_t { Standing = 0, Entangled = 1, Falling = 2, Fallen = 3 };

    struct HitListener {
        PillarBridgeSystem* system;
        unsigned* component;
    };

    static inline const float defaultEntangleDuration_ = 0.0f;
    static inline const Talvek::Vector3 defaultZero_{0, 0, 0};

    static EntitySystem* Create();

    unsigned SystemId() const override { return Id; }
    [[nodiscard]] bool Init() override;
    [[nodiscard]] bool PostInit() override;
    // Takes its handles and its rotation as the standing one, and listens on its Combat
    // component (a pillar without one never falls; without a Transform it is logged and skipped).
    void AwakeComponent(unsigned* component) override;
    // Cuts its hit listener off first, so that a later hit reaches nothing.
    void DeinitComponent(unsigned* component) override;

    // Phase 2: the entangle window, the fall, the fallen frame.
    void Update(float dt);

    uint32_t StateOf(unsigned index) const { return state_[index]; }

    // "PillarBridgeIsEntangled"(id): the state as an integer; no value on another count, a
    // non-number or an id without a pillar.
    static SQInteger IsEntangledNative(HSQUIRRELVM vm);

private:
    static void onHit_(void* listener, void* event);
    void hit_(unsigned i, const void* event);
    void entangle_(unsigned i);
    void shakeCamera_(float magnitude, float duration);

    std::vector<float> entangleDuration_;
    std::vector<Talvek::Vector3> targetPos_;
    std::vector<Talvek::Vector3> targetRotation_;
    std::vector<uint32_t> state_;
    std::vector<float> timer_;
    std::vector<Talvek::Vector3> startRotation_;
    std::vector<CombatHandle> combat_;
    std::vector<TriggerListHandle> triggerList_;
    std::vector<Talvek::TransformHandle> transform_;
    std::vector<Talvek::SoundEmitterHandle> emitter_;
    std::vector<Talvek::ParticleSystemHandle> particles_;
    std::vector<HitListener*> listener_;
    // The records the Combat components' lists point to; they live as long as the system, and
    // one whose component has gone has a null component and is ignored.
    std::deque<HitListener> listenerRecords_;

    static const bool attributesRegistered_;
};

}  // namespace Quillmoor
