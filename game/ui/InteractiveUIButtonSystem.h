// The entity system of component type "InteractiveUIButton": turns a sprite with a UIButton
// into a menu button. It owns the UIButton's six event slots and gives each event a look
// (normal, highlighted and pressed materials appended to the entity's sprite), the button
// sounds "ButtonRollOver" and "ButtonTrigger" of the world's "ButtonSFXEmitter", and a list of
// listeners, called in the order added, so any number of screens can react to one button.
// No update of its own: everything runs inside the UIButton system's update.
// Threads: the update thread; InitComponent at the handshake while it waits.
#pragma once

#include <memory>
#include <vector>

#include "engine/foundation/templates/DelegateEx.h"
#include "engine/graphics/ui/SpriteSystem.h"
#include "engine/graphics/ui/UIButtonSystem.h"
#include "engine/world/EntitySystem.h"
#include "game/framework/GameComponentTypes.h"

namespace Quillmoor {

class InteractiveUIButtonSystem : public Talvek::EntitySystem {
public:
    static constexpr unsigned Id = ComponentTypeId::InteractiveUIButton;
    static inline const Talvek::FixedString defaultText_{};
    using Listener = Talvek::DelegateEx<Talvek::DelegateParameter&, void>;
    enum Event : unsigned { RollOver, Hover, Trigger, Press, Release, RollOut, EventCount };

    static EntitySystem* Create();

    unsigned SystemId() const override { return Id; }
    [[nodiscard]] bool Init() override;
    // Takes the entity's sprite and UIButton, appends the materials (normal, highlighted and,
    // when its path is longer than one character, pressed) and takes the UIButton's events.
    void InitComponent(unsigned* component) override;

private:
    friend class InteractiveUIButtonHandle;
    struct Binding {
        InteractiveUIButtonSystem* system;
        unsigned* component;
    };

    // The handler of one event: look, sound, then the listeners with this component's index.
    template <Event E>
    static void handle_(void* object, Talvek::DelegateParameter& parameter);
    void playSound_(const char* sound) const;

    std::vector<FixedString> rollOverMaterial_;
    std::vector<FixedString> pressedMaterial_;
    std::vector<FixedString> rollOutMaterial_;
    std::vector<Talvek::SpriteHandle> sprite_;
    std::vector<Talvek::UIButtonHandle> button_;
    std::vector<std::vector<Listener>> listeners_[EventCount];
    // Per component index: what the UIButton's delegates are bound to.
    std::vector<std::unique_ptr<Binding>> bindings_;

    static const bool attributesRegistered_;
};

// An "InteractiveUIButton" component: the system and the component's stable index pointer.
class InteractiveUIButtonHandle {
public:
    using SystemType = InteractiveUIButtonSystem;
    using Listener = InteractiveUIButtonSystem::Listener;

    InteractiveUIButtonHandle() = default;
    InteractiveUIButtonHandle(InteractiveUIButtonSystem* system, unsigned* component)
        : system_(system), component_(component) {}

    bool Exists() const { return system_ != nullptr && component_ != nullptr; }
    unsigned* Component() const { return component_; }

    // Switches the entity's UIButton (a disabled one raises nothing and forgets the cursor).
    void Enabled(bool enabled) const;
    bool Enabled() const;
    // Each appends the listener to that event's list.
    void AddRollOverListener(const Listener& l) const { add_(InteractiveUIButtonSystem::RollOver, l); }
    void AddHoverListener(const Listener& l) const { add_(InteractiveUIButtonSystem::Hover, l); }
    void AddTriggerListener(const Listener& l) const { add_(InteractiveUIButtonSystem::Trigger, l); }
    void AddPressListener(const Listener& l) const { add_(InteractiveUIButtonSystem::Press, l); }
    void AddReleaseListener(const Listener& l) const { add_(InteractiveUIButtonSystem::Release, l); }
    void AddRollOutListener(const Listener& l) const { add_(InteractiveUIButtonSystem::RollOut, l); }
    const Talvek::SpriteHandle& Sprite() const { return system_->sprite_[*component_]; }

private:
    void add_(unsigned event, const Listener& listener) const {
        system_->listeners_[event][*component_].push_back(listener);
    }

    InteractiveUIButtonSystem* system_ = nullptr;
    unsigned* component_ = nullptr;
};

}  // namespace Quillmoor
