#include "engine/graphics/ui/UIButtonSystem.h"

#include <algorithm>

#include "engine/foundation/core/Log.h"
#include "engine/foundation/os/Mouse.h"
#include "engine/graphics/render/ComponentLookup.h"
#include "engine/graphics/device/GraphicsSystem.h"
#include "engine/world/GameFactory.h"

namespace Talvek {

const uint8_t UIButtonSystem::defaultEnabled_ = 1;

namespace {
const SystemRegistrar uiButtonRegistrar(UIButtonSystem::Id, &UIButtonSystem::Create);
}  // namespace

const bool UIButtonSystem::attributesRegistered_ = [] {
    RegisterAttribute<UIButtonSystem, uint8_t, &UIButtonSystem::enabled_, &defaultEnabled_>("Enabled");
    return true;
}();

EntitySystem* UIButtonSystem::Create() { return new UIButtonSystem; }

bool UIButtonSystem::Init() {
    RegisterColumn<&defaultEnabled_>(enabled_);
    RegisterColumn<nullptr>(uiAABB_);
    RegisterColumn<nullptr>(uiResize_);
    RegisterColumn<nullptr>(onRollOver_);
    RegisterColumn<nullptr>(onHover_);
    RegisterColumn<nullptr>(onTrigger_);
    RegisterColumn<nullptr>(onPress_);
    RegisterColumn<nullptr>(onRelease_);
    RegisterColumn<nullptr>(onRollOut_);
    return PostInit();
}

bool UIButtonSystem::PostInit() {
    enableAll_ = true;
    mouseButton_ = 1;
    RegisterUpdate(2, DelegateEx<float, void>::FromMethod<UIButtonSystem, &UIButtonSystem::Update>(this));
    return true;
}

void UIButtonSystem::AwakeComponent(unsigned* component) {
    BindComponent<UIResizeSystem>(uiResize_[*component], ComponentEntity(*component), "UI button",
                                  "UI-resize component");
}

void UIButtonSystem::Update(float dt) {
    if (!enableAll_) {
        return;
    }
    const GameFactory* factory = FactoryOf(World());
    if (factory == nullptr || factory->GraphicsSystem() == nullptr) {
        return;
    }
    const Vector2& screen = factory->GraphicsSystem()->Size();
    const bool landscape = screen.x > screen.y;
    const float ratio = std::min(screen.x, screen.y) / std::max(screen.x, screen.y);
    const Vector2 mouse = MouseBase::GetMouseNormalizedPosition(0);
    for (ComponentIterator it = ActiveComponentIterator(); it.Valid(); ++it) {
        if (enabled_[*it] != 0 && uiResize_[*it].Exists()) {
            updateButton_(*it, dt, mouse, ratio, landscape);
        }
    }
}

// The order of the calls is part of the contract: trigger or release before the roll-over
// or hover of the same frame, and the held press last. A delegate may create components and
// so move the columns: the box is looked up afresh after every call.
void UIButtonSystem::updateButton_(unsigned i, float dt, const Vector2& mouse, float ratio, bool landscape) {
    const UIResizeHandle& resize = uiResize_[i];
    const Vector3& position = resize.Position();
    const Vector2& size = resize.Size();
    const float hx = landscape ? size.x * ratio : size.x;
    const float hy = landscape ? size.y : size.y * ratio;
    {
        UIAABB& box = uiAABB_[i];
        box.minX = position.x - hx;
        box.minY = position.y - hy;
        box.maxX = position.x + hx;
        box.maxY = position.y + hy;
    }
    const UIAABB& box = uiAABB_[i];
    const bool inside = box.minX <= mouse.x && mouse.x <= box.maxX && box.minY <= mouse.y && mouse.y <= box.maxY;

    UIButtonParameter parameter;
    parameter.dt = dt;
    parameter.component = i;
    if (inside) {
        if (MouseBase::IsTriggered(mouseButton_, 0)) {
            call_(onTrigger_[i], parameter);
            uiAABB_[i].pressed = 1;
        } else if (MouseBase::IsReleased(mouseButton_, 0)) {
            call_(onRelease_[i], parameter);
        }
        if (uiAABB_[i].hover != 0) {
            call_(onHover_[i], parameter);
        } else {
            call_(onRollOver_[i], parameter);
            uiAABB_[i].hover = 1;
        }
    } else if (uiAABB_[i].hover != 0 && uiAABB_[i].pressed == 0) {
        call_(onRollOut_[i], parameter);
        uiAABB_[i].hover = 0;
    }
    if (MouseBase::IsPressed(mouseButton_, 0) && uiAABB_[i].pressed != 0) {
        call_(onPress_[i], parameter);
    } else if (MouseBase::IsReleased(mouseButton_, 0)) {
        uiAABB_[i].pressed = 0;
    }
}

void UIButtonHandle::Enabled(bool enabled) {
    system_->enabled_[*component_] = enabled ? 1 : 0;
    if (!enabled) {
        system_->uiAABB_[*component_].hover = 0;
    }
}

}  // namespace Talvek
