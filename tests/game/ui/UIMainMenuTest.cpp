// The main menu: the cover fade, the buttons it holds off, the questions and screens it opens
// and closes, and which saved names Continue accepts.
#include <gtest/gtest.h>

#include "game/app/GameDataSystem.h"
#include "game/app/StateGame.h"
#include "game/ui/UIHowToPlayFamilyControllerSystem.h"
#include "game/ui/UIMainMenuFamilyControllerSystem.h"
#include "game/ui/UISureNewFamilyControllerSystem.h"
#include "game/ui/UISureQuitFamilyControllerSystem.h"
#include "tests/game/framework/TemporaryHome.h"
#include "tests/game/ui/MenuFixture.h"

namespace Quillmoor {
namespace {

using Talvek::Vector3;
using S = UIMainMenuFamilyControllerSystem;

constexpr const char* FIRST = "Data/Worlds/healthy-level-1_v02.wld.bin";
// Listed from top to bottom: makeMenu places them by this order, from y = 0.5 down in steps of
// 0.15, so the last stands at -0.25.
const char* const BUTTONS[] = {"UIBtnStart", "UIBtnContinue", "UIBtnOption", "UIBtnHowToPlay", "UIBtnCredit", "UIBtnQuit"};

class UIMainMenuTest : public Testing::MenuFixture {
protected:
    void TearDown() override {
        StateGame::Instance().worldPath_ = "Data/Worlds/Splash.wld.bin";
        MenuFixture::TearDown();
    }
    // Builds the menu with the screens it opens. The answer and back buttons lie at y = -0.6 and
    // -0.8, below the menu's own column, so no click meant for one reaches the other. The black
    // cover has the smallest depth, 0.02, and starts opaque.
    void makeMenu() {
        make("GameData", {Testing::Record(GameDataSystem::Id)});
        panel("UISureNew", {0, 0.1f, 0.35f});
        button("UINewYes", {-0.3f, -0.6f, 0.3f});
        button("UINewNo", {0.3f, -0.6f, 0.3f});
        make("UISureNewFamilyEntity", {Testing::Record(UISureNewFamilyControllerSystem::Id)});
        panel("UISureQuit", {0, 0.1f, 0.35f});
        button("UIQuitYes", {-0.3f, -0.8f, 0.3f});
        button("UIQuitNo", {0.3f, -0.8f, 0.3f});
        make("UISureQuitFamilyEntity", {Testing::Record(UISureQuitFamilyControllerSystem::Id)});
        panel("UIHowToPlay", {0, 0.1f, 0.35f});
        button("UIHowToPlayBack", {0.6f, -0.8f, 0.3f});
        make("UIHowToPlayFamilyEntity", {Testing::Record(UIHowToPlayFamilyControllerSystem::Id)});
        picture("UIMainMenuBG", {0, 0, 0.95f}, {1.8f, 1});
        picture("UIMainMenuFadeFG", {0, 0, 0.02f}, {1.8f, 1}, {}, {0, 0, 0});
        for (const char* name : {"UISymbolLeft", "UISymbolRight", "UISymbolCenter"}) {
            // Character 8 is the first after "UISymbol": L goes left, R goes right, and the C of
            // Center stays in the middle.
            picture(name, {name[8] == 'L' ? -0.6f : name[8] == 'R' ? 0.6f : 0.0f, 0.8f, 0.9f}, {0.05f, 0.05f});
        }
        float y = 0.5f;
        for (const char* name : BUTTONS) {
            button(name, {0, y, 0.8f}, 1.0f);
            y -= 0.15f;
        }
        make("UIMainMenuFamilyEntity", {Testing::Record(S::Id).Set("FirstLevel", Talvek::FixedString(FIRST))});
        menu_ = static_cast<S*>(world_->SystemByType(S::Id));
    }
    S* menu_ = nullptr;
    Quillmoor::Test::TemporaryHome home_;
};

TEST_F(UIMainMenuTest, WithoutASaveContinueIsGreyAndOffAndTheRestComeOnAfterTheCover) {
    screen(640, 400);   // 16:10
    makeMenu();
    // Checked before the first wait: the grey does not depend on the cover's fade.
    EXPECT_FLOAT_EQ(spriteOf("UIBtnContinue").Diffuse().x, 0.25f);
    wait(0.5f);
    EXPECT_NEAR(opacity("UIMainMenuFadeFG"), 0.5f, 0.05f);
    EXPECT_FALSE(enabled("UIBtnContinue"));
    wait(0.55f);
    EXPECT_FLOAT_EQ(opacity("UIMainMenuFadeFG"), 0.0f);
    // Sparkles: one every 0.125 s from a point a quarter of the window's height above the
    // centre, small and slow.
    const GestureParticleEmitter& sparkles = menu_->Sparkles();
    EXPECT_EQ(sparkles.Capacity(), S::SparkleCapacity);
    // 0.5 + 0.55 = 1.05 s at one per 0.125 s makes 8.4, so 8 sparkles, give or take one at the
    // edge of a frame.
    EXPECT_NEAR(sparkles.LiveCount(), 8, 1);
    // Both offsets scale with the height of 400, not the width of 640: -8 and 100 pixels.
    EXPECT_FLOAT_EQ(sparkles.position.x, -0.02f * 400);
    EXPECT_FLOAT_EQ(sparkles.position.y, 0.25f * 400);
    for (const GestureParticle& p : sparkles.Particles()) {
        // Particles() also holds slots whose life is spent; the limits apply to the living.
        if (p.life > 0.0f) {
            EXPECT_LE(p.halfSize.x, S::SparkleSize);
            // Squared lengths are compared, with a little slack for rounding.
            EXPECT_LE(p.velocity.LengthSquared(), S::SparkleSpeed * S::SparkleSpeed * 1.0001f);
        }
    }
    for (const char* name : BUTTONS) {
        EXPECT_EQ(enabled(name), std::string(name) != "UIBtnContinue") << name;
    }
    click("UIBtnContinue");
    // Live(0) turns false once a yes is given, so true here means the grey button started nothing.
    EXPECT_TRUE(menu_->Live(0));
    // The authored x is meant for 4:3, where height over width is 0.75. At 16:10 it is 0.625, so
    // -0.6 * 0.625 / 0.75 = -0.5 and the symbol moves inwards.
    EXPECT_NEAR(resizeOf("UISymbolLeft").Position().x, -0.6f * (400.0f / 640.0f) / 0.75f, 1e-4f);
    EXPECT_FLOAT_EQ(resizeOf("UISymbolCenter").Position().x, 0.0f);
    // Esc with nothing open changes nothing.
    keyboard_.Hold(Esc, true);
    step();
    keyboard_.Hold(Esc, false);
    step();
    EXPECT_TRUE(enabled("UIBtnStart"));
}

TEST_F(UIMainMenuTest, StartAsksFirstAndYesLeavesForTheFirstLevelASecondLater) {
    makeMenu();
    wait(1.1f);
    click("UIBtnStart");
    EXPECT_EQ(look("UIBtnStart"), 0u);
    wait(0.1f);
    for (const char* name : BUTTONS) {
        EXPECT_FALSE(enabled(name)) << name;
    }
    // With the 0.1 s before it this makes 0.6 s, past the question's 0.5 s fade; an earlier click
    // on yes would not be answered.
    wait(0.5f);
    click("UINewYes");
    EXPECT_FALSE(menu_->Live(0));
    // The first level is saved at the yes, not when the cover has closed.
    EXPECT_EQ(GameDataSystem::SavedName(), FIRST);
    StateGame::Instance().worldPath_ = "";   // the yes set it; the menu sets it again at the end
    // The cover takes 1 s to return: at 0.9 s it is nearly opaque and the path still empty, at
    // 1.05 s it is full and the path is set.
    wait(0.9f);
    EXPECT_EQ(StateGame::Instance().worldPath_, "");
    EXPECT_GT(opacity("UIMainMenuFadeFG"), 0.8f);
    wait(0.15f);
    EXPECT_EQ(StateGame::Instance().worldPath_, FIRST);
    EXPECT_FLOAT_EQ(opacity("UIMainMenuFadeFG"), 1.0f);
    EXPECT_FALSE(enabled("UIBtnStart"));
}

TEST_F(UIMainMenuTest, EscClosesEveryOpenScreenAndTheButtonsWaitForTheLastToFade) {
    makeMenu();
    wait(1.1f);
    click("UIBtnQuit");
    click("UIBtnHowToPlay");   // already off behind the question: nothing opens
    EXPECT_FALSE(of<UIHowToPlayFamilyControllerHandle>("UIHowToPlayFamilyEntity").Open());
    // Opened through its handle, since its button is off. Two screens are now open at once, which
    // the menu's buttons alone would not allow.
    of<UIHowToPlayFamilyControllerHandle>("UIHowToPlayFamilyEntity").Show(true);
    wait(0.6f);
    press(Esc);
    EXPECT_FALSE(of<UISureQuitFamilyControllerHandle>("UISureQuitFamilyEntity").Open());
    EXPECT_FALSE(of<UIHowToPlayFamilyControllerHandle>("UIHowToPlayFamilyEntity").Open());
    // One Esc has closed both, but at 0.4 s their 0.5 s fade-outs still run and hold the buttons
    // off; at 0.55 s they are over.
    wait(0.4f);
    EXPECT_FALSE(enabled("UIBtnStart"));   // still fading out
    wait(0.15f);
    EXPECT_TRUE(enabled("UIBtnStart"));
}

// Continuable is called without a world or a menu. Each name fails in its own way: empty, climbing
// out through "..", absolute, wrong ending, wrong folder, and last a well-formed name with no file
// behind it.
TEST(UIMainMenuContinueTest, OnlyARelativeWorldFileOfTheDataIsContinued) {
    for (const char* name : {"", "Data/Worlds/../../etc/passwd.wld.bin", "/Data/Worlds/a.wld.bin", "Data/Worlds/a.txt",
                             "Saves/a.wld.bin", "Data/Worlds/no-such-level.wld.bin"}) {
        EXPECT_FALSE(S::Continuable(name)) << name;
    }
}

}  // namespace
}  // namespace Quillmoor
