/*
 * Drives a four-page credits screen on top of the shared screen-family behaviour. A button release
 * changes the page number at once and starts a timer; Update then plays the slide and cross-fade
 * from that timer. Turns and openings exclude each other: the arrows are refused during a fade,
 * and Show is refused during a turn.
 */
#include "game/ui/UICreditsFamilyControllerSystem.h"

#include <algorithm>

#include "engine/app/Game.h"
#include "engine/foundation/math/Interpolation.h"
#include "engine/world/GameFactory.h"

using Talvek::Vector3;

namespace Quillmoor {

namespace {
const Talvek::SystemRegistrar registrar(UICreditsFamilyControllerSystem::Id, &UICreditsFamilyControllerSystem::Create);

// The arrows fade and slide but keep their look when the credits close.
constexpr unsigned Arrow = ScreenFamilySystem::Moves | ScreenFamilySystem::Fades | ScreenFamilySystem::Button;
}  // namespace

Talvek::EntitySystem* UICreditsFamilyControllerSystem::Create() { return new UICreditsFamilyControllerSystem; }

void UICreditsFamilyControllerSystem::declareColumns_() {
    RegisterColumn<nullptr>(page_);
    RegisterColumn<nullptr>(previousTimer_);
    RegisterColumn<nullptr>(nextTimer_);
}

void UICreditsFamilyControllerSystem::InitComponent(unsigned* component) {
    const unsigned i = *component;
    // The pages are placed and shaded by the update itself.
    initMembers_(i, {{"UIc0", 0}, {"UIc1", 0}, {"UIc2", 0}, {"UIc3", 0}, {"UICreditsLeft", Arrow},
                     {"UICreditsRight", Arrow}, {"UICreditsBack", Pressable}});
    onRelease_<UICreditsFamilyControllerSystem, &UICreditsFamilyControllerSystem::left_>(i, LeftMember);
    onRelease_<UICreditsFamilyControllerSystem, &UICreditsFamilyControllerSystem::right_>(i, RightMember);
    onRelease_<UICreditsFamilyControllerSystem, &UICreditsFamilyControllerSystem::back_>(i, BackMember);
}

void UICreditsFamilyControllerSystem::Show(unsigned i, bool open) {
    if (Turning(i)) {
        return;
    }
    ScreenFamilySystem::Show(i, open);
    if (open) {
        page_[i] = 0;
    }
}

bool UICreditsFamilyControllerSystem::Visible(unsigned i) const {
    for (unsigned p = 0; p < PageCount; ++p) {
        const Member& page = members_[i][p];
        if (page.sprite.Exists() && page.sprite.Opacity() > 0.0f) {
            return true;
        }
    }
    return false;
}

void UICreditsFamilyControllerSystem::left_(unsigned i) {
    // Refusing input during a turn also means the two turn timers never run together.
    if (page_[i] == 0 || fadeTimer_[i] > 0.0f || Turning(i)) {
        return;
    }
    --page_[i];
    previousTimer_[i] = FadeTime;
}

void UICreditsFamilyControllerSystem::right_(unsigned i) {
    if (page_[i] + 1 >= PageCount || fadeTimer_[i] > 0.0f || Turning(i)) {
        return;
    }
    ++page_[i];
    nextTimer_[i] = FadeTime;
}

void UICreditsFamilyControllerSystem::Update(float) {
    // Uses the frame time instead of the passed step, so the screen also moves while the game is
    // paused.
    const float dt = Talvek::Game::Instance().FrameTime();
    for (auto it = ActiveComponentIterator(); it.Valid(); ++it) {
        const unsigned i = *it;
        if (fadeTimer_[i] > 0.0f) {
            fade_(i, dt);
            const bool open = open_[i] != 0;
            const float t = fadeTimer_[i];
            // The timer falls from 0.5 to 0, so the argument runs from 1 to 0 when opening and
            // from 0 to 1 when closing; the pages rise into place or sink away.
            const float e = Talvek::Interpolation::EaseSquareInOut(open ? 2.0f * t : 1.0f - 2.0f * t);
            // Every page gets the first page's base position, which also undoes the sideways shift
            // left by earlier turns.
            const Vector3 place = members_[i][0].base + Vector3(0.0f, -SlideDepth * e, 0.0f);
            for (unsigned p = 0; p < PageCount; ++p) {
                if (members_[i][p].resize.Exists()) {
                    members_[i][p].resize.Position(place);
                }
            }
            Member& current = members_[i][page_[i]];
            if (current.sprite.Exists()) {
                current.sprite.Opacity(open ? 1.0f - 2.0f * t : 2.0f * t);
            }
            return;   // one opening or closing per frame
        }
        if (previousTimer_[i] > 0.0f) {
            // The page number has already changed, so the page being left is the next one here and
            // the previous one below. The subtraction cannot wrap, because right_ has raised the
            // number and Show cannot reset it during a turn.
            turn_(i, previousTimer_[i], page_[i] + 1, -1.0f, dt);
        } else if (nextTimer_[i] > 0.0f) {
            turn_(i, nextTimer_[i], page_[i] - 1, 1.0f, dt);
        }
    }
}

void UICreditsFamilyControllerSystem::turn_(unsigned i, float& timer, unsigned leaving, float away, float dt) {
    // The timer is a reference into its column, so this also ends the turn. Clamping to 0 makes
    // the last step use the end of the easing.
    timer = std::max(timer - dt, 0.0f);
    const float e = Talvek::Interpolation::EaseSquareInOut(2.0f * timer);
    Member& old = members_[i][leaving];
    Member& arriving = members_[i][page_[i]];
    if (old.sprite.Exists()) {
        old.sprite.Opacity(e);
    }
    if (old.resize.Exists()) {
        Vector3 at = old.resize.Position();
        // Only x changes. With away at 1 the old page moves from 0 towards SlideDepth while the
        // new one comes from -SlideDepth to 0.
        at.x = away * SlideDepth * (1.0f - e);
        old.resize.Position(at);
    }
    if (arriving.sprite.Exists()) {
        arriving.sprite.Opacity(1.0f - e);
    }
    if (arriving.resize.Exists()) {
        Vector3 at = arriving.resize.Position();
        at.x = -away * SlideDepth * e;
        arriving.resize.Position(at);
    }
}

}  // namespace Quillmoor
