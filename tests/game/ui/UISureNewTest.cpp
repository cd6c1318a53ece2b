// The new-game question: yes saves the level, points the game at it, confirms and closes; no
// only closes.
#include <gtest/gtest.h>

#include <filesystem>

#include "game/app/GameDataSystem.h"
#include "game/app/StateGame.h"
#include "game/ui/UISureNewFamilyControllerSystem.h"
#include "tests/game/framework/TemporaryHome.h"
#include "tests/game/ui/MenuFixture.h"

namespace Quillmoor {
namespace {

constexpr const char* LEVEL = "Data/Worlds/healthy-level-1_v02.wld.bin";

// Fixture that opens the question and counts its confirmations, so a test can tell a confirmed
// close from a plain one.
class UISureNewTest : public Testing::MenuFixture {
protected:
    void TearDown() override {
        StateGame::Instance().worldPath_ = "Data/Worlds/Splash.wld.bin";
        MenuFixture::TearDown();
    }
    // Returns the question while it is still opening, so a test has to wait before its buttons
    // react. The delegate is registered before Show, so no confirmation can be missed.
    UISureNewFamilyControllerHandle makeQuestion(bool withSave = true) {
        if (withSave) {
            make("GameData", {Testing::Record(GameDataSystem::Id)});
        }
        panel("UISureNew", {0, 0.1f, 0.35f});
        button("UINewYes", {-0.2f, -0.1f, 0.3f});
        button("UINewNo", {0.2f, -0.1f, 0.3f});
        make("UISureNewFamilyEntity", {Testing::Record(UISureNewFamilyControllerSystem::Id)});
        UISureNewFamilyControllerHandle question = of<UISureNewFamilyControllerHandle>("UISureNewFamilyEntity");
        question.LevelName(Talvek::FixedString(LEVEL));
        question.RegisterOnConfirmDelegate(
            UISureNewFamilyControllerSystem::ConfirmDelegate::FromMethod<UISureNewTest, &UISureNewTest::confirmed_>(this));
        question.Show(true);
        return question;
    }
    void confirmed_(Talvek::DelegateParameter&) { ++confirmations_; }

    Quillmoor::Test::TemporaryHome home_;
    int confirmations_ = 0;
};

TEST_F(UISureNewTest, YesOverwritesTheSaveStartsTheLevelAndCloses) {
    {
        GameDataSystem saves;
        // With the name already saved, reading it back later proves nothing; only the file's time
        // can show a second write.
        ASSERT_TRUE(saves.SaveGame(LEVEL));   // the same name is written again
    }
    const auto savePath = home_.UserFolder() / "GameData.bin";
    // File times can be coarse, and two writes within one short test might carry the same stamp.
    // An hour's distance makes the comparison certain.
    std::filesystem::last_write_time(savePath, std::filesystem::file_time_type::clock::now() - std::chrono::hours(1));
    // Read back instead of computed, since the file system may round the time it was given.
    const auto before = std::filesystem::last_write_time(savePath);
    UISureNewFamilyControllerHandle question = makeQuestion();
    click("UINewYes");   // too early: the question is still opening
    EXPECT_EQ(confirmations_, 0);
    wait(0.5f);
    click("UINewYes");
    EXPECT_EQ(confirmations_, 1);
    // Open() turns false with the click, before the fade has run.
    EXPECT_FALSE(question.Open());
    EXPECT_EQ(StateGame::Instance().worldPath_, LEVEL);
    EXPECT_EQ(GameDataSystem::SavedName(), LEVEL);
    EXPECT_GT(std::filesystem::last_write_time(savePath), before);
}

TEST_F(UISureNewTest, NoClosesAndLeavesTheSaveAlone) {
    UISureNewFamilyControllerHandle question = makeQuestion();
    wait(0.6f);
    click("UINewNo");
    EXPECT_FALSE(question.Open());
    EXPECT_EQ(confirmations_, 0);
    // Nothing was saved in this home before, so a file here could only come from the "no" button.
    EXPECT_FALSE(std::filesystem::exists(home_.UserFolder() / "GameData.bin"));
    wait(0.5f);
    // Closing has two stages: Open() is false at once, Visible() only after the fade.
    EXPECT_FALSE(question.Visible());
}

// The missing component costs only the save: the confirmation still arrives and the game still
// points at the level.
TEST_F(UISureNewTest, YesWithoutASaveComponentStartsTheLevelUnsaved) {
    makeQuestion(false);
    wait(0.6f);
    click("UINewYes");
    EXPECT_EQ(confirmations_, 1);
    EXPECT_EQ(StateGame::Instance().worldPath_, LEVEL);
    EXPECT_FALSE(std::filesystem::exists(home_.UserFolder() / "GameData.bin"));
}

}  // namespace
}  // namespace Quillmoor
