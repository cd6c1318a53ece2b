/*
 * Steps a spawn bubble through its whole life in quarter seconds and checks its radius, its
 * sinking and the moment it is removed. The bubble passes its size to the anim trees of its ball
 * and its radius to the corruption child, so the tests read those children as well as the bubble
 * itself. A second test runs a bubble with no children and expects the same lifetime.
 */
#include "game/enemies/SpawnBubbleSystem.h"

#include "engine/animation/AnimTree.h"
#include "engine/animation/AnimTreeSystem.h"
#include "tests/game/physics/EntityFixture.h"

namespace Quillmoor::Testing {
namespace {

using Talvek::EntityHandle;
using Talvek::Test::ConceptDesc;

// Builds a concept from records by copying out their type and bytes; the children are moved in,
// which lets calls nest into a tree.
ConceptDesc desc(const std::string& name, const std::vector<Record>& records, std::vector<ConceptDesc> children = {}) {
    ConceptDesc d{name, name, {}, std::move(children)};
    for (const Record& r : records) {
        d.components.push_back({r.Type(), r.Bytes()});
    }
    return d;
}

class SpawnBubbleSystemTest : public EntityFixture {
protected:
    // A bubble of the given size at (2, 1, 3): its bubble child with a tree and an inner tree,
    // and the corruption child.
    EntityHandle bubble(uint32_t size) {
        const Record tree(Talvek::AnimTreeSystem::Id);
        // The fixture's list owns the block, so the concept data outlives this call.
        blocks_.push_back(std::make_unique<Talvek::Test::ConceptBlock>(
            desc("Bubble", {transformAt({2, 1, 3}), Record(SpawnBubbleSystem::Id).Set("BubbleSize", size)},
                 {desc("Ball", {transformAt({0, 0, 0}), tree}, {desc("Inner", {transformAt({0, 0, 0}), tree})}),
                  desc("Corruption", {transformAt({0, 0, 0}), Record(CorruptionEffectSystem::Id)})})));
        EntityHandle out;
        world_->CreateEntityImmediate(out, blocks_.back()->Root(), EntityHandle::None);
        return out;
    }
    // Reads the tree's bound "State" value through its getter. The result stays 99 when the tree
    // or the getter is missing, which cannot pass for the size of 3 under test.
    static unsigned state(const EntityHandle& e) {
        Talvek::AnimTree* tree = handleOf<Talvek::AnimTreeHandle>(e).AnimationTree();
        const auto* entry = tree == nullptr ? nullptr : tree->Getters().Find("State");
        unsigned out = 99;
        if (entry != nullptr && entry->value.Bound()) {
            entry->value.function(entry->value.object, &out);
        }
        return out;
    }
    void step(float dt) {
        frame(dt);
        // Removal is carried out here, so a bubble that asks to go during the frame is already
        // dead when the test looks.
        world_->ProcessQueues();
    }
};

TEST_F(SpawnBubbleSystemTest, GrowsSixSecondsThenShrinksSinksAndGoes) {
    const EntityHandle e = bubble(3);
    const EntityHandle ball = e.Child(0);
    SpawnBubbleHandle b = handleOf<SpawnBubbleHandle>(e);
    EXPECT_EQ(state(ball), 3u);
    EXPECT_EQ(state(ball.Child(0)), 3u);
    // dt 0.25: radius after update n.
    struct Row {
        // Growth is t / 6, so update 23 gives 5.75 / 6. Update 24 reaches 6 s and already shrinks
        // by 0.25 to 0.75; update 27 reaches 0, and the radius stays there while the sinking goes
        // on. Quarter seconds add up exactly in floats, so the switch cannot slip by an update.
        int update;
        float radius;
    } rows[] = {{1, 0.25f / 6}, {23, 23.0f / 24}, {24, 0.75f}, {26, 0.25f}, {27, 0.0f}, {34, 0.0f}};
    int update = 0;
    for (const Row& r : rows) {
        while (update < r.update) {
            step(0.25f);
            ++update;
        }
        EXPECT_NEAR(b.Radius(), r.radius, 1e-5f) << r.update;
        EXPECT_NEAR(handleOf<CorruptionEffectHandle>(e.Child(1)).Radius(), r.radius, 1e-5f) << "drawn by the corruption";
        EXPECT_TRUE(world_->IsLive(e.Handle())) << r.update;
    }
    EXPECT_EQ(state(ball), 3u);
    // Sinking from update 24 to 34: 11 updates of 0.25 x 0.25 below the bubble's own place.
    EXPECT_NEAR(handleOf<Talvek::TransformHandle>(ball).Position().y, -11 * 0.0625f, 1e-4f);
    step(0.25f);   // update 35: sink time 3 s, removed at the handshake
    EXPECT_FALSE(world_->IsLive(e.Handle()));
}

TEST_F(SpawnBubbleSystemTest, ABubbleWithoutItsChildrenStillGrowsAndGoes) {
    blocks_.push_back(std::make_unique<Talvek::Test::ConceptBlock>(
        desc("Bare", {transformAt({0, 0, 0}), Record(SpawnBubbleSystem::Id)})));
    EntityHandle e;
    world_->CreateEntityImmediate(e, blocks_.back()->Root(), EntityHandle::None);
    // The same 35 updates as with children: 23 of growth, then 12 that make up the 3 s of sinking.
    for (int n = 0; n < 34; ++n) {
        step(0.25f);
    }
    EXPECT_TRUE(world_->IsLive(e.Handle()));
    step(0.25f);
    EXPECT_FALSE(world_->IsLive(e.Handle()));
}

}  // namespace
}  // namespace Quillmoor::Testing
