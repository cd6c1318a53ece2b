// The entity system of component type "UIOverlayInteractIcon": a 2D icon (the component's
// own sprite and UI-resize) pinned over a 3D object ("TargetName"), shown only while it is
// "Enabled", within "VisibleRange" of its tracker ("TrackerName", the player by default) and
// inside the main camera's view; it fades in and out over 0.5 s from whatever opacity it
// has. Without a main camera an icon counts as out of view. Names resolve once, when the
// component wakes. Native: "EnableIconInteraction" (id, bool). Update in phase 2.
// Threads: the update thread; nothing locks.
#pragma once

#include <cstdint>
#include <vector>

#include "engine/foundation/math/Vector3.h"
#include "engine/graphics/ui/SpriteSystem.h"
#include "engine/graphics/ui/UIResizeSystem.h"
#include "engine/world/EntitySystem.h"
#include "engine/world/FixedString.h"
#include "engine/world/TransformSystem.h"
#include "game/framework/GameComponentTypes.h"

namespace Talvek {
class Matrix;
}

namespace Quillmoor {

class UIOverlayInteractIconSystem : public Talvek::EntitySystem {
public:
    static constexpr unsigned Id = ComponentTypeId::UIOverlayInteractIcon;

    static inline const Talvek::FixedString defaultTargetName_{""};
    static inline const Talvek::FixedString defaultTrackerName_{"Player"};
    static inline const float defaultVisibleRange_ = 5.0f;
    static inline const bool defaultEnabled_ = true;
    static inline const float defaultDepth_ = 1.0f;
    static inline const float defaultFadeTime_ = 0.5f;

    static EntitySystem* Create();

    unsigned SystemId() const override { return Id; }
    [[nodiscard]] bool Init() override;
    [[nodiscard]] bool PostInit() override;
    // Resolves the target, the tracker and the entity's own picture.
    void AwakeComponent(unsigned* component) override;

    // Phase 2: every icon's fade, its decision and its place on screen.
    void Update(float dt);

    // Whether the point lies inside the view of the projection-view matrix, and where it
    // lands (normalised device coordinates) when it does.
    static bool InView(const Talvek::Matrix& projectionView, const Talvek::Vector3& point, Talvek::Vector3& device);

    bool Shown(unsigned i) const { return shown_[i] != 0; }

private:
    friend class UIOverlayInteractIconHandle;

    std::vector<Talvek::FixedString> targetName_;
    std::vector<Talvek::FixedString> trackerName_;
    std::vector<float> visibleRange_;
    std::vector<uint32_t> enabled_;
    std::vector<Talvek::TransformHandle> target_;
    std::vector<Talvek::TransformHandle> tracker_;
    std::vector<Talvek::SpriteHandle> sprite_;
    std::vector<Talvek::UIResizeHandle> resize_;
    std::vector<float> depth_;
    std::vector<float> fadeTimer_;
    std::vector<float> fadeTime_;
    std::vector<uint8_t> shown_;

    static const bool attributesRegistered_;
};

// A "UIOverlayInteractIcon" component: the system and the component's stable index pointer.
class UIOverlayInteractIconHandle {
public:
    using SystemType = UIOverlayInteractIconSystem;

    UIOverlayInteractIconHandle() = default;
    UIOverlayInteractIconHandle(UIOverlayInteractIconSystem* system, unsigned* component)
        : system_(system), component_(component) {}

    bool Exists() const { return system_ != nullptr; }
    // Writes "Enabled"; a disabled icon fades out from the next update.
    void Enabled(bool enabled) { system_->enabled_[*component_] = enabled ? 1 : 0; }
    bool Enabled() const { return system_->enabled_[*component_] != 0; }

private:
    UIOverlayInteractIconSystem* system_ = nullptr;
    unsigned* component_ = nullptr;
};

}  // namespace Quillmoor
