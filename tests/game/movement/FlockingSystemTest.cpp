/*
 * Checks flocking movement frame by frame, the packing of the component's attributes, and the
 * behaviour tree actions that switch boids, set their speed and ask whether they are home. A boid
 * steers for a goal entity found by name, or for its parent when no name is given. Boids update
 * one after another within a frame, so a later one sees where an earlier one has already gone, and
 * the expected numbers rely on that order. Actions run against an owner entity, and their effect
 * is read back through component handles.
 */
#include "game/movement/FlockingSystem.h"

#include <cmath>
#include <memory>

#include "engine/world/Attribute.h"
#include "game/ai/BehaviorTree.h"
#include "game/ai/FlockEnableAction.h"
#include "game/ai/NodeFactory.h"
#include "tests/game/physics/EntityFixture.h"

namespace Quillmoor::Testing {
namespace {

using Talvek::Vector3;

class FlockingSystemTest : public EntityFixture {
protected:
    Talvek::EntityHandle base(const Vector3& at) { return make("WispBase", {transformAt(at)}); }
    Talvek::EntityHandle boid(const Vector3& at, Record flocking = Record(FlockingSystem::Id)) {
        return make("Wisp", {transformAt(at), flocking.Set("GoalName", Talvek::FixedString("WispBase"))});
    }
    static FlockingHandle flock(const Talvek::EntityHandle& entity) { return handleOf<FlockingHandle>(entity); }
    // Builds an action the way data would: the factory makes it by type name, each value goes in
    // as text through the matching property setter, and it executes once. The type must derive
    // from ActionNodeBase, or the cast is invalid. The node lives only for this call, so nothing
    // it stores carries over to the next.
    int run(const std::string& type, const Talvek::EntityHandle& owner,
            const std::vector<std::pair<std::string, std::string>>& values) {
        tree_.owner = owner;
        std::unique_ptr<BehaviorTreeNode> made(NodeFactory::Instance().CreateInstance(type));
        made->SetOwner(&tree_);
        auto& typed = static_cast<ActionNodeBase&>(*made);
        for (const auto& [name, text] : values) {
            for (const Property& property : typed.Properties()) {
                // A name that matches no property is skipped silently, so a misspelt one leaves
                // the node's default in force.
                if (property.name == name) {
                    property.setter(typed, text);
                }
            }
        }
        return made->Execute(0.1f);
    }
    // Nodes hold a pointer to this tree while they execute; run() sets its owner anew on each
    // call.
    BehaviorTree tree_;
};

TEST_F(FlockingSystemTest, ThirteenAttributesPackIntoThreeHundredAndFourBytes) {
    const Talvek::AttributeTable& table = Talvek::EntitySystem::GetAttributeTable(FlockingSystem::Id);
    // Stops the test here on a wrong count, since the lookups below reach index 12.
    ASSERT_EQ(table.Count(), 13u);
    EXPECT_EQ(table.Size(), 304u);
    EXPECT_EQ(table.At(3)->name, "Speed");
    EXPECT_EQ(table.At(3)->offset, 264u);
    EXPECT_EQ(table.At(12)->name, "SeparationRadius");
    // From Speed at 264, nine attributes of four bytes reach 264 + 36 = 300, and the last one ends
    // at 304, the table's size.
    EXPECT_EQ(table.At(12)->offset, 300u);
    // A component given no keys: the defaults, goal the parent.
    auto home = base({0, 0, 0});
    auto wisp = make("Wisp", {transformAt({1, 0, 0}), Record(FlockingSystem::Id)}, home);
    EXPECT_TRUE(flock(wisp).Enabled());
    EXPECT_FLOAT_EQ(flock(wisp).Speed(), 3.0f);
    EXPECT_TRUE(flock(wisp).HasGoal());
    // A root boid with no goal name has no goal: it stays where it is.
    auto stray = make("Stray", {transformAt({3, 1, 3}), Record(FlockingSystem::Id)});
    EXPECT_FALSE(flock(stray).HasGoal());
    world_->Update(0.1f);
    EXPECT_VEC3(handleOf<Talvek::TransformHandle>(stray).Position(), Vector3(3, 1, 3));
}

TEST_F(FlockingSystemTest, ALoneBoidFliesAtItsGoalAndNeighboursAtOnePointIgnoreEachOther) {
    base({4, 0, 0});
    auto lone = boid({0, 0, 0});
    world_->Update(0.1f);
    // From rest: velocity = goal direction × Speed × SteerFactor × dt; facing +x is yaw 90.
    EXPECT_VEC3(flock(lone).Velocity(), Vector3(1.5f, 0, 0));
    // The new velocity already moves the boid in the same frame: 1.5 × 0.1 = 0.15.
    EXPECT_VEC3(flock(lone).Position(), Vector3(0.15f, 0, 0));
    EXPECT_VEC3(handleOf<Talvek::TransformHandle>(lone).Rotation(), Vector3(0, 90, 0));

    // Straight up there is no sideways axis: pitched up, no bank, nothing NaN.
    resetWorld();
    base({0, 5, 0});
    auto riser = boid({0, 0, 0});
    world_->Update(0.1f);
    const Vector3 pitch = handleOf<Talvek::TransformHandle>(riser).Rotation();
    EXPECT_NEAR(pitch.x, -90.0f, 1e-3f);
    EXPECT_TRUE(std::isfinite(pitch.y));
    EXPECT_FLOAT_EQ(pitch.z, 0.0f);

    resetWorld();
    base({4, 0, 0});
    // The wide cohesion radius makes the two neighbours, so only their zero distance can keep a
    // from being steered by b.
    auto a = boid({0, 0, 0}, Record(FlockingSystem::Id).Set("CohesionRadius", 5.0f));
    auto b = boid({0, 0, 0}, Record(FlockingSystem::Id).Set("CohesionRadius", 5.0f));
    world_->Update(0.1f);
    EXPECT_VEC3(flock(a).Velocity(), Vector3(1.5f, 0, 0));
    // b sees a, which already moved this frame, at 0.15 along x: cohesion agrees with the goal.
    EXPECT_VEC3(flock(b).Velocity(), Vector3(1.5f, 0, 0));

    // A follower that only aligns takes the heading its leader flies this frame, not the
    // rest it started the frame from.
    resetWorld();
    base({4, 0, 0});
    auto leader = boid({0, 0, 0});
    // With the other three factors at 0, a heading read from the leader at rest would leave the
    // follower standing still. The leader has to update first for this to hold.
    auto follower = boid({0, 0, 1}, Record(FlockingSystem::Id).Set("GoalFactor", 0.0f).Set("CohesionFactor", 0.0f)
                                        .Set("SeparationFactor", 0.0f).Set("AlignmentFactor", 1.0f)
                                        .Set("AlignmentRadius", 5.0f));
    world_->Update(0.1f);
    EXPECT_VEC3(flock(leader).Velocity(), Vector3(1.5f, 0, 0));
    EXPECT_VEC3(flock(follower).Velocity(), Vector3(1.5f, 0, 0));
}

TEST_F(FlockingSystemTest, EachBoidUsesItsOwnRadii) {
    base({0, 0, -8});
    auto sees = boid({0, 0, 0}, Record(FlockingSystem::Id).Set("CohesionRadius", 2.0f).Set("CohesionFactor", 1.0f));
    // Its default radii do not reach the other boid about 1 away, though that boid's radius of 2
    // reaches this one.
    auto blind = boid({1, 0, 0});
    world_->Update(0.1f);
    // The near-sighted boid heads straight for the goal; the other is drawn toward it.
    EXPECT_VEC3(flock(blind).Velocity(), Vector3(-1, 0, -8).Normalized() * 1.5f);
    // The goal lies straight along -z, so any sideways speed can only come from cohesion towards
    // the boid at x = 1.
    EXPECT_GT(flock(sees).Velocity().x, 0.1f);
}

TEST_F(FlockingSystemTest, ASwitchedOffBoidGlidesHomeAndRestsUntilSwitchedOn) {
    auto home = base({0, 2, 0});
    auto resting = boid({5, 0, 5}, Record(FlockingSystem::Id).Set("Enable", 0u));
    auto wisp = boid({0, 2, 3});
    // One frame of flight gives the boid a velocity other than zero, which the end of the test
    // expects to get back.
    world_->Update(0.1f);
    EXPECT_VEC3(handleOf<Talvek::TransformHandle>(resting).Position(), Vector3(5, 0, 5));   // starts resting
    const Vector3 start = flock(wisp).Position();
    const Vector3 velocity = flock(wisp).Velocity();
    const float distance = (Vector3(0, 2, 0) - start).Length();
    EXPECT_EQ(run("A_FlockEnable", wisp, {{"Enable", "0"}}), StatusSuccess);
    EXPECT_FALSE(flock(wisp).Enabled());
    // The frame above took the boid from z = 3 to about 2.85, so the glide lasts 2.85 / 3 × 1.5,
    // about 1.43 seconds.
    EXPECT_NEAR(flock(wisp).ReturnDuration(), distance / 3.0f * 1.5f, 1e-5f);
    EXPECT_VEC3(handleOf<Talvek::TransformHandle>(wisp).Rotation(), Vector3(0, 0, 0));   // facing -z, home
    int frames = 0;
    // The limit of 200 frames, 4 seconds, ends the loop even if the boid never arrives.
    while (run("A_CheckFlockAtBase", wisp, {{"MinDist", "0.05"}}) != StatusSuccess && frames < 200) {
        world_->Update(0.02f);
        ++frames;
    }
    // The check already passes within 0.05 of the base, a little before the glide ends, hence a
    // tolerance of five frames.
    EXPECT_NEAR(frames * 0.02f, flock(wisp).ReturnDuration(), 0.1f);
    // Another full second must not make the rested boid drift off its base.
    for (int f = 0; f < 10; ++f) {
        world_->Update(0.1f);
    }
    EXPECT_EQ(run("A_CheckFlockAtBase", wisp, {{"MinDist", "0.05"}}), StatusSuccess);   // resting
    EXPECT_EQ(run("A_FlockEnable", wisp, {{"Enable", "1"}}), StatusSuccess);
    EXPECT_VEC3(flock(wisp).Velocity(), velocity);   // resumes with its last velocity
    (void)home;
}

TEST_F(FlockingSystemTest, ActionsOnAMissingChildAndAReturnOfNoLength) {
    auto home = base({0, 0, 0});
    auto wisp = make("Wisp", {transformAt({0, 0, 0}), Record(FlockingSystem::Id)}, home);
    EXPECT_EQ(run("A_FlockSetSpeed", home, {{"Speed", "7"}, {"Child", "Wisp"}}), StatusSuccess);
    EXPECT_FLOAT_EQ(flock(wisp).Speed(), 7.0f);
    // A child that is not found lets the setting actions succeed without effect, while the query
    // below reports an error, as it has no position to judge.
    EXPECT_EQ(run("A_FlockSetSpeed", home, {{"Speed", "9"}, {"Child", "Nobody"}}), StatusSuccess);
    EXPECT_EQ(run("A_FlockEnable", home, {{"Child", "Nobody"}}), StatusSuccess);
    EXPECT_EQ(run("A_CheckFlockAtBase", home, {{"Child", "Nobody"}}), StatusError);
    EXPECT_FLOAT_EQ(flock(wisp).Speed(), 7.0f);
    // Switched off on its base: no direction, no NaN, it rests there.
    EXPECT_EQ(run("A_FlockEnable", home, {{"Child", "Wisp"}}), StatusSuccess);
    // The way home has length 0 and so has the time derived from it; normalising the one or
    // dividing by the other unguarded would show up as NaN below.
    world_->Update(0.1f);
    const Vector3 at = flock(wisp).Position();
    EXPECT_TRUE(std::isfinite(at.x) && std::isfinite(at.y) && std::isfinite(at.z));
    EXPECT_TRUE(std::isfinite(handleOf<Talvek::TransformHandle>(wisp).Rotation().y));
}

}  // namespace
}  // namespace Quillmoor::Testing
