#include "game/ai/SplineAction.h"

#include <memory>

#include "game/ai/BehaviorTree.h"
#include "game/ai/NodeFactory.h"
#include "tests/game/physics/EntityFixture.h"

namespace Quillmoor::Testing {
namespace {

using Talvek::Vector3;

class SplineActionTest : public EntityFixture {
protected:
    void SetUp() override {
        EntityFixture::SetUp();
        bat_ = make("Bat", {transformAt({2, 1, 3}), Record(ComponentTypeId::KinematicBody),
                            Record(RandomSplineSystem::Id)});
        bare_ = make("Bare", {transformAt({0, 0, 0})});
        tree_.owner = bat_;
    }
    int run(const std::string& type, const std::vector<std::pair<std::string, std::string>>& values = {},
            bool bare = false) {
        bareTree_.owner = bare_;
        std::unique_ptr<BehaviorTreeNode> made(NodeFactory::Instance().CreateInstance(type));
        EXPECT_NE(made, nullptr) << type;
        made->SetOwner(bare ? &bareTree_ : &tree_);
        auto& typed = static_cast<ActionNodeBase&>(*made);
        for (const auto& [name, text] : values) {
            for (const Property& property : typed.Properties()) {
                if (property.name == name) {
                    property.setter(typed, text);
                }
            }
        }
        return made->Execute(0.1f);
    }
    RandomSplineHandle spline() const { return handleOf<RandomSplineHandle>(bat_); }

    Talvek::EntityHandle bat_, bare_;
    BehaviorTree tree_, bareTree_;
};

TEST_F(SplineActionTest, SplineStartsAnInactiveFlightOnlyOnce) {
    world_->Update(0.0f);
    EXPECT_EQ(run("A_Spline", {{"Radius", "3"}, {"Height", "0.75"}}), StatusSuccess);
    EXPECT_EQ(spline().Active(), 1u);
    EXPECT_EQ(spline().Counter(), 0);
    EXPECT_FLOAT_EQ(spline().Radius(), 3.0f);
    EXPECT_FLOAT_EQ(spline().HeightRange(), 0.75f);
    EXPECT_VEC3(spline().Anchor(), Vector3(2, 1, 3));
    EXPECT_EQ(spline().AroundPlayer(), 0u);
    // Active: a second start changes nothing.
    EXPECT_EQ(run("A_Spline", {{"Radius", "9"}, {"IsPlayer", "1"}}), StatusSuccess);
    EXPECT_FLOAT_EQ(spline().Radius(), 3.0f);
    EXPECT_EQ(spline().AroundPlayer(), 0u);
    // Stopped and restarted round the player: the stored anchor stays.
    EXPECT_EQ(run("A_ExitSpline"), StatusSuccess);
    EXPECT_EQ(spline().Active(), 0u);
    handleOf<Talvek::TransformHandle>(bat_).Position(Vector3(7, 7, 7));
    world_->Update(0.0f);
    spline().Counter(5);
    EXPECT_EQ(run("A_Spline", {{"IsPlayer", "1"}}), StatusSuccess);
    EXPECT_EQ(spline().AroundPlayer(), 1u);
    EXPECT_EQ(spline().Counter(), 0);
    EXPECT_VEC3(spline().Anchor(), Vector3(2, 1, 3));
}

TEST_F(SplineActionTest, SwoopRequestsAndCounterChecks) {
    EXPECT_EQ(run("A_CheckSplineCounter"), StatusSuccess);   // Count 0 while wandering
    EXPECT_EQ(run("A_SplineToPlayer"), StatusSuccess);
    EXPECT_EQ(spline().Counter(), 1);
    spline().Counter(2);
    EXPECT_EQ(run("A_SplineToPlayer"), StatusSuccess);
    EXPECT_EQ(spline().Counter(), 2);   // a swoop under way is not restarted
    EXPECT_EQ(run("A_CheckSplineCounter", {{"Count", "3"}}), StatusFailure);
    spline().Counter(3);
    EXPECT_EQ(run("A_CheckSplineCounter", {{"Count", "3"}}), StatusSuccess);
}

TEST_F(SplineActionTest, ChangeSpeedSetsTheBlendOnceAndMissingComponentsAreErrors) {
    EXPECT_EQ(run("A_SplineChangeSpeed", {{"Speed", "4"}, {"Time", "2"}}), StatusSuccess);
    EXPECT_FLOAT_EQ(spline().TargetSpeed(), 4.0f);
    EXPECT_FLOAT_EQ(spline().BaseSpeed(), 1.0f);
    EXPECT_FLOAT_EQ(spline().ChangeTime(), 2.0f);
    EXPECT_FLOAT_EQ(spline().ChangeTimer(), 0.5f);   // current 1 ÷ 4 × 2
    spline().ChangeTimer(1.25f);
    EXPECT_EQ(run("A_SplineChangeSpeed", {{"Speed", "4"}, {"Time", "7"}}), StatusSuccess);
    EXPECT_FLOAT_EQ(spline().ChangeTime(), 2.0f);
    EXPECT_FLOAT_EQ(spline().ChangeTimer(), 1.25f);
    for (const char* type : {"A_Spline", "A_SplineChangeSpeed", "A_SplineToPlayer", "A_CheckSplineCounter",
                             "A_ExitSpline"}) {
        EXPECT_EQ(run(type, {}, true), StatusError) << type;
    }
}

}  // namespace
}  // namespace Quillmoor::Testing
