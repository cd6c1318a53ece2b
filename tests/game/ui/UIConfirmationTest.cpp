// The quit-to-menu and restart questions: yes switches the world, no closes; every running
// fade moves in the same frame.
#include <gtest/gtest.h>

#include "game/app/StateGame.h"
#include "game/ui/UISureQuitReturnFamilyControllerSystem.h"
#include "game/ui/UISureRestartFamilyControllerSystem.h"
#include "tests/game/ui/MenuFixture.h"

namespace Quillmoor {
namespace {

// StateGame is one instance shared by the tests, so the fixture sets a known level path before
// each test and puts the splash world back after it.
class UIConfirmationTest : public Testing::MenuFixture {
protected:
    void SetUp() override {
        MenuFixture::SetUp();
        StateGame::Instance().worldPath_ = "Data/Worlds/healthy-level-1_v02.wld.bin";
    }
    void TearDown() override {
        StateGame::Instance().worldPath_ = "Data/Worlds/Splash.wld.bin";
        MenuFixture::TearDown();
    }
    // Both questions stand in the same world, the restart buttons 0.5 higher than the quit ones,
    // so a click lands on one question even while both are open.
    void makeBoth() {
        panel("UISureQuitReturn", {0, 0.1f, 0.35f});
        button("UIQuitReturnYes", {-0.2f, -0.1f, 0.3f});
        button("UIQuitReturnNo", {0.2f, -0.1f, 0.3f});
        make("UISureQuitReturnFamilyEntity", {Testing::Record(UISureQuitReturnFamilyControllerSystem::Id)
                                                  .Set("MenuLevel", Talvek::FixedString("Data/Worlds/MainMenu.wld.bin"))});
        panel("UISureRestart", {0, 0.5f, 0.35f});
        button("UIRestartYes", {-0.2f, 0.4f, 0.3f});
        button("UIRestartNo", {0.2f, 0.4f, 0.3f});
        make("UISureRestartFamilyEntity", {Testing::Record(UISureRestartFamilyControllerSystem::Id)});
        quitReturn_ = of<UISureQuitReturnFamilyControllerHandle>("UISureQuitReturnFamilyEntity");
        restart_ = of<UISureRestartFamilyControllerHandle>("UISureRestartFamilyEntity");
    }
    UISureQuitReturnFamilyControllerHandle quitReturn_;
    UISureRestartFamilyControllerHandle restart_;
};

TEST_F(UIConfirmationTest, BothFadeTogetherAndOnlyAnswerOnceShown) {
    makeBoth();
    quitReturn_.Show(true);
    restart_.Show(true);
    // Half of the 0.5 s fade. Both pictures must stand near 0.5: a fade that held the other up
    // would leave one of them behind.
    wait(0.25f);
    EXPECT_NEAR(opacity("UISureQuitReturn"), 0.5f, 0.05f);
    EXPECT_NEAR(opacity("UISureRestart"), 0.5f, 0.05f);
    // The button is already half visible here, but an answer counts only after the fade, so the
    // level path must stay.
    click("UIQuitReturnYes");
    EXPECT_EQ(StateGame::Instance().worldPath_, "Data/Worlds/healthy-level-1_v02.wld.bin");
    // 0.25 + 0.3 = 0.55 s, just past the fade's end.
    wait(0.3f);
    EXPECT_TRUE(enabled("UIQuitReturnYes"));
    EXPECT_TRUE(enabled("UIRestartNo"));
}

TEST_F(UIConfirmationTest, YesSwitchesTheWorldNoCloses) {
    makeBoth();
    quitReturn_.Show(true);
    restart_.Show(true);
    wait(0.6f);
    click("UIRestartNo");
    // Open() turns false with the click itself, while the picture still has its fade-out ahead.
    EXPECT_FALSE(restart_.Open());
    click("UIRestartYes");   // closing: no longer answers
    EXPECT_EQ(StateGame::Instance().worldPath_, "Data/Worlds/healthy-level-1_v02.wld.bin");
    // Closing the restart question leaves this one open and answering.
    click("UIQuitReturnYes");
    EXPECT_EQ(StateGame::Instance().worldPath_, "Data/Worlds/MainMenu.wld.bin");
}

}  // namespace
}  // namespace Quillmoor
