// The entity system of component type "LuminanceFader": fades the "Modifier" colour of the
// LuminanceControl on the same entity linearly from "InitialModifier" to "TargetModifier" over
// "FadeDuration" seconds; scripts start a fade with "FadeLuminance". The fade ends in the
// first frame whose ratio passes 1 (writing the target again); a duration of 0 or below writes
// the target at the first frame with time in it. Update thread (the hooks where the world
// runs them).
#pragma once

#include <cstdint>
#include <vector>

#include "engine/foundation/math/Color.h"
#include "engine/world/EntitySystem.h"
#include "game/framework/GameComponentTypes.h"
#include "game/presentation/LuminanceControlSystem.h"
#include "script/squirrel.h"

namespace Quillmoor {

class LuminanceFaderSystem : public Talvek::EntitySystem {
public:
    static constexpr unsigned Id = ComponentTypeId::LuminanceFader;

    static inline const Talvek::Color defaultModifier_{1, 1, 1, 1};
    static inline const float defaultFadeDuration_ = 0.0f;
    static inline const uint32_t defaultActive_ = 0;

    static EntitySystem* Create();

    unsigned SystemId() const override { return Id; }
    [[nodiscard]] bool Init() override;
    // Registers the fade in phase 2.
    bool PostInit() override;
    // Keeps the entity's LuminanceControl; without one the fader never writes.
    void AwakeComponent(unsigned* component) override;

    // Phase 2: advances every running fade and writes its colour.
    void Update(float dt);

    // "FadeLuminance"(entity id, duration, r0, g0, b0, r1, g1, b1): starts a fade (alphas 1;
    // missing or non-numeric values read 0) and returns nothing; returns 1 when the entity is
    // not live or has no fader, changing nothing.
    static SQInteger FadeNative(HSQUIRRELVM vm);

private:
    friend class LuminanceFaderHandle;

    std::vector<Talvek::Color> initial_;
    std::vector<Talvek::Color> target_;
    std::vector<float> duration_;
    std::vector<uint32_t> active_;
    std::vector<LuminanceControlHandle> control_;
    std::vector<float> elapsed_;

    static const bool attributesRegistered_;
};

// A LuminanceFader component: the system and the component's stable index pointer.
class LuminanceFaderHandle {
public:
    using SystemType = LuminanceFaderSystem;

    LuminanceFaderHandle() = default;
    LuminanceFaderHandle(LuminanceFaderSystem* system, unsigned* component) : system_(system), component_(component) {}

    bool Exists() const { return system_ != nullptr && component_ != nullptr; }
    // Starts a fade from initial to target over duration seconds.
    void Fade(const Talvek::Color& initial, const Talvek::Color& target, float duration) {
        const unsigned i = *component_;
        system_->initial_[i] = initial;
        system_->target_[i] = target;
        system_->duration_[i] = duration;
        system_->elapsed_[i] = 0.0f;
        system_->active_[i] = 1;
    }
    bool Active() const { return system_->active_[*component_] != 0; }

private:
    LuminanceFaderSystem* system_ = nullptr;
    unsigned* component_ = nullptr;
};

}  // namespace Quillmoor
