#include <gtest/gtest.h>

#include "game/app/StateGame.h"
#include "game/ui/SkipCineSystem.h"
#include "tests/game/player/LaylaFixture.h"
#include "tests/game/ui/UIFixture.h"

namespace Quillmoor {
namespace {

constexpr const char* LEVEL = "Data/Worlds/healthy-level-1_v02.wld.bin";

class SkipCineSystemTest : public Testing::UIFixture {
protected:
    void SetUp() override {
        UIFixture::SetUp();
        StateGame::Instance().worldPath_ = "Data/Worlds/healthy-intro.wld.bin";
    }
    void TearDown() override {
        StateGame::Instance().worldPath_ = "Data/Worlds/Splash.wld.bin";
        UIFixture::TearDown();
    }
    void step() {
        keys_.Step();
        frame(DT);
    }
    bool skipped() const { return StateGame::Instance().worldPath_ == LEVEL; }

    TestInput::InjectedKeyboard keys_;
};

TEST_F(SkipCineSystemTest, OnlyANewPressOfEscOrSpaceSkips) {
    for (const unsigned key : {SkipCineSystem::KeyEscape, SkipCineSystem::KeySpace}) {
        SCOPED_TRACE(key);
        resetWorld();
        world_->Factory(&factory_);
        StateGame::Instance().worldPath_ = "Data/Worlds/healthy-intro.wld.bin";
        keys_.Hold(key, true);
        step();   // held from before the world
        make("Skip", {Testing::Record(SkipCineSystem::Id)});
        step();
        EXPECT_FALSE(skipped());
        keys_.Hold(key, false);
        step();
        keys_.Hold(key, true);
        step();
        EXPECT_TRUE(skipped());
        keys_.Hold(key, false);
        step();
    }
}

TEST_F(SkipCineSystemTest, AWorldWithoutTheComponentIsNotSkipped) {
    keys_.Hold(SkipCineSystem::KeySpace, true);
    step();
    EXPECT_FALSE(skipped());
}

}  // namespace
}  // namespace Quillmoor
