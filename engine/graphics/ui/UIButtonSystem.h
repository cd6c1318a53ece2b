// The entity system of UI button components (type 14): a rectangle on the screen, taken every
// frame from the entity's UI-resize component, that reports the mouse pointer rolling over,
// hovering and rolling out, and the left button being triggered, held and released over it,
// through delegates that game code registers on the handle. It draws nothing: sprites and
// text on the same entity make the button's look.
// Threads: the update (phase 2), the handle and the delegates on the update thread;
// AwakeComponent on the main thread while the update thread waits.
#pragma once

#include <cstdint>
#include <vector>

#include "engine/foundation/templates/DelegateEx.h"
#include "engine/graphics/ui/UIResizeSystem.h"
#include "engine/world/ComponentTypes.h"
#include "engine/world/EntitySystem.h"

namespace Talvek {

// A button's box in the mouse's normalised coordinates, and its pointer state.
struct UIAABB {
    float minX = 0, minY = 0, maxX = 0, maxY = 0;
    uint8_t hover = 0;     // the pointer was over the button at the last update
    uint8_t pressed = 0;   // pressed over the button and not released since
};

// What every button delegate receives.
struct UIButtonParameter : DelegateParameter {
    float dt = 0;
    unsigned component = 0;   // the button's component index
};

class UIButtonSystem : public EntitySystem {
public:
    static constexpr unsigned Id = ComponentTypeId::UIButton;
    using ButtonDelegate = DelegateEx<DelegateParameter&, void>;

    static const uint8_t defaultEnabled_;

    static EntitySystem* Create();

    unsigned SystemId() const override { return Id; }
    [[nodiscard]] bool Init() override;
    bool PostInit() override;
    // Binds the entity's UI-resize component; a button without one is logged and ignored.
    void AwakeComponent(unsigned* component) override;

    // Phase 2: updates every enabled button's box from its UI-resize component and calls
    // its delegates for this frame's mouse.
    void Update(float dt);

private:
    friend class UIButtonHandle;

    void updateButton_(unsigned i, float dt, const Vector2& mouse, float ratio, bool landscape);
    // A copy is called, so a delegate may replace itself.
    static void call_(ButtonDelegate delegate, UIButtonParameter& parameter) {
        if (!delegate.Empty()) {
            delegate(parameter);
        }
    }

    std::vector<uint8_t> enabled_;
    std::vector<UIAABB> uiAABB_;
    std::vector<UIResizeHandle> uiResize_;
    std::vector<ButtonDelegate> onRollOver_;
    std::vector<ButtonDelegate> onHover_;
    std::vector<ButtonDelegate> onTrigger_;
    std::vector<ButtonDelegate> onPress_;
    std::vector<ButtonDelegate> onRelease_;
    std::vector<ButtonDelegate> onRollOut_;

    bool enableAll_ = true;
    unsigned mouseButton_ = 1;   // the left button's virtual-key code

    static const bool attributesRegistered_;
};

// A UI button component: the system and the component's stable index pointer.
class UIButtonHandle {
public:
    using SystemType = UIButtonSystem;
    using ButtonDelegate = UIButtonSystem::ButtonDelegate;

    UIButtonHandle() = default;
    UIButtonHandle(UIButtonSystem* system, unsigned* component) : system_(system), component_(component) {}

    bool Exists() const { return system_ != nullptr && component_ != nullptr; }
    unsigned* Component() const { return component_; }

    bool Enabled() const { return system_->enabled_[*component_] != 0; }
    // Disabling also clears the hover flag (without a roll-out); the pressed flag stays.
    void Enabled(bool enabled);
    // While false no button of the system reacts.
    bool EnableAll() const { return system_->enableAll_; }
    void EnableAll(bool enabled) { system_->enableAll_ = enabled; }

    // Each stores the delegate, replacing the previous one.
    void RegisterOnRollOverDelegate(const ButtonDelegate& d) { system_->onRollOver_[*component_] = d; }
    void RegisterOnHoverDelegate(const ButtonDelegate& d) { system_->onHover_[*component_] = d; }
    void RegisterOnTriggerDelegate(const ButtonDelegate& d) { system_->onTrigger_[*component_] = d; }
    void RegisterOnPressDelegate(const ButtonDelegate& d) { system_->onPress_[*component_] = d; }
    void RegisterOnReleaseDelegate(const ButtonDelegate& d) { system_->onRelease_[*component_] = d; }
    void RegisterOnRollOutDelegate(const ButtonDelegate& d) { system_->onRollOut_[*component_] = d; }
    void OnRollOverDel(const ButtonDelegate& d) { RegisterOnRollOverDelegate(d); }
    void OnHoverDel(const ButtonDelegate& d) { RegisterOnHoverDelegate(d); }
    void OnTriggerDel(const ButtonDelegate& d) { RegisterOnTriggerDelegate(d); }
    void OnPressDel(const ButtonDelegate& d) { RegisterOnPressDelegate(d); }
    void OnReleaseDel(const ButtonDelegate& d) { RegisterOnReleaseDelegate(d); }
    void OnRollOutDel(const ButtonDelegate& d) { RegisterOnRollOutDelegate(d); }
    const ButtonDelegate& OnRollOverDel() const { return system_->onRollOver_[*component_]; }
    const ButtonDelegate& OnHoverDel() const { return system_->onHover_[*component_]; }
    const ButtonDelegate& OnTriggerDel() const { return system_->onTrigger_[*component_]; }
    const ButtonDelegate& OnPressDel() const { return system_->onPress_[*component_]; }
    const ButtonDelegate& OnReleaseDel() const { return system_->onRelease_[*component_]; }
    const ButtonDelegate& OnRollOutDel() const { return system_->onRollOut_[*component_]; }

    TALVEK_COLUMN_ACCESSORS(UIAABB, UIaabb, uiAABB_)
    TALVEK_COLUMN_ACCESSORS(UIResizeHandle, UIResize, uiResize_)

private:
    UIButtonSystem* system_ = nullptr;
    unsigned* component_ = nullptr;
};

}  // namespace Talvek
