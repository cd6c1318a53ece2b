/*
 * Plays cut-scenes from per-component columns that the operations fill and the update works off.
 * ShowBorders and SetCinematic restart the letterbox slide, while StartMove and MoveToPlayer store
 * an end point and then call startFrom_, which records where the rig stands and arms the easing
 * code. Update counts the slide down, refreshes a tracked end point and advances the move until
 * its progress reaches 1, when the easing code returns to 0. Handles that InitComponent left empty
 * are skipped where they would be used.
 */
#include "game/ui/CinematicSystem.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "engine/foundation/math/Interpolation.h"
#include "engine/world/GameFactory.h"
#include "engine/world/World.h"
#include "game/ui/ScreenFamily.h"
#include "game/ui/UIPauseMenuFamilyControllerSystem.h"
#include "game/ui/UIPlayerHooks.h"

using Talvek::Interpolation;
using Talvek::TransformHandle;
using Talvek::UIResizeHandle;
using Talvek::Vector3;

namespace Quillmoor {

namespace {
const Talvek::SystemRegistrar cinematicRegistrar(CinematicSystem::Id, &CinematicSystem::Create);

using Easing = float (*)(float);
// Codes 1 to 7; the eighth name of the table is empty and arms nothing.
constexpr const char* EASING_NAMES[8] = {"LINEAR",      "EASE_SQ_IN",  "EASE_SQ_OUT",     "EASE_SQ_IN_OUT",
                                         "EASE_CUB_IN", "EASE_CUB_OUT", "EASE_CUB_IN_OUT", ""};
// Indexed by code minus 1, so both tables must keep the same order: "EASE_CUB_IN" stands at index
// 4 of the names, gets code 5 and runs EASINGS[4].
constexpr Easing EASINGS[7] = {&Interpolation::Linear,        &Interpolation::EaseSquareIn, &Interpolation::EaseSquareOut,
                               &Interpolation::EaseSquareInOut, &Interpolation::EaseCubicIn,  &Interpolation::EaseCubicOut,
                               &Interpolation::EaseCubicInOut};

// The named entity (empty without a world or such an entity); the player hooks find its
// player component, when it is initialised.
Talvek::EntityHandle playerOf(Talvek::World* world, const std::string& name) {
    Talvek::EntityHandle entity;
    if (world != nullptr) {
        world->EntityByName(entity, name);
    }
    return entity;
}
}  // namespace

const bool CinematicSystem::attributesRegistered_ = [] {
    using S = CinematicSystem;
    RegisterAttribute<S, Talvek::FixedString, &S::pivotName_, &defaultPivotName_>("Pivot Name");
    RegisterAttribute<S, Talvek::FixedString, &S::playerName_, &defaultPlayerName_>("Player Name");
    return true;
}();

Talvek::EntitySystem* CinematicSystem::Create() { return new CinematicSystem; }

bool CinematicSystem::Init() {
    RegisterColumn<&defaultPivotName_>(pivotName_);
    RegisterColumn<&defaultPlayerName_>(playerName_);
    RegisterColumn<nullptr>(letterboxTimer_);
    RegisterColumn<nullptr>(letterboxShown_);
    RegisterColumn<nullptr>(hud_);
    RegisterColumn<nullptr>(letterboxTop_);
    RegisterColumn<nullptr>(letterboxBottom_);
    RegisterColumn<nullptr>(pivot_);
    RegisterColumn<nullptr>(camera_);
    RegisterColumn<nullptr>(tracked_);
    RegisterColumn<nullptr>(targetPosition_);
    RegisterColumn<nullptr>(startPosition_);
    RegisterColumn<nullptr>(targetRotation_);
    RegisterColumn<nullptr>(startRotation_);
    RegisterColumn<nullptr>(targetZoom_);
    RegisterColumn<nullptr>(startZoom_);
    RegisterColumn<nullptr>(moveRate_);
    RegisterColumn<nullptr>(moveProgress_);
    RegisterColumn<nullptr>(moveEasing_);
    RegisterColumn<nullptr>(inCinematic_);
    return PostInit();
}

bool CinematicSystem::PostInit() {
    RegisterUpdate(2, Talvek::DelegateEx<float, void>::FromMethod<CinematicSystem, &CinematicSystem::Update>(this));
    return true;
}

void CinematicSystem::InitComponent(unsigned* component) {
    const unsigned i = *component;
    Talvek::World* world = World();
    letterboxBottom_[i] = ScreenFamily::Member<UIResizeHandle>(world, "UILetterBoxBottom");
    letterboxTop_[i] = ScreenFamily::Member<UIResizeHandle>(world, "UILetterBoxTop");
    // Without both bars the pivot, camera and heads-up bar are not looked up either; a later move
    // then runs its progress without moving anything.
    if (!letterboxBottom_[i].Exists() || !letterboxTop_[i].Exists()) {
        return;
    }
    // Parks each bar one bar height beyond the edge at -1 or 1, where letterbox_ puts it for k =
    // 0. A bar 0.2 high rests at y = -1.2 or 1.2; k = 2 would bring it to -0.8 or 0.8.
    const Vector3 bottom = letterboxBottom_[i].Position();
    letterboxBottom_[i].Position(Vector3(bottom.x, -1.0f - letterboxBottom_[i].Size().y, bottom.z));
    const Vector3 top = letterboxTop_[i].Position();
    letterboxTop_[i].Position(Vector3(top.x, 1.0f + letterboxTop_[i].Size().y, top.z));

    Talvek::EntityHandle pivot;
    world->EntityByName(pivot, pivotName_[i].Str());
    if (pivot.Exists()) {
        pivot_[i] = pivot.Get<Talvek::TransformHandle>();
        if (pivot.ChildCount() > 0) {
            camera_[i] = pivot.Child(0).Get<Talvek::TransformHandle>();
        }
    }
    hud_[i] = ScreenFamily::Member<UIBarFamilyControllerHandle>(world, "UIBarFamilyEntity");
}

void CinematicSystem::Update(float dt) {
    for (auto it = ActiveComponentIterator(); it.Valid(); ++it) {
        const unsigned i = *it;
        if (letterboxTimer_[i] > 0.0f) {
            letterbox_(dt, i);
        }
        // Done before the move step, so that it blends towards where the tracked entity is in this
        // frame. Once the handle no longer exists, the last position read remains the target.
        if (tracked_[i].Exists()) {
            targetPosition_[i] = tracked_[i].WorldPosition();
        }
        if (Moving(i)) {
            move_(dt, i);
        }
    }
}

void CinematicSystem::letterbox_(float dt, unsigned i) {
    letterboxTimer_[i] = std::clamp(letterboxTimer_[i] - dt, 0.0f, LetterboxTime);
    // h is the shown share in both directions. With 0.1875 s left of 0.75 s the quotient is 0.25,
    // giving 0.75 while sliding in and 0.25 while sliding out.
    const float h = letterboxShown_[i] != 0 ? 1.0f - letterboxTimer_[i] / LetterboxTime : letterboxTimer_[i] / LetterboxTime;
    const float k = 2.0f * Interpolation::EaseSquareInOut(h);
    if (UIResizeHandle& bottom = letterboxBottom_[i]; bottom.Exists()) {
        const float s = bottom.Size().y;
        const Vector3 p = bottom.Position();
        bottom.Position(Vector3(p.x, s * k - 1.0f - s, p.z));
    }
    if (UIResizeHandle& top = letterboxTop_[i]; top.Exists()) {
        const float s = top.Size().y;
        const Vector3 p = top.Position();
        top.Position(Vector3(p.x, 1.0f + s - s * k, p.z));
    }
}

// Call only while Moving(i) holds: the easing code picks the table entry, and 0 or 8 would index
// outside it. Progress is the used share of the duration: 2 s gives a rate of 0.5, so a frame of
// 0.1 s adds 0.05.
void CinematicSystem::move_(float dt, unsigned i) {
    // A move without a usable duration lands at once, even in a frame of no time.
    float progress = moveRate_[i] < 0.0f ? 1.0f : moveProgress_[i] + moveRate_[i] * dt;
    // Copied before the code may be cleared below, because the last step still needs its curve.
    const uint8_t easing = moveEasing_[i];
    if (!(progress < 1.0f)) {
        progress = 1.0f;
        moveEasing_[i] = 0;
    }
    moveProgress_[i] = progress;
    if (!pivot_[i].Exists()) {
        return;
    }
    const float e = EASINGS[easing - 1](progress);
    pivot_[i].WorldPosition(startPosition_[i] + (targetPosition_[i] - startPosition_[i]) * e);
    // Each angle is blended on its own without wrapping: from 170 to -170 it turns back through 0
    // instead of taking the short way.
    pivot_[i].Rotation(startRotation_[i] + (targetRotation_[i] - startRotation_[i]) * e);
    if (camera_[i].Exists()) {
        const Vector3 p = camera_[i].Position();
        camera_[i].Position(Vector3(p.x, p.y, -(startZoom_[i] + (targetZoom_[i] - startZoom_[i]) * e)));
    }
}

// The code is the table position plus 1, and the comparison is case-sensitive. Starting a move
// with 0 or 8 stops a running one, since startFrom_ stores the code and Moving then fails.
uint8_t CinematicSystem::EasingCode(const char* name) {
    if (name == nullptr) {
        return 0;
    }
    for (uint8_t n = 0; n < 8; ++n) {
        if (std::strcmp(name, EASING_NAMES[n]) == 0) {
            return static_cast<uint8_t>(n + 1);
        }
    }
    return 0;
}

void CinematicSystem::ShowBorders(bool shown) {
    for (auto it = ActiveComponentIterator(); it.Valid(); ++it) {
        const unsigned i = *it;
        letterboxShown_[i] = shown ? 1 : 0;
        // The slide restarts from its beginning, not from where the bars are: showing them twice
        // makes them jump out and slide in again.
        letterboxTimer_[i] = LetterboxTime;
        if (hud_[i].Exists()) {
            hud_[i].Visible(!shown);
        }
    }
}

void CinematicSystem::SetCinematic(bool on) {
    ShowBorders(on);
    UIPauseMenuFamilyControllerHandle pause = UIPauseMenuFamilyControllerHandle::Find(World());
    for (auto it = ActiveComponentIterator(); it.Valid(); ++it) {
        const unsigned i = *it;
        UIPlayerHooks::Switches switches;
        switches.cameraHooked = on ? 0 : 1;
        switches.movementFrozen = switches.attacksFrozen = switches.gesturesFrozen = on ? 1 : 0;
        (void)UIPlayerHooks::SetSwitches(playerOf(World(), playerName_[i].Str()), switches);
        inCinematic_[i] = on ? 1 : 0;
        if (pause.Exists()) {
            pause.AllowPause(!on);
        }
    }
}

// The start of a move is where the rig stands now; its roll stays.
void CinematicSystem::startFrom_(unsigned i, uint8_t easing, float duration) {
    // An infinite duration would give rate 0 and a move that never ends, so it gets the negative
    // mark, as do 0, negative values and not-a-number. A duration of 0.5 gives a rate of 2.
    moveRate_[i] = duration > 0.0f && std::isfinite(duration) ? 1.0f / duration : -1.0f;
    moveEasing_[i] = easing;
    moveProgress_[i] = 0.0f;
    if (pivot_[i].Exists()) {
        startPosition_[i] = pivot_[i].WorldPosition();
        startRotation_[i] = pivot_[i].Rotation();
    }
    // Replaces the 0 that the callers store, so they must set the target rotation before calling;
    // in the other order the roll would turn to 0 during the move.
    targetRotation_[i].z = startRotation_[i].z;
    startZoom_[i] = camera_[i].Exists() ? -camera_[i].Position().z : 0.0f;
}

void CinematicSystem::StartMove(uint8_t easing, float duration, const TransformHandle& tracked, const Vector3& point,
                                float rotationX, float rotationY, float zoom) {
    for (auto it = ActiveComponentIterator(); it.Valid(); ++it) {
        const unsigned i = *it;
        tracked_[i] = tracked;
        targetPosition_[i] = point;
        targetRotation_[i] = Vector3(rotationX, rotationY, 0.0f);
        targetZoom_[i] = zoom;
        startFrom_(i, easing, duration);
    }
}

void CinematicSystem::MoveToPlayer(uint8_t easing, float duration) {
    for (auto it = ActiveComponentIterator(); it.Valid(); ++it) {
        const unsigned i = *it;
        const TransformHandle target = ScreenFamily::Member<TransformHandle>(World(), playerName_[i].Str());
        // Without the player's transform, the tracked handle and end point of the previous move
        // stay in force, while rotation and zoom still head for the player's view.
        if (target.Exists()) {
            tracked_[i] = target;
            targetPosition_[i] = target.WorldPosition();
        }
        targetRotation_[i] = Vector3(PlayerRotationX, PlayerRotationY, 0.0f);
        targetZoom_[i] = PlayerZoom;
        startFrom_(i, easing, duration);
        // The follow starts from rest when the camera is handed back.
        (void)UIPlayerHooks::StopCamera(playerOf(World(), playerName_[i].Str()));
    }
}

int CinematicSystem::FirstComponent() const {
    auto it = ActiveComponentIterator();
    return it.Valid() ? static_cast<int>(*it) : -1;
}

}  // namespace Quillmoor
