#include "engine/graphics/ui/UIResizeSystem.h"

#include "engine/foundation/core/Log.h"
#include "engine/graphics/render/ComponentLookup.h"
#include "engine/graphics/device/GraphicsSystem.h"
#include "engine/world/GameFactory.h"

namespace Talvek {

const bool UIResizeSystem::defaultUseScreenRatio_ = false;
const Vector3 UIResizeSystem::defaultPosition_(0, 0, 0);
const Vector2 UIResizeSystem::defaultPivot_(0, 0);
const Vector2 UIResizeSystem::defaultSize_(1, 1);

namespace {
const SystemRegistrar uiResizeRegistrar(UIResizeSystem::Id, &UIResizeSystem::Create);
}  // namespace

// The attribute order fixes the packed record (32 bytes) of concept and world files.
const bool UIResizeSystem::attributesRegistered_ = [] {
    RegisterAttribute<UIResizeSystem, bool, &UIResizeSystem::useScreenRatio_, &defaultUseScreenRatio_>("UseScreenRatio");
    RegisterAttribute<UIResizeSystem, Vector3, &UIResizeSystem::position_, &defaultPosition_>("Position");
    RegisterAttribute<UIResizeSystem, Vector2, &UIResizeSystem::pivot_, &defaultPivot_>("Pivot");
    RegisterAttribute<UIResizeSystem, Vector2, &UIResizeSystem::size_, &defaultSize_>("Size");
    return true;
}();

EntitySystem* UIResizeSystem::Create() { return new UIResizeSystem; }

bool UIResizeSystem::Init() {
    RegisterColumn<&defaultUseScreenRatio_>(useScreenRatio_);
    RegisterColumn<&defaultPosition_>(position_);
    RegisterColumn<&defaultPivot_>(pivot_);
    RegisterColumn<&defaultSize_>(size_);
    RegisterColumn<nullptr>(transform_);
    return PostInit();
}

bool UIResizeSystem::PostInit() {
    lastWidth_ = 0;
    lastHeight_ = 0;
    dirty_ = 1;
    RegisterUpdate(3, DelegateEx<float, void>::FromMethod<UIResizeSystem, &UIResizeSystem::Update>(this));
    return true;
}

void UIResizeSystem::AwakeComponent(unsigned* component) {
    BindComponent<TransformSystem>(transform_[*component], ComponentEntity(*component), "UI-resize component",
                                   "transform");
}

void UIResizeSystem::Update(float) {
    const GameFactory* factory = FactoryOf(World());
    if (factory == nullptr || factory->GraphicsSystem() == nullptr) {
        return;
    }
    const Vector2& screen = factory->GraphicsSystem()->Size();
    const float w = screen.x;
    const float h = screen.y;
    if (w == lastWidth_ && h == lastHeight_ && dirty_ == 0) {
        return;
    }
    dirty_ = 0;
    for (ComponentIterator it = ActiveComponentIterator(); it.Valid(); ++it) {
        const unsigned i = *it;
        TransformHandle& transform = transform_[i];
        if (!transform.Exists()) {
            continue;   // reported when the component woke
        }
        const Vector3 scale((useScreenRatio_[i] != 0 ? w : h) * size_[i].x, h * size_[i].y, 1);
        transform.Scale(scale);
        transform.Position(Vector3(position_[i].x * w * 0.5f - scale.x * pivot_[i].x,
                                   position_[i].y * h * 0.5f - scale.y * pivot_[i].y, position_[i].z));
    }
    lastWidth_ = w;
    lastHeight_ = h;
}

void UIResizeHandle::Position(const Vector3& position) {
    system_->position_[*component_] = position;
    system_->dirty_ = 1;
}

void UIResizeHandle::Pivot(const Vector2& pivot) {
    system_->pivot_[*component_] = pivot;
    system_->dirty_ = 1;
}

void UIResizeHandle::Size(const Vector2& size) {
    system_->size_[*component_] = size;
    system_->dirty_ = 1;
}

}  // namespace Talvek
