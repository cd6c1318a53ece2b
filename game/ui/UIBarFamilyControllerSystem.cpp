/*
 * Animates the player's health and mana bars by keeping, per component, a start value, a target
 * and a countdown for each bar. The handle's setters only store these and size bars where needed;
 * Update then counts the timers down and writes size, texture crop and tint through the member
 * handles. InitComponent has to run first, because each later size, colour and position is
 * computed from what it captures there. Fading and screen size are kept once for the whole system,
 * so one Visible call or one resize concerns every active component. ShowPlayer is the entry point
 * that turns raw player values into fractions.
 */
#include "game/ui/UIBarFamilyControllerSystem.h"

#include <algorithm>
#include <cmath>

#include "engine/app/Game.h"
#include "engine/foundation/math/Math.h"
#include "engine/world/GameFactory.h"
#include "engine/world/World.h"
#include "game/ui/ScreenFamily.h"

using Talvek::SpriteHandle;
using Talvek::UIResizeHandle;
using Talvek::Vector2;
using Talvek::Vector3;

namespace Quillmoor {

namespace {
// Constructed during static initialisation, so the factory function is handed over under this Id
// without any explicit call.
const Talvek::SystemRegistrar barRegistrar(UIBarFamilyControllerSystem::Id, &UIBarFamilyControllerSystem::Create);

constexpr float T = UIBarFamilyControllerSystem::AnimationTime;

float clamp01(float value) { return std::clamp(value, 0.0f, 1.0f); }

// What a bar shows while its animation has timer seconds left: linear from from to target.
float shownValue(float from, float target, float timer) { return clamp01(from + (target - from) * (T - timer) / T); }

// 1 at the animation's middle, 0 at its ends.
float flashOf(float timer) {
    const float half = UIBarFamilyControllerSystem::FlashPeak;
    // The distance from the midpoint is scaled by half the duration: 0.375 s left gives 0, 0.1875
    // gives 1 and 0.09375 gives 0.5.
    return 1.0f - std::fabs(timer - half) / half;
}

// Moves each channel towards white by the flash fraction: a channel of 0.4 at flash 0.5 becomes
// 0.7, and at flash 0 the colour is unchanged.
Vector3 brightened(const Vector3& colour, float flash) { return colour + (Vector3(1, 1, 1) - colour) * flash; }
}  // namespace

// The lambda is run for its side effect, and the bool merely gives it a place to run. As the
// initialiser of a static member it may name the private column.
const bool UIBarFamilyControllerSystem::attributesRegistered_ = [] {
    using S = UIBarFamilyControllerSystem;
    RegisterAttribute<S, bool, &S::initiallyVisible_, &defaultInitiallyVisible_>("InitiallyVisible");
    return true;
}();

Talvek::EntitySystem* UIBarFamilyControllerSystem::Create() { return new UIBarFamilyControllerSystem; }

bool UIBarFamilyControllerSystem::Init() {
    RegisterColumn<&defaultInitiallyVisible_>(initiallyVisible_);
    RegisterColumn<nullptr>(members_);
    RegisterColumn<&defaultScale_>(healthScale_);
    RegisterColumn<&defaultScale_>(manaScale_);
    RegisterColumn<&defaultFull_>(healthFrom_);
    RegisterColumn<&defaultFull_>(healthTarget_);
    RegisterColumn<nullptr>(healthTimer_);
    RegisterColumn<&defaultFull_>(lengthFrom_);
    RegisterColumn<&defaultFull_>(manaFrom_);
    RegisterColumn<&defaultFull_>(manaTarget_);
    RegisterColumn<nullptr>(manaCost_);
    RegisterColumn<nullptr>(manaTimer_);
    RegisterColumn<nullptr>(healthFullSize_);
    RegisterColumn<nullptr>(manaFullSize_);
    RegisterColumn<nullptr>(healthColour_);
    RegisterColumn<nullptr>(manaColour_);
    RegisterColumn<nullptr>(healthOffset_);
    RegisterColumn<nullptr>(manaOffset_);
    return PostInit();
}

bool UIBarFamilyControllerSystem::PostInit() {
    visible_ = true;
    fadeTimer_ = T;
    // No real window has this size, so the first Update sees a change and lays the bars out once.
    lastScreenSize_ = Vector2(0, 0);
    RegisterUpdate(2, Talvek::DelegateEx<float, void>::FromMethod<UIBarFamilyControllerSystem,
                                                                  &UIBarFamilyControllerSystem::Update>(this));
    return true;
}

void UIBarFamilyControllerSystem::InitComponent(unsigned* component) {
    const unsigned i = *component;
    // This writes the system-wide flag, so with several components the one initialised last
    // decides for all of them.
    visible_ = initiallyVisible_[i] != 0;
    if (!visible_) {
        fadeTimer_ = 0.0f;   // the pictures keep the opacity of their data until shown
    }
    healthScale_[i] = manaScale_[i] = 1.0f;
    Talvek::World* world = World();
    Members& m = members_[i];
    m = Members{};
    m.backgroundSprite = ScreenFamily::Member<SpriteHandle>(world, "UIBarBG");
    m.avatarSprite = ScreenFamily::Member<SpriteHandle>(world, "UIAvatar");
    m.healthBackground = ScreenFamily::Member<UIResizeHandle>(world, "UIHPBG");
    m.healthBackgroundSprite = ScreenFamily::Member<SpriteHandle>(world, "UIHPBG");
    m.manaBackground = ScreenFamily::Member<UIResizeHandle>(world, "UIMPBG");
    m.manaBackgroundSprite = ScreenFamily::Member<SpriteHandle>(world, "UIMPBG");
    m.healthSprite = ScreenFamily::Member<SpriteHandle>(world, "UIHPBar");
    m.health = ScreenFamily::Member<UIResizeHandle>(world, "UIHPBar");
    m.manaSprite = ScreenFamily::Member<SpriteHandle>(world, "UIMPBar");
    m.mana = ScreenFamily::Member<UIResizeHandle>(world, "UIMPBar");
    m.manaLength = ScreenFamily::Member<UIResizeHandle>(world, "UIMPBarLength");
    m.manaLengthSprite = ScreenFamily::Member<SpriteHandle>(world, "UIMPBarLength");
    m.background = ScreenFamily::Member<UIResizeHandle>(world, "UIBarBG");

    // Without a background the offsets are taken from the origin, but layout_ then returns before
    // it uses them.
    const Vector3 anchor = m.background.Exists() ? m.background.Position() : Vector3(0, 0, 0);
    if (m.health.Exists()) {
        // The size at full is kept because animations overwrite the live size; scaling the live
        // size instead would compound from step to step.
        healthFullSize_[i] = m.health.Size();
        healthOffset_[i] = m.health.Position() - anchor;
    }
    if (m.mana.Exists()) {
        manaFullSize_[i] = m.mana.Size();
        manaOffset_[i] = m.mana.Position() - anchor;
    }
    if (m.healthSprite.Exists()) {
        // The flash tints the live colour, so the authored one is kept both as the base of each
        // tint and as the value restored at the end.
        healthColour_[i] = m.healthSprite.Diffuse();
    }
    if (m.manaSprite.Exists()) {
        manaColour_[i] = m.manaSprite.Diffuse();
    }
}

void UIBarFamilyControllerSystem::Update(float dt) {
    fade_(dt);
    const Vector2 screen = Talvek::Game::Instance().Size();
    // Decided once, before the loop, so that every active component is laid out in the same update
    // even though the remembered size is replaced immediately.
    const bool relayout = screen.x != lastScreenSize_.x || screen.y != lastScreenSize_.y;
    lastScreenSize_ = screen;
    for (auto it = ActiveComponentIterator(); it.Valid(); ++it) {
        const unsigned i = *it;
        if (healthTimer_[i] > 0.0f) {
            animateHealth_(dt, i);
        }
        if (manaTimer_[i] > 0.0f) {
            animateMana_(dt, i);
        }
        if (relayout) {
            layout_(i);
        }
    }
}

// The fade keeps moving while the game is paused: its step is then the real frame time.
void UIBarFamilyControllerSystem::fade_(float dt) {
    if (fadeTimer_ <= 0.0f) {
        return;
    }
    Talvek::Game& game = Talvek::Game::Instance();
    const float step = game.TimeMultiplier() == 0.0f ? game.FrameTime() : dt;
    // Stopping at exactly 0 makes the last step write an opacity of exactly 1 or 0; from then on
    // the early return leaves the sprites alone.
    fadeTimer_ = std::max(fadeTimer_ - step, 0.0f);
    // The timer counts down in both directions, so a fade-in uses its complement: with 0.09375 s
    // left, opacity is 0.75 when showing and 0.25 when hiding.
    const float opacity = visible_ ? 1.0f - fadeTimer_ / T : fadeTimer_ / T;
    for (auto it = ActiveComponentIterator(); it.Valid(); ++it) {
        Members& m = members_[*it];
        for (SpriteHandle* sprite : {&m.healthSprite, &m.manaSprite, &m.healthBackgroundSprite, &m.manaBackgroundSprite,
                                     &m.manaLengthSprite, &m.backgroundSprite, &m.avatarSprite}) {
            if (sprite->Exists()) {
                sprite->Opacity(opacity);
            }
        }
    }
}

void UIBarFamilyControllerSystem::animateHealth_(float dt, unsigned i) {
    Members& m = members_[i];
    healthTimer_[i] -= dt;
    const bool done = healthTimer_[i] <= 0.0f;
    // The last step takes the target itself rather than interpolating, since the timer may have
    // gone below 0 and would overshoot. Halfway from 1.0 to 0.5, with 0.1875 s left, the bar shows
    // 0.75.
    const float shown = done ? healthTarget_[i] : shownValue(healthFrom_[i], healthTarget_[i], healthTimer_[i]);
    if (m.healthSprite.Exists()) {
        m.healthSprite.Diffuse(done ? healthColour_[i] : brightened(healthColour_[i], flashOf(healthTimer_[i])));
    }
    // The length factor widens the bar but is left out of the crop: at full width 200, shown 0.5
    // and factor 1.2 the bar is 120 wide and still displays half of its picture.
    width_(m.health, healthFullSize_[i].x * shown * healthScale_[i], healthFullSize_[i].y);
    crop_(m.healthSprite, shown);
}

void UIBarFamilyControllerSystem::animateMana_(float dt, unsigned i) {
    Members& m = members_[i];
    manaTimer_[i] -= dt;
    const Vector2& full = manaFullSize_[i];
    if (manaTimer_[i] > 0.0f) {
        if (m.manaSprite.Exists()) {
            m.manaSprite.Diffuse(brightened(manaColour_[i], flashOf(manaTimer_[i])));
        }
        // Both parts share one timer and one target but have their own start values. After a
        // preview of mana 0.6 and cost 0.25 the length part stays near 0.6 while the mana part
        // grows from 0.35 towards it.
        const float shownLength = shownValue(lengthFrom_[i], manaTarget_[i], manaTimer_[i]);
        width_(m.manaLength, full.x * shownLength * manaScale_[i], full.y);
        crop_(m.manaLengthSprite, shownLength);
        const float shownMana = shownValue(manaFrom_[i], manaTarget_[i], manaTimer_[i]);
        width_(m.mana, full.x * shownMana * manaScale_[i], full.y);
        crop_(m.manaSprite, shownMana);
        return;
    }
    if (m.manaSprite.Exists()) {
        m.manaSprite.Diffuse(manaColour_[i]);
    }
    const float width = full.x * manaTarget_[i] * manaScale_[i];
    width_(m.mana, width, full.y);
    width_(m.manaLength, width, full.y);
    // The target is not clamped when it is set, so it is limited here to keep the texture
    // coordinate within 0 to 1; the width above uses the raw value.
    const float shown = clamp01(manaTarget_[i]);
    crop_(m.manaSprite, shown);
    crop_(m.manaLengthSprite, shown);
    // SetMana leaves manaFrom_ alone when no animation is running, so it must already equal the
    // value the bar has come to rest at.
    lengthFrom_[i] = manaFrom_[i] = manaTarget_[i];
}

// Only the horizontal offsets from the background follow the window's shape.
void UIBarFamilyControllerSystem::layout_(unsigned i) {
    Members& m = members_[i];
    if (!m.background.Exists()) {
        return;
    }
    const float k = ScreenFamily::AspectFactor();
    const Vector3 anchor = m.background.Position();
    if (m.health.Exists()) {
        const Vector3& o = healthOffset_[i];
        // Starts from the stored offset each time, so repeated resizes do not accumulate: an
        // offset of 100 with a factor of 0.75 gives 75, whatever the previous layout was.
        m.health.Position(anchor + Vector3(o.x * k, o.y, o.z));
        if (m.healthBackground.Exists()) {
            // Placed after the bar, because it follows the position the bar has just been given.
            m.healthBackground.Position(m.health.Position() + Vector3(0, 0, BackgroundDepth));
        }
    }
    if (m.mana.Exists()) {
        const Vector3& o = manaOffset_[i];
        m.mana.Position(anchor + Vector3(o.x * k, o.y, o.z));
        const Vector3 bar = m.mana.Position();
        if (m.manaLength.Exists()) {
            // The length part keeps its own depth and takes only x and y, so its order relative to
            // the mana bar is preserved.
            m.manaLength.Position(Vector3(bar.x, bar.y, m.manaLength.Position().z));
        }
        if (m.manaBackground.Exists()) {
            m.manaBackground.Position(bar + Vector3(0, 0, BackgroundDepth));
        }
    }
}

void UIBarFamilyControllerSystem::width_(UIResizeHandle& member, float width, float height) {
    if (member.Exists()) {
        member.Size(Vector2(width, height));
    }
}

// The picture is cut off at the shown fraction rather than squeezed.
void UIBarFamilyControllerSystem::crop_(SpriteHandle& bar, float shown) {
    if (!bar.Exists() || bar.NumFrame() == 0) {
        return;
    }
    // Taken by reference so that the two writes reach the sprite's own frame; a copy would change
    // nothing on screen.
    Talvek::SpriteFrame& frame = bar.GetFrame(0);
    frame.uv[1].x = shown;
    frame.uv[2].x = shown;
}

void UIBarFamilyControllerSystem::ShowPlayer(Talvek::World* world, float health, float maxHealth, float mana,
                                             float maxMana, bool drawing, float cost) {
    UIBarFamilyControllerHandle bar = ScreenFamily::Member<UIBarFamilyControllerHandle>(world, "UIBarFamilyEntity");
    if (!bar.Exists()) {
        return;
    }
    // A maximum of 0 or less would make the fraction meaningless, so the bar keeps its last value;
    // mana is guarded the same way below.
    if (maxHealth > 0.0f) {
        bar.SetHealth(health / maxHealth);
    }
    if (maxMana <= 0.0f) {
        return;
    }
    if (drawing) {
        // With mana 60, maximum 100 and cost 25 this passes 0.6 and 0.25, and the mana bar drops
        // to 0.35.
        bar.PreviewManaCost(mana / maxMana, cost / maxMana);
    } else {
        bar.SetMana(mana / maxMana);
    }
}

void UIBarFamilyControllerHandle::SetHealth(float fraction) {
    UIBarFamilyControllerSystem& s = *system_;
    const unsigned i = *component_;
    fraction = std::clamp(fraction, 0.0f, 1.0f);
    if (fraction == s.healthTarget_[i]) {
        return;
    }
    // Must be computed before the target and timer are overwritten, because it depends on the old
    // ones. A change arriving while the bar passes 0.75 therefore continues from 0.75 instead of
    // jumping to the old target.
    s.healthFrom_[i] = s.healthTimer_[i] > 0.0f ? shownValue(s.healthFrom_[i], s.healthTarget_[i], s.healthTimer_[i])
                                                : s.healthTarget_[i];
    s.healthTarget_[i] = fraction;
    s.healthTimer_[i] = T;
}

// The epsilon makes a following SetMana with the unchanged mana a change, so an abandoned
// gesture's preview grows back.
void UIBarFamilyControllerHandle::PreviewManaCost(float mana, float cost) {
    UIBarFamilyControllerSystem& s = *system_;
    const unsigned i = *component_;
    s.manaTarget_[i] = mana - Talvek::Math::EPSILON;
    s.lengthFrom_[i] = mana;
    s.manaFrom_[i] = mana - cost;
    s.manaCost_[i] = cost;
    // Each call restarts the countdown, so repeated calls hold the mana bar close to the reduced
    // value. When they stop, animateMana_ lets it run to the target.
    s.manaTimer_[i] = T;
    UIBarFamilyControllerSystem::Members& m = s.members_[i];
    const Vector2& full = s.manaFullSize_[i];
    // Sized here so the preview is visible at once; the matching crop follows in the next
    // animateMana_ step.
    UIBarFamilyControllerSystem::width_(m.manaLength, full.x * mana * s.manaScale_[i], full.y);
    UIBarFamilyControllerSystem::width_(m.mana, full.x * (mana - cost) * s.manaScale_[i], full.y);
}

void UIBarFamilyControllerHandle::SetMana(float fraction) {
    UIBarFamilyControllerSystem& s = *system_;
    const unsigned i = *component_;
    if (fraction == s.manaTarget_[i]) {
        return;
    }
    if (s.manaTimer_[i] > 0.0f) {
        // As in SetHealth, both start values are read from the running animation before its target
        // and timer are replaced.
        s.lengthFrom_[i] = shownValue(s.lengthFrom_[i], s.manaTarget_[i], s.manaTimer_[i]);
        s.manaFrom_[i] = shownValue(s.manaFrom_[i], s.manaTarget_[i], s.manaTimer_[i]);
    } else {
        s.lengthFrom_[i] = s.manaTarget_[i] - s.manaCost_[i];
    }
    s.manaTarget_[i] = fraction;
    s.manaTimer_[i] = T;
}

void UIBarFamilyControllerHandle::SetHealthScale(float factor) {
    UIBarFamilyControllerSystem& s = *system_;
    const unsigned i = *component_;
    s.healthScale_[i] = factor;
    UIBarFamilyControllerSystem::Members& m = s.members_[i];
    const Vector2& full = s.healthFullSize_[i];
    // Sized for the target value; if an animation is running, its next step sets the width again
    // from the value shown, using the new factor.
    UIBarFamilyControllerSystem::width_(m.health, full.x * s.healthTarget_[i] * factor, full.y);
    UIBarFamilyControllerSystem::width_(m.healthBackground, full.x * factor, full.y);
}

void UIBarFamilyControllerHandle::SetManaScale(float factor) {
    UIBarFamilyControllerSystem& s = *system_;
    const unsigned i = *component_;
    s.manaScale_[i] = factor;
    UIBarFamilyControllerSystem::Members& m = s.members_[i];
    const Vector2& full = s.manaFullSize_[i];
    const float width = full.x * s.manaTarget_[i] * factor;
    UIBarFamilyControllerSystem::width_(m.mana, width, full.y);
    UIBarFamilyControllerSystem::width_(m.manaLength, width, full.y);
    // The background spans the full length whatever the current mana, so only the factor enters
    // its width.
    UIBarFamilyControllerSystem::width_(m.manaBackground, full.x * factor, full.y);
}

void UIBarFamilyControllerHandle::Visible(bool shown) {
    UIBarFamilyControllerSystem& s = *system_;
    if (shown == s.visible_) {
        return;
    }
    s.visible_ = shown;
    // Only arms the countdown; fade_ writes the opacities during the following updates.
    s.fadeTimer_ = T;
}

}  // namespace Quillmoor
