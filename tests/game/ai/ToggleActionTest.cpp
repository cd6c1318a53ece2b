#include "engine/graphics/render/ModelSystem.h"
#include "game/ai/ToggleActions.h"
#include "game/level/TranslationDriverSystem.h"
#include "game/physics/KinematicBody.h"
#include "game/physics/KinematicBodySystem.h"
#include "tests/game/ai/ActionFixture.h"

namespace Quillmoor::Testing {
namespace {

class ToggleActionTest : public ActionFixture {};

TEST_F(ToggleActionTest, CollisionEnableSetsOrClearsOneLayerBit) {
    auto owner = make("Owner", {transformAt({0, 0, 0}), Record(KinematicBodySystem::Id)});
    PhysicsBody& body = *handleOf<KinematicBodyHandle>(owner).Body();
    struct Case {
        Keys keys;
        unsigned before, after;
    } cases[] = {
        {{{"CollisionLayer", "1"}, {"Enable", "1"}}, 0x11u, 0x91u},
        {{{"CollisionLayer", "0"}, {"Enable", "1"}}, 0x1u, 0x41u},
        {{{"CollisionLayer", "2"}}, 0x1FFu, 0xFFu},
        {{{"CollisionLayer", "3"}, {"Enable", "0"}}, 0x41u, 0x40u},
        {{{"CollisionLayer", "4"}, {"Enable", "1"}}, 0x1u, 0x1u},
    };
    for (const Case& c : cases) {
        body.flags_ = c.before;
        EXPECT_EQ(action("A_CollisionEnable", owner, c.keys)->Execute(0), StatusSuccess);
        EXPECT_EQ(body.flags_, c.after) << testing::PrintToString(c.keys);
    }
}

TEST_F(ToggleActionTest, TranslationDriverGoesToTheFirstChildOfTheNameAndIsFoundAgainOnceGone) {
    auto owner = make("Owner", {transformAt({0, 0, 0})});
    auto driven = [&](const std::string& name) {
        return make(name, {transformAt({1, 0, 0}), Record(TranslationDriverSystem::Id)}, owner.Handle());
    };
    driven("Base");
    auto lid = driven("Lid");
    auto second = driven("Lid");
    auto node = action<EnableTranslationDriverAction>("A_EnableTranslationDriver", owner, {{"Child", "Lid"}});
    EXPECT_EQ(node->Execute(0), StatusSuccess);
    EXPECT_EQ(node->target_, lid);
    EXPECT_TRUE(handleOf<TranslationDriverHandle>(lid).Enabled());
    EXPECT_FALSE(handleOf<TranslationDriverHandle>(second).Enabled());

    world_->DestroyEntity(lid);
    world_->ProcessQueues();
    EXPECT_EQ(node->Execute(0), StatusSuccess);
    EXPECT_EQ(node->target_, second);

    // No child of the name: the owner, which has no driver.
    EXPECT_EQ(action("A_EnableTranslationDriver", owner, {{"Child", "Door"}})->Execute(0), StatusError);
}

TEST_F(ToggleActionTest, ModelVisibilityAndSoundNames) {
    auto owner = make("Owner", {transformAt({0, 0, 0}), Record(Talvek::ModelSystem::Id)});
    Talvek::ModelHandle model = handleOf<Talvek::ModelHandle>(owner);
    EXPECT_EQ(action("A_ModelVisible", owner, {{"Visibility", "1"}})->Execute(0), StatusSuccess);
    EXPECT_EQ(model.Visible(), 1u);
    EXPECT_EQ(action("A_ModelVisible", owner)->Execute(0), StatusSuccess);
    EXPECT_EQ(model.Visible(), 0u);

    auto sound = action<PlaySoundAction>("A_PlaySound", owner, {{"SoundName", "Hit"}, {"FromID", "1"}, {"ToID", "3"}});
    EXPECT_EQ(sound->SoundName(0.0f), "Hit1");
    EXPECT_EQ(sound->SoundName(0.99f), "Hit2");
    EXPECT_EQ(sound->SoundName(1.0f), "Hit3");
    EXPECT_EQ(action<PlaySoundAction>("A_PlaySound", owner, {{"SoundName", "Roar"}})->SoundName(0.5f), "Roar0");
    EXPECT_EQ(sound->Execute(0), StatusSuccess);   // no emitter: nothing, still 1

    // A child position past the children is never read.
    EXPECT_EQ(action("A_SetChildModelVisible", owner, {{"Child", "3"}})->Execute(0), StatusSuccess);
}

}  // namespace
}  // namespace Quillmoor::Testing
