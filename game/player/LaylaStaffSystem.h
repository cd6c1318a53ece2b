// The entity system of component type "LaylaStaff": the look of the player's staff. Each child
// with a DissolveEffect is one glow (0 idle, 1 light swing, 2 heavy swing, in child order);
// exactly one is lit, and switching cross-fades them all in 0.33 s from their present values
// and throws one particle from the first child's particle system. The native "LaylaStaffShow"
// shows or hides the staff's models.
// Threads: the update thread (update, handle, native); loading at the frame seam.
#pragma once

#include <cstdint>
#include <vector>

#include "engine/particles/ParticleSystemSystem.h"
#include "engine/world/EntitySystem.h"
#include "game/framework/GameComponentTypes.h"
#include "game/presentation/DissolveEffectSystem.h"
#include "script/squirrel.h"

namespace Quillmoor {

class LaylaStaffSystem : public Talvek::EntitySystem {
public:
    static constexpr unsigned Id = ComponentTypeId::LaylaStaff;
    static constexpr float FadeDuration = 0.33f;

    struct Glow {
        DissolveEffectHandle effect;
        float value = 0.0f;
        float start = 0.0f;   // the value when the running cross-fade began
    };

    static EntitySystem* Create();

    unsigned SystemId() const override { return Id; }
    [[nodiscard]] bool Init() override;
    [[nodiscard]] bool PostInit() override;
    // Collects the glow children (the first one lit) and the first child's particle system.
    void AwakeComponent(unsigned* component) override;

    // Phase 3: every cross-fading staff moves its glows on by dt.
    void Update(float dt);

    // The native: (entity id, visible) shows or hides that staff's models; other argument
    // counts, unknown ids and entities without a staff do nothing. Reports no result.
    static SQInteger LaylaStaffShow(HSQUIRRELVM v);

private:
    friend class LaylaStaffHandle;

    std::vector<std::vector<Glow>> glows_;
    std::vector<Talvek::ParticleSystemHandle> particles_;
    std::vector<int32_t> previousGlow_;
    std::vector<int32_t> glow_;
    std::vector<float> fadeTime_;
};

// A "LaylaStaff" component: the system and the component's stable index pointer.
class LaylaStaffHandle {
public:
    using SystemType = LaylaStaffSystem;

    LaylaStaffHandle() = default;
    LaylaStaffHandle(LaylaStaffSystem* system, unsigned* component) : system_(system), component_(component) {}

    bool Exists() const { return system_ != nullptr; }
    // Lights glow g (an index with no glow child lights none): a change throws one particle;
    // any call restarts the cross-fade from the present values.
    void Glow(int g);
    // Shows or hides the staff's own model and those of its direct children.
    void Show(bool visible);

    int CurrentGlow() const { return system_->glow_[*component_]; }
    const std::vector<LaylaStaffSystem::Glow>& Glows() const { return system_->glows_[*component_]; }

private:
    LaylaStaffSystem* system_ = nullptr;
    unsigned* component_ = nullptr;
};

}  // namespace Quillmoor
