/*
 * Turns mouse movement over a knob into a sideways position between two limits, and converts that
 * position to and from a fraction. Awakening a component connects the knob's button to two static
 * callbacks through a heap-allocated binding. The trigger callback stores the distance between
 * knob and mouse, and the press callback relies on it, so a grab must come before a drag. The
 * handle reads and writes the same knob position, so no separate value is stored.
 */
#include "game/ui/UISliderSystem.h"

#include <algorithm>

#include "engine/foundation/os/Mouse.h"
#include "engine/world/GameFactory.h"

using Talvek::Vector3;

namespace Quillmoor {

namespace {
const Talvek::SystemRegistrar registrar(UISliderSystem::Id, &UISliderSystem::Create);
}  // namespace

const bool UISliderSystem::attributesRegistered_ = [] {
    using S = UISliderSystem;
    // Only the right limit comes from the world data; the left one is taken from the knob's
    // position on awakening.
    RegisterAttribute<S, float, &S::rightLimit_, &defaultRightLimit_>("RightLimit");
    return true;
}();

Talvek::EntitySystem* UISliderSystem::Create() { return new UISliderSystem; }

bool UISliderSystem::Init() {
    RegisterColumn<&defaultRightLimit_>(rightLimit_);
    RegisterColumn<&defaultLeftLimit_>(leftLimit_);
    RegisterColumn<nullptr>(grabOffset_);
    RegisterColumn<nullptr>(button_);
    RegisterColumn<nullptr>(resize_);
    return PostInit();
}

// The knob's own button event reaches its slider through the binding, not by searching the
// sliders for the button's index.
void UISliderSystem::AwakeComponent(unsigned* component) {
    const unsigned i = *component;
    const Talvek::EntityHandle entity = ComponentEntity(i);
    button_[i] = InteractiveUIButtonHandle();
    resize_[i] = Talvek::UIResizeHandle();
    button_[i] = entity.Get<InteractiveUIButtonHandle>();
    resize_[i] = entity.Get<Talvek::UIResizeHandle>();
    if (!resize_[i].Exists()) {
        return;
    }
    // Read before the button check, so a knob without a button still has a valid span for the
    // handle's Value.
    leftLimit_[i] = resize_[i].Position().x;
    if (!button_[i].Exists()) {
        return;
    }
    if (bindings_.size() <= i) {
        bindings_.resize(i + 1);
    }
    // The listeners keep this raw address, so the binding lives on the heap, where growing the
    // vector does not move it. It holds the component pointer, and the callbacks read the index
    // through it at each event.
    bindings_[i] = std::make_unique<Binding>(Binding{this, component});
    using Listener = InteractiveUIButtonHandle::Listener;
    button_[i].AddTriggerListener(Listener(bindings_[i].get(), &grab_));
    button_[i].AddPressListener(Listener(bindings_[i].get(), &drag_));
}

void UISliderSystem::grab_(void* object, Talvek::DelegateParameter&) {
    const Binding* b = static_cast<const Binding*>(object);
    const unsigned i = *b->component;
    const Talvek::Vector2 mouse = Talvek::MouseBase::GetMouseNormalizedPosition(0);
    const Vector3 knob = b->system->resize_[i].Position();
    // Keeping the offset stops the knob from jumping to the mouse: knob x 0.30 grabbed at mouse x
    // 0.25 stores 0.05, and a mouse at 0.50 then puts the knob at 0.55.
    b->system->grabOffset_[i] = knob - Vector3(mouse.x, mouse.y, knob.z);
}

void UISliderSystem::drag_(void* object, Talvek::DelegateParameter&) {
    const Binding* b = static_cast<const Binding*>(object);
    UISliderSystem& s = *b->system;
    const unsigned i = *b->component;
    const Talvek::Vector2 mouse = Talvek::MouseBase::GetMouseNormalizedPosition(0);
    float x = s.grabOffset_[i].x + mouse.x;
    if (x > s.rightLimit_[i]) {
        x = s.rightLimit_[i];
    } else if (x < s.leftLimit_[i]) {
        x = s.leftLimit_[i];
    }
    Vector3 knob = s.resize_[i].Position();
    knob.x = x;
    s.resize_[i].Position(knob);
}

void UISliderHandle::Value(float v) const {
    Talvek::UIResizeHandle& resize = system_->resize_[*component_];
    if (!resize.Exists()) {
        return;
    }
    v = std::clamp(v, 0.0f, 1.0f);
    Vector3 knob = resize.Position();
    // With limits -0.4 and 0.6, a v of 0.25 puts the knob at -0.15, and the getter turns that back
    // into 0.25.
    knob.x = LeftLimit() + (RightLimit() - LeftLimit()) * v;
    resize.Position(knob);
}

float UISliderHandle::Value() const {
    const Talvek::UIResizeHandle& resize = system_->resize_[*component_];
    const float span = RightLimit() - LeftLimit();
    if (!resize.Exists() || span == 0.0f) {
        return 0.0f;
    }
    return (resize.Position().x - LeftLimit()) / span;
}

}  // namespace Quillmoor
