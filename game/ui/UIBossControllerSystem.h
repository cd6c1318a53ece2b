// The entity system of component type "UIBossController": a boss's name banner, shown by the
// script native "BossIntro" (fade time, hold time, picture name): it fades in rising into
// place, stands for the hold time and fades out. Update in phase 2.
// Threads: the update thread; nothing locks.
#pragma once

#include <vector>

#include "game/framework/GameComponentTypes.h"
#include "game/ui/UIPictureSlotSystem.h"

namespace Quillmoor {

class UIBossControllerSystem : public UIPictureSlotSystem {
public:
    static constexpr unsigned Id = ComponentTypeId::UIBossController;
    static inline const float defaultHoldTime_ = 1.0f;

    static EntitySystem* Create();

    unsigned SystemId() const override { return Id; }
    [[nodiscard]] bool Init() override;
    [[nodiscard]] bool PostInit() override;

    // Phase 2: fade in, stand, fade out.
    void Update(float dt);

    // Shows the picture in slot 0 from the start: fade in, hold, fade out.
    void Intro(const Talvek::EntityHandle& picture, float fadeTime, float holdTime);

private:
    void initSlot_(unsigned i) override { holdTimer_[i] = holdTime_[i]; }

    std::vector<float> holdTime_;
    std::vector<float> holdTimer_;
};

}  // namespace Quillmoor
