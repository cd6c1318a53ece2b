// What the menu-like screen families share: the members found by name in InitComponent (a
// sprite, its UI-resize and, for buttons, the InteractiveUIButton), each member's authored
// place, the listener record that button delegates are bound to, and the standard show and
// fade: 0.5 s in which the members slide 0.125 up into place (or down out of it) while their
// opacity runs linearly, the buttons off until an opening ends, and the buttons' normal look
// while the family is closed. Time is the game's real frame time, so a family keeps moving
// while the game is paused. A derived family names its members, wires its buttons and adds
// what it does besides.
// Threads: the update thread (the updates, the handles and the button listeners).
#pragma once

#include <initializer_list>
#include <memory>
#include <vector>

#include "engine/foundation/math/Vector3.h"
#include "engine/foundation/templates/DelegateEx.h"
#include "engine/graphics/ui/SpriteSystem.h"
#include "engine/graphics/ui/UIResizeSystem.h"
#include "engine/world/EntitySystem.h"
#include "game/ui/InteractiveUIButtonSystem.h"

namespace Quillmoor {

class ScreenFamilySystem : public Talvek::EntitySystem {
public:
    static constexpr float FadeTime = 0.5f;
    static constexpr float SlideDepth = 0.125f;

    // How a member takes part in the standard fade.
    enum MemberRole : unsigned {
        Moves = 1,       // slides with the fade
        Fades = 2,       // its sprite's opacity follows the fade
        Button = 4,      // has an InteractiveUIButton; disabled unless the family is shown
        ResetsLook = 8,  // its sprite shows material 0 while the family is closed
        Panel = Moves | Fades,
        Pressable = Moves | Fades | Button | ResetsLook,
    };
    struct MemberDesc {
        const char* name;
        unsigned roles;
    };
    struct Member {
        Talvek::SpriteHandle sprite;
        Talvek::UIResizeHandle resize;
        InteractiveUIButtonHandle button;
        Talvek::Vector3 base;
        unsigned roles = 0;
    };
    // The record a family's button delegates are bound to: it keeps reaching its component
    // while other components of the system come and go.
    struct Listener {
        ScreenFamilySystem* system = nullptr;
        unsigned* component = nullptr;
    };

    // Declares the shared columns, then the family's own (DeclareColumns_), then PostInit.
    [[nodiscard]] bool Init() override;
    // Registers Update in phase 2.
    bool PostInit() override;
    // Drops the component's listener record.
    void DeinitComponent(unsigned* component) override;

    // Phase 2: the standard fade of every component with a fade running.
    virtual void Update(float dt);

    // open := the argument, the fade restarts at 0.5 s, the family's buttons go off.
    virtual void Show(unsigned i, bool open);
    // The family's main sprite (its first member) is drawn (opacity above 0); false when
    // the family lacks it.
    virtual bool Visible(unsigned i) const;
    bool Open(unsigned i) const { return open_[i] != 0; }
    float FadeTimer(unsigned i) const { return fadeTimer_[i]; }
    // Every button of the family on or off.
    void EnableButtons(unsigned i, bool enabled);
    // Every button sprite of the family back to its normal look.
    void ResetButtonLooks(unsigned i);
    const Member& MemberAt(unsigned i, unsigned member) const { return members_[i][member]; }
    // How many members component i names (found or not).
    unsigned MembersOf(unsigned i) const { return static_cast<unsigned>(members_[i].size()); }

protected:
    virtual void declareColumns_() {}
    // Finds the members in the order given (a missing entity or component is logged once and
    // its handle stays empty; every step skips it), takes their authored places, makes the
    // listener record and turns the buttons off.
    void initMembers_(unsigned i, std::initializer_list<MemberDesc> descs, bool disableButtons = true);
    // One step of the standard fade of component i (nothing when it is at rest). Returns true
    // when a fade ran this frame.
    bool fade_(unsigned i, float dt);
    // Places and shades the members for a fade with t seconds left.
    void applyFade_(unsigned i, float t);

    // Appends Action (a member function of the family taking the component index) to the
    // release list of member's button, bound to component i's listener record.
    template <class Family, void (Family::*Action)(unsigned)>
    void onRelease_(unsigned i, unsigned member) {
        InteractiveUIButtonHandle& button = members_[i][member].button;
        if (button.Exists()) {
            Talvek::DelegateEx<Talvek::DelegateParameter&, void> listener(listeners_[i].get(), &call_<Family, Action>);
            button.AddReleaseListener(listener);
        }
    }
    // The listener record's delegate for Action, for lists other than a button's.
    template <class Family, void (Family::*Action)(unsigned)>
    Talvek::DelegateEx<Talvek::DelegateParameter&, void> bind_(unsigned i) {
        return Talvek::DelegateEx<Talvek::DelegateParameter&, void>(listeners_[i].get(), &call_<Family, Action>);
    }

    std::vector<uint8_t> open_;
    std::vector<float> fadeTimer_;
    std::vector<std::vector<Member>> members_;
    // Per component index, not a column: records stay where delegates point at them.
    std::vector<std::unique_ptr<Listener>> listeners_;

private:
    template <class Family, void (Family::*Action)(unsigned)>
    static void call_(void* object, Talvek::DelegateParameter&) {
        const Listener* record = static_cast<const Listener*>(object);
        (static_cast<Family*>(record->system)->*Action)(*record->component);
    }
};

// The component handle of any family built on ScreenFamilySystem: what its openers use.
template <class System>
class ScreenFamilyHandle {
public:
    using SystemType = System;

    ScreenFamilyHandle() = default;
    ScreenFamilyHandle(System* system, unsigned* component) : system_(system), component_(component) {}

    bool Exists() const { return system_ != nullptr && component_ != nullptr; }
    unsigned* Component() const { return component_; }
    System* Family() const { return system_; }

    void Show(bool open) const { system_->Show(*component_, open); }
    bool Visible() const { return system_->Visible(*component_); }
    bool Open() const { return system_->Open(*component_); }
    float FadeTimer() const { return system_->FadeTimer(*component_); }

private:
    System* system_ = nullptr;
    unsigned* component_ = nullptr;
};

// For owners of other families (which may be missing from a world): whether one is drawn,
// and closing or opening it.
template <class Handle>
bool Shown(const Handle& family) {
    return family.Exists() && family.Visible();
}
template <class Handle>
void CloseIfShown(const Handle& family) {
    if (Shown(family)) {
        family.Show(false);
    }
}
template <class Handle>
void OpenFamily(const Handle& family) {
    if (family.Exists()) {
        family.Show(true);
    }
}

}  // namespace Quillmoor
