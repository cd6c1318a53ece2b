// The pause screen: Esc, the frozen game and its restore, the lock, the dimming behind the
// screens it opens, and the volume, speed and overlay a world leaves and starts with.
#include <gtest/gtest.h>

#include "engine/audio/AudioManager.h"
#include "game/combat/CombatSystem.h"
#include "game/physics/JumpableEntitySystem.h"
#include "game/gestures/GestureManager.h"
#include "game/player/LaylaSystem.h"
#include "game/player/PlayerStateContext.h"
#include "game/ui/UIBarFamilyControllerSystem.h"
#include "game/ui/UIHowToPlayFamilyControllerSystem.h"
#include "game/ui/UIPauseMenuFamilyControllerSystem.h"
#include "tests/game/ui/MenuFixture.h"

namespace Quillmoor {
namespace {

using Talvek::Vector3;
using S = UIPauseMenuFamilyControllerSystem;

const Vector3 PANEL{0, 0, 0.6f};
const char* const BUTTONS[] = {"UIResume", "UIRestart", "UIOption", "UIHowToPlayBtn", "UICredits", "UIQuit"};

class UIPauseMenuTest : public Testing::MenuFixture {
protected:
    void TearDown() override {
        Talvek::AudioManager::Instance().MasterVolume(1.0f);
        MenuFixture::TearDown();
    }
    void makePause() {
        make("UIBarFamilyEntity", {Testing::Record(UIBarFamilyControllerSystem::Id)});
        panel("UIHowToPlay", {0, 0.1f, 0.35f});
        button("UIHowToPlayBack", {0.6f, -0.8f, 0.3f});
        make("UIHowToPlayFamilyEntity", {Testing::Record(UIHowToPlayFamilyControllerSystem::Id)});
        panel("UIPauseMenu", PANEL);
        float y = 0.5f;
        for (const char* name : BUTTONS) {
            button(name, {0, y, 0.5f});
            y -= 0.15f;
        }
        make("UIPauseMenuFamilyEntity", {Testing::Record(S::Id)});
        pause_ = of<UIPauseMenuFamilyControllerHandle>("UIPauseMenuFamilyEntity");
    }
    float speed() const { return Talvek::Game::Instance().TimeMultiplier(); }
    float volume() const { return Talvek::AudioManager::Instance().MasterVolume(); }
    bool barShown() { return of<UIBarFamilyControllerHandle>("UIBarFamilyEntity").Visible(); }
    static const GestureStrokeDisplay& overlay() { return GestureManager::Instance().Display(); }

    UIPauseMenuFamilyControllerHandle pause_;
};

TEST_F(UIPauseMenuTest, EscFreezesTheGameAndAClosedFadeGivesBackTheSavedSpeed) {
    Talvek::Game::Instance().TimeMultiplier(0.25f);   // left by a paused game: the level starts at 1
    makePause();
    EXPECT_FLOAT_EQ(speed(), 1.0f);
    // The world opens fully covered by the gesture overlay, which clears in 2/3 s.
    EXPECT_FLOAT_EQ(overlay().OverlayAlpha(), 1.0f);
    for (int n = 0; n < 20; ++n) {
        GestureManager::Instance().Display().Update(0.0f);
    }
    EXPECT_NEAR(overlay().OverlayAlpha(), 0.5f, 0.02f);
    for (int n = 0; n < 21; ++n) {
        GestureManager::Instance().Display().Update(0.0f);
    }
    EXPECT_FLOAT_EQ(overlay().OverlayAlpha(), 0.0f);
    Talvek::Game::Instance().TimeMultiplier(0.5f);   // slowed by a spell
    keyboard_.Hold(Esc, true);
    step();
    keyboard_.Hold(Esc, false);
    EXPECT_FLOAT_EQ(speed(), 0.0f);
    EXPECT_FLOAT_EQ(volume(), 0.3f);
    EXPECT_FALSE(barShown());
    EXPECT_NEAR(resizeOf("UIPauseMenu").Position().y, PANEL.y - 0.125f, 0.01f);
    wait(0.5f);
    EXPECT_VEC3(resizeOf("UIPauseMenu").Position(), PANEL);
    EXPECT_TRUE(enabled("UIResume"));
    // The overlay darkens the frozen scene in real time (a second of the display's frames)
    // and stops at 0.75.
    for (int n = 0; n < 60; ++n) {
        GestureManager::Instance().Display().Update(0.0f);
    }
    EXPECT_FLOAT_EQ(overlay().OverlayAlpha(), 0.75f);
    EXPECT_FLOAT_EQ(overlay().OverlayTarget(), 0.75f);

    press(Esc);
    EXPECT_FLOAT_EQ(volume(), 1.0f);
    EXPECT_TRUE(barShown());
    for (int n = 0; n < 60; ++n) {
        GestureManager::Instance().Display().Update(0.0f);
    }
    EXPECT_FLOAT_EQ(overlay().OverlayAlpha(), 0.0f);
    wait(0.2f);
    press(Esc);   // reopened while fading out: the frozen 0 is not saved over 0.5
    wait(0.6f);
    click("UIResume");
    wait(0.45f);
    EXPECT_FLOAT_EQ(speed(), 0.0f);   // frozen until the fade ends
    wait(0.1f);
    EXPECT_FLOAT_EQ(speed(), 0.5f);
    EXPECT_FLOAT_EQ(pause_.Family()->SavedTimeMultiplier(), S::NothingSaved);
}

TEST_F(UIPauseMenuTest, AScreenItOpensDimsItAndEscClosesBoth) {
    makePause();
    press(Esc);
    wait(0.6f);
    click("UIHowToPlayBtn");
    wait(0.1f);
    EXPECT_FLOAT_EQ(opacity("UIPauseMenu"), S::DimmedOpacity);
    EXPECT_FLOAT_EQ(opacity("UIQuit"), S::DimmedOpacity);
    EXPECT_FALSE(enabled("UIResume"));
    wait(0.5f);
    click("UIHowToPlayBack");
    wait(0.45f);
    EXPECT_FALSE(enabled("UIResume"));   // the sheet is still fading out
    wait(0.1f);
    EXPECT_FLOAT_EQ(opacity("UIPauseMenu"), 1.0f);
    EXPECT_TRUE(enabled("UIResume"));

    click("UIHowToPlayBtn");
    wait(0.6f);
    press(Esc);
    EXPECT_FALSE(pause_.Open());
    EXPECT_FALSE(of<UIHowToPlayFamilyControllerHandle>("UIHowToPlayFamilyEntity").Open());
}

TEST_F(UIPauseMenuTest, LockedItIgnoresEscAndKeepsAnOpenScreenAsItIs) {
    makePause();
    pause_.AllowPause(false);
    press(Esc);
    EXPECT_FALSE(pause_.Open());
    EXPECT_FLOAT_EQ(speed(), 1.0f);
    pause_.AllowPause(true);
    press(Esc);
    wait(0.2f);
    pause_.AllowPause(false);
    const float opacityThen = opacity("UIPauseMenu");
    press(Esc);
    wait(0.5f);
    EXPECT_TRUE(pause_.Open());
    EXPECT_FLOAT_EQ(opacity("UIPauseMenu"), opacityThen);
    EXPECT_FLOAT_EQ(speed(), 0.0f);
}

TEST_F(UIPauseMenuTest, EscOpensNothingWhileThePlayerDies) {
    makePause();
    make("Player", {transformAt({0, 0, 0}),
                    Testing::Record(ComponentTypeId::KinematicBody).Set("CollisionLayerEnvironment", uint8_t{1}),
                    Testing::Record(ComponentTypeId::ColliderSphere).Set("Radius", 0.4f),
                    Testing::Record(JumpableEntitySystem::Id).Set("NoJump", uint8_t{1}),
                    Testing::Record(CombatSystem::Id).Set("Health", 100.0f).Set("Radius", 0.4f),
                    Testing::Record(LaylaSystem::Id).Set("InitialState", unsigned(PlayerState::Death))});
    step();
    ASSERT_EQ(of<LaylaHandle>("Player").State(), PlayerState::Death);
    press(Esc);
    EXPECT_FALSE(pause_.Open());
    EXPECT_GT(speed(), 0.5f);   // her death slows the game on its own, but it runs
}

TEST_F(UIPauseMenuTest, LeavingTheWorldWhilePausedGivesBackFullVolume) {
    makePause();
    press(Esc);
    EXPECT_FLOAT_EQ(volume(), 0.3f);
    world_->Deinit();   // a confirmed restart or quit to the menu
    EXPECT_FLOAT_EQ(volume(), 1.0f);
    resetWorld();
}

}  // namespace
}  // namespace Quillmoor
