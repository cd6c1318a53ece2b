// The entity system of component type "Cinematic": the cut-scenes that level scripts stage.
// It slides the letterbox bars "UILetterBoxTop" and "UILetterBoxBottom" in and out over
// 0.75 s, hides the heads-up bar, takes the camera rig (the pivot named by "Pivot Name",
// whose first child carries the camera; the child's distance along its local z is the zoom)
// away from the player and flies it along eased paths, freezes the player and locks the
// pause screen. Scripts drive it through eleven natives (CinematicNatives.cpp).
// Threads: the update (phase 2), the operations and the natives on the update thread.
#pragma once

#include <cstdint>
#include <vector>

#include "engine/foundation/math/Vector3.h"
#include "engine/graphics/ui/UIResizeSystem.h"
#include "engine/world/EntitySystem.h"
#include "engine/world/FixedString.h"
#include "engine/world/TransformSystem.h"
#include "game/framework/GameComponentTypes.h"
#include "game/ui/UIBarFamilyControllerSystem.h"

namespace Quillmoor {

class CinematicSystem : public Talvek::EntitySystem {
public:
    static constexpr unsigned Id = ComponentTypeId::Cinematic;
    static constexpr float LetterboxTime = 0.75f;
    // The player's view that "MoveToPlayer" heads for.
    static constexpr float PlayerRotationX = -43.0f;
    static constexpr float PlayerRotationY = -45.0f;
    static constexpr float PlayerZoom = 4.6f;

    static inline const Talvek::FixedString defaultPivotName_{"CameraPivot"};
    static inline const Talvek::FixedString defaultPlayerName_{"Player"};

    static EntitySystem* Create();

    unsigned SystemId() const override { return Id; }
    [[nodiscard]] bool Init() override;
    [[nodiscard]] bool PostInit() override;
    // Finds both letterbox bars and puts them off screen; only then the pivot, its camera
    // and the heads-up bar.
    void InitComponent(unsigned* component) override;

    // Phase 2: the letterbox slide, the tracked end point and one step of the running move.
    void Update(float dt);

    // The easing code of a name ("LINEAR" 1 .. "EASE_CUB_IN_OUT" 7, the empty name 8, any
    // other 0); only 1 to 7 move the camera.
    static uint8_t EasingCode(const char* name);

    // For every component: slides the letterbox in (true) or out, restarting the slide, and
    // fades the heads-up bar the other way.
    void ShowBorders(bool shown);
    // Starts (true) or ends a cut-scene: borders, the player's freezes and camera hook, the
    // in-cinematic flag and the pause lock.
    void SetCinematic(bool on);
    // For every component: a move of the pivot to (x, y, z) and rotation (rx, ry) with the
    // zoom, following tracked (when it exists) in place of the point. A duration of 0 or less,
    // or one that is not finite, ends the move on its target at the next update.
    void StartMove(uint8_t easing, float duration, const Talvek::TransformHandle& tracked, const Talvek::Vector3& point,
                   float rotationX, float rotationY, float zoom);
    // For every component: a move back onto the player ("Player Name") with her view.
    void MoveToPlayer(uint8_t easing, float duration);

    // The first component's index, or -1 without one.
    int FirstComponent() const;
    bool InCinematic(unsigned i) const { return inCinematic_[i] != 0; }
    void InCinematic(unsigned i, bool on) { inCinematic_[i] = on ? 1 : 0; }
    const UIBarFamilyControllerHandle& Hud(unsigned i) const { return hud_[i]; }
    bool Moving(unsigned i) const { return moveEasing_[i] >= 1 && moveEasing_[i] <= 7; }
    // The borders flag: set while the letterbox is shown or sliding in.
    bool Borders(unsigned i) const { return letterboxShown_[i] != 0; }

private:
    void startFrom_(unsigned i, uint8_t easing, float duration);
    void letterbox_(float dt, unsigned i);
    void move_(float dt, unsigned i);

    std::vector<Talvek::FixedString> pivotName_;
    std::vector<Talvek::FixedString> playerName_;
    std::vector<float> letterboxTimer_;
    std::vector<uint8_t> letterboxShown_;
    std::vector<UIBarFamilyControllerHandle> hud_;
    std::vector<Talvek::UIResizeHandle> letterboxTop_;
    std::vector<Talvek::UIResizeHandle> letterboxBottom_;
    std::vector<Talvek::TransformHandle> pivot_;
    std::vector<Talvek::TransformHandle> camera_;
    std::vector<Talvek::TransformHandle> tracked_;
    std::vector<Talvek::Vector3> targetPosition_;
    std::vector<Talvek::Vector3> startPosition_;
    std::vector<Talvek::Vector3> targetRotation_;
    std::vector<Talvek::Vector3> startRotation_;
    std::vector<float> targetZoom_;
    std::vector<float> startZoom_;
    std::vector<float> moveRate_;   // 1 / duration; negative: the move ends at its next update
    std::vector<float> moveProgress_;
    std::vector<uint8_t> moveEasing_;
    std::vector<uint8_t> inCinematic_;

    static const bool attributesRegistered_;
};

// A "Cinematic" component: the system and the component's stable index pointer.
class CinematicHandle {
public:
    using SystemType = CinematicSystem;

    CinematicHandle() = default;
    CinematicHandle(CinematicSystem* system, unsigned* component) : system_(system), component_(component) {}

    bool Exists() const { return system_ != nullptr && component_ != nullptr; }
    // Whether the letterbox borders are shown (or sliding in).
    bool Borders() const { return system_->Borders(*component_); }

private:
    CinematicSystem* system_ = nullptr;
    unsigned* component_ = nullptr;
};

}  // namespace Quillmoor
