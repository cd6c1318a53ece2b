// The entity system of UI-resize components (type 15): places user-interface entities
// relative to the screen. Each component gives a position in half-screen units (-1..1 from
// the centre, y up), a size in fractions of the screen height (x of the width with
// UseScreenRatio) and a pivot against that size; the layout writes the pixel position and
// scale into the entity's transform. The layout runs on the first update, whenever the
// screen size changes and after a handle edit, and otherwise leaves the transforms alone so
// that game code may move UI entities in between.
// Threads: the update (phase 3) and the handle on the update thread; AwakeComponent on the
// main thread while the update thread waits.
#pragma once

#include <cstdint>
#include <vector>

#include "engine/foundation/math/Vector2.h"
#include "engine/foundation/math/Vector3.h"
#include "engine/world/ComponentTypes.h"
#include "engine/world/EntitySystem.h"
#include "engine/world/TransformSystem.h"

namespace Talvek {

class UIResizeSystem : public EntitySystem {
public:
    static constexpr unsigned Id = ComponentTypeId::UIResize;

    static const bool defaultUseScreenRatio_;
    static const Vector3 defaultPosition_;
    static const Vector2 defaultPivot_;
    static const Vector2 defaultSize_;

    static EntitySystem* Create();

    unsigned SystemId() const override { return Id; }
    [[nodiscard]] bool Init() override;
    bool PostInit() override;
    // Binds the entity's transform; an entity without one is logged and never laid out.
    void AwakeComponent(unsigned* component) override;

    // Phase 3: lays every component out when the screen size changed or an edit is due.
    void Update(float dt);

private:
    friend class UIResizeHandle;

    std::vector<uint32_t> useScreenRatio_;
    std::vector<Vector3> position_;
    std::vector<Vector2> pivot_;
    std::vector<Vector2> size_;
    std::vector<TransformHandle> transform_;

    float lastWidth_ = 0;
    float lastHeight_ = 0;
    uint32_t dirty_ = 1;

    static const bool attributesRegistered_;
};

// A UI-resize component: the system and the component's stable index pointer.
class UIResizeHandle {
public:
    using SystemType = UIResizeSystem;

    UIResizeHandle() = default;
    UIResizeHandle(UIResizeSystem* system, unsigned* component) : system_(system), component_(component) {}

    bool Exists() const { return system_ != nullptr && component_ != nullptr; }
    unsigned* Component() const { return component_; }

    // These three store the value and make the next update lay everything out.
    const Vector3& Position() const { return system_->position_[*component_]; }
    void Position(const Vector3& position);
    const Vector2& Pivot() const { return system_->pivot_[*component_]; }
    void Pivot(const Vector2& pivot);
    const Vector2& Size() const { return system_->size_[*component_]; }
    void Size(const Vector2& size);
    // These change their column only; the next layout applies them.
    bool UseScreenRatio() const { return system_->useScreenRatio_[*component_] != 0; }
    void UseScreenRatio(bool use) { system_->useScreenRatio_[*component_] = use ? 1 : 0; }
    TALVEK_COLUMN_ACCESSORS(TransformHandle, Transform, transform_)

private:
    UIResizeSystem* system_ = nullptr;
    unsigned* component_ = nullptr;
};

}  // namespace Talvek
