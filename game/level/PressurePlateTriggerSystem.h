// The entity system of component type "PressurePlateTrigger": a box on the floor that
// interactors press. Each frame the first interactor (in component order) whose box meets
// the plate's, and whose name is "Target" (or any, when "Target" is empty), presses it: the
// plate settles it onto its centre and fires its own trigger list on each press. The plate's
// LuminanceControl colour fades over 1 s to "IsPressColor" while pressed and back while not.
// The grouper reads the pressed flags. A disabled plate, or one without a list, is inert.
// Each update takes every interactor's box once and tests all plates against those boxes.
// Threads: the update thread; loading at the frame seam. Nothing locks.
#pragma once

#include <cstdint>
#include <vector>

#include "engine/foundation/math/AABB.h"
#include "engine/foundation/math/Color.h"
#include "engine/foundation/math/Vector3.h"
#include "engine/world/EntitySystem.h"
#include "engine/world/TransformSystem.h"
#include "game/framework/GameComponentTypes.h"
#include "game/presentation/LuminanceControlSystem.h"
#include "game/triggers/TriggerListSystem.h"

namespace Quillmoor {

class PressurePlateInteractorSystem;

class PressurePlateTriggerSystem : public Talvek::EntitySystem {
public:
    static constexpr unsigned Id = ComponentTypeId::PressurePlateTrigger;
    static constexpr float FadeTime = 1.0f;

    static inline const Talvek::Vector3 defaultSize_{1, 0.1f, 1};
    static inline const bool defaultEnabled_ = true;
    static inline const FixedString defaultTarget_{};
    static inline const Talvek::Color defaultIsPressColor_{1, 1, 1, 1};

    static EntitySystem* Create();

    unsigned SystemId() const override { return Id; }
    [[nodiscard]] bool Init() override;
    // Registers the update; the interactor system is looked up again on first use.
    [[nodiscard]] bool PostInit() override;
    // Takes the transform, the luminance control (its colour as the rest colour) and the list.
    void AwakeComponent(unsigned* component) override;

    // Phase 3: presses, settles, fires and fades every enabled plate that has a list.
    void Update(float dt);

    bool Pressed(unsigned index) const { return pressed_[index] != 0; }

private:
    friend class PressurePlateTriggerHandle;

    void fade_(unsigned i);
    // Takes this update's box of every interactor, in component order (no plate moves one).
    void gatherInteractors_();

    // An interactor as the plates of one update see it; without a Transform it has no box.
    struct InteractorBox {
        unsigned index;
        bool hasBox;
        Talvek::AABB box;
    };

    std::vector<Talvek::Vector3> size_;
    std::vector<uint32_t> enabled_;
    std::vector<FixedString> target_;
    std::vector<Talvek::Color> isPressColor_;
    std::vector<Talvek::TransformHandle> transform_;
    std::vector<TriggerListHandle> triggerList_;
    std::vector<LuminanceControlHandle> luminance_;
    std::vector<Talvek::Color> restColor_;
    std::vector<uint32_t> pressed_;
    std::vector<uint32_t> wasPressed_;
    std::vector<float> fadeTimer_;
    PressurePlateInteractorSystem* interactors_ = nullptr;
    std::vector<InteractorBox> interactorBoxes_;   // refilled by each update that needs it

    static const bool attributesRegistered_;
};

// A "PressurePlateTrigger" component: the system and the component's stable index pointer.
class PressurePlateTriggerHandle {
public:
    using SystemType = PressurePlateTriggerSystem;

    PressurePlateTriggerHandle() = default;
    PressurePlateTriggerHandle(PressurePlateTriggerSystem* system, unsigned* component)
        : system_(system), component_(component) {}

    bool Exists() const { return system_ != nullptr; }
    unsigned* Component() const { return component_; }

    // An accepted interactor met the plate in its last update.
    bool Pressed() const { return system_->pressed_[*component_] != 0; }
    float FadeTimer() const { return system_->fadeTimer_[*component_]; }

private:
    PressurePlateTriggerSystem* system_ = nullptr;
    unsigned* component_ = nullptr;
};

}  // namespace Quillmoor
