// The entity system of component type "UISlider": a knob the player drags sideways between
// its left limit (where the world data places it) and "RightLimit"; its place along that
// span is a value from 0 to 1. It moves the knob only from its own button's trigger (grab)
// and press (drag) events. A span of zero reads as 0.
// Threads: the update thread (inside the UIButton system's update); AwakeComponent at the
// handshake while it waits.
#pragma once

#include <vector>

#include "engine/foundation/math/Vector3.h"
#include "engine/graphics/ui/UIResizeSystem.h"
#include "engine/world/EntitySystem.h"
#include "game/framework/GameComponentTypes.h"
#include "game/ui/InteractiveUIButtonSystem.h"

namespace Quillmoor {

class UISliderSystem : public Talvek::EntitySystem {
public:
    static constexpr unsigned Id = ComponentTypeId::UISlider;
    static inline const float defaultRightLimit_ = 1.0f;
    static inline const float defaultLeftLimit_ = 1.0f;

    static EntitySystem* Create();
    unsigned SystemId() const override { return Id; }
    [[nodiscard]] bool Init() override;
    // Takes the knob's button and UI-resize, listens to its grab and drag, and takes the
    // knob's x as the left limit.
    void AwakeComponent(unsigned* component) override;

private:
    friend class UISliderHandle;
    struct Binding {
        UISliderSystem* system;
        unsigned* component;
    };
    static void grab_(void* object, Talvek::DelegateParameter&);
    static void drag_(void* object, Talvek::DelegateParameter&);

    std::vector<float> rightLimit_;
    std::vector<float> leftLimit_;
    std::vector<Talvek::Vector3> grabOffset_;
    std::vector<InteractiveUIButtonHandle> button_;
    std::vector<Talvek::UIResizeHandle> resize_;
    std::vector<std::unique_ptr<Binding>> bindings_;

    static const bool attributesRegistered_;
};

// A "UISlider" component: the system and the component's stable index pointer.
class UISliderHandle {
public:
    using SystemType = UISliderSystem;

    UISliderHandle() = default;
    UISliderHandle(UISliderSystem* system, unsigned* component) : system_(system), component_(component) {}

    bool Exists() const { return system_ != nullptr && component_ != nullptr; }
    unsigned* Component() const { return component_; }

    // v clamped to 0..1 places the knob along the span (y and depth kept).
    void Value(float v) const;
    // (knob x - left) / (right - left), not clamped; 0 over a span of zero.
    float Value() const;
    TALVEK_COLUMN_ACCESSORS(float, LeftLimit, leftLimit_)
    TALVEK_COLUMN_ACCESSORS(float, RightLimit, rightLimit_)

private:
    UISliderSystem* system_ = nullptr;
    unsigned* component_ = nullptr;
};

}  // namespace Quillmoor
