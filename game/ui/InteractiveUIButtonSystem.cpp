#include "game/ui/InteractiveUIButtonSystem.h"

#include "engine/audio/SoundEmitterSystem.h"
#include "engine/world/GameFactory.h"
#include "engine/world/World.h"
#include "game/ui/ScreenFamily.h"

namespace Quillmoor {

namespace {
const Talvek::SystemRegistrar buttonRegistrar(InteractiveUIButtonSystem::Id, &InteractiveUIButtonSystem::Create);

// A path of one character or none names no pressed look.
bool hasPressedLook(const Talvek::FixedString& path) { return path.Length() > 1; }
}  // namespace

const bool InteractiveUIButtonSystem::attributesRegistered_ = [] {
    using S = InteractiveUIButtonSystem;
    RegisterAttribute<S, FixedString, &S::rollOverMaterial_, &S::defaultText_>("RollOverMaterial");
    RegisterAttribute<S, FixedString, &S::pressedMaterial_, &S::defaultText_>("PressedMaterial");
    RegisterAttribute<S, FixedString, &S::rollOutMaterial_, &S::defaultText_>("RollOutMaterial");
    return true;
}();

Talvek::EntitySystem* InteractiveUIButtonSystem::Create() { return new InteractiveUIButtonSystem; }

bool InteractiveUIButtonSystem::Init() {
    RegisterColumn<&defaultText_>(rollOverMaterial_);
    RegisterColumn<&defaultText_>(pressedMaterial_);
    RegisterColumn<&defaultText_>(rollOutMaterial_);
    RegisterColumn<nullptr>(sprite_);
    RegisterColumn<nullptr>(button_);
    for (auto& list : listeners_) {
        RegisterColumn<nullptr>(list);
    }
    return PostInit();
}

void InteractiveUIButtonSystem::InitComponent(unsigned* component) {
    const unsigned i = *component;
    const Talvek::EntityHandle entity = ComponentEntity(i);
    sprite_[i] = Talvek::SpriteHandle();
    button_[i] = Talvek::UIButtonHandle();
    sprite_[i] = entity.Get<Talvek::SpriteHandle>();
    button_[i] = entity.Get<Talvek::UIButtonHandle>();
    if (sprite_[i].Exists()) {
        sprite_[i].AddMaterial(rollOutMaterial_[i].Str());
        sprite_[i].AddMaterial(rollOverMaterial_[i].Str());
        if (hasPressedLook(pressedMaterial_[i])) {
            sprite_[i].AddMaterial(pressedMaterial_[i].Str());
        }
    } else {
        ScreenFamily::ReportMissing(World(), entity.Name(), "Sprite");
    }
    if (!button_[i].Exists()) {
        ScreenFamily::ReportMissing(World(), entity.Name(), "UIButton");
        return;
    }
    if (bindings_.size() <= i) {
        bindings_.resize(i + 1);
    }
    bindings_[i] = std::make_unique<Binding>(Binding{this, component});
    void* binding = bindings_[i].get();
    Talvek::UIButtonHandle& b = button_[i];
    b.RegisterOnRollOverDelegate(Listener(binding, &handle_<RollOver>));
    b.RegisterOnHoverDelegate(Listener(binding, &handle_<Hover>));
    b.RegisterOnTriggerDelegate(Listener(binding, &handle_<Trigger>));
    b.RegisterOnPressDelegate(Listener(binding, &handle_<Press>));
    b.RegisterOnReleaseDelegate(Listener(binding, &handle_<Release>));
    b.RegisterOnRollOutDelegate(Listener(binding, &handle_<RollOut>));
}

template <InteractiveUIButtonSystem::Event E>
void InteractiveUIButtonSystem::handle_(void* object, Talvek::DelegateParameter& parameter) {
    const Binding* binding = static_cast<const Binding*>(object);
    InteractiveUIButtonSystem* system = binding->system;
    const unsigned i = *binding->component;
    Talvek::SpriteHandle& sprite = system->sprite_[i];
    if (sprite.Exists()) {
        if (E == RollOver || E == Release) {
            sprite.CurrentMaterial(1);
        } else if (E == RollOut) {
            sprite.CurrentMaterial(0);
        } else if (E == Trigger && hasPressedLook(system->pressedMaterial_[i])) {
            sprite.CurrentMaterial(2);
        }
    }
    if (E == RollOver) {
        system->playSound_("ButtonRollOver");
    } else if (E == Trigger) {
        system->playSound_("ButtonTrigger");
    }
    Talvek::UIButtonParameter mine = static_cast<Talvek::UIButtonParameter&>(parameter);
    mine.component = i;
    // Families add listeners only while components initialise, never from a listener.
    const std::vector<Listener>& list = system->listeners_[E][i];
    for (std::size_t n = 0; n < list.size(); ++n) {
        if (!list[n].Empty()) {
            list[n](mine);
        }
    }
}

void InteractiveUIButtonSystem::playSound_(const char* sound) const {
    Talvek::SoundEmitterHandle emitter = ScreenFamily::Member<Talvek::SoundEmitterHandle>(World(), "ButtonSFXEmitter");
    if (emitter.Exists()) {
        emitter.Play(sound, -1.0f);
    }
}

void InteractiveUIButtonHandle::Enabled(bool enabled) const {
    Talvek::UIButtonHandle& button = system_->button_[*component_];
    if (button.Exists()) {
        button.Enabled(enabled);
    }
}

bool InteractiveUIButtonHandle::Enabled() const {
    const Talvek::UIButtonHandle& button = system_->button_[*component_];
    return button.Exists() && button.Enabled();
}

}  // namespace Quillmoor
