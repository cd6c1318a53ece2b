// The entity system of component type "UIPauseMenuFamilyController": the pause screen of a
// level. Esc opens it (not while the player is dying) and closes it with every screen it
// opened; while it is open game time stands still (the multiplier saved at opening comes
// back when the closing fade ends), music and sounds play at 0.3 of their volume and the
// heads-up bar is hidden, and the gesture overlay darkens the frozen scene to 0.75 behind the
// panel. Its six buttons resume, restart (asking first), open options,
// how-to-play and credits, and quit to the menu (asking first); the panel dims to 0.625 and
// its buttons go off while one of those screens is shown. The cinematics lock it with
// AllowPause. A level's world starts at normal speed, fully covered by the gesture overlay,
// which then clears; leaving it restores full volume.
// Threads: the update thread.
#pragma once

#include "game/framework/GameComponentTypes.h"
#include "game/ui/ScreenFamilySystem.h"
#include "game/ui/UIBarFamilyControllerSystem.h"
#include "game/ui/UICreditsFamilyControllerSystem.h"
#include "game/ui/UIHowToPlayFamilyControllerSystem.h"
#include "game/ui/UIOptionFamilyControllerSystem.h"
#include "game/ui/UISureQuitReturnFamilyControllerSystem.h"
#include "game/ui/UISureRestartFamilyControllerSystem.h"

namespace Quillmoor {

class UIPauseMenuFamilyControllerSystem : public ScreenFamilySystem {
public:
    static constexpr unsigned Id = ComponentTypeId::UIPauseMenuFamilyController;
    static constexpr float DimmedOpacity = 0.625f;
    static constexpr float PausedVolume = 0.3f;
    // The saved multiplier while nothing is saved.
    static constexpr float NothingSaved = 2.0f;
    enum : unsigned { PauseMenu, Resume, Restart, Option, HowToPlay, Credits, Quit, MemberCount };

    static EntitySystem* Create();
    unsigned SystemId() const override { return Id; }
    // Pausing allowed, nothing saved; the update in phase 2.
    bool PostInit() override;
    // Finds the members and the screens it opens; the world starts at normal speed.
    void InitComponent(unsigned* component) override;
    // Full volume again: the world goes while its pause screen may be open.
    void DeinitComponent(unsigned* component) override;
    void Update(float dt) override;
    // The standard show, and the bar, the volume and the game time that go with it.
    void Show(unsigned i, bool open) override;

    // Locks or unlocks every pause screen; an open one stays as it is while locked.
    void AllowPause(bool allowed) { pauseAllowed_ = allowed; }
    bool PauseAllowed() const { return pauseAllowed_; }
    float SavedTimeMultiplier() const { return savedTimeMultiplier_; }
    // A screen it opened is drawn.
    bool SubScreenShown(unsigned i) const;

private:
    struct Owned {
        UIBarFamilyControllerHandle bar;
        UIOptionFamilyControllerHandle option;
        UIHowToPlayFamilyControllerHandle howToPlay;
        UICreditsFamilyControllerHandle credits;
        UISureRestartFamilyControllerHandle sureRestart;
        UISureQuitReturnFamilyControllerHandle sureQuitReturn;
    };

    void onResume_(unsigned i) { Show(i, false); }
    void onRestart_(unsigned i);
    void onOption_(unsigned i);
    void onHowToPlay_(unsigned i);
    void onCredits_(unsigned i);
    void onQuit_(unsigned i);
    bool playerDying_() const;
    void setOpacity_(unsigned i, float opacity);

    std::vector<Owned> owned_;
    bool pauseAllowed_ = true;
    float savedTimeMultiplier_ = NothingSaved;

    void declareColumns_() override { RegisterColumn<nullptr>(owned_); }
};

class UIPauseMenuFamilyControllerHandle : public ScreenFamilyHandle<UIPauseMenuFamilyControllerSystem> {
public:
    using ScreenFamilyHandle::ScreenFamilyHandle;

    // The pause screen of the world ("UIPauseMenuFamilyEntity"); empty without one.
    static UIPauseMenuFamilyControllerHandle Find(Talvek::World* world);

    // Frees (true) or locks (false) every pause screen of the world.
    void AllowPause(bool allowed) const { Family()->AllowPause(allowed); }
    bool PauseAllowed() const { return Family()->PauseAllowed(); }
};

}  // namespace Quillmoor
