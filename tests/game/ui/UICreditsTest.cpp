// The credits: every opening starts at the first page, the arrows turn one page at a time
// within the four, and neither a turn nor a show interrupts the other.
#include <gtest/gtest.h>

#include "game/ui/UICreditsFamilyControllerSystem.h"
#include "tests/game/ui/MenuFixture.h"

namespace Quillmoor {
namespace {

class UICreditsTest : public Testing::MenuFixture {
protected:
    UICreditsFamilyControllerHandle makeCredits() {
        for (const char* page : {"UIc0", "UIc1", "UIc2", "UIc3"}) {
            panel(page, {0, 0.1f, 0.35f});
        }
        button("UICreditsLeft", {-0.8f, 0.1f, 0.3f});
        button("UICreditsRight", {0.8f, 0.1f, 0.3f});
        button("UICreditsBack", {0, -0.7f, 0.3f});
        make("UICreditsFamilyEntity", {Testing::Record(UICreditsFamilyControllerSystem::Id)});
        credits_ = of<UICreditsFamilyControllerHandle>("UICreditsFamilyEntity");
        system_ = credits_.Family();
        return credits_;
    }
    unsigned page() const { return system_->Page(*credits_.Component()); }

    UICreditsFamilyControllerHandle credits_;
    UICreditsFamilyControllerSystem* system_ = nullptr;
};

TEST_F(UICreditsTest, ArrowsTurnOnePageAtATimeWithinTheFour) {
    makeCredits();
    click("UICreditsRight");   // hidden: nothing turns
    EXPECT_EQ(page(), 0u);
    credits_.Show(true);
    wait(0.6f);
    click("UICreditsLeft");
    EXPECT_EQ(page(), 0u);
    click("UICreditsRight");
    EXPECT_EQ(page(), 1u);
    click("UICreditsRight");   // the turn still runs
    EXPECT_EQ(page(), 1u);
    wait(0.5f);
    EXPECT_FLOAT_EQ(opacity("UIc0"), 0.0f);
    EXPECT_FLOAT_EQ(opacity("UIc1"), 1.0f);
    EXPECT_NEAR(resizeOf("UIc1").Position().x, 0.0f, 1e-4f);
    EXPECT_NEAR(resizeOf("UIc0").Position().x, 0.125f, 1e-4f);   // slid out to the right
    for (int n = 0; n < 3; ++n) {
        click("UICreditsRight");
        wait(0.5f);
    }
    EXPECT_EQ(page(), 3u);
}

TEST_F(UICreditsTest, ShowIsRefusedDuringATurnAndEveryOpeningStartsAtTheFirstPage) {
    makeCredits();
    credits_.Show(true);
    wait(0.6f);
    click("UICreditsRight");
    credits_.Show(false);   // refused: the turn runs
    EXPECT_TRUE(credits_.Open());
    wait(0.5f);
    credits_.Show(false);
    wait(0.45f);
    EXPECT_TRUE(credits_.Visible());   // the page on screen fades until the end
    wait(0.1f);
    EXPECT_FALSE(credits_.Visible());
    credits_.Show(true);
    wait(0.6f);
    EXPECT_EQ(page(), 0u);
    EXPECT_FLOAT_EQ(opacity("UIc0"), 1.0f);
}

TEST_F(UICreditsTest, ClosingResetsTheBackButtonsLookButNotTheArrows) {
    makeCredits();
    credits_.Show(true);
    wait(0.6f);
    spriteOf("UICreditsLeft").CurrentMaterial(1);
    click("UICreditsBack");
    EXPECT_EQ(look("UICreditsBack"), 0u);
    EXPECT_EQ(look("UICreditsLeft"), 1u);
}

}  // namespace
}  // namespace Quillmoor
