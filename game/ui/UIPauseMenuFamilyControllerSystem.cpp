/*
 * Runs the pause screen from one update that reads Esc, freezes game time, dims the panel under a
 * sub-screen and moves the fade, in that order. Show changes the bar, the overlay and the volume
 * at once, while game time is left to Update, so Esc and the Resume button share one path. The
 * button handlers merely open other screens; Update notices them through SubScreenShown. The lock
 * and the saved multiplier belong to the system and are shared by its components.
 */
#include "game/ui/UIPauseMenuFamilyControllerSystem.h"

#include "engine/audio/AudioManager.h"
#include "engine/app/Game.h"
#include "engine/foundation/os/Keyboard.h"
#include "engine/world/GameFactory.h"
#include "game/player/GestureManager.h"
#include "game/player/LaylaSystem.h"
#include "game/player/PlayerStateContext.h"
#include "game/ui/ScreenFamily.h"

namespace Quillmoor {

namespace {
const Talvek::SystemRegistrar registrar(UIPauseMenuFamilyControllerSystem::Id, &UIPauseMenuFamilyControllerSystem::Create);

using S = UIPauseMenuFamilyControllerSystem;

}  // namespace

Talvek::EntitySystem* UIPauseMenuFamilyControllerSystem::Create() { return new UIPauseMenuFamilyControllerSystem; }

bool UIPauseMenuFamilyControllerSystem::PostInit() {
    pauseAllowed_ = true;
    savedTimeMultiplier_ = NothingSaved;
    return ScreenFamilySystem::PostInit();
}

void UIPauseMenuFamilyControllerSystem::InitComponent(unsigned* component) {
    const unsigned i = *component;
    Talvek::World* world = World();
    Owned& o = owned_[i];
    // Handles left from an earlier use of this index are dropped before the lookups.
    o = Owned{};
    o.bar = ScreenFamily::Member<UIBarFamilyControllerHandle>(world, "UIBarFamilyEntity");
    o.option = ScreenFamily::Member<UIOptionFamilyControllerHandle>(world, "UIOptionFamilyEntity");
    o.howToPlay = ScreenFamily::Member<UIHowToPlayFamilyControllerHandle>(world, "UIHowToPlayFamilyEntity");
    o.credits = ScreenFamily::Member<UICreditsFamilyControllerHandle>(world, "UICreditsFamilyEntity");
    o.sureRestart = ScreenFamily::Member<UISureRestartFamilyControllerHandle>(world, "UISureRestartFamilyEntity");
    o.sureQuitReturn = ScreenFamily::Member<UISureQuitReturnFamilyControllerHandle>(world, "UISureQuitReturnFamilyEntity");
    // The order has to match the member enum, since the handlers below and the base class address
    // members by that index.
    initMembers_(i, {{"UIPauseMenu", Panel}, {"UIResume", Pressable}, {"UIRestart", Pressable}, {"UIOption", Pressable},
                     {"UIHowToPlayBtn", Pressable}, {"UICredits", Pressable}, {"UIQuit", Pressable}});
    onRelease_<S, &S::onResume_>(i, Resume);
    onRelease_<S, &S::onRestart_>(i, Restart);
    onRelease_<S, &S::onOption_>(i, Option);
    onRelease_<S, &S::onHowToPlay_>(i, HowToPlay);
    onRelease_<S, &S::onCredits_>(i, Credits);
    onRelease_<S, &S::onQuit_>(i, Quit);
    // The Game object outlives the world, and DeinitComponent does not touch the multiplier, so a
    // world left while paused may have it still at 0.
    Talvek::Game::Instance().TimeMultiplier(1.0f);
    // Every world opens fully covered by the gesture overlay, which then clears.
    GestureStrokeDisplay& display = GestureManager::Instance().Display();
    display.CoverOverlay();
    display.FadeOverlay(false);
}

void UIPauseMenuFamilyControllerSystem::DeinitComponent(unsigned* component) {
    // The audio manager is shared as well; without this the paused volume would carry over into
    // whatever comes next.
    Talvek::AudioManager::Instance().MasterVolume(1.0f);
    ScreenFamilySystem::DeinitComponent(component);
}

void UIPauseMenuFamilyControllerSystem::Show(unsigned i, bool open) {
    ScreenFamilySystem::Show(i, open);
    UIBarFamilyControllerHandle bar = owned_[i].bar;
    // The bar is optional: a world without one still pauses.
    if (bar.Exists()) {
        bar.Visible(!open);
    }
    // The gesture overlay darkens the frozen scene behind the panel (to 0.75) and clears again.
    GestureManager::Instance().Display().FadeOverlay(open);
    Talvek::AudioManager::Instance().MasterVolume(open ? PausedVolume : 1.0f);
}

bool UIPauseMenuFamilyControllerSystem::SubScreenShown(unsigned i) const {
    const Owned& o = owned_[i];
    return Shown(o.option) || Shown(o.howToPlay) || Shown(o.credits) || Shown(o.sureRestart) || Shown(o.sureQuitReturn);
}

// The player's death plays out unpaused: pausing then would leave the game slowed.
bool UIPauseMenuFamilyControllerSystem::playerDying_() const {
    // Looked up only when Esc would open the screen. A world without a player counts as not dying,
    // so Esc works there.
    LaylaHandle player = ScreenFamily::Member<LaylaHandle>(World(), "Player");
    return player.Exists() && player.State() == static_cast<int>(PlayerState::Death);
}

void UIPauseMenuFamilyControllerSystem::setOpacity_(unsigned i, float opacity) {
    for (Member& m : members_[i]) {
        if (m.sprite.Exists()) {
            m.sprite.Opacity(opacity);
        }
    }
}

void UIPauseMenuFamilyControllerSystem::Update(float) {
    // The lock holds back everything below, so a fade under way stops and goes on after unlocking.
    if (!pauseAllowed_) {
        return;
    }
    Talvek::Game& game = Talvek::Game::Instance();
    // The step comes from the game's frame time and not from the parameter, as the fade has to run
    // on while the multiplier is 0.
    const float dt = game.FrameTime();
    const bool escape = Talvek::KeyboardBase::IsTriggered(27, 0);
    for (auto it = ActiveComponentIterator(); it.Valid(); ++it) {
        const unsigned i = *it;
        // Dying blocks opening only; an open screen can always be closed.
        if (escape && (open_[i] != 0 || !playerDying_())) {
            const bool closing = open_[i] != 0;
            Show(i, !closing);
            // Resume needs no such step, because its button is off while one of these screens is
            // shown.
            if (closing) {
                const Owned& o = owned_[i];
                CloseIfShown(o.option);
                CloseIfShown(o.credits);
                CloseIfShown(o.howToPlay);
                CloseIfShown(o.sureQuitReturn);
                CloseIfShown(o.sureRestart);
            }
        }
        // A saved value above 1 means nothing is saved. Opening at speed 1 turns the saved 2 into
        // 1 and stops time; the next update sees 1 and does not save the 0 over it. Reopening
        // during the closing fade keeps the saved 1 for the same reason. This relies on the game
        // running at a multiplier of at most 1.
        if (open_[i] != 0 && savedTimeMultiplier_ > 1.0f) {
            savedTimeMultiplier_ = game.TimeMultiplier();
            game.TimeMultiplier(0.0f);
        }
        if (SubScreenShown(i)) {
            EnableButtons(i, false);
            // Repeated in each update while a sub-screen is shown; full opacity and the buttons
            // return below once none is.
            setOpacity_(i, DimmedOpacity);
        } else if (open_[i] != 0 && fadeTimer_[i] <= 0.0f) {
            EnableButtons(i, true);
            setOpacity_(i, 1.0f);
        }
        // fade_ stays the first operand because it also moves the fade. Time returns only when the
        // closing fade has run out: a saved 0.5 comes back as 0.5, while the marker 2 becomes 1.
        // Resetting the marker lets the next opening save again.
        if (fade_(i, dt) && fadeTimer_[i] <= 0.0f && open_[i] == 0) {
            game.TimeMultiplier(savedTimeMultiplier_ > 1.0f ? 1.0f : savedTimeMultiplier_);
            savedTimeMultiplier_ = NothingSaved;
        }
    }
}

UIPauseMenuFamilyControllerHandle UIPauseMenuFamilyControllerHandle::Find(Talvek::World* world) {
    return ScreenFamily::Member<UIPauseMenuFamilyControllerHandle>(world, "UIPauseMenuFamilyEntity");
}

// Like the other handlers below, this leaves the pause itself alone: time stays stopped behind the
// new screen.
void UIPauseMenuFamilyControllerSystem::onRestart_(unsigned i) {
    OpenFamily(owned_[i].sureRestart);
    ResetButtonLooks(i);
}

void UIPauseMenuFamilyControllerSystem::onOption_(unsigned i) {
    OpenFamily(owned_[i].option);
    ResetButtonLooks(i);
}

void UIPauseMenuFamilyControllerSystem::onHowToPlay_(unsigned i) {
    OpenFamily(owned_[i].howToPlay);
    ResetButtonLooks(i);
}

void UIPauseMenuFamilyControllerSystem::onCredits_(unsigned i) {
    OpenFamily(owned_[i].credits);
    ResetButtonLooks(i);
}

void UIPauseMenuFamilyControllerSystem::onQuit_(unsigned i) {
    OpenFamily(owned_[i].sureQuitReturn);
    ResetButtonLooks(i);
}

}  // namespace Quillmoor
