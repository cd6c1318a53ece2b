// The shared show and fade of the screen families, seen through the how-to-play sheet.
#include <gtest/gtest.h>

#include "game/ui/UIHowToPlayFamilyControllerSystem.h"
#include "tests/game/ui/MenuFixture.h"

namespace Quillmoor {
namespace {

using Talvek::Vector3;

const Vector3 SHEET{0.0f, 0.2f, 0.5f};
const Vector3 BACK{0.0f, -0.5f, 0.4f};

class ScreenFamilyTest : public Testing::MenuFixture {
protected:
    UIHowToPlayFamilyControllerHandle makeSheet() {
        panel("UIHowToPlay", SHEET);
        button("UIHowToPlayBack", BACK);
        make("UIHowToPlayFamilyEntity", {Testing::Record(UIHowToPlayFamilyControllerSystem::Id)});
        return of<UIHowToPlayFamilyControllerHandle>("UIHowToPlayFamilyEntity");
    }
};

TEST_F(ScreenFamilyTest, OpeningSlidesUpAndFadesInAndOnlyThenTheButtonsAnswer) {
    UIHowToPlayFamilyControllerHandle sheet = makeSheet();
    EXPECT_FALSE(enabled("UIHowToPlayBack"));
    sheet.Show(true);
    step();
    EXPECT_NEAR(resizeOf("UIHowToPlay").Position().y, SHEET.y - 0.125f, 0.01f);
    EXPECT_NEAR(opacity("UIHowToPlay"), 0.0f, 0.05f);
    // A click during the opening reaches nobody.
    click("UIHowToPlayBack");
    EXPECT_TRUE(sheet.Open());
    wait(0.25f);
    EXPECT_FALSE(enabled("UIHowToPlayBack"));
    EXPECT_GT(opacity("UIHowToPlayBack"), 0.5f);
    wait(0.2f);
    EXPECT_VEC3(resizeOf("UIHowToPlay").Position(), SHEET);
    EXPECT_VEC3(resizeOf("UIHowToPlayBack").Position(), BACK);
    EXPECT_FLOAT_EQ(opacity("UIHowToPlay"), 1.0f);
    EXPECT_TRUE(enabled("UIHowToPlayBack"));
}

TEST_F(ScreenFamilyTest, ClosingPutsAHighlightedButtonBackToItsNormalLook) {
    UIHowToPlayFamilyControllerHandle sheet = makeSheet();
    sheet.Show(true);
    wait(0.6f);
    click("UIHowToPlayBack");   // the release highlights it, then closes the sheet
    EXPECT_FALSE(sheet.Open());
    EXPECT_EQ(look("UIHowToPlayBack"), 0u);
    wait(0.25f);
    EXPECT_LT(resizeOf("UIHowToPlay").Position().y, SHEET.y - 0.05f);
    EXPECT_TRUE(sheet.Visible());
    wait(0.3f);
    EXPECT_FALSE(sheet.Visible());
    EXPECT_FALSE(enabled("UIHowToPlayBack"));
}

TEST_F(ScreenFamilyTest, AFamilyAtRestWritesNothingAndAPauseDoesNotStopAFade) {
    UIHowToPlayFamilyControllerHandle sheet = makeSheet();
    spriteOf("UIHowToPlay").Opacity(0.3f);
    resizeOf("UIHowToPlay").Position(Vector3(0.5f, 0.5f, 0.5f));
    wait(0.2f);
    EXPECT_FLOAT_EQ(opacity("UIHowToPlay"), 0.3f);
    EXPECT_VEC3(resizeOf("UIHowToPlay").Position(), Vector3(0.5f, 0.5f, 0.5f));

    // The game's time stands still; the family runs on the real frame time.
    Talvek::Game::Instance().TimeMultiplier(0.0f);
    sheet.Show(true);
    wait(0.6f);
    EXPECT_FLOAT_EQ(opacity("UIHowToPlay"), 1.0f);
    EXPECT_TRUE(enabled("UIHowToPlayBack"));
}

TEST_F(ScreenFamilyTest, ShowDuringAFadeRestartsItFromTheNewDirection) {
    UIHowToPlayFamilyControllerHandle sheet = makeSheet();
    sheet.Show(true);
    wait(0.25f);
    sheet.Show(false);
    step();
    EXPECT_NEAR(opacity("UIHowToPlay"), 1.0f, 0.05f);
    EXPECT_NEAR(resizeOf("UIHowToPlay").Position().y, SHEET.y, 0.01f);
    wait(0.5f);
    EXPECT_FLOAT_EQ(opacity("UIHowToPlay"), 0.0f);
}

TEST_F(ScreenFamilyTest, AMissingMemberIsSkipped) {
    // No back button in this world: the sheet still opens and closes.
    panel("UIHowToPlay", SHEET);
    make("UIHowToPlayFamilyEntity", {Testing::Record(UIHowToPlayFamilyControllerSystem::Id)});
    UIHowToPlayFamilyControllerHandle sheet = of<UIHowToPlayFamilyControllerHandle>("UIHowToPlayFamilyEntity");
    sheet.Show(true);
    wait(0.6f);
    EXPECT_FLOAT_EQ(opacity("UIHowToPlay"), 1.0f);
}

}  // namespace
}  // namespace Quillmoor
